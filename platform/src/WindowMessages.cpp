// The message service's slot; this machine's messages go between the
// processes of this Linux user.
#include "platform/WindowMessages.h"

#include "LinuxWindowMessages.h"
#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(WindowMessages, LinuxWindowMessages)

WindowMessages::~WindowMessages() = default;

} // namespace platform
