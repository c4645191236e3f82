// The idle-time service's slot; this machine's is the X server's or logind's.
#include "platform/IdleTime.h"

#include "LinuxIdleTime.h"
#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(IdleTime, LinuxIdleTime)

IdleTime::~IdleTime() = default;

} // namespace platform
