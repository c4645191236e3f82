// One proxy as the transfer library is given it: address, type, user name and
// password. The password is overwritten before its memory is given back.
#pragma once

#include <string>

struct ProxySet
{
    // Proxy types as the transfer library numbers them.
    static constexpr int kHttp = 0;
    static constexpr int kSocks4 = 4;
    static constexpr int kSocks5 = 5;

    std::string address; // host, a colon and the port
    int type = kHttp;
    std::string user;
    std::string password;

    ProxySet() = default;
    ProxySet(const ProxySet& other) = default;
    ProxySet& operator=(const ProxySet& other);
    ~ProxySet();

    void Clear();
};
