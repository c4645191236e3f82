// Processes of this Linux machine.
#pragma once

#include "platform/Processes.h"

namespace platform
{

// Starts programs, waited for or detached, and lists the running ones, keeping no state between
// calls.
class LinuxProcesses : public Processes
{
public:
    // Returns false if the program could not be started, and then leaves exitCode as it was.
    bool startWaited(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingFolder, int& exitCode) override;
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingFolder, std::int64_t* pid) override;
    // The named variables are missing only from the child's environment; pid may be null.
    bool startDetachedWithout(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& workingFolder,
                              const std::vector<std::string>& withoutVariables, std::int64_t* pid) override;
    std::vector<ProcessInfo> list() override;
    std::int64_t currentPid() override;
};

} // namespace platform
