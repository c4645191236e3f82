// The process service's slot; this machine's processes are Linux's.
#include "platform/Processes.h"

#include "LinuxProcesses.h"
#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(Processes, LinuxProcesses)

Processes::~Processes() = default;

} // namespace platform
