// Interfaces through Qt's network interface list (getifaddrs underneath);
// names from gethostname. No name server is asked: the start of the manager
// must not wait for the network.
#include "LinuxHostIdentity.h"

#include "platform/SystemErrors.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <cctype>
#include <cerrno>
#include <climits>
#include <unistd.h>

namespace platform
{

namespace
{

// Reports the network adapters, computer names and domain membership of the host. The names all
// come from the kernel host name, split at its first dot: computerName picks the part asked for,
// and joinState calls computerName for the domain part to decide between domain and workgroup.
// Nothing is cached here, so a changed host name shows at the next call.
constexpr std::size_t kNetBiosLength = 15;

bool kernelHostName(std::string& out)
{
    // The array is zeroed and gethostname is told one byte less, so the text stays terminated even
    // if the name fills the space.
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof(buffer) - 1) != 0)
    {
        setLastError(errorFromErrno(errno));
        return false;
    }
    out = buffer;
    return true;
}

} // namespace

std::vector<NetworkAdapter> LinuxHostIdentity::adapters()
{
    std::vector<NetworkAdapter> result;
    for (const QNetworkInterface& face : QNetworkInterface::allInterfaces())
    {
        NetworkAdapter adapter;
        adapter.name = face.name().toStdString();
        adapter.loopback = face.flags().testFlag(QNetworkInterface::IsLoopBack);
        adapter.hardwareAddress = face.hardwareAddress().toUpper().toStdString();
        for (const QNetworkAddressEntry& entry : face.addressEntries())
        {
            QHostAddress ip = entry.ip();
            // A link-local IPv6 address would otherwise print with a percent sign and its
            // interface at the end.
            ip.setScopeId(QString());
            adapter.addresses.push_back(ip.toString().toStdString());
        }
        result.push_back(std::move(adapter));
    }
    return result;
}

bool LinuxHostIdentity::computerName(ComputerNameType type, std::string& out)
{
    std::string full;
    if (!kernelHostName(full))
        return false;
    const auto dot = full.find('.');
    // For pc1.lab.local the host is pc1 and the domain lab.local. Without a dot, substr up to npos
    // keeps the whole name and the domain is empty.
    const std::string host = full.substr(0, dot);
    const std::string domain = dot == std::string::npos ? std::string() : full.substr(dot + 1);
    switch (type)
    {
    case ComputerNameType::NetBios:
    case ComputerNameType::PhysicalNetBios:
        out.clear();
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        for (char c : host.substr(0, kNetBiosLength))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return true;
    case ComputerNameType::DnsHostname:
    case ComputerNameType::PhysicalDnsHostname:
        out = host;
        return true;
    case ComputerNameType::DnsDomain:
    case ComputerNameType::PhysicalDnsDomain:
        out = domain;
        return true;
    case ComputerNameType::DnsFullyQualified:
    case ComputerNameType::PhysicalDnsFullyQualified:
        out = full;
        return true;
    }
    // Each case above returns, so only a type that matches none of them gets here.
    setLastError(error::kInvalidParameter);
    return false;
}

JoinState LinuxHostIdentity::joinState(std::string& name)
{
    std::string domain;
    // On failure the caller's name stays untouched and the last error is the one set by
    // kernelHostName.
    if (!computerName(ComputerNameType::DnsDomain, domain))
        return JoinState::Unknown;
    if (!domain.empty())
    {
        name = domain;
        return JoinState::Domain;
    }
    name = kWorkgroup;
    return JoinState::Workgroup;
}

} // namespace platform
