// Lock, dismount, eject and format of the simulated host's volumes.
#pragma once

#include "platform/VolumeControl.h"

#include <mutex>
#include <set>

namespace platform
{

class SimVolumeControl : public VolumeControl
{
public:
    bool lock(const std::string& drive) override;
    bool unlock(const std::string& drive) override;
    bool dismount(const std::string& drive) override;
    bool eject(const std::string& drive) override;
    bool format(const std::string& drive, const std::string& fileSystem, const std::string& label,
                const std::function<bool(int percent)>& progress) override;

private:
    std::mutex mutex_;
    std::set<char> locked_; // letters this process holds locked
};

} // namespace platform
