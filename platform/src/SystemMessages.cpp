// The per-thread last error and the system message service's slot; this
// machine's texts are English.
#include "platform/SystemErrors.h"

#include "EnglishSystemMessages.h"
#include "ServiceSlot.h"

namespace platform
{

namespace
{

thread_local std::uint32_t t_lastError = error::kSuccess;

} // namespace

TBM_DEFINE_PLATFORM_SERVICE(SystemMessages, EnglishSystemMessages)

SystemMessages::~SystemMessages() = default;

std::uint32_t lastError()
{
    return t_lastError;
}

void setLastError(std::uint32_t code)
{
    t_lastError = code;
}

} // namespace platform
