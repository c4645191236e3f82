// The proxy manager's sets: filled from the application's records on the GUI
// thread, also when a worker asks, and read back by clients.
#include "ProxyManager.h"

#include "GuiHandOver.h"
#include "IProxySettingsSource.h"
#include "ProxySettings.h"

#include <QApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// Checks ProxyManager against a fake source of the application's two proxy records. The fixture
// points the manager at the fake; a load copies a record into the device or the system set, and
// the getters, whose bool is true for the device set, show what arrived. The fake also notes the
// thread of the latest read and the reread flag of the device reads, so the tests can tell how a
// load was made as well as what it brought.
class FakeRecords : public IProxySettingsSource
{
public:
    ProxySettings device;
    ProxySettings system;
    std::vector<bool> rereads;
    QThread* lastThread = nullptr;

    void GetDeviceProxySettings(ProxySettings& out, bool reread) override
    {
        rereads.push_back(reread);
        lastThread = QThread::currentThread();
        out = device;
    }
    void GetSystemProxySettings(ProxySettings& out) override
    {
        lastThread = QThread::currentThread();
        out = system;
    }
};

ProxySettings Record(const char* address, int type, const char* user, const char* password)
{
    ProxySettings record;
    record.address = address;
    record.type = type;
    record.user = user;
    record.password = password;
    record.set = true;
    return record;
}

class ProxyManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { manager.SetSettingsSource(&records); }

    // Declared before the manager, so it is destroyed after it: the manager was given its address.
    FakeRecords records;
    ProxyManager manager;
};

TEST_F(ProxyManagerTest, LoadsCopyOnlySetRecordsIntoTheirSets)
{
    manager.LoadDeviceProxySettings();
    manager.LoadSystemProxySettings();
    EXPECT_FALSE(manager.IsDeviceSet());
    EXPECT_FALSE(manager.IsSystemSet());
    EXPECT_EQ(manager.GetAddress(true), "");

    // Both records are set from here on, yet the system set has to stay unset until its own load
    // is called.
    records.device = Record("dev:1080", ProxySettings::kSocks5, "alice", "a-pw");
    records.system = Record("sys:3128", ProxySettings::kHttp, "bob", "b-pw");
    manager.LoadDeviceProxySettings();
    EXPECT_TRUE(manager.IsDeviceSet());
    EXPECT_FALSE(manager.IsSystemSet());
    manager.LoadSystemProxySettings();
    EXPECT_TRUE(manager.IsSystemSet());

    EXPECT_EQ(manager.GetAddress(true), "dev:1080");
    EXPECT_EQ(manager.GetType(true), ProxySettings::kSocks5);
    EXPECT_EQ(manager.GetUser(true), "alice");
    EXPECT_EQ(manager.GetPassword(true), "a-pw");
    EXPECT_EQ(manager.GetAddress(false), "sys:3128");
    EXPECT_EQ(manager.GetUser(false), "bob");
    EXPECT_EQ(manager.GetPassword(false), "b-pw");

    // A record that is no longer set leaves the set and its flag as they were.
    records.device = ProxySettings();
    manager.LoadDeviceProxySettings();
    EXPECT_TRUE(manager.IsDeviceSet());
    EXPECT_EQ(manager.GetAddress(true), "dev:1080");
    // Three device loads ran, each with reread false; system reads leave no entry here.
    EXPECT_EQ(records.rereads, (std::vector<bool>{false, false, false}));
}

TEST_F(ProxyManagerTest, SettersChangeOnlyTheChosenSet)
{
    manager.SetAddress("typed:8080", false);
    manager.SetType(ProxySettings::kSocks4, false);
    manager.SetUser("carol", false);
    manager.SetPassword("c-pw", false);
    EXPECT_EQ(manager.GetAddress(false), "typed:8080");
    EXPECT_EQ(manager.GetType(false), ProxySettings::kSocks4);
    EXPECT_EQ(manager.GetPassword(false), "c-pw");
    EXPECT_EQ(manager.GetAddress(true), "");
    EXPECT_EQ(manager.GetType(true), ProxySettings::kHttp);
    EXPECT_FALSE(manager.IsSystemSet());
    manager.MarkSystemSet();
    EXPECT_TRUE(manager.IsSystemSet());
}

TEST_F(ProxyManagerTest, LoadAskedByAWorkerRunsOnTheGuiThreadWhileTheWorkerWaits)
{
    records.device = Record("dev:1080", ProxySettings::kSocks5, "alice", "a-pw");
    bool setWhenReturned = false;
    std::unique_ptr<QThread> worker(QThread::create(
        [&]
        {
            static_cast<IProxyManager&>(manager).LoadProxySettings();
            setWhenReturned = manager.IsDeviceSet();
        }));
    worker->start();
    // The GUI thread has to serve handed-over work while it waits. A plain QThread::wait() here
    // would leave the worker's load and the GUI thread waiting for each other.
    GuiHandOver::WaitForThread(worker.get());
    // The flag was read on the worker right after the call, so true shows that the load had
    // finished by then and was not merely queued.
    EXPECT_TRUE(setWhenReturned);
    EXPECT_EQ(records.lastThread, QApplication::instance()->thread());
}
} // namespace
