// The host identity of a Linux machine: its interfaces as the kernel lists
// them, and names from the kernel's host name.
#pragma once

#include "platform/HostIdentity.h"

namespace platform
{

// Linux has no domain join of its own kind: a host whose fully qualified name
// carries a DNS domain (a dot in the kernel's host name) counts as joined to
// that domain; any other host as a member of the workgroup "WORKGROUP".
class LinuxHostIdentity : public HostIdentity
{
public:
    static constexpr const char* kWorkgroup = "WORKGROUP";

    std::vector<NetworkAdapter> adapters() override;
    bool computerName(ComputerNameType type, std::string& out) override;
    JoinState joinState(std::string& name) override;
};

} // namespace platform
