// The proxy the host's user has configured for Internet connections.
#pragma once

#include "platform/Export.h"

#include <memory>
#include <string>

namespace platform
{

struct ProxyConfig
{
    std::string address; // host, a colon and the port
    int type = 0;        // 0 HTTP, 4 SOCKS4, 5 SOCKS5
    std::string user;
    std::string password;
};

class TBM_PLATFORM_API SystemProxy
{
    TBM_PLATFORM_SERVICE(SystemProxy)

public:
    virtual ~SystemProxy();

    // True with the proxy when the host has a manual proxy set; false when it
    // has none, or one of a kind the programs cannot use.
    virtual bool query(ProxyConfig& proxy) = 0;
};

} // namespace platform
