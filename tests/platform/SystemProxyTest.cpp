// The host's proxy from the environment's proxy variables: which one
// decides, and what its URL gives.
#include "platform/SystemProxy.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
const char* const kVariables[] = {"https_proxy", "HTTPS_PROXY", "http_proxy",
                                  "HTTP_PROXY",  "all_proxy",   "ALL_PROXY"};

struct ProxyCase
{
    const char* name;
    const char* https;
    const char* http;
    const char* all;
    bool set;
    const char* address;
    int type;
    const char* user;
    const char* password;
};

const ProxyCase kCases[] = {
    {"HttpsFirst", "http://10.0.0.1:3128", "http://10.0.0.2:3128", nullptr, true, "10.0.0.1:3128", 0, "", ""},
    {"HttpWhenNoHttps", nullptr, "http://10.0.0.2:8080", "socks5://10.0.0.3:1080", true, "10.0.0.2:8080", 0,
     "", ""},
    {"AllLast", nullptr, nullptr, "socks5://10.0.0.3:1080", true, "10.0.0.3:1080", 5, "", ""},
    {"Socks4", "socks4://10.0.0.4:1080", nullptr, nullptr, true, "10.0.0.4:1080", 4, "", ""},
    {"NoSchemeIsHttp", "10.0.0.5:3128", nullptr, nullptr, true, "10.0.0.5:3128", 0, "", ""},
    {"DefaultPort", "http://10.0.0.6", nullptr, nullptr, true, "10.0.0.6:80", 0, "", ""},
    {"Credentials", "http://al%40ice:p%3As@10.0.0.7:3128", nullptr, nullptr, true, "10.0.0.7:3128", 0,
     "al@ice", "p:s"},
    {"OtherSchemeIsNoProxy", "https://10.0.0.8:443", "http://10.0.0.9:80", nullptr, false, "", 0, "", ""},
    {"Socks5hIsNoProxy", nullptr, nullptr, "socks5h://10.0.0.10:1080", false, "", 0, "", ""},
};

class SystemProxyTest : public ::testing::TestWithParam<ProxyCase>
{
protected:
    void SetUp() override
    {
        for (const char* name : kVariables)
            ::unsetenv(name);
    }
    void TearDown() override { SetUp(); }
};

TEST_P(SystemProxyTest, TheFirstVariableSetDecides)
{
    const ProxyCase& c = GetParam();
    if (c.https)
        ::setenv("https_proxy", c.https, 1);
    if (c.http)
        ::setenv("HTTP_PROXY", c.http, 1);
    if (c.all)
        ::setenv("all_proxy", c.all, 1);
    platform::ProxyConfig proxy;
    proxy.address = "stale";
    EXPECT_EQ(platform::SystemProxy::instance().query(proxy), c.set);
    if (!c.set)
    {
        EXPECT_EQ(proxy.address, "stale");
        return;
    }
    EXPECT_EQ(proxy.address, c.address);
    EXPECT_EQ(proxy.type, c.type);
    EXPECT_EQ(proxy.user, c.user);
    EXPECT_EQ(proxy.password, c.password);
}

INSTANTIATE_TEST_SUITE_P(Variables, SystemProxyTest, ::testing::ValuesIn(kCases), tbmtest::CaseName());
} // namespace
