// The process service's slot; this machine's processes are Linux's.
#include "platform/Processes.h"

#include "ServiceSlot.h"
#include "SimProcesses.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(Processes, std::make_shared<LinuxProcesses>())

Processes::~Processes() = default;

} // namespace platform
