// The session-event service's slot; this machine's events are logind's.
#include "platform/SessionEvents.h"

#include "LinuxSessionEvents.h"
#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(SessionEvents, LinuxSessionEvents)

SessionEvents::~SessionEvents() = default;

} // namespace platform
