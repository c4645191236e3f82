// Starting programs and listing the running ones.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

struct ProcessInfo
{
    std::int64_t pid = 0;
    std::string name; // executable file name, no folder
};

class TBM_PLATFORM_API Processes
{
    TBM_PLATFORM_SERVICE(Processes)

public:
    virtual ~Processes();

    // Starts the program and waits until it ends. False when it cannot start.
    virtual bool startWaited(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& workingFolder, int& exitCode) = 0;
    // Starts the program and returns at once. False when it cannot start.
    virtual bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& workingFolder, std::int64_t* pid = nullptr) = 0;
    // As startDetached, with the named variables left out of the environment
    // the program inherits. Services that start nothing for real may leave
    // this to startDetached.
    virtual bool startDetachedWithout(const std::string& program, const std::vector<std::string>& arguments,
                                      const std::string& workingFolder,
                                      const std::vector<std::string>& withoutVariables,
                                      std::int64_t* pid = nullptr);
    virtual std::vector<ProcessInfo> list() = 0;
    virtual std::int64_t currentPid() = 0;
};

} // namespace platform
