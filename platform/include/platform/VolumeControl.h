// Exclusive use of a mounted volume: lock, dismount, eject, and quick format.
#pragma once

#include "platform/Export.h"

#include <functional>
#include <memory>
#include <string>

namespace platform
{

class TBM_PLATFORM_API VolumeControl
{
    TBM_PLATFORM_SERVICE(VolumeControl)

public:
    virtual ~VolumeControl();

    // `drive` is a drive text such as "E:". Each answers false on failure
    // with lastError() set.
    virtual bool lock(const std::string& drive) = 0;
    virtual bool unlock(const std::string& drive) = 0;
    virtual bool dismount(const std::string& drive) = 0;
    virtual bool eject(const std::string& drive) = 0;

    // Quick-formats the volume: every file goes, the label is set. The
    // progress callback hears percentages; answering false cancels.
    virtual bool format(const std::string& drive, const std::string& fileSystem, const std::string& label,
                        const std::function<bool(int percent)>& progress = {}) = 0;
};

} // namespace platform
