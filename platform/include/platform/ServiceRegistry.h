// The host's installed system services.
#pragma once

#include "platform/Export.h"

#include <memory>
#include <string>

namespace platform
{

class TBM_PLATFORM_API ServiceRegistry
{
    TBM_PLATFORM_SERVICE(ServiceRegistry)

public:
    virtual ~ServiceRegistry();

    // True when the host knows a service of this name, running or not.
    // False when it does not, or when the service manager cannot be asked
    // (lastError() then tells why).
    virtual bool isInstalled(const std::string& name) = 0;
};

// systemd's manager on the system bus: a unit it can load ("trmc.service").
TBM_PLATFORM_API std::shared_ptr<ServiceRegistry> makeLinuxServiceRegistry();

} // namespace platform
