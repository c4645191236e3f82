// The antivirus manager end to end on an unlocked simulated drive: the
// update from the loopback server, the engine over libclamav on the fetched
// database, real-time and on-demand scanning, the delayed pass, refused
// databases, and Stop at every wait; the scripted engine where a result
// libclamav never gives is needed.
#include "AvManager.h"
#include "AvTestFiles.h"
#include "FakeThreatScanner.h"
#include "HostPath.h"
#include "HostTestSupport.h"
#include "LogCapture.h"
#include "QueuedSignalSpy.h"
#include "ThreatScanner.h"
#include "UpdateFixture.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

using tbmtest::UpdateFileSet;
using tbmtest::UpdateTestServer;

// Registered while statics are initialised, so the capture is in place before main runs the first
// test. GoogleTest takes ownership of the object, so nothing here may delete it; the variable
// exists only to make the call happen.
auto* const g_log = ::testing::AddGlobalTestEnvironment(new tbmtest::LogCapture);

// Real time watches the folder that holds SYSTEM and leaves SYSTEM itself out. The rows also fix
// the form of the results: forward slashes become backslashes and a trailing separator on the
// input is dropped. Only a drive root keeps its final backslash, so "E:/SYSTEM" gives "E:\" while
// "E:/data/SYSTEM" gives "E:\data".
TEST(AvManagerFolders, RealTimeWatchesTheSystemFoldersParent)
{
    const struct
    {
        const char *system, *watched, *excluded;
    } rows[] = {
        {"E:/SYSTEM", "E:\\", "E:\\SYSTEM"},
        {"E:\\SYSTEM\\", "E:\\", "E:\\SYSTEM"},
        {"E:/data/SYSTEM", "E:\\data", "E:\\data\\SYSTEM"},
    };
    for (const auto& row : rows)
    {
        QString watched, excluded;
        AvManager::RealTimeFolders(row.system, watched, excluded);
        EXPECT_EQ(watched, row.watched) << row.system;
        EXPECT_EQ(excluded, row.excluded) << row.system;
    }
}

// Each test gets an unlocked simulated drive, an update server and no manager. A test usually
// publishes or installs a file set, picks the engine, calls Make, connects its spies and only then
// calls Start, because the signals under test can come as soon as the update thread runs.
class AvManagerTest : public avtest::UpdateServerTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.addDrive(tbmtest::testDrive("AVMGR001")));
        ASSERT_TRUE(tbmtest::setDriveUnlocked("AVMGR001", true));
        // The letter exists only once the drive is added and unlocked, so both steps come first;
        // zero would mean there is no volume to build the paths on.
        const char letter = sim::drive::status("AVMGR001")->secureLetter;
        ASSERT_NE(letter, 0);
        drive = QString("%1:/").arg(letter);
        // The same folder has two names: drive is the path the manager is given, host is where the
        // test itself reads and writes the files behind it.
        host = quor::HostPath(drive);
        ASSERT_FALSE(host.isEmpty());
        QDir().mkpath(host + "/SYSTEM");
        UpdateServerTest::SetUp();
        fakescan::Reset();
        ScanLibrary::SetLibraryPath(QString()); // libscan.so beside the program
    }
    void TearDown() override
    {
        // The manager goes first, while the server, the scripted engine and the library path it
        // was started with are still in place.
        manager.reset();
        fakescan::Reset();
        ScanLibrary::SetLibraryPath(QString());
        UpdateServerTest::TearDown();
    }

    // Every test that uses the scripted engine calls this before Make, and TearDown puts the
    // default path back so the next test meets the real engine again.
    void UseFakeEngine() { ScanLibrary::SetLibraryPath(SCAN_FAKE_PATH); }

    // Builds a manager against the loopback server but does not start it, so the caller can still
    // connect spies or change a timeout. The two flags switch real time and updates off
    // separately; a test that disables both runs on what is already on the drive.
    std::unique_ptr<AvManager> Make(bool realTimeDisabled = false, bool updatesDisabled = false)
    {
        auto made = std::make_unique<AvManager>();
        AvStartParameters parameters;
        parameters.systemFolder = drive + "SYSTEM";
        // The address ends in a slash here, while Install passes the same base without one.
        parameters.updatesUrl = QString::fromStdString(server->BaseUrl()) + "/";
        parameters.vendorId = 0x1A2B;
        parameters.productId = 0x0007;
        parameters.serial = "AVMGR001";
        parameters.realTimeDisabled = realTimeDisabled;
        parameters.updatesDisabled = updatesDisabled;
        made->SetStartParameters(parameters);
        made->Updater().listTimeout = 20;
        made->Updater().downloadTimeout = 20;
        made->Updater().resolveTimeout = 10;
        return made;
    }

    // The database in AvCurrentDb, as a first start leaves it, without the manager.
    void Install(const UpdateFileSet& set)
    {
        // Runs only the immediate update, not the delayed pass, so the set lands in AvCurrentDb
        // and nothing is prepared for a later mix. A failed assertion here leaves only this
        // helper; the calling test goes on with the failure recorded.
        server->SetFiles(set);
        AvUpdater updater;
        updater.Init(drive + "SYSTEM", QString::fromStdString(server->BaseUrl()), 1, 2, "S", "", false,
                     false);
        ASSERT_TRUE(updater.UpdateDatabase());
        // Cleared so that a later check for an empty log counts the manager's requests and not
        // those of the installation.
        server->ClearLog();
    }

    UpdateFileSet Current() const { return avtest::ReadFolder(host + "/SYSTEM/AvCurrentDb"); }
    int ListRequests() const { return CountRequests("POST", "/online.php/antiv/update/"); }

    tbmtest::SimWorld world;
    QString drive; // "X:/"
    QString host;
    std::unique_ptr<AvManager> manager;
    const UpdateFileSet setA = tbmtest::SignatureSet(1, 4);
    // B reports version 2 and differs from A in versions.id and two of the extra files. The
    // delayed pass in the first test is therefore expected to fetch exactly three files.
    const UpdateFileSet setB = tbmtest::SignatureSet(2, 4, 2);
};

// Three runs over the same drive. The first downloads A and scans with it, the second fetches B's
// changes while the engine stays on A, and the third mixes them in without the network. Each run
// depends on the folders the one before it left behind.
TEST_F(AvManagerTest, FirstStartScansAndTheDelayedPassPreparesTheNextDatabase)
{
    server->SetFiles(setA);
    manager = Make();
    QueuedSignalSpy valid(manager.get(), &AvManager::ValidAvDbAssured);
    QueuedSignalSpy versions(manager.get(), &AvManager::AvDbVerUInfo);
    QueuedSignalSpy realTime(manager.get(), &AvManager::RTStarted);
    QueuedSignalSpy delayed(manager.get(), &AvManager::DelayedUpdateFinished);
    manager->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return realTime.count() > 0; }, 30000));
    EXPECT_EQ(valid.count(), 1);
    EXPECT_TRUE(manager->IsEngineRunning());
    // Equal counts mean the whole set was fetched and no file was asked for twice.
    EXPECT_EQ(server->FetchedFiles().size(), setA.size());
    ASSERT_EQ(versions.count(), 1);
    EXPECT_EQ(versions.at(0).at(0).toString(), "1");
    // A first download leaves nothing to the delayed pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delayed.count() > 0; }, 30000));
    EXPECT_FALSE(delayed.at(0).at(0).toBool());

    // Real time deletes the hashed file unasked.
    int questions = 0;
    // The answer goes back through the action the signal carries. The real-time step must not get
    // here at all, so the handler both counts its calls and refuses the real-time flag. The
    // manager is the context object, so the connection ends with it.
    QObject::connect(manager.get(), &AvManager::AskUserFeedback, manager.get(),
                     [&](bool realTimeScan, FileScanAction* action)
                     {
                         EXPECT_FALSE(realTimeScan);
                         ++questions;
                         action->answer = SCAN_ACTION_CONTINUE;
                     });
    QDir().mkpath(host + "/docs");
    ASSERT_TRUE(avtest::WriteFile(host + "/docs/bad.txt", avtest::kHashedBody));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(host + "/docs/bad.txt"); }, 20000));
    EXPECT_EQ(questions, 0);

    // On demand asks about the body marker.
    QDir().mkpath(host + "/od");
    ASSERT_TRUE(avtest::WriteFile(host + "/od/marked.txt", "x " + avtest::kBodyMarker + " y"));
    QueuedSignalSpy stopped(manager.get(), &AvManager::ODStopped);
    manager->ODStart({drive + "od"});
    // The job is registered before ODStart returns, which is what lets the second call below be
    // turned away at once.
    EXPECT_TRUE(manager->HasScanJob());
    manager->ODStart({drive + "od", drive + "docs"}); // ignored while the job runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.count() > 0; }, 20000));
    // One marked file and one accepted job give one question; a second job over the same folder
    // would have asked again.
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(manager->HasScanJob());

    manager->Stop();
    EXPECT_FALSE(manager->IsEngineRunning());
    EXPECT_FALSE(manager->IsRealTimeRunning());

    // The next run's delayed pass fetches only B's changes; the engine keeps A.
    server->ClearLog();
    // Real time is off but updates stay on, since this run is about the delayed pass alone.
    manager = Make(true);
    QueuedSignalSpy versionsA(manager.get(), &AvManager::AvDbVerUInfo);
    QueuedSignalSpy delayedB(manager.get(), &AvManager::DelayedUpdateFinished);
    // Set B appears once the engine runs, before the delayed pass asks.
    QObject::connect(
        manager.get(), &AvManager::ValidAvDbAssured, manager.get(), [&] { server->SetFiles(setB); },
        Qt::DirectConnection);
    // The direct connection above runs in the emitting thread, so the emit does not return before
    // the server has B. A queued call would wait for the event loop and could come after the
    // delayed pass had asked for its list.
    manager->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delayedB.count() > 0; }, 30000));
    EXPECT_TRUE(delayedB.at(0).at(0).toBool());
    std::vector<std::string> fetched = server->FetchedFiles();
    // Sorted because the order of the downloads is not part of what is checked.
    std::sort(fetched.begin(), fetched.end());
    EXPECT_EQ(fetched, (std::vector<std::string>{"Plugins/extra0.ndb", "Plugins/extra1.ndb", "versions.id"}));
    // The delayed pass must not touch the folder the running engine was loaded from; the changes
    // wait elsewhere until the next start.
    EXPECT_EQ(Current(), setA);
    ASSERT_EQ(versionsA.count(), 1);
    EXPECT_EQ(versionsA.at(0).at(0).toString(), "1");
    manager->Stop();

    // The next start mixes B in and the engine reports B.
    server->ClearLog();
    // With updates disabled, the only possible source of B is what the previous run left on the
    // drive. The empty log at the end confirms it.
    manager = Make(false, true);
    QueuedSignalSpy versionsB(manager.get(), &AvManager::AvDbVerUInfo);
    QueuedSignalSpy validB(manager.get(), &AvManager::ValidAvDbAssured);
    manager->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return validB.count() > 0; }, 30000));
    ASSERT_EQ(versionsB.count(), 1);
    EXPECT_EQ(versionsB.at(0).at(0).toString(), "2");
    EXPECT_EQ(Current(), setB);
    EXPECT_TRUE(server->Log().empty());
}

// The refused set is put in place by an updater alone: UpdateDatabase leaves A current and
// DelayedUpdate fetches the differences. The manager then mixes them in at its start, the engine
// refuses the result, and the mix is undone before the engine is loaded again on A.
TEST_F(AvManagerTest, ARefusedUpdateIsRolledBackToTheRunningDatabase)
{
    Install(setA);
    server->SetFiles(tbmtest::RefusedSet(2));
    {
        // Scoped so that this updater is gone before the manager works on the same folders.
        auto updater = std::make_unique<AvUpdater>();
        updater->Init(drive + "SYSTEM", QString::fromStdString(server->BaseUrl()), 1, 2, "S", "", false,
                      false);
        ASSERT_TRUE(updater->UpdateDatabase());
        ASSERT_TRUE(updater->DelayedUpdate());
    }
    manager = Make(true, true);
    QueuedSignalSpy versions(manager.get(), &AvManager::AvDbVerUInfo);
    QueuedSignalSpy valid(manager.get(), &AvManager::ValidAvDbAssured);
    manager->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return valid.count() > 0; }, 30000));
    // The last result belongs to the load after the rollback, so it is TS_OK although an earlier
    // load was refused. One version signal, carrying "1", shows that the refused version was never
    // announced.
    EXPECT_EQ(manager->EngineLastResult(), TS_OK);
    ASSERT_EQ(versions.count(), 1);
    EXPECT_EQ(versions.at(0).at(0).toString(), "1");
    EXPECT_EQ(Current(), setA);
    EXPECT_FALSE(manager->IsRealTimeRunning()); // real time disabled
    manager->Stop();

    // The refused files wait in NewDifDb, not to be mixed again.
    manager = Make(true, true);
    QueuedSignalSpy codes(manager.get(), &AvManager::ShowBaloon2);
    QueuedSignalSpy versionsNext(manager.get(), &AvManager::AvDbVerUInfo);
    QueuedSignalSpy validNext(manager.get(), &AvManager::ValidAvDbAssured);
    manager->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return validNext.count() > 0; }, 30000));
    // A refused load would show its code through this signal, as in the next test. None here means
    // the waiting files were left out of the mix.
    EXPECT_EQ(codes.count(), 0);
    ASSERT_EQ(versionsNext.count(), 1);
    EXPECT_EQ(versionsNext.at(0).at(0).toString(), "1");
    EXPECT_EQ(Current(), setA);
}

// With no older database to go back to, the manager drops the refused files and downloads again.
// When the second download is refused too, it stops trying: two list requests, two messages with
// the engine's code, and no valid database announced.
TEST_F(AvManagerTest, ARefusedFirstDownloadIsFetchedOnceMoreThenGivenUp)
{
    server->SetFiles(tbmtest::RefusedSet(1));
    manager = Make();
    QueuedSignalSpy valid(manager.get(), &AvManager::ValidAvDbAssured);
    QueuedSignalSpy codes(manager.get(), &AvManager::ShowBaloon2);
    manager->Start();
    // The first start and the third end with the engine's code.
    ASSERT_TRUE(QTest::qWaitFor([&] { return codes.count() >= 2; }, 30000));
    // Stopped before the counts are read, so no further attempt can change them.
    manager->Stop();
    EXPECT_EQ(valid.count(), 0);
    EXPECT_EQ(ListRequests(), 2);
    EXPECT_EQ(manager->EngineLastResult(), TS_E_DATABASE_MALFORMED);
    EXPECT_EQ(codes.at(1).at(1).toInt(), static_cast<int>(TS_E_DATABASE_MALFORMED));
    EXPECT_FALSE(manager->IsEngineRunning());
}

// An engine that fails to load says nothing about the database. The files must stay as they are,
// with no rollback and no new download, and the folder must still read as complete afterwards.
TEST_F(AvManagerTest, AnEngineThatCannotLoadLeavesTheDatabaseAlone)
{
    Install(setA);
    UseFakeEngine();
    // Set before Start, because the engine is initialised on the update thread soon after it.
    fakescan::Current().initResult = TS_E_ENGINE_LOADING;
    manager = Make();
    QueuedSignalSpy balloons(manager.get(), &AvManager::ShowBaloon);
    manager->Start();
    // Other messages may come before the one wanted, so the whole list is searched on each pass
    // instead of its first entry.
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            for (const auto& args : balloons)
                if (args.at(0).value<AvBaloonMsgId>() == BALOON_ENGINE_LOADING)
                    return true;
            return false;
        },
        30000));
    manager->Stop();
    EXPECT_EQ(Current(), setA);
    EXPECT_TRUE(server->Log().empty());
    EXPECT_EQ(manager->EngineLastResult(), TS_E_ENGINE_LOADING);
    // A second updater with no address serves only to read the state kept on the drive.
    AvUpdater reader;
    reader.Init(drive + "SYSTEM", "", 0, 0, "", "", false, false);
    EXPECT_EQ(reader.ReadState("AvCurrentDb"), AvDbComplete);
}

TEST_F(AvManagerTest, RealTimeFollowsItsToggleAndOneScanJobAtATime)
{
    Install(setA);
    UseFakeEngine();
    manager = Make(true, true);
    QueuedSignalSpy valid(manager.get(), &AvManager::ValidAvDbAssured);
    manager->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return valid.count() > 0; }, 30000));
    // The spy can see the signal before the manager's own queued slot has run, and only after that
    // slot is the real-time state worth checking.
    QTest::qWait(50); // the queued OnValidAvDbAssured has run
    EXPECT_FALSE(manager->IsRealTimeRunning());
    manager->ToggleRealTime();
    EXPECT_TRUE(manager->IsRealTimeRunning());
    EXPECT_FALSE(manager->IsRealTimeDisabled());
    manager->ToggleRealTime();
    EXPECT_FALSE(manager->IsRealTimeRunning());
    EXPECT_TRUE(manager->IsRealTimeDisabled());

    // A slow scan, so the second ODStart meets the first job.
    std::atomic<bool> release{false};
    fakescan::Current().onScan = [&](const std::wstring&)
    {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    QDir().mkpath(host + "/od");
    avtest::WriteFile(host + "/od/a.txt", "a");
    QueuedSignalSpy started(manager.get(), &AvManager::ODStarted);
    QueuedSignalSpy stopped(manager.get(), &AvManager::ODStopped);
    manager->ODStart({drive + "od"});
    // The first job is still held in onScan, so this call meets it for certain; the count of one
    // start below depends on that.
    manager->ODStart({drive + "od", drive});
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.count() > 0; }, 20000));
    EXPECT_EQ(started.count(), 1);
    // Once ODStopped has arrived the slot is free, and a new job is accepted.
    manager->ODStart({drive + "od"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.count() > 1; }, 20000));
    EXPECT_EQ(started.count(), 2);
}

// Without the user interface the manager's queued events still arrive: it
// registers their types itself.
TEST_F(AvManagerTest, OfflineWithoutADatabaseReportsThroughAQueuedSignal)
{
    manager = std::make_unique<AvManager>();
    AvStartParameters parameters;
    parameters.systemFolder = drive + "SYSTEM";
    parameters.networkDisabled = true;
    manager->SetStartParameters(parameters);
    // The receiver lives in the test's thread, so an error emitted by the update thread reaches it
    // through the event loop. The vector is then touched by one thread only and needs no lock.
    QObject receiver;
    std::vector<AvErrorId> errors;
    QObject::connect(manager.get(), &AvManager::AvError, &receiver,
                     [&](AvErrorId id) { errors.push_back(id); });
    manager->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, 30000));
    EXPECT_EQ(errors, std::vector<AvErrorId>{AV_ERR_OFFLINE});
    manager->Stop();
    EXPECT_FALSE(manager->IsEngineRunning());
    EXPECT_TRUE(server->Log().empty());
}

// Stop ends every wait of the update thread within about a second and
// nothing starts after it.
TEST_F(AvManagerTest, StopEndsTheDelayedWait)
{
    Install(setA);
    UseFakeEngine();
    // Installed before Make, so the manager uses this clock from the start.
    platform::Clock::install(std::make_shared<platform::SystemClock>());
    manager = Make(true);
    QueuedSignalSpy valid(manager.get(), &AvManager::ValidAvDbAssured);
    QueuedSignalSpy delayed(manager.get(), &AvManager::DelayedUpdateFinished);
    manager->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return valid.count() > 0; }, 30000));
    QElapsedTimer timer;
    timer.start();
    manager->Stop();
    EXPECT_LT(timer.elapsed(), 1500);
    // Gives the event loop time to deliver a late signal; without it the zero below could merely
    // mean that nothing had been delivered yet.
    QTest::qWait(50);
    EXPECT_EQ(delayed.count(), 0);
    EXPECT_TRUE(server->Log().empty());
}

TEST_F(AvManagerTest, StopEndsAStalledDownload)
{
    server->SetFiles(setA);
    server->SetFault("extra1.ndb", UpdateTestServer::Fault::StallBeforeBody);
    manager = Make();
    // Raised from the 20 that Make sets, so that Stop and not the timeout ends the stalled
    // download. It has to be set before Start.
    manager->Updater().downloadTimeout = 450;
    QueuedSignalSpy valid(manager.get(), &AvManager::ValidAvDbAssured);
    manager->Start();
    // Waits until the server holds a request, so Stop meets a transfer that is really under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->StalledCount() > 0; }, 30000));
    QElapsedTimer timer;
    timer.start();
    manager->Stop();
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_EQ(valid.count(), 0);
    EXPECT_FALSE(manager->IsEngineRunning());
}

TEST_F(AvManagerTest, StopDuringTheEngineLoadStartsNothing)
{
    Install(setA);
    UseFakeEngine();
    std::atomic<bool> loading{false};
    // Keeps the load busy for 300 ms after raising the flag, so Stop arrives in the middle of it.
    // The load itself then succeeds, and what must not follow is the announcement and real-time
    // scanning.
    fakescan::Current().onInitialize = [&]
    {
        loading = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    manager = Make();
    QueuedSignalSpy valid(manager.get(), &AvManager::ValidAvDbAssured);
    manager->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loading.load(); }, 30000));
    manager->Stop();
    QTest::qWait(50);
    EXPECT_EQ(valid.count(), 0);
    EXPECT_FALSE(manager->IsRealTimeRunning());
    EXPECT_FALSE(manager->IsEngineRunning());
    // Real time was left enabled, so the first toggle would switch it off and only the second
    // would switch it on.
    manager->ToggleRealTime(); // stopped: nothing starts any more
    manager->ToggleRealTime();
    EXPECT_FALSE(manager->IsRealTimeRunning());
}

// A close that arrives while a pause waits for the scan thread still ends
// that thread before the engine library goes.
TEST_F(AvManagerTest, StopDuringAPauseEndsTheScanBeforeTheEngineGoes)
{
    Install(setA);
    UseFakeEngine();
    manager = Make(true, true);
    QueuedSignalSpy valid(manager.get(), &AvManager::ValidAvDbAssured);
    manager->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return valid.count() > 0; }, 30000));
    // These locals are shared by the scan thread and the timers below. The flag tells the test
    // that the scan is inside the engine; the mutex and condition variable hold it there until
    // released.
    std::atomic<bool> scanning{false};
    std::mutex releaseMutex;
    std::condition_variable released;
    bool release = false;
    fakescan::Current().onScan = [&](const std::wstring&)
    {
        scanning = true;
        std::unique_lock<std::mutex> lock(releaseMutex);
        released.wait(lock, [&] { return release; });
    };
    QDir().mkpath(host + "/od");
    avtest::WriteFile(host + "/od/a.txt", "a");
    manager->ODStart({drive + "od"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanning.load(); }, 20000));
    // Cleared once the scan is under way, so the entries searched below come from the shutdown.
    fakescan::ClearJournal();
    // Both reach the GUI thread while the pause serves its events.
    QTimer::singleShot(0, manager.get(), [&] { manager->Stop(); });
    // Both timers fire on the manager's thread. A Stop that blocked this thread until the scan
    // ended would keep this one from firing, and the scan would never be released.
    QTimer::singleShot(100, manager.get(),
                       [&]
                       {
                           std::lock_guard<std::mutex> lock(releaseMutex);
                           release = true;
                           released.notify_all();
                       });
    manager->ODPause();
    EXPECT_FALSE(manager->IsEngineRunning());
    const std::vector<std::string> journal = fakescan::Journal();
    const auto destroyed = std::find(journal.begin(), journal.end(), "DestroyInstance");
    const auto uninitialised = std::find(journal.begin(), journal.end(), "Uninitialize");
    ASSERT_NE(destroyed, journal.end());
    ASSERT_NE(uninitialised, journal.end());
    // Compares positions in the journal: an instance destroyed at entry 0 and a library closed at
    // entry 1 pass, the reverse fails.
    EXPECT_LT(destroyed - journal.begin(), uninitialised - journal.begin())
        << "the scan thread's engine instance outlived the engine library";
}

// The callback is a plain function pointer and can capture nothing, so its results go through
// globals. They are atomic because another thread writes them.
std::atomic<int> g_proxyCalls{0};
std::atomic<bool> g_proxyOnGuiThread{false};

void SlowProxyCallback(IProxyManager*& out)
{
    out = nullptr;
    g_proxyOnGuiThread = g_proxyOnGuiThread || QThread::currentThread() == qApp->thread();
    // Counted before the sleep, so the test wakes and calls Stop while the callback is still
    // running. The flag above it is already set by then, and it is sticky: one call on the GUI
    // thread keeps it true.
    ++g_proxyCalls;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The update thread asks for the proxy settings without the GUI thread, so
// a Stop that blocks the GUI thread meanwhile ends.
TEST_F(AvManagerTest, StopDuringAProxyCallback)
{
    server->SetFiles(setA);
    g_proxyCalls = 0;
    HtmlClient::SetProxyManagerCallback(&SlowProxyCallback);
    manager = Make();
    manager->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_proxyCalls > 0; }, 30000));
    QElapsedTimer timer;
    timer.start();
    manager->Stop();
    HtmlClient::SetProxyManagerCallback(nullptr);
    // The limit has to cover what is left of the callback's 300 ms, since a running callback
    // cannot be cut short.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(g_proxyOnGuiThread);
    EXPECT_FALSE(manager->IsEngineRunning());
}

} // namespace
