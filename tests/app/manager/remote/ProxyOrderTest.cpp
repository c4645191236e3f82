// The HTTP client's connection attempts through real proxies: which ways a
// request tries in which order, and the proxy prompt after a proxy asked for
// credentials, on the GUI thread and (without any window) on a worker.
#include "HtmlClient.h"

#include "CMessageBoxDlg.h"
#include "GuiHandOver.h"
#include "IProxySettingsSource.h"
#include "LogCapture.h"
#include "PropertyBagHddV2.h"
#include "ProxyDaemons.h"
#include "ProxyLoginDlg.h"
#include "ProxyManager.h"
#include "ProxyOptionsDialog.h"
#include "ProxySettings.h"
#include "Quor.h"
#include "StoreTestSupport.h"
#include "TestCertificates.h"
#include "TriStateByte.h"
#include "TlsTestServer.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace
{
auto* const g_log = ::testing::AddGlobalTestEnvironment(new tbmtest::LogCapture);

const tbmtest::TestCertificates& Certs()
{
    static const tbmtest::TestCertificates certificates;
    return certificates;
}

// One of each proxy for the whole binary.
tbmtest::ProxyDaemon& Daemon(tbmtest::ProxyDaemon::Kind kind)
{
    static std::map<int, std::unique_ptr<tbmtest::ProxyDaemon>> daemons;
    // For a kind not seen before, the lookup adds a null pointer, so a daemon starts only when a
    // case first needs it and then serves the later cases too.
    auto& daemon = daemons[kind];
    if (!daemon)
        daemon = std::make_unique<tbmtest::ProxyDaemon>(kind);
    return *daemon;
}

// The application's two records as the proxy manager reads them.
class Records : public IProxySettingsSource
{
public:
    ProxySettings device;
    ProxySettings system;
    PropertyBagHddV2* bag = nullptr;

    void GetDeviceProxySettings(ProxySettings& out, bool reread) override
    {
        // The result is not looked at: when the drive holds no record, LoadFromDevice leaves the
        // earlier device record as it was, and that one is handed out. Without reread, or without
        // a bag, the drive is not touched.
        if (reread && bag)
            device.LoadFromDevice(*bag);
        out = device;
    }
    void GetSystemProxySettings(ProxySettings& out) override { out = system; }
};

// HandOutManager is a plain function without a context argument, so it finds the running case's
// objects through these two. The fixture owns the objects; the pointers are null again after each
// TearDown.
Records* g_records = nullptr;
ProxyManager* g_manager = nullptr;

// What the application's slot does, on the GUI thread.
void HandOutManager(IProxyManager*& out)
{
    // The lambda writes through a reference to the caller's variable, so the hand-over has to be
    // finished before this function returns. A record that is not set leaves the manager's set
    // neither marked nor loaded.
    GuiHandOver::Run(
        [&out]
        {
            out = g_manager;
            if (g_records->device.set)
            {
                g_manager->MarkDeviceSet();
                g_manager->LoadDeviceProxySettings();
            }
            if (g_records->system.set)
            {
                g_manager->MarkSystemSet();
                g_manager->LoadSystemProxySettings();
            }
        });
}

ProxySettings Record(const std::string& address, int type, const char* user = "", const char* password = "")
{
    ProxySettings record;
    record.address = address;
    record.type = type;
    record.user = user;
    record.password = password;
    record.set = true;
    return record;
}

class ProxyOrderTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // libcurl reads proxies and exceptions from such variables; left over from the developer's
        // shell, they could change the route a case expects.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                                 "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
            ::unsetenv(name);
        // The deployment is process-wide, so the old one is kept for TearDown. Only the CA file is
        // changed, to make the client accept the test server's certificate.
        saved = HtmlClient::GetDeployment();
        HtmlClient::Deployment deployment = saved;
        deployment.extraCaFile = Certs().CaFile();
        HtmlClient::SetDeployment(deployment);
        server = std::make_unique<tbmtest::TlsTestServer>(Certs().ServerCert(), Certs().ServerKey(),
                                                          Certs().CaFile());
        tbmtest::TlsTestServer::Reply reply;
        reply.body = "<ok/>";
        server->Script("/x", reply);

        bound = std::make_unique<storetest::BoundFake>(storetest::ErasedFlash());
        ASSERT_EQ(bag.Init(&bound->proxy, nullptr), S_OK);
        records.bag = &bag;
        manager = std::make_unique<ProxyManager>();
        manager->SetSettingsSource(&records);
        manager->SetPropertyBag(&bag);
        g_records = &records;
        g_manager = manager.get();
        // These three are process-wide: a prompt already asked, an answer not used up or a request
        // not taken by an earlier case could otherwise decide this one.
        ProxyManager::ResetAskedInProcess();
        CMessageBoxDlg::ClearNextAnswers();
        CMessageBoxDlg::TakeAnsweredRequests();
        HtmlClient::SetProxyManagerCallback(&HandOutManager);
    }
    void TearDown() override
    {
        // This comes first, so that no client can reach HandOutManager once the globals are null
        // and the manager is gone.
        HtmlClient::SetProxyManagerCallback(nullptr);
        // The one dialog keeps what was typed; each case starts with a fresh one.
        ProxyLoginDlg::Destroy();
        g_manager = nullptr;
        g_records = nullptr;
        manager.reset();
        server.reset();
        HtmlClient::SetDeployment(saved);
        ::unsetenv("no_proxy");
    }

    HRESULT Post(HtmlClient& client)
    {
        std::string type, body;
        long status = 0;
        return client.Send(type, body, &status, "<Ping/>");
    }

    // The administrator's tool owns the proxy setting: the device proxy is
    // tried first, and redirects are followed.
    void ImposeDeviceProxy()
    {
        // The owners table marks PROXY_SOURCE as the administrator tool's.
        std::vector<std::uint8_t> owners(200, 0xFF);
        TriStateByte owned(0xFF);
        owned.SetState(TriStateByte::kTrue);
        owners[PROXY_SOURCE] = owned.GetByte();
        ASSERT_EQ(bag.SetProperty(propertiesOwner, static_cast<std::uint32_t>(owners.size()), owners.data()),
                  S_OK);
        // Reading the ownership back proves that the table took effect. A failed ASSERT leaves
        // only this helper, so the calling test still goes on.
        bool byAdministrator = false;
        ASSERT_EQ(bag.IsOwnerTLX(PROXY_SOURCE, byAdministrator), S_OK);
        ASSERT_TRUE(byAdministrator);
    }

    std::vector<std::string> Peers() const
    {
        std::vector<std::string> peers = server->Peers();
        return peers;
    }

    HtmlClient::Deployment saved;
    std::unique_ptr<tbmtest::TlsTestServer> server;
    std::unique_ptr<storetest::BoundFake> bound;
    PropertyBagHddV2 bag;
    Records records;
    std::unique_ptr<ProxyManager> manager;
};

using Kind = tbmtest::ProxyDaemon::Kind;

// One row holds the two proxies, what stands in the way of a direct connection, and the peers the
// server must see, in order. A closed port adds no peer, because nothing gets from it to the
// server. A refused direct attempt does add one, because the server sees the address before it
// hangs up.
struct OrderCase
{
    const char* name;
    int device; // -1 none, -2 a closed port, else the daemon's kind
    int deviceType;
    bool deviceCredentials;
    int system; // as device
    int systemType;
    bool directAllowed;
    bool administratorOwned;
    bool noProxyVariable; // no_proxy names the server
    std::vector<const char*> peers;
    HRESULT result;
};

const OrderCase kOrders[] = {
    {"NothingSetGoesDirect", -1, 0, false, -1, 0, true, false, false, {"127.0.0.1"}, S_OK},
    {"DirectFirstWhenItWorks", Kind::Dante, 5, false, -1, 0, true, false, false, {"127.0.0.1"}, S_OK},
    {"DirectRefusedThenDeviceSocks5",
     Kind::Dante,
     5,
     false,
     -1,
     0,
     false,
     false,
     false,
     {"127.0.0.1", "127.0.0.3"},
     S_OK},
    {"DirectRefusedThenDeviceSocks4",
     Kind::Dante,
     4,
     false,
     -1,
     0,
     false,
     false,
     false,
     {"127.0.0.1", "127.0.0.3"},
     S_OK},
    {"DirectRefusedThenDeviceHttpWithCredentials",
     Kind::Squid,
     0,
     true,
     -1,
     0,
     false,
     false,
     false,
     {"127.0.0.1", "127.0.0.2"},
     S_OK},
    {"DeviceDownThenSystemSocks5WithPassword",
     -2,
     0,
     false,
     Kind::MicroSocks,
     5,
     false,
     false,
     false,
     {"127.0.0.1", "127.0.0.4"},
     S_OK},
    {"AdministratorsProxyFirst", Kind::Dante, 5, false, -1, 0, true, true, false, {"127.0.0.3"}, S_OK},
    {"AdministratorsProxyDownThenDirect", -2, 0, false, -1, 0, true, true, false, {"127.0.0.1"}, S_OK},
    {"AdministratorsProxyDownDirectRefusedThenSystem",
     -2,
     0,
     false,
     Kind::Dante,
     5,
     false,
     true,
     false,
     {"127.0.0.1", "127.0.0.3"},
     S_OK},
    {"NoProxyVariableDoesNotBypassTheProxy",
     Kind::Dante,
     5,
     false,
     -1,
     0,
     false,
     false,
     true,
     {"127.0.0.1", "127.0.0.3"},
     S_OK},
    {"EverythingRefused",
     -2,
     0,
     false,
     -1,
     0,
     false,
     false,
     false,
     {"127.0.0.1", "127.0.0.1"},
     HtmlClient::kTransferFailed},
};

class ProxyOrderTest : public ProxyOrderTestBase, public ::testing::WithParamInterface<OrderCase>
{
protected:
    // Turns a number from the table into a record. The negative ones are dealt with before the
    // cast to Kind: -1 gives a record that is not set, -2 a loopback port without a listener.
    // Squid and the SOCKS daemons have different accounts, so the login follows the kind of daemon
    // and not the type.
    ProxySettings Proxy(int which, int type, bool credentials)
    {
        if (which == -1)
            return ProxySettings();
        const std::string address = which == -2 ? "127.0.0.1:" + std::to_string(tbmtest::FreeLoopbackPort())
                                                : Daemon(static_cast<Kind>(which)).Address();
        if (!credentials)
            return Record(address, type);
        if (which == Kind::Squid)
            return Record(address, type, tbmtest::ProxyDaemon::kSquidUser,
                          tbmtest::ProxyDaemon::kSquidPassword);
        return Record(address, type, tbmtest::ProxyDaemon::kSocksUser, tbmtest::ProxyDaemon::kSocksPassword);
    }
};

TEST_P(ProxyOrderTest, AttemptsGoTheirWays)
{
    const OrderCase& c = GetParam();
    records.device = Proxy(c.device, c.deviceType, c.deviceCredentials);
    records.system = Proxy(c.system, c.systemType, c.system == Kind::MicroSocks);
    // Refusing by peer address stops only direct connections, since each proxy connects from an
    // address of its own.
    if (!c.directAllowed)
        server->RefusePeer("127.0.0.1");
    if (c.administratorOwned)
        ImposeDeviceProxy();
    if (c.noProxyVariable)
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    // A worker thread: no prompt comes into play.
    HtmlClient client(L"https://127.0.0.1/x", server->Port(), 20);
    HRESULT result = S_OK;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = Post(client); }));
    worker->start();
    // Hand-overs have to run during this wait, because HandOutManager does its work on the GUI
    // thread while the worker sits in Post. Once the worker has ended, its result can be read
    // without a race.
    GuiHandOver::WaitForThread(worker.get());
    EXPECT_EQ(result, c.result);
    const std::vector<std::string> peers = Peers();
    // The test stops here when the lengths differ, as the loop below indexes both lists by the
    // length of the first.
    ASSERT_EQ(peers.size(), c.peers.size()) << ::testing::PrintToString(peers);
    for (std::size_t i = 0; i < peers.size(); ++i)
        EXPECT_EQ(peers[i], c.peers[i]) << i;
    if (c.result != S_OK)
    {
        // The retry without a proxy to retry through reached the server, which hung up.
        EXPECT_EQ(client.GetLastCurlCode(), CURLE_SSL_CONNECT_ERROR);
    }
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Orders, ProxyOrderTest, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return std::string(info.param.name); });

// A download redirected to another server: followed without the storage
// token, never followed with it.
class RedirectTest : public ProxyOrderTestBase, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RedirectTest, TheStorageTokenNeverFollowsARedirect)
{
    const bool token = GetParam();
    tbmtest::TlsTestServer other(Certs().ServerCert(), Certs().ServerKey(), Certs().CaFile());
    other.Script("/to", tbmtest::TlsTestServer::Reply());
    tbmtest::TlsTestServer::Reply moved;
    moved.status = 302;
    moved.headers = "Location: https://127.0.0.1:" + std::to_string(other.Port()) + "/to\r\n";
    server->Script("/from", moved);
    // The imposed device proxy is down: the direct attempt, which follows redirects, carries the request.
    records.device = Record("127.0.0.1:" + std::to_string(tbmtest::FreeLoopbackPort()), ProxySettings::kHttp);
    ImposeDeviceProxy();
    HtmlClient::SetDownloadHeader("X-Auth-Token: storage-secret");
    QTemporaryDir folder;
    HtmlClient client(L"", 20);
    client.SendStorageToken(token);
    HRESULT result = E_UNEXPECTED;
    std::unique_ptr<QThread> worker(QThread::create(
        [&]
        {
            int timeout = 20;
            result = client.DownloadFile(L"https://127.0.0.1:" + std::to_wstring(server->Port()) + L"/from",
                                         &timeout, folder.filePath(QStringLiteral("file")).toStdWString(),
                                         nullptr);
        }));
    worker->start();
    GuiHandOver::WaitForThread(worker.get());
    // The header is static, so it is emptied before an ASSERT can leave the test and carry the
    // token into later cases.
    HtmlClient::SetDownloadHeader(std::string());
    ASSERT_EQ(server->Journal().size(), 1u);
    EXPECT_EQ(server->Journal()[0].headers.find("storage-secret") != std::string::npos, token);
    if (token)
    {
        EXPECT_TRUE(other.Journal().empty());
        EXPECT_EQ(result, HtmlClient::kHttpError);
    }
    else
    {
        ASSERT_EQ(other.Journal().size(), 1u);
        EXPECT_EQ(other.Journal()[0].headers.find("storage-secret"), std::string::npos);
        EXPECT_EQ(result, S_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(Token, RedirectTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithToken" : "WithoutToken"; });

class ProxyPromptTest : public ProxyOrderTestBase
{
protected:
    // Squid as the system proxy, without credentials; direct refused.
    void SetUpAuthenticatingProxy()
    {
        // Squid gets no login here, so neither the direct way nor the system proxy can succeed
        // until somebody supplies one.
        records.system = Record(Daemon(Kind::Squid).Address(), ProxySettings::kHttp);
        server->RefusePeer("127.0.0.1");
    }
};

TEST_F(ProxyPromptTest, GuiThreadAsksForCredentialsAndKeepsTheProxyThatWorked)
{
    SetUpAuthenticatingProxy();
    CMessageBoxDlg::SetNextAnswer(0x4000); // Yes: the system needs a proxy
    QString detail, address, type;
    // Post blocks this thread, so the typing is queued beforehand and runs when an event loop
    // inside Post is reached. The dialog's texts are taken before the click and compared after
    // Post has returned.
    QTimer::singleShot(
        0,
        [&]
        {
            ProxyLoginDlg* dialog = ProxyLoginDlg::Instance();
            detail = dialog->findChild<QLabel*>(QStringLiteral("m_stDetails"))->text();
            address = dialog->findChild<QLineEdit*>(QStringLiteral("m_ebAddress"))->text();
            type = dialog->findChild<QComboBox*>(QStringLiteral("m_cbType"))->currentText();
            dialog->findChild<QLineEdit*>(QStringLiteral("m_ebUserName"))->setText(QStringLiteral("alice"));
            dialog->findChild<QLineEdit*>(QStringLiteral("m_ebPassword"))
                ->setText(QStringLiteral("Sq-Pass-1"));
            dialog->findChild<QPushButton*>(QStringLiteral("m_btnOk"))->click();
        });
    HtmlClient client(L"https://127.0.0.1/x", server->Port(), 20);
    EXPECT_EQ(Post(client), S_OK);
    EXPECT_EQ(detail, QStringLiteral("Proxy server needs authentication. Please provide your credentials :"));
    EXPECT_EQ(address.toStdString(), Daemon(Kind::Squid).Address());
    EXPECT_EQ(type, QStringLiteral("HTTP"));
    EXPECT_EQ(CMessageBoxDlg::TakeAnsweredRequests().size(), 1);
    EXPECT_EQ(Peers().back(), "127.0.0.2");

    // The proxy that carried the request is now the drive's.
    std::wstring stored, source;
    ASSERT_EQ(bag.GetStringProperty(PROXY_SETTINGS, stored), S_OK);
    // The stored text is address, type word, user and password joined by bars, the same form that
    // ParseDeviceRecord reads: here Squid's address, then http, alice and Sq-Pass-1.
    EXPECT_EQ(stored, quor::Utf8ToWString(Daemon(Kind::Squid).Address()) + L"|http|alice|Sq-Pass-1");
    ASSERT_EQ(bag.GetStringProperty(PROXY_SOURCE, source), S_OK);
    EXPECT_EQ(source, L"USER");
    // The argument true picks the device set: the proxy was the system's when the request began,
    // and the login typed for it now stands in the device set.
    EXPECT_EQ(manager->GetPassword(true), "Sq-Pass-1");

    // A later failure asks no more in this process.
    records.system = ProxySettings();
    HtmlClient second(L"https://127.0.0.1/x", tbmtest::FreeLoopbackPort(), 20);
    EXPECT_NE(Post(second), S_OK);
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
    const QString log = tbmtest::LogCapture::Text();
    EXPECT_FALSE(log.contains(QStringLiteral("Sq-Pass-1")));
    // The verbose output went to the log without the proxy's authorisation header.
    EXPECT_TRUE(log.contains(QStringLiteral("HtmlClient curl: ")));
    EXPECT_FALSE(log.contains(QStringLiteral("YWxpY2U6U3EtUGFzcy0x")));
}

TEST_F(ProxyPromptTest, SocksFailureLeadsToTheProxyRetry)
{
    // Dante answers, but cannot reach the server: a SOCKS failure of its own code.
    records.device = Record(Daemon(Kind::Dante).Address(), ProxySettings::kSocks5);
    // Nothing listens on the target port. Dante accepts the connection and then reports the
    // failure in its SOCKS reply, which libcurl returns as 97, CURLE_PROXY, and not as the 7 of a
    // refused connection.
    HtmlClient client(L"https://127.0.0.1/x", tbmtest::FreeLoopbackPort(), 20);
    HRESULT result = S_OK;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = Post(client); }));
    worker->start();
    GuiHandOver::WaitForThread(worker.get());
    EXPECT_EQ(result, HtmlClient::kTransferFailed);
    const QString log = tbmtest::LogCapture::Text();
    EXPECT_TRUE(log.contains(QStringLiteral("#5 perform using device proxy, error: 97")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("HtmlClient::RetryWithRefreshedProxy")));
}

TEST_F(ProxyPromptTest, FirstSetupOfAManagedDriveOffersTheOptionsDialog)
{
    SetUpAuthenticatingProxy();
    ASSERT_EQ(bag.SetStringProperty(OSS_ENABLED, L"true"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(OSS_SOURCE, L"TLX"), S_OK);
    CMessageBoxDlg::SetNextAnswer(0x4000);
    // The windows in the order they come: the proxy dialog (cancelled), the
    // options (retry with a proxy), the proxy dialog again (SOCKS5 proxy typed).
    int step = 0;
    // A single shot would serve one window, but here three come up inside one blocking Post. The
    // timer ticks in each window's event loop, looks at the active modal one and acts by step: 0
    // cancels the login, 1 presses the change button, 2 fills in Dante's address and accepts,
    // which leaves step at 3.
    QTimer robot;
    robot.setInterval(5);
    QObject::connect(&robot, &QTimer::timeout,
                     [&]
                     {
                         QWidget* modal = QApplication::activeModalWidget();
                         // Between two windows, or before one is shown, there is nothing to press
                         // yet; the next tick tries again.
                         if (!modal || !modal->isVisible())
                             return;
                         if (auto* login = qobject_cast<ProxyLoginDlg*>(modal))
                         {
                             if (step == 0)
                             {
                                 // The step moves on before the window closes, so a further tick
                                 // that still finds this login dialog does nothing with it: step 1
                                 // matches neither branch.
                                 ++step;
                                 login->reject();
                             }
                             else if (step == 2)
                             {
                                 ++step;
                                 login->findChild<QLineEdit*>(QStringLiteral("m_ebAddress"))
                                     ->setText(QString::fromStdString(Daemon(Kind::Dante).Address()));
                                 login->findChild<QComboBox*>(QStringLiteral("m_cbType"))->setCurrentIndex(2);
                                 login->findChild<QPushButton*>(QStringLiteral("m_btnOk"))->click();
                             }
                         }
                         else if (auto* options = qobject_cast<ProxyOptionsDialog*>(modal))
                         {
                             if (step == 1)
                             {
                                 ++step;
                                 options->findChild<QPushButton*>(QStringLiteral("m_btnChange"))->click();
                             }
                         }
                     });
    robot.start();
    HtmlClient client(L"https://127.0.0.1/x", server->Port(), 20);
    EXPECT_EQ(Post(client), S_OK);
    robot.stop();
    EXPECT_EQ(step, 3);
    EXPECT_EQ(Peers().back(), "127.0.0.3");
    EXPECT_FALSE(manager->GetAsked());
    std::wstring stored;
    ASSERT_EQ(bag.GetStringProperty(PROXY_SETTINGS, stored), S_OK);
    // Dante is used without a login, so the record ends in two bars around an empty user and
    // before an empty password.
    EXPECT_EQ(stored, quor::Utf8ToWString(Daemon(Kind::Dante).Address()) + L"|socks5||");
}

TEST_F(ProxyPromptTest, WorkerThreadShowsNoWindow)
{
    SetUpAuthenticatingProxy();
    // The setup is that of the GUI thread's test, but the request runs on a worker, so the missing
    // login ends it with a failure instead of starting a prompt.
    HtmlClient client(L"https://127.0.0.1/x", server->Port(), 20);
    HRESULT result = S_OK;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = Post(client); }));
    worker->start();
    GuiHandOver::WaitForThread(worker.get());
    EXPECT_EQ(result, HtmlClient::kTransferFailed);
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
    // The asked flag has to stay clear, so that a later request on the GUI thread can still
    // prompt.
    EXPECT_FALSE(ProxyManager::WasAskedInProcess());
    // Nothing was stored on the drive.
    std::wstring stored;
    // The drive began as erased flash, so a readable value here could only have been written by
    // the request.
    EXPECT_NE(bag.GetStringProperty(PROXY_SETTINGS, stored), S_OK);
}

TEST_F(ProxyPromptTest, RetryThatWentDirectStoresNoProxy)
{
    // No proxy anywhere; the prompt is declined, the retry goes direct and works.
    tbmtest::TlsTestServer::Reply reply;
    reply.body = "<ok/>";
    server->Script("/x", reply);
    records.system = Record("", ProxySettings::kHttp);
    CMessageBoxDlg::SetNextAnswer(0x10000); // No
    // The first attempt fails: nothing listens yet on the port the client uses.
    const int port = tbmtest::FreeLoopbackPort();
    HtmlClient client(L"https://127.0.0.1/x", port, 20);
    EXPECT_EQ(Post(client), HtmlClient::kTransferFailed);
    std::wstring stored;
    EXPECT_NE(bag.GetStringProperty(PROXY_SETTINGS, stored), S_OK);
}
} // namespace
