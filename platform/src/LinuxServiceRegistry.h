// The host's services as systemd knows its units.
#pragma once

#include "platform/ServiceRegistry.h"

namespace platform
{

class LinuxServiceRegistry : public ServiceRegistry
{
public:
    bool isInstalled(const std::string& name) override;
};

} // namespace platform
