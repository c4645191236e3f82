// The system proxy on Linux: the proxy variables of the environment, else
// the desktop's manual proxy setting.
#pragma once

#include "platform/SystemProxy.h"

namespace platform
{

class LinuxSystemProxy : public SystemProxy
{
public:
    // https_proxy, http_proxy, all_proxy in that order (each also in upper
    // case); the first one set decides. None set: GNOME's manual proxy.
    bool query(ProxyConfig& proxy) override;

    // A proxy URL: "http://", "socks4://", "socks5://" or no scheme (HTTP),
    // with optional percent-encoded credentials. Other schemes: false.
    static bool parseProxyUrl(const std::string& url, ProxyConfig& proxy);

private:
    static bool queryDesktop(ProxyConfig& proxy);
};

} // namespace platform
