// The process service's slot; this machine's processes are Linux's.
#include "platform/Processes.h"

#include "LinuxProcesses.h"
#include "ServiceSlot.h"

namespace platform
{

// Defines the process-wide slot for Processes, with LinuxProcesses as its default.
TBM_DEFINE_PLATFORM_SERVICE(Processes, LinuxProcesses)

Processes::~Processes() = default;

// The second list is ignored here, so the outcome and the pid are those of a plain startDetached.
bool Processes::startDetachedWithout(const std::string& program, const std::vector<std::string>& arguments,
                                     const std::string& workingFolder, const std::vector<std::string>&,
                                     std::int64_t* pid)
{
    return startDetached(program, arguments, workingFolder, pid);
}

} // namespace platform
