// The message service's slot; this machine's messages are Linux's.
#include "platform/WindowMessages.h"

#include "LinuxWindowMessages.h"
#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(WindowMessages, std::make_shared<LinuxWindowMessages>())

WindowMessages::~WindowMessages() = default;

} // namespace platform
