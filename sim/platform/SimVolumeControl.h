// Lock, dismount, eject and format of the simulated host's volumes, and its
// format command: the tool that manages the simulated world.
#pragma once

#include "platform/VolumeControl.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform
{

class SimVolumeControl : public VolumeControl
{
public:
    bool lock(const std::string& drive) override;
    bool unlock(const std::string& drive) override;
    bool dismount(const std::string& drive) override;
    bool eject(const std::string& drive) override;
    bool flush(const std::string& drive) override;
    bool format(const std::string& drive, const std::string& fileSystem, const std::string& label,
                const std::function<bool(int percent)>& progress) override;
    bool runFormatCommand(const std::vector<std::string>& arguments, int& exitCode) override;

    // The simulated host's format command, in the host's system folder: the
    // tool's format verb.
    static constexpr const char* kFormatProgram = "tbm-sim";
    static constexpr const char* kFormatVerb = "format";

private:
    std::mutex mutex_;
    std::set<char> locked_; // letters this process holds locked
};

} // namespace platform
