// Device-change broadcasts: plug, unplug, unlock and eject heard by
// subscribers in this process and in others, and query-remove refusals.
#include "HostTestSupport.h"
#include "platform/Clock.h"
#include "platform/DeviceNotifications.h"
#include "sim/Host.h"

#include <QObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace
{

using platform::DeviceEvent;
using platform::DeviceNotifications;
using platform::VolumeBroadcast;

// These tests subscribe recorders in this process, and sometimes a probe in a second one, then
// plug, unlock or eject a simulated drive and compare the broadcasts heard. Plain broadcasts are
// queued to the thread of the subscriber's context, so a test must run its event loop through
// waitUntil before it looks at them. A query-remove is different: the eject waits for the answers
// and asks listeners in the order they registered, which makes the order of subscribing part of
// each test. Expected masks are built from letter bits, so D and E give 8 + 16, printed by the
// probe as 00000018.
constexpr std::uint32_t bit(char letter)
{
    return 1u << (letter - 'A');
}

// A sink that stores what it hears and can refuse an eject. The mutex is needed because the
// callback may run on a worker thread while the test thread reads the results.
class Recorder : public platform::DeviceChangeSink
{
public:
    bool onDeviceChange(const VolumeBroadcast& b) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        heard_.push_back(b);
        thread_ = QThread::currentThread();
        // The event is stored before the answer is given, so a refused query still shows up in
        // events(). Setting refuse affects query-remove alone; other events get true.
        return !(refuse && b.event == DeviceEvent::QueryRemove);
    }

    // Returns a copy made under the lock, reduced to the fields the tests compare, so the caller
    // can use it while more events arrive.
    std::vector<std::pair<DeviceEvent, std::uint32_t>> events() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<std::pair<DeviceEvent, std::uint32_t>> out;
        for (const auto& b : heard_)
            out.emplace_back(b.event, b.unitMask);
        return out;
    }

    std::size_t count() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return heard_.size();
    }

    QThread* thread() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return thread_;
    }

    bool refuse = false;

private:
    mutable std::mutex mutex_;
    std::vector<VolumeBroadcast> heard_;
    // The thread of the latest callback, null until one has run.
    QThread* thread_ = nullptr;
};

using Events = std::vector<std::pair<DeviceEvent, std::uint32_t>>;

class NotificationsTest : public tbmtest::SimWorldTest
{
protected:
    // The probe stays in its event loop until it is killed, so ending it here is part of every
    // test that starts one.
    void TearDown() override
    {
        for (auto s : subscriptions_)
            DeviceNotifications::instance().unsubscribe(s);
        if (probe_)
        {
            probe_->kill();
            probe_->waitForFinished(10000);
        }
    }

    // The context decides on which thread the recorder is called. Without one, the fixture's own
    // object is used, which lives on the test's thread.
    void listen(Recorder& recorder, QObject* context = nullptr)
    {
        subscriptions_.push_back(
            DeviceNotifications::instance().subscribe(&recorder, context ? context : &context_));
    }

    // A second process listening through the same service.
    QProcess& startProbe(bool refuse)
    {
        probe_ = std::make_unique<QProcess>();
        probe_->setProgram(QStringLiteral(TBM_NOTIFICATION_PROBE));
        if (refuse)
            probe_->setArguments({"--refuse"});
        probe_->start();
        EXPECT_TRUE(probe_->waitForStarted(10000));
        // The probe prints this line after it has subscribed, so once it is seen the next eject
        // will reach the probe too.
        EXPECT_TRUE(tbmtest::waitUntil([this] { return probeOutput().contains("ready\n"); }));
        return *probe_;
    }

    // Reading drains the process's buffer, so each piece is added to probeText_ and the whole text
    // so far is returned. Reading the process directly elsewhere would lose lines from later
    // comparisons.
    QString probeOutput()
    {
        if (probe_)
            probeText_ += QString::fromUtf8(probe_->readAllStandardOutput());
        return probeText_;
    }

    QObject context_;
    std::vector<DeviceNotifications::Subscription> subscriptions_;
    std::unique_ptr<QProcess> probe_;
    QString probeText_;
};

TEST_F(NotificationsTest, PlugUnlockLockAndUnplugReachEverySubscriberOnItsThread)
{
    // Added unplugged, so that both recorders are listening before the first arrival.
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001"), false));
    Recorder first, second;
    listen(first);
    listen(second);

    ASSERT_TRUE(sim::host::plug("TB0000000001"));
    ASSERT_TRUE(tbmtest::setDriveUnlocked("TB0000000001", true));
    ASSERT_TRUE(tbmtest::setDriveUnlocked("TB0000000001", false));
    ASSERT_TRUE(sim::host::unplug("TB0000000001"));

    // Plugging and unplugging concern both letters, while unlocking and locking announce the
    // secure letter alone, since the CD stays available throughout.
    const Events expected = {{DeviceEvent::Arrival, bit('D') | bit('E')},
                             {DeviceEvent::Arrival, bit('E')},
                             {DeviceEvent::RemoveComplete, bit('E')},
                             {DeviceEvent::RemoveComplete, bit('D') | bit('E')}};
    ASSERT_TRUE(tbmtest::waitUntil([&] { return first.count() >= 4 && second.count() >= 4; }));
    EXPECT_EQ(first.events(), expected);
    EXPECT_EQ(second.events(), expected);
    EXPECT_EQ(first.thread(), QThread::currentThread());
}

TEST_F(NotificationsTest, ARefusedQueryRemoveStopsTheEjectAndLaterListenersAreNotAsked)
{
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001")));
    Recorder refusing, later;
    refusing.refuse = true;
    // Subscribed first so that it is asked first; its refusal then ends the round before the other
    // recorder's turn.
    listen(refusing);
    listen(later);

    EXPECT_FALSE(sim::host::eject("TB0000000001"));
    ASSERT_TRUE(tbmtest::waitUntil([&] { return later.count() >= 1; }));
    // Just the first event is checked, because the refusing recorder may also be told that the
    // removal failed.
    EXPECT_EQ(refusing.events().front(), std::make_pair(DeviceEvent::QueryRemove, bit('D') | bit('E')));
    EXPECT_EQ(later.events(), (Events{{DeviceEvent::QueryRemoveFailed, bit('D') | bit('E')}}));
    EXPECT_TRUE(sim::drive::status("TB0000000001")->plugged);

    refusing.refuse = false;
    EXPECT_TRUE(sim::host::eject("TB0000000001"));
    EXPECT_FALSE(sim::drive::status("TB0000000001")->plugged);
    // The count includes the earlier failure notice: that is event 0, and the successful eject
    // adds the query and the completed removal as events 1 and 2.
    ASSERT_TRUE(tbmtest::waitUntil([&] { return later.count() >= 3; }));
    EXPECT_EQ(later.events()[1], std::make_pair(DeviceEvent::QueryRemove, bit('D') | bit('E')));
    EXPECT_EQ(later.events()[2], std::make_pair(DeviceEvent::RemoveComplete, bit('D') | bit('E')));
}

TEST_F(NotificationsTest, AQueryRemoveIsAnsweredOnTheSubscribersOwnThread)
{
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001")));
    QThread worker;
    worker.start();
    QObject onWorker;
    onWorker.moveToThread(&worker);
    Recorder recorder;
    recorder.refuse = true;
    listen(recorder, &onWorker);

    // The eject runs on this thread; the answer comes from the worker's loop.
    EXPECT_FALSE(sim::host::eject("TB0000000001"));
    EXPECT_EQ(recorder.thread(), &worker);
    for (auto s : subscriptions_)
        DeviceNotifications::instance().unsubscribe(s);
    // The list is emptied so that TearDown does not unsubscribe the same entries again.
    subscriptions_.clear();
    // The thread has to be stopped and joined before its QThread object goes out of scope;
    // destroying one that still runs ends the program.
    worker.quit();
    worker.wait();
}

TEST_F(NotificationsTest, AListenerThatDoesNotAnswerCountsAsAgreeing)
{
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001")));
    QThread stopped; // never started: nothing runs its queued calls
    QObject deaf;
    deaf.moveToThread(&stopped);
    Recorder recorder;
    recorder.refuse = true;
    listen(recorder, &deaf);
    // With this clock a wait for an answer that never comes gives up after 50 ms of real time
    // instead of the full time-out. The earlier clock is put back right after the eject so later
    // waits are not affected.
    auto previous = platform::Clock::install(std::make_shared<platform::ManualClock>(50));
    EXPECT_TRUE(sim::host::eject("TB0000000001"));
    platform::Clock::install(previous);
    // The recorder was set to refuse, so the eject went through because the question never reached
    // it, not because it agreed.
    EXPECT_EQ(recorder.count(), 0u);
    // The removal that follows the agreed query is still posted to the deaf
    // context from the dispatcher's thread: let go of it before it goes.
    for (auto s : subscriptions_)
        DeviceNotifications::instance().unsubscribe(s);
    subscriptions_.clear();
}

TEST_F(NotificationsTest, AfterUnsubscribeNothingMoreArrives)
{
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001"), false));
    Recorder gone, staying;
    listen(gone);
    listen(staying);
    DeviceNotifications::instance().unsubscribe(subscriptions_.front());
    // Erased as well as unsubscribed, so TearDown handles just the recorder that is still
    // listening.
    subscriptions_.erase(subscriptions_.begin());
    ASSERT_TRUE(sim::host::plug("TB0000000001"));
    // The remaining recorder marks the moment the broadcast has been delivered; without that wait,
    // the zero count below could merely mean it was too early.
    ASSERT_TRUE(tbmtest::waitUntil([&] { return staying.count() >= 1; }));
    EXPECT_EQ(gone.count(), 0u);
}

// A process that moves to another world (only tests do) hears that world,
// even while a subscription made in the world before still stands.
TEST_F(NotificationsTest, ASubscriptionLeftFromAnEarlierWorldDoesNotKeepTheNextOneDeaf)
{
    Recorder leftOver;
    listen(leftOver);
    // Creating this second world is what moves the process over, while the fixture's world and its
    // subscription still exist.
    tbmtest::SimWorld next;
    ASSERT_TRUE(next.addDrive(tbmtest::testDrive("TB0000000002"), false));
    Recorder fresh;
    fresh.refuse = true;
    const auto subscription = DeviceNotifications::instance().subscribe(&fresh, &context_);

    ASSERT_TRUE(sim::host::plug("TB0000000002"));
    ASSERT_TRUE(tbmtest::waitUntil([&] { return fresh.count() >= 1; }));
    // The new world hands out its own letters from the start, so its first drive gets D and E as
    // well.
    EXPECT_EQ(fresh.events(), (Events{{DeviceEvent::Arrival, bit('D') | bit('E')}}));
    // The process is registered in the new world: its refusal holds the drive.
    EXPECT_FALSE(sim::host::eject("TB0000000002"));
    EXPECT_TRUE(sim::drive::status("TB0000000002")->plugged);
    // This subscription was made without listen(), so TearDown does not know of it.
    DeviceNotifications::instance().unsubscribe(subscription);
}

TEST_F(NotificationsTest, APlugInAnotherProcessIsHeardHere)
{
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001"), false));
    Recorder recorder;
    listen(recorder);
    QProcess tool;
    // The tool is a separate process working on the same world, so the arrival has to cross the
    // process boundary to reach the recorder.
    tool.start(QStringLiteral(TBM_SIM_TOOL), {"plug", "TB0000000001"});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    ASSERT_TRUE(tbmtest::waitUntil([&] { return recorder.count() >= 1; }));
    EXPECT_EQ(recorder.events(), (Events{{DeviceEvent::Arrival, bit('D') | bit('E')}}));
}

TEST_F(NotificationsTest, AnotherProcessCanRefuseTheEject)
{
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001")));
    startProbe(true);
    EXPECT_FALSE(sim::host::eject("TB0000000001"));
    EXPECT_TRUE(sim::drive::status("TB0000000001")->plugged);
    ASSERT_TRUE(tbmtest::waitUntil([this] { return probeOutput().contains("QueryRemoveFailed"); }));
    // Exact text: the probe hears its own query and then the failure, and nothing before or
    // between them.
    EXPECT_EQ(probeOutput(), "ready\nQueryRemove 00000018\nQueryRemoveFailed 00000018\n");
}

TEST_F(NotificationsTest, AProcessRegisteredLaterIsNotAskedAfterARefusal)
{
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001")));
    Recorder refusing;
    refusing.refuse = true;
    listen(refusing); // this process registers first
    // Started after this process has registered, which puts the probe second in the asking order.
    startProbe(false);
    EXPECT_FALSE(sim::host::eject("TB0000000001"));
    ASSERT_TRUE(tbmtest::waitUntil([this] { return probeOutput().contains("QueryRemoveFailed"); }));
    EXPECT_EQ(probeOutput(), "ready\nQueryRemoveFailed 00000018\n");

    // Agreeing here, the probe is asked next and the drive goes.
    refusing.refuse = false;
    EXPECT_TRUE(sim::host::eject("TB0000000001"));
    ASSERT_TRUE(tbmtest::waitUntil([this] { return probeOutput().contains("RemoveComplete"); }));
    // Only the end is compared, because the accumulated text still begins with the lines from the
    // refused eject.
    EXPECT_TRUE(probeOutput().endsWith("QueryRemove 00000018\nRemoveComplete 00000018\n"));
}

TEST_F(NotificationsTest, AListenerThatDiedDoesNotHoldTheEject)
{
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001")));
    startProbe(true);
    // Read while the process runs, since QProcess reports 0 once it has finished. The number also
    // names the registration file checked below.
    const qint64 pid = probe_->processId();
    probe_->kill();
    // Waiting also collects the dead child; on Unix its process id would otherwise still appear to
    // exist.
    ASSERT_TRUE(probe_->waitForFinished(10000));
    // Its registration is still there; its process is not.
    EXPECT_TRUE(std::filesystem::exists(world.root() + "/listeners/" + std::to_string(pid)));
    EXPECT_TRUE(sim::host::eject("TB0000000001"));
    // The eject does more than skip the dead listener: it removes the registration, so later
    // ejects do not meet it again.
    EXPECT_FALSE(std::filesystem::exists(world.root() + "/listeners/" + std::to_string(pid)));
}

} // namespace
