// The HTTP client's address parsing, result codes and process-wide callbacks.
#include "HtmlClient.h"

#include "IProxyManager.h"

#include <QThread>
#include "CaseName.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Tests the parts of HtmlClient that need no server: splitting an address, turning a curl code and
// an HTTP status into one result, and a request that cannot connect. The address cases come from a
// table and run as one test each. The callbacks belong to the process and not to a client, so the
// last test clears them, sets them, reads them from a second thread and clears them again.
struct UrlCase
{
    const char* name;
    const wchar_t* url;
    // With -1 the scheme decides: 443 for https, 80 for http or no scheme.
    int defaultPort;
    const wchar_t* address;
    int port;
};

const UrlCase kUrls[] = {
    {"HttpsWithPort", L"https://trmc.example:8443/ws/webservice.php", -1,
     L"https://trmc.example/ws/webservice.php", 8443},
    {"HttpsDefault", L"https://trmc.example/ws", -1, L"https://trmc.example/ws", 443},
    {"HttpDefault", L"http://updates.example/list.txt", -1, L"http://updates.example/list.txt", 80},
    {"NoSchemeDefault", L"trmc.example:444", -1, L"trmc.example", 444},
    {"NoSchemeNoPort", L"trmc.example", -1, L"trmc.example", 80},
    {"SchemeIsCaseInsensitive", L"HTTPS://trmc.example/", -1, L"HTTPS://trmc.example/", 443},
    {"ZeroPortTakesTheDefault", L"https://trmc.example:0/x", -1, L"https://trmc.example/x", 443},
    {"GivenDefault", L"https://trmc.example/x", 8080, L"https://trmc.example/x", 8080},
    {"ColonInThePathIsNoPort", L"http://host/a:b", -1, L"http://host/a:b", 80},
    {"UnreadablePort", L"http://host:abc/x", -1, L"http://host/x", 80},
    {"PortBeyondTheRange", L"http://host:70000/x", -1, L"http://host/x", 80},
    {"Empty", L"", -1, L"", 0},
};

class ParseUrlTest : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(ParseUrlTest, SplitsAddressAndPort)
{
    // Stale values show that both outputs are written in every case, the empty address included.
    std::wstring address = L"stale";
    int port = -7;
    HtmlClient::ParseUrl(GetParam().url, address, port, GetParam().defaultPort);
    EXPECT_EQ(address, GetParam().address);
    EXPECT_EQ(port, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Urls, ParseUrlTest, ::testing::ValuesIn(kUrls), tbmtest::CaseName());

TEST(HtmlClientTest, ResultCodes)
{
    EXPECT_EQ(HtmlClient::GetResultCode(0, 200), S_OK);
    EXPECT_EQ(HtmlClient::GetResultCode(0, 299), S_OK);
    EXPECT_EQ(HtmlClient::GetResultCode(0, 300), HtmlClient::kHttpError);
    EXPECT_EQ(HtmlClient::GetResultCode(0, 404), HtmlClient::kHttpError);
    EXPECT_EQ(HtmlClient::GetResultCode(0, 199), HtmlClient::kHttpError);
    // A curl error outranks the status: 28 is curl's timeout, which can strike after a 200 has
    // already arrived.
    EXPECT_EQ(HtmlClient::GetResultCode(28, 200), HtmlClient::kTransferFailed);
    // A partial transfer lost data: never a success.
    EXPECT_EQ(HtmlClient::GetResultCode(18, 200), HtmlClient::kTransferFailed);
}

TEST(HtmlClientTest, AddressConstructorTakesThePortOfTheScheme)
{
    // The second argument is the timeout, not a port; the port follows from https.
    HtmlClient client(std::wstring(L"https://liveupdate.example/app/version.xml"), 450);
    EXPECT_EQ(client.GetServerUrl(), L"https://liveupdate.example/app/version.xml");
    EXPECT_EQ(client.GetPort(), 443);
    EXPECT_EQ(client.GetTimeout(), 450);
}

TEST(HtmlClientTest, RequestsToAClosedPortFail)
{
    // Nothing listens on port 1 of the loopback address.
    HtmlClient client(L"https://127.0.0.1/ws", 1, 30);
    // Filled in beforehand to show that a failed Send empties the reply and sets the status to 0.
    std::string contentType = "x", reply = "y";
    long status = 123;
    EXPECT_EQ(client.Send(contentType, reply, &status, "<Ping/>"), HtmlClient::kTransferFailed);
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(status, 0);
}

// The test compares only the address of this object, so its methods do nothing and return neutral
// values.
class NullProxyManager : public IProxyManager
{
public:
    void LoadProxySettings() override {}
    void SaveProxySettings() override {}
    void SetAddress(const std::string&, bool) override {}
    void SetType(int, bool) override {}
    void SetUser(const std::string&, bool) override {}
    void SetPassword(const std::string&, bool) override {}
    void OnConnectionFailed(bool, bool) override {}
    std::string GetAddress(bool) override { return {}; }
    int GetType(bool) override { return 0; }
    std::string GetUser(bool) override { return {}; }
    std::string GetPassword(bool) override { return {}; }
    bool IsDeviceSet() override { return false; }
    bool IsSystemSet() override { return false; }
    void MarkDeviceSet() override {}
    void MarkSystemSet() override {}
    bool GetAsked() override { return false; }
    void ClearAsked() override {}
    bool IsProxySetFromUTLX() override { return false; }
};

// At namespace scope so that the callbacks can reach them without capturing anything.
NullProxyManager g_manager;
bool g_closing = false;

TEST(HtmlClientTest, CallbacksAreReachedFromAnyThread)
{
    HtmlClient::SetProxyManagerCallback(nullptr);
    HtmlClient::SetClosingCallback(nullptr);
    EXPECT_EQ(HtmlClient::ObtainProxyManager(), nullptr);
    EXPECT_FALSE(HtmlClient::IsApplicationClosing());

    HtmlClient::SetProxyManagerCallback([](IProxyManager*& out) { out = &g_manager; });
    HtmlClient::SetClosingCallback([] { return g_closing; });
    // Changed after the callback was set: the answer is fetched at each call, not stored when the
    // callback is installed.
    g_closing = true;
    IProxyManager* seen = nullptr;
    bool closing = false;
    std::unique_ptr<QThread> worker(QThread::create(
        [&]
        {
            seen = HtmlClient::ObtainProxyManager();
            closing = HtmlClient::IsApplicationClosing();
        }));
    worker->start();
    // The worker writes seen and closing, so they may be read only after it has ended.
    worker->wait();
    EXPECT_EQ(seen, &g_manager);
    EXPECT_TRUE(closing);

    // Left in place, the callbacks would tell later tests in this process that the application is
    // closing, as g_closing stays true.
    HtmlClient::SetProxyManagerCallback(nullptr);
    HtmlClient::SetClosingCallback(nullptr);
}
} // namespace
