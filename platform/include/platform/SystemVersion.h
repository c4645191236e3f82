// The host's Windows version, which decides how some host answers are read
// (the drive watcher matches volumes to units by rules that newer versions
// added).
#pragma once

#include "platform/Export.h"

#include <memory>

namespace platform
{

struct WindowsVersion
{
    unsigned major = 5;
    unsigned minor = 0;
};

class TBM_PLATFORM_API SystemVersion
{
    TBM_PLATFORM_SERVICE(SystemVersion)

public:
    virtual ~SystemVersion();

    // The version the host reports. False when it cannot be read; callers
    // then take the oldest version they know.
    virtual bool windowsVersion(WindowsVersion& out) = 0;
};

} // namespace platform
