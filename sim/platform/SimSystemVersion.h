// The Windows version of the simulated host: a setting of the host's
// registry that the tool sets ("tbm-sim windows-version").
#pragma once

#include "platform/SystemVersion.h"

namespace platform
{

class SimSystemVersion : public SystemVersion
{
public:
    bool windowsVersion(WindowsVersion& out) override;
};

} // namespace platform
