// Who this host is on the network: its network adapters with their hardware
// and IP addresses, its computer names, and whether it belongs to a domain.
#pragma once

#include "platform/Export.h"

#include <memory>
#include <string>
#include <vector>

namespace platform
{

struct NetworkAdapter
{
    std::string name;
    bool loopback = false;
    std::string hardwareAddress;        // "AA:BB:CC:DD:EE:FF"; empty when it has none
    std::vector<std::string> addresses; // "10.0.0.7", "fe80::1", in the system's order
};

// The kinds of computer name, numbered as the drive tools have always
// numbered them.
enum class ComputerNameType
{
    NetBios = 0,
    DnsHostname = 1,
    DnsDomain = 2,
    DnsFullyQualified = 3,
    PhysicalNetBios = 4,
    PhysicalDnsHostname = 5,
    PhysicalDnsDomain = 6,
    PhysicalDnsFullyQualified = 7,
};

enum class JoinState
{
    Unknown,
    Workgroup,
    Domain,
};

class TBM_PLATFORM_API HostIdentity
{
    TBM_PLATFORM_SERVICE(HostIdentity)

public:
    virtual ~HostIdentity();

    // Every network interface, down ones included, in the system's order.
    virtual std::vector<NetworkAdapter> adapters() = 0;
    // The computer's name of the given kind (UTF-8); false with lastError()
    // set when it cannot be read. A kind the host has no value for (a DNS
    // domain on a host outside every domain) answers true and empty.
    virtual bool computerName(ComputerNameType type, std::string& out) = 0;
    // The domain or workgroup the computer is joined to, and its name.
    virtual JoinState joinState(std::string& name) = 0;
};

} // namespace platform
