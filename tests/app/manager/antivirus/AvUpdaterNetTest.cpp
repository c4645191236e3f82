// The update's network edges: a cancel that comes before a request starts,
// and a whole update through an authenticating HTTP proxy while the server
// refuses direct connections.
#include "AvUpdater.h"
#include "IProxySettingsSource.h"
#include "PropertyBagHddV2.h"
#include "ProxyDaemons.h"
#include "ProxyManager.h"
#include "ProxySettings.h"
#include "StoreTestSupport.h"
#include "UpdateFixture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <set>

namespace
{

using tbmtest::UpdateFileSet;
using tbmtest::UpdateTestServer;

class AbortBeforeRequestTest : public avtest::UpdateServerTest
{
};

// A cancel that lands between two requests, or before the first, is not
// forgotten by the request that follows.
TEST_F(AbortBeforeRequestTest, EveryLaterRequestEndsAtOnce)
{
    // A request that did reach the server would hang on the stalled body, so a forgotten abort
    // would show as a missed time limit below.
    server->SetFiles(tbmtest::SignatureSet(1));
    server->SetFault("/online.php/", UpdateTestServer::Fault::StallBeforeBody);
    HtmlClient client(std::wstring(L"https://127.0.0.1:") + std::to_wstring(server->Port()) +
                          L"/online.php/antiv/update/x",
                      450);
    // No transfer exists yet for the abort to interrupt, so the client has to remember it.
    client.Abort();
    QElapsedTimer timer;
    timer.start();
    std::string type, body;
    long status = 0;
    EXPECT_EQ(client.Send(type, body, &status, std::string()), HtmlClient::kTransferFailed);
    // An abort is reported with curl's timeout code.
    EXPECT_EQ(client.GetLastCurlCode(), CURLE_OPERATION_TIMEDOUT);
    QTemporaryDir dir;
    // The first failed request must not use up the abort: the same client has to refuse this one
    // too.
    EXPECT_EQ(client.DownloadFile(client.GetServerUrl(), nullptr, dir.filePath("f").toStdWString(), nullptr),
              HtmlClient::kTransferFailed);
    EXPECT_LT(timer.elapsed(), 1000);
    // An empty log shows that both calls ended before anything was sent.
    EXPECT_TRUE(server->Log().empty());
}

// ---- through squid ----

tbmtest::ProxyDaemon& Squid()
{
    // The function-local static starts squid on the first call, and later calls share that daemon.
    static tbmtest::ProxyDaemon daemon(tbmtest::ProxyDaemon::Squid);
    return daemon;
}

// Gives the test's record for the device and a blank one for the system, so the proxy can come
// from the device settings alone.
class Records : public IProxySettingsSource
{
public:
    ProxySettings device;
    void GetDeviceProxySettings(ProxySettings& out, bool) override { out = device; }
    void GetSystemProxySettings(ProxySettings& out) override { out = ProxySettings(); }
};

// The callback is a plain function without a context argument, so it finds the manager through
// this global.
ProxyManager* g_manager = nullptr;

// As the application hands its manager out: on the asking thread.
void HandOutManager(IProxyManager*& out)
{
    out = g_manager;
    g_manager->MarkDeviceSet();
    g_manager->LoadDeviceProxySettings();
}

class AvUpdaterProxyTest : public avtest::UpdateServerTest
{
protected:
    void SetUp() override
    {
        // libcurl reads these variables by itself; one left set could choose another proxy or
        // bypass the one under test.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                                 "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
            ::unsetenv(name);
        UpdateServerTest::SetUp();
        ASSERT_EQ(bag.Init(&bound.proxy, nullptr), S_OK);
        records.device.address = Squid().Address();
        records.device.type = ProxySettings::kHttp;
        records.device.user = tbmtest::ProxyDaemon::kSquidUser;
        records.device.password = tbmtest::ProxyDaemon::kSquidPassword;
        records.device.set = true;
        manager.SetSettingsSource(&records);
        manager.SetPropertyBag(&bag);
        g_manager = &manager;
        // Installed last, when the manager already has its source and its property bag.
        HtmlClient::SetProxyManagerCallback(&HandOutManager);
    }
    void TearDown() override
    {
        // The callback goes before the pointer, because HandOutManager dereferences g_manager.
        HtmlClient::SetProxyManagerCallback(nullptr);
        g_manager = nullptr;
        UpdateServerTest::TearDown();
    }

    // Members are destroyed in reverse order, so the manager goes before the records and the bag
    // it points to.
    storetest::BoundFake bound;
    PropertyBagHddV2 bag;
    Records records;
    ProxyManager manager;
};

TEST_F(AvUpdaterProxyTest, AFirstUpdateGoesThroughTheDeviceProxy)
{
    const UpdateFileSet set = tbmtest::SignatureSet(1);
    server->SetFiles(set);
    server->RefusePeer("127.0.0.1");
    QTemporaryDir dir;
    AvUpdater updater;
    updater.Init(dir.path(), QString::fromStdString(server->BaseUrl()), 1, 2, "S", "", false, false);
    updater.listTimeout = updater.downloadTimeout = 20;
    updater.resolveTimeout = 10;
    bool updated = false;
    std::unique_ptr<QThread> worker(QThread::create([&] { updated = updater.UpdateDatabase(); }));
    worker->start();
    ASSERT_TRUE(worker->wait(60000));
    EXPECT_TRUE(updated);
    EXPECT_EQ(avtest::ReadFolder(dir.path() + "/AvCurrentDb"), set);
    // Every request that got through came from the proxy.
    const std::vector<std::string> peers = server->Peers();
    // The refused address is expected in the set as well, so this also proves that a direct
    // connection was tried.
    EXPECT_EQ(std::set<std::string>(peers.begin(), peers.end()),
              (std::set<std::string>{"127.0.0.1", Squid().OutgoingAddress()}));
    // Equal counts mean that no file was fetched twice on the way through the proxy.
    EXPECT_EQ(static_cast<int>(server->FetchedFiles().size()), static_cast<int>(set.size()));
}

} // namespace
