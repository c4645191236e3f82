// The Windows version of the simulated host, read from its registry on every
// question, so that a version the tool set is seen at once.
#include "SimSystemVersion.h"

#include "sim/Host.h"

namespace platform
{

bool SimSystemVersion::windowsVersion(WindowsVersion& out)
{
    const sim::HostVersion version = sim::host::windowsVersion();
    out.major = version.major;
    out.minor = version.minor;
    return true;
}

} // namespace platform
