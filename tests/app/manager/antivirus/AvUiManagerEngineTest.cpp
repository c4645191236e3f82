// The antivirus UI manager with its engine side on an unlocked simulated
// drive: the store and the drive's ids through the device library, the
// scripted engine library on a database already in SYSTEM, the tray entries
// over the real moments of a run, the real-time toggle, Stop during a scan,
// an idle close while a scanning thread's error box is open, the SYSTEM
// folder, and a whole run on the engine over libclamav.
#include "AntivirusDlg.h"
#include "AntivirusTab.h"
#include "AppUtilMessageBox.h"
#include "AvUiTestHost.h"
#include "AvUiManager.h"
#include "AvTestDatabase.h"
#include "AvUpdater.h"
#include "CAntivirusScanInfoDlg.h"
#include "CMessageBoxDlg.h"
#include "CustomMessageBox.h"
#include "DeviceWrapper.h"
#include "EventsFromAv.h"
#include "FakeThreatScanner.h"
#include "HostPath.h"
#include "HostTestSupport.h"
#include "LogCapture.h"
#include "PropertyBagHddV2.h"
#include "ScanLibrary.h"
#include "SysTray.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace
{

auto* const g_log = ::testing::AddGlobalTestEnvironment(new tbmtest::LogCapture);

const char* const kSerial = "AVUIMGR001";

// The tray icon's balloons as the platform would get them; without a
// notification area the stand-in window carries the icon.
class RecordingTray : public SysTray
{
public:
    QStringList balloons; // "title|text|icon|ms"
    bool notificationArea = true;

    bool HasNotificationArea() const override { return notificationArea; }

protected:
    bool SupportsBalloons() const override { return true; }
    void DisplayBalloon(const QString& title, const QString& text, int kind, int timeoutMs) override
    {
        balloons << QStringLiteral("%1|%2|%3|%4").arg(title, text).arg(kind).arg(timeoutMs);
    }
};

// A scanning thread held inside the engine until the test lets it go.
class Gate
{
public:
    void Hold(const std::wstring& path)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        held_ = path;
        changed_.notify_all();
        // Bounded, so that a fault shows as a failure and not as a hung suite.
        changed_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::wstring Held()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::wstring held_;
    bool open_ = false;
};

class AvUiManagerEngineTest : public ::testing::Test
{
protected:
    // One drive for the whole suite, reached through the device library as
    // the program reaches it: started from its CD volume, unlocked.
    static void SetUpTestSuite()
    {
        world = new tbmtest::SimWorld();
        if (!world->addDrive(tbmtest::testDrive(kSerial)))
            return;
        const std::wstring folder = QString::fromUtf8(TBM_DWVEGA_MS_DIR).toStdWString();
        const std::string launchPath = std::string(1, sim::drive::status(kSerial)->cdLetter) + ":\\TBMH";
        if (!DeviceWrapper::Instance()->Initialize(folder.c_str(), launchPath.c_str()))
            return;
        // The store is opened before the login, as the start-up does.
        bag = new PropertyBagHddV2();
        if (bag->Init(DeviceWrapper::Instance(), nullptr) != S_OK)
            return;
        const char* password = tbmtest::kTestUserPassword;
        DWStatusPtr status =
            DeviceWrapper::Instance()->Login(password, static_cast<int>(std::strlen(password)));
        // The drive watcher learns the unlocked drive's serial from its
        // refreshes, long before the antivirus starts in the program.
        ready = status && status->IsOk() &&
                tbmtest::waitUntil(
                    [] { return std::strcmp(DeviceWrapper::Instance()->GetSerial(), kSerial) == 0; }, 20000);
    }
    static void TearDownTestSuite()
    {
        delete bag;
        bag = nullptr;
        DeviceWrapper::Instance()->Unload();
        delete world;
        world = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(ready);
        // The test program gives each test a world of its own; these share the suite's.
        ::setenv(sim::kRootVariable, world->root().c_str(), 1);
        for (int index : {ANTIVIRUS_STATUS, AV_RTS_ENABLED, AVUPDATE_DISABLED, SUPPRESS_POPUP, UPDATES_URL})
            bag->DeleteProperty(index);
        const auto state = sim::drive::status(kSerial);
        ASSERT_TRUE(state.has_value());
        const char letter = state->secureLetter;
        ASSERT_NE(letter, 0) << state->plugged << state->unlocked << " cd " << int(state->cdLetter);
        drive = QStringLiteral("%1:").arg(QLatin1Char(letter));
        root = quor::HostPath(drive + QStringLiteral("/"));
        ASSERT_FALSE(root.isEmpty());
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        // An empty partition for each test.
        const QFileInfoList entries =
            QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries)
            entry.isDir() ? QDir(entry.filePath()).removeRecursively() : QFile::remove(entry.filePath());
        host.bag = bag;
        host.macros[L"TBL_DEVICE_DOCUMENT_LETTER"] = drive.toStdWString();
        host.macros[L"TBL_DEVICE_SYSTEM_PATH"] = (drive + QStringLiteral("\\SYSTEM")).toStdWString();
        AvUiHost::Set(&host);
        fakescan::Reset();
        ScanLibrary::SetLibraryPath(SCAN_FAKE_PATH);
        CMessageBoxDlg::ClearNextAnswers();
        CMessageBoxDlg::TakeAnsweredRequests();
        EventsFromAv::ResetFirstBalloon();
    }
    void TearDown() override
    {
        av.reset();
        menu.reset();
        AvUiHost::Set(nullptr);
        fakescan::Reset();
        ScanLibrary::SetLibraryPath(QString());
        CMessageBoxDlg::ClearNextAnswers();
    }

    void Store(int index, const wchar_t* text) { ASSERT_EQ(bag->SetStringProperty(index, text), S_OK); }
    std::wstring Stored(int index)
    {
        std::wstring text;
        bag->GetStringProperty(index, text);
        return text;
    }

    // A database the engine may start on, as an earlier run left it;
    // updates off, so that no run asks a server.
    void InstallDatabase()
    {
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("SYSTEM/AvCurrentDb")));
        QFile signatures(root + QStringLiteral("SYSTEM/AvCurrentDb/main.hdb"));
        ASSERT_TRUE(signatures.open(QIODevice::WriteOnly));
        signatures.write("00000000000000000000000000000000:1:Tbm.Test.Nothing\n");
        signatures.close();
        AvUpdater states;
        states.Init(drive + QStringLiteral("/SYSTEM"), QString(), 0, 0, QString(), QString(), false, true);
        ASSERT_TRUE(states.WriteState(AvUpdater::kCurrentDb, AvDbComplete));
        ASSERT_TRUE(states.WriteState(AvUpdater::kNewDb, AvDbEmpty));
        ASSERT_TRUE(states.WriteState(AvUpdater::kPrevDb, AvDbEmpty));
        Store(AVUPDATE_DISABLED, L"true");
    }

    // The main window's order: initialise, the tray actions, the menu with
    // its first entry and separator, the submenu.
    void Make()
    {
        av.reset();
        menu = std::make_unique<QMenu>();
        av = std::make_unique<AvUiManager>();
        av->Initialize(bag, false, &tray);
        av->CreateTrayActions();
        av->ConnectTrayActions();
        menu->addAction(QStringLiteral("Explore"));
        menu->addSeparator();
        av->AddTrayMenu(menu.get());
    }

    bool EngineStarted() const
    {
        for (const std::string& line : fakescan::Journal())
            if (line.rfind("InitializeEx ", 0) == 0)
                return true;
        return false;
    }
    QStringList Scanned() const
    {
        QStringList paths;
        for (const std::string& line : fakescan::Journal())
            if (line.rfind("ScanObject ", 0) == 0)
                paths << QString::fromStdString(line.substr(11));
        return paths;
    }
    bool WriteFile(const QString& relative, const QByteArray& data)
    {
        const QString path = root + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }
    int TabCount() { return av->GetDialog().findChild<QTabWidget*>()->count(); }
    // Balloons reach the tray queued; a time of 0 looks once, after the events so far.
    bool WaitForBalloon(const QString& text, int timeoutMs = 5000)
    {
        const auto shown = [&]
        {
            for (const QString& balloon : tray.balloons)
                if (balloon.contains(text))
                    return true;
            return false;
        };
        QCoreApplication::processEvents();
        return shown() || (timeoutMs > 0 && tbmtest::waitUntil(shown, timeoutMs));
    }

    static tbmtest::SimWorld* world;
    static bool ready;
    static PropertyBagHddV2* bag;
    QString drive; // "X:"
    QString root;  // the partition's host folder, with its slash
    TestHost host;
    RecordingTray tray;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<AvUiManager> av;
};

tbmtest::SimWorld* AvUiManagerEngineTest::world = nullptr;
bool AvUiManagerEngineTest::ready = false;
PropertyBagHddV2* AvUiManagerEngineTest::bag = nullptr;

TEST_F(AvUiManagerEngineTest, TrayEntriesOverTheMomentsOfARun)
{
    struct Case
    {
        const char* name;
        const wchar_t* status;
        const wchar_t* realTime;
        bool engine;
        bool configurationAtStart;
        bool toggleAfterValid;
        bool configurationAfterValid;
        bool realTimeRuns;
    };
    const Case cases[] = {
        {"enabled", nullptr, nullptr, true, false, false, true, true},
        {"real time off", nullptr, L"false", true, false, true, true, false},
        {"real time forced", nullptr, L"force", true, false, false, true, true},
        {"not yet enabled", L"not-yet-enabled", nullptr, true, false, false, true, true},
        {"antivirus off", L"false", nullptr, false, false, false, false, false},
        {"user-disabled", L"user-disabled", nullptr, false, false, false, false, false},
    };
    InstallDatabase();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bag->DeleteProperty(ANTIVIRUS_STATUS);
        bag->DeleteProperty(AV_RTS_ENABLED);
        if (c.status)
            Store(ANTIVIRUS_STATUS, c.status);
        if (c.realTime)
            Store(AV_RTS_ENABLED, c.realTime);
        fakescan::ClearJournal();
        tray.balloons.clear();
        EventsFromAv::ResetFirstBalloon();
        Make();
        QSignalSpy valid(&av->GetEvents(), &EventsFromAv::ValidAvDbAssured2);
        QSignalSpy realTime(&av->GetEvents(), &EventsFromAv::RTStarted2);
        av->Start();
        ASSERT_TRUE(av->IsStarted());
        // The submenu holds the two entries and nothing else.
        ASSERT_EQ(av->GetTrayMenu()->actions().size(), 2);
        EXPECT_TRUE(av->GetTrayMenu()->isEnabled());
        EXPECT_FALSE(av->GetRealTimeAction()->isEnabled());
        EXPECT_EQ(av->GetConfigurationAction()->isEnabled(), c.configurationAtStart);
        if (!c.engine)
        {
            // Nothing of the engine side runs: its thread never started.
            QCoreApplication::processEvents();
            EXPECT_FALSE(EngineStarted());
            EXPECT_EQ(valid.count(), 0);
            EXPECT_EQ(TabCount(), 0);
            EXPECT_FALSE(av->GetRealTimeAction()->isEnabled());
            av->Stop();
            continue;
        }
        ASSERT_TRUE(valid.wait(20000));
        EXPECT_TRUE(EngineStarted());
        EXPECT_EQ(TabCount(), 3);
        EXPECT_TRUE(WaitForBalloon(QStringLiteral("Antivirus scanner initialized successfully!")));
        if (c.realTimeRuns)
        {
            ASSERT_TRUE(realTime.count() > 0 || realTime.wait(20000));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(av->GetAvManager().IsRealTimeRunning(), c.realTimeRuns);
        EXPECT_EQ(av->GetRealTimeAction()->isEnabled(), c.realTimeRuns || c.toggleAfterValid);
        EXPECT_EQ(av->GetConfigurationAction()->isEnabled(), c.configurationAfterValid);
        EXPECT_EQ(
            WaitForBalloon(QStringLiteral("Real Time Scanning has been enabled"), c.realTimeRuns ? 5000 : 0),
            c.realTimeRuns);

        // A download's progress shows in the submenu's title; the entries stay.
        const bool toggle = av->GetRealTimeAction()->isEnabled();
        emit av->GetAvManager().AvDownloadProgress(QStringLiteral("42%"));
        QCoreApplication::processEvents();
        EXPECT_EQ(av->GetTrayMenu()->title(), QStringLiteral("Antivirus 42%"));
        EXPECT_EQ(av->GetRealTimeAction()->isEnabled(), toggle);
        EXPECT_EQ(av->GetConfigurationAction()->isEnabled(), c.configurationAfterValid);
        av->RetranslateTrayMenu();
        EXPECT_EQ(av->GetTrayMenu()->title(), QStringLiteral("&Antivirus"));

        // A forced choice cannot be switched: nothing stored, nothing said.
        if (c.realTime && std::wstring(c.realTime) == L"force")
        {
            const QString text = av->GetRealTimeAction()->text();
            av->OnSysTrayAvRtsEnable();
            EXPECT_EQ(Stored(AV_RTS_ENABLED), L"force");
            EXPECT_EQ(av->GetRealTimeAction()->text(), text);
            EXPECT_TRUE(av->GetAvManager().IsRealTimeRunning());
        }
        av->Stop();
        EXPECT_FALSE(av->GetAvManager().IsEngineRunning());
        EXPECT_EQ(fakescan::LiveInstances(), 0);
    }
}

TEST_F(AvUiManagerEngineTest, TheEngineSideGetsTheDrivesIdsSerialFolderAndChoices)
{
    struct Case
    {
        const char* name;
        const wchar_t* updatesUrl;
        QString expectedUrl;
        bool networkDisabled;
    };
    const Case cases[] = {
        {"built-in host", nullptr, AvUpdater::BuiltInBaseUrl(), false},
        {"the drive's host", L"updates.example.org:8443", QStringLiteral("https://updates.example.org:8443"),
         true},
    };
    InstallDatabase();
    Store(AV_RTS_ENABLED, L"false");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bag->DeleteProperty(UPDATES_URL);
        if (c.updatesUrl)
            Store(UPDATES_URL, c.updatesUrl);
        Make();
        av->Initialize(bag, c.networkDisabled, &tray);
        QSignalSpy valid(&av->GetEvents(), &EventsFromAv::ValidAvDbAssured2);
        av->Start();
        ASSERT_TRUE(valid.wait(20000));
        const AvStartParameters started = av->GetStartParameters();
        EXPECT_EQ(started.vendorId, sim::kVendorId);
        EXPECT_EQ(started.productId, sim::kProductId);
        EXPECT_EQ(started.serial, QLatin1String(kSerial));
        EXPECT_EQ(started.systemFolder, drive + QStringLiteral("/SYSTEM"));
        EXPECT_EQ(started.updatesUrl, c.expectedUrl);
        EXPECT_EQ(started.networkDisabled, c.networkDisabled);
        EXPECT_TRUE(started.realTimeDisabled);
        EXPECT_TRUE(started.updatesDisabled);
        av->Stop();
    }
}

TEST_F(AvUiManagerEngineTest, RealTimeSwitchedOnFromTheTrayStartsScanningAndItsBalloonFollows)
{
    InstallDatabase();
    Store(AV_RTS_ENABLED, L"false");
    Make();
    QSignalSpy valid(&av->GetEvents(), &EventsFromAv::ValidAvDbAssured2);
    QSignalSpy realTime(&av->GetEvents(), &EventsFromAv::RTStarted2);
    av->Start();
    ASSERT_TRUE(valid.wait(20000));
    EXPECT_EQ(av->GetRealTimeAction()->text(), QStringLiteral("Enable real-time scanning"));
    ASSERT_TRUE(av->GetRealTimeAction()->isEnabled());

    // Queued: the slot runs once the tray menu has closed.
    av->GetRealTimeAction()->trigger();
    EXPECT_EQ(Stored(AV_RTS_ENABLED), L"false");
    ASSERT_TRUE(realTime.wait(20000));
    EXPECT_EQ(Stored(AV_RTS_ENABLED), L"true");
    EXPECT_EQ(av->GetRealTimeAction()->text(), QStringLiteral("Disable real-time scanning"));
    EXPECT_TRUE(av->GetAvManager().IsRealTimeRunning());
    EXPECT_TRUE(WaitForBalloon(
        QStringLiteral("Attention!|Real Time Scanning has been enabled\non the drive letter '%1'|1|500")
            .arg(drive)))
        << tray.balloons.join(QLatin1Char('\n')).toStdString();

    // A file dropped on the partition is now scanned unasked.
    ASSERT_TRUE(WriteFile(QStringLiteral("docs/new.txt"), "hello"));
    ASSERT_TRUE(
        tbmtest::waitUntil([&] { return Scanned().join(QLatin1Char('\n')).contains("new.txt"); }, 20000));

    av->OnSysTrayAvRtsEnable();
    EXPECT_EQ(Stored(AV_RTS_ENABLED), L"false");
    EXPECT_FALSE(av->GetAvManager().IsRealTimeRunning());
    EXPECT_EQ(av->GetRealTimeAction()->text(), QStringLiteral("Enable real-time scanning"));
}

TEST_F(AvUiManagerEngineTest, StopDuringAScanTellsTheUserUnlessPopUpsAreSuppressed)
{
    InstallDatabase();
    Store(AV_RTS_ENABLED, L"false");
    ASSERT_TRUE(WriteFile(QStringLiteral("docs/a.txt"), "a"));
    for (const bool suppressed : {false, true})
    {
        SCOPED_TRACE(suppressed ? "suppressed" : "shown");
        Store(SUPPRESS_POPUP, suppressed ? L"true" : L"false");
        Gate gate;
        fakescan::Current().onScan = [&gate](const std::wstring& path) { gate.Hold(path); };
        Make();
        QSignalSpy valid(&av->GetEvents(), &EventsFromAv::ValidAvDbAssured2);
        av->Start();
        ASSERT_TRUE(valid.wait(20000));
        av->GetDialog().Tab(ScanTabDevice)->OnClickedAvStartScan();
        ASSERT_TRUE(av->GetDialog().IsScanRunning());
        ASSERT_TRUE(av->GetAvManager().HasScanJob());
        ASSERT_TRUE(tbmtest::waitUntil([&] { return !gate.Held().empty(); }, 20000));

        CMessageBoxDlg::ClearNextAnswers();
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        // The scanning thread finishes its file once the stop is asked for.
        QTimer::singleShot(0, [&gate] { gate.Open(); });
        av->Stop();
        const QList<MessageBoxRequest> shown = CMessageBoxDlg::TakeAnsweredRequests();
        EXPECT_FALSE(av->IsStarted());
        EXPECT_FALSE(av->GetAvManager().IsEngineRunning());
        EXPECT_EQ(fakescan::LiveInstances(), 0);
        if (suppressed)
        {
            EXPECT_TRUE(shown.isEmpty());
        }
        else
        {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].title, QStringLiteral("Attention!"));
            EXPECT_EQ(shown[0].text,
                      QStringLiteral("Antivirus scan is still in progress and will be stopped."));
            EXPECT_EQ(shown[0].icon, 1);
            EXPECT_EQ(shown[0].parent, nullptr);
        }
        CMessageBoxDlg::ClearNextAnswers();
        av.reset();
        fakescan::Current().onScan = nullptr;
    }
}

// A scanning thread's error shows its box during the scan, naming the file,
// and the scan waits until the user has confirmed it: each box comes before
// the next file is scanned, and none is left for after the scan.
TEST_F(AvUiManagerEngineTest, ErrorBoxesComeDuringTheScanEachNamingItsFile)
{
    InstallDatabase();
    Store(AV_RTS_ENABLED, L"false");
    ASSERT_TRUE(WriteFile(QStringLiteral("a.txt"), "a"));
    ASSERT_TRUE(WriteFile(QStringLiteral("c.txt"), "c"));
    fakescan::Current().scanResults[(root + QStringLiteral("a.txt")).toStdWString()] =
        TS_E_DISINFECTION_FAILED;
    fakescan::Current().scanResults[(root + QStringLiteral("c.txt")).toStdWString()] =
        TS_E_DISINFECTION_FAILED;
    Make();
    QSignalSpy valid(&av->GetEvents(), &EventsFromAv::ValidAvDbAssured2);
    av->Start();
    ASSERT_TRUE(valid.wait(20000));
    av->GetDialog().Tab(ScanTabDevice)->OnClickedAvStartScan();

    // The person: confirms each box as it comes, noting what it said and how
    // far the scan had got.
    QStringList boxTexts;
    QStringList scannedAtBox;
    QList<bool> scanRunningAtBox;
    QTimer person;
    person.setInterval(5);
    QObject::connect(&person, &QTimer::timeout,
                     [&]
                     {
                         auto* box = qobject_cast<CustomMessageBox*>(QApplication::activeModalWidget());
                         if (!box || !box->isVisible())
                             return;
                         boxTexts << box->textLabel()->text();
                         scannedAtBox << QString::number(Scanned().size());
                         scanRunningAtBox << av->GetDialog().IsScanRunning();
                         box->accept();
                     });
    person.start();
    ASSERT_TRUE(
        tbmtest::waitUntil([&] { return !av->GetDialog().IsScanRunning() && boxTexts.size() >= 2; }, 20000));
    QCoreApplication::processEvents();
    person.stop();
    // The root's files in the order the folder lists them; each box waited for its own.
    EXPECT_EQ(scannedAtBox, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(scanRunningAtBox, (QList<bool>{true, true}));
    QStringList expected{QStringLiteral("Disinfection failed on this file!\n%1\\a.txt").arg(drive),
                         QStringLiteral("Disinfection failed on this file!\n%1\\c.txt").arg(drive)};
    if (!Scanned().first().endsWith(QStringLiteral("a.txt")))
        std::swap(expected[0], expected[1]);
    EXPECT_EQ(boxTexts, expected);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(av->GetEvents().PendingBoxes(), 0);
    av->Stop();
}

// An idle close, a removal or a close request can be served inside any
// nested loop. The box of a scanning thread's error opens without one, and
// the close stops the thread that waits on it: it returns while the box is
// still open, and nothing more comes up.
TEST_F(AvUiManagerEngineTest, AnIdleCloseWhileAScanningThreadsErrorBoxIsOpenDoesNotHang)
{
    InstallDatabase();
    Store(AV_RTS_ENABLED, L"false");
    // The root's files come before its folders: a.txt and c.txt fail; the
    // thread waits on the first box and never reaches sub/b.txt.
    ASSERT_TRUE(WriteFile(QStringLiteral("a.txt"), "a"));
    ASSERT_TRUE(WriteFile(QStringLiteral("c.txt"), "c"));
    ASSERT_TRUE(WriteFile(QStringLiteral("sub/b.txt"), "b"));
    fakescan::Current().scanResults[(root + QStringLiteral("a.txt")).toStdWString()] = TS_E_SCAN_FAILED;
    fakescan::Current().scanResults[(root + QStringLiteral("c.txt")).toStdWString()] = TS_E_SCAN_FAILED;
    Gate gate;
    fakescan::Current().onScan = [&gate](const std::wstring& path)
    {
        if (path.size() >= 5 && path.compare(path.size() - 5, 5, L"b.txt") == 0)
            gate.Hold(path);
    };
    Make();
    QSignalSpy valid(&av->GetEvents(), &EventsFromAv::ValidAvDbAssured2);
    av->Start();
    ASSERT_TRUE(valid.wait(20000));
    av->GetDialog().Tab(ScanTabDevice)->OnClickedAvStartScan();

    QPointer<QWidget> box;
    int scannedAtBox = 0;
    bool stopReturned = false;
    bool boxOpenAfterStop = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         if (!QApplication::activeModalWidget())
                             return;
                         poll.stop();
                         box = QApplication::activeModalWidget();
                         scannedAtBox = Scanned().size();
                         // The idle close: the stop box answered, the held file let go
                         // should the thread get there.
                         CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
                         QTimer::singleShot(0, [&gate] { gate.Open(); });
                         av->Stop();
                         stopReturned = true;
                         boxOpenAfterStop = box && box->isVisible();
                         if (box)
                             box->close();
                     });
    poll.start();
    QElapsedTimer deadline;
    deadline.start();
    while (!stopReturned && deadline.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    gate.Open();
    ASSERT_TRUE(stopReturned);
    EXPECT_EQ(scannedAtBox, 1);
    EXPECT_TRUE(gate.Held().empty()) << "the thread went on past its error box";
    EXPECT_FALSE(av->IsStarted());
    EXPECT_FALSE(av->GetAvManager().IsEngineRunning());
    EXPECT_EQ(fakescan::LiveInstances(), 0);
    EXPECT_TRUE(boxOpenAfterStop);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(av->GetEvents().PendingBoxes(), 0);
}

TEST_F(AvUiManagerEngineTest, TheSystemFolderIsMadePlainAndScansLeaveItOut)
{
    const QString system = root + QStringLiteral("SYSTEM");
    // New: made plain and logged, even when the antivirus is off.
    QDir(system).removeRecursively();
    Store(ANTIVIRUS_STATUS, L"false");
    Make();
    av->Start();
    EXPECT_TRUE(QFileInfo(system).isDir());
    EXPECT_FALSE(QFileInfo(system).isHidden());
    EXPECT_TRUE(QFileInfo(system + QStringLiteral("/AvLogs")).isDir());
    EXPECT_TRUE(tbmtest::LogCapture::Text().contains(
        QStringLiteral("AvUiManager::CreateAvSystemFolder %1\\SYSTEM: created, not hidden").arg(drive)));
    av->Stop();

    // Existing: left as it is.
    ASSERT_TRUE(QFile::setPermissions(system, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    bag->DeleteProperty(ANTIVIRUS_STATUS);
    InstallDatabase();
    Store(AV_RTS_ENABLED, L"false");
    ASSERT_TRUE(WriteFile(QStringLiteral("SYSTEM/inside.txt"), "x"));
    ASSERT_TRUE(WriteFile(QStringLiteral("docs/outside.txt"), "y"));
    Make();
    QSignalSpy valid(&av->GetEvents(), &EventsFromAv::ValidAvDbAssured2);
    av->Start();
    EXPECT_EQ(QFileInfo(system).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup),
              QFile::Permissions());
    ASSERT_TRUE(valid.wait(20000));
    av->GetDialog().Tab(ScanTabDevice)->OnClickedAvStartScan();
    ASSERT_TRUE(tbmtest::waitUntil([&] { return !av->GetDialog().IsScanRunning(); }, 20000));
    EXPECT_TRUE(host.notices.contains(QStringLiteral("Attention!|Scan completed.")));
    const QString scanned = Scanned().join(QLatin1Char('\n'));
    EXPECT_TRUE(scanned.contains(QStringLiteral("outside.txt"))) << scanned.toStdString();
    EXPECT_FALSE(scanned.contains(QStringLiteral("SYSTEM"))) << scanned.toStdString();
    av->Stop();
}

TEST_F(AvUiManagerEngineTest, TheDialogAskedForAtLoginComesBeforeTheEngineAndNeverTwice)
{
    InstallDatabase();
    host.dialogRequested = true;
    Make();
    QSignalSpy busy(av.get(), &AvUiManager::SetSysTrayMnuBusy);
    int closed = 0;
    bool engineDuringDialog = true;
    bool entryDuringDialog = false;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout,
                     [&]
                     {
                         if (QWidget* modal = QApplication::activeModalWidget())
                         {
                             ++closed;
                             modal->close();
                         }
                     });
    QTimer::singleShot(0,
                       [&]
                       {
                           entryDuringDialog = QApplication::activeModalWidget() == &av->GetDialog();
                           engineDuringDialog = EngineStarted();
                           // The tray entry while the start-up's dialog is up shows nothing more.
                           av->OnSysTrayAvODScanning();
                           closer.start();
                       });
    QSignalSpy valid(&av->GetEvents(), &EventsFromAv::ValidAvDbAssured2);
    av->Start();
    EXPECT_TRUE(entryDuringDialog);
    EXPECT_FALSE(engineDuringDialog);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(busy.count(), 2);
    ASSERT_TRUE(valid.wait(20000));
    av->OnSysTrayAvODScanning();
    EXPECT_EQ(closed, 2);
    closer.stop();
    av->Stop();
}

} // namespace

namespace
{

// Without a notification area the stand-in window carries the icon, and the
// platform may still claim balloons: a file deleted in real time must still
// be told to the user, in a box beside the stand-in.
TEST_F(AvUiManagerEngineTest, WithTheStandInWindowARealTimeDeletionReachesTheUserInABox)
{
    tray.notificationArea = false;
    ScanLibrary::SetLibraryPath(QString()); // libscan.so beside the program
    ASSERT_TRUE(avtest::InstallTestDatabase(drive + QStringLiteral("/SYSTEM")));
    Store(AVUPDATE_DISABLED, L"true");
    // Every notice of the run is answered: the start's, then the deletion's.
    for (int i = 0; i < 8; ++i)
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    Make();
    QSignalSpy realTime(&av->GetEvents(), &EventsFromAv::RTStarted2);
    av->Start();
    ASSERT_TRUE(realTime.count() > 0 || realTime.wait(60000));

    ASSERT_TRUE(WriteFile(QStringLiteral("docs/bad.txt"), avtest::kHashedBody));
    QList<MessageBoxRequest> boxes;
    const auto told = [&]
    {
        boxes += CMessageBoxDlg::TakeAnsweredRequests();
        for (const MessageBoxRequest& box : boxes)
            if (box.title == QStringLiteral("Antivirus") &&
                box.text.contains(
                    QStringLiteral(" detected in file %1\\docs\\bad.txt. The file is deleted.").arg(drive)))
                return true;
        return false;
    };
    EXPECT_TRUE(tbmtest::waitUntil(told, 30000)) << [&]
    {
        QStringList texts;
        for (const MessageBoxRequest& box : boxes)
            texts << box.title + QLatin1Char('|') + box.text;
        return texts.join(QLatin1Char('\n')).toStdString();
    }();
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("docs/bad.txt")));
    // Nothing went to the icon nobody sees.
    EXPECT_TRUE(tray.balloons.isEmpty()) << tray.balloons.join(QLatin1Char('\n')).toStdString();
    av.reset();
}

// The road the README gives a simulated run to signatures: the script lays
// them into the drive's partition, the antivirus starts on them without
// reaching any server, and the standard antivirus test file dropped on the
// partition is deleted in real time and told.
TEST_F(AvUiManagerEngineTest, TheSignatureScriptGivesTheDriveADatabaseThatFindsTheTestFile)
{
    ScanLibrary::SetLibraryPath(QString()); // libscan.so beside the program
    QProcess script;
    script.start(QStringLiteral(TBM_SOURCE_DIR "/scripts/av-test-signatures"),
                 {QString::fromLatin1(kSerial)});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    // No server answers here, as in a simulated run.
    Store(UPDATES_URL, L"127.0.0.1:1");
    Make();
    QSignalSpy valid(&av->GetEvents(), &EventsFromAv::ValidAvDbAssured2);
    QSignalSpy realTime(&av->GetEvents(), &EventsFromAv::RTStarted2);
    av->Start();
    ASSERT_TRUE(valid.count() > 0 || valid.wait(60000));
    ASSERT_TRUE(realTime.count() > 0 || realTime.wait(20000));

    ASSERT_TRUE(WriteFile(QStringLiteral("docs/eicar.com"),
                          "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"));
    EXPECT_TRUE(
        tbmtest::waitUntil([&] { return !QFile::exists(root + QStringLiteral("docs/eicar.com")); }, 30000));
    EXPECT_TRUE(WaitForBalloon(
        QStringLiteral(
            " Tbm.Test.File.UNOFFICIAL]' detected in file %1\\docs\\eicar.com. The file is deleted.")
            .arg(drive),
        10000))
        << tray.balloons.join(QLatin1Char('\n')).toStdString();
    av.reset();
}

// The whole run of a returning user's antivirus on the engine over libclamav:
// a signature made here for a harmless file, the database in SYSTEM, updates
// off. Real time deletes a dropped copy of that file and says so; switched
// off from the tray, the device tab's Disinfect ends in the failure box over
// the dialog and Delete in a clean end; an exit during a scan stops it after
// its box.
TEST_F(AvUiManagerEngineTest, ARunOnTheRealEngineFromStartToExit)
{
    ScanLibrary::SetLibraryPath(QString()); // libscan.so beside the program
    ASSERT_TRUE(avtest::InstallTestDatabase(drive + QStringLiteral("/SYSTEM")));
    Store(AVUPDATE_DISABLED, L"true");
    const QString logPath = drive + QStringLiteral("/SYSTEM/AvLogs/TovarelAv.log");
    const auto logText = [&]
    {
        QFile log(quor::HostPath(logPath));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    };

    Make();
    QSignalSpy valid(&av->GetEvents(), &EventsFromAv::ValidAvDbAssured2);
    QSignalSpy realTime(&av->GetEvents(), &EventsFromAv::RTStarted2);
    av->Start();
    av->RetranslateTrayMenu();
    ASSERT_TRUE(valid.count() > 0 || valid.wait(60000));
    ASSERT_TRUE(realTime.count() > 0 || realTime.wait(20000));
    EXPECT_TRUE(
        WaitForBalloon(QStringLiteral("Attention!|Antivirus scanner initialized successfully!|1|5000")));
    EXPECT_TRUE(WaitForBalloon(
        QStringLiteral("Attention!|Real Time Scanning has been enabled\non the drive letter '%1'|1|500")
            .arg(drive)));
    EXPECT_TRUE(logText().contains(avtest::kDatabaseLogLine));
    EXPECT_EQ(av->GetRealTimeAction()->text(), QStringLiteral("Disable real-time scanning"));
    EXPECT_TRUE(av->GetRealTimeAction()->isEnabled());
    EXPECT_TRUE(av->GetConfigurationAction()->isEnabled());

    // Real time: the harmless file the signature names goes, a clean one stays.
    ASSERT_TRUE(WriteFile(QStringLiteral("docs/clean.txt"), "nothing to see here\n"));
    ASSERT_TRUE(WriteFile(QStringLiteral("docs/bad.txt"), avtest::kHashedBody));
    ASSERT_TRUE(
        tbmtest::waitUntil([&] { return !QFile::exists(root + QStringLiteral("docs/bad.txt")); }, 30000));
    const QString badFile = drive + QStringLiteral("\\docs\\bad.txt");
    EXPECT_TRUE(
        WaitForBalloon(QStringLiteral("detected in file %1. The file is deleted. Please check AV log file %2 "
                                      "for scan details.")
                           .arg(badFile, logPath),
                       10000))
        << tray.balloons.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(tbmtest::waitUntil(
        [&]
        {
            return logText().contains(
                QStringLiteral("Real-Time-Scan was 'infected' and now is 'deleted'. File '%1' Threat: '")
                    .arg(badFile));
        },
        10000))
        << logText().toStdString();
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("docs/clean.txt")));

    // Real time off from the tray.
    av->OnSysTrayAvRtsEnable();
    EXPECT_EQ(Stored(AV_RTS_ENABLED), L"false");
    EXPECT_FALSE(av->GetAvManager().IsRealTimeRunning());
    EXPECT_EQ(av->GetRealTimeAction()->text(), QStringLiteral("Enable real-time scanning"));

    // "Configuration": the dialog runs modally; the user works in it.
    AntivirusDlg& dialog = av->GetDialog();
    AntivirusTab* device = dialog.Tab(ScanTabDevice);
    QList<MessageBoxRequest> disinfectBoxes, deleteBoxes, stopBoxes;
    bool disinfectedGone = false, deletedGone = false, stopped = false;
    int scannedAfterDelete = 0;
    QString scannedLabel, infectedLabel;
    QStringList rows;
    QTimer::singleShot(
        0,
        [&]
        {
            const auto scan = [&]
            {
                CMessageBoxDlg::TakeAnsweredRequests();
                device->OnClickedAvStartScan();
                tbmtest::waitUntil([&] { return !dialog.IsScanRunning(); }, 30000);
                QCoreApplication::processEvents();
                return CMessageBoxDlg::TakeAnsweredRequests();
            };
            // Disinfect: the engine cannot clean, deletes, and the scan says the cleaning failed.
            WriteFile(QStringLiteral("od/marked1.txt"), "x " + avtest::kBodyMarker + " y");
            device->findChild<QRadioButton*>(QStringLiteral("m_btnDisinfect"))->setChecked(true);
            CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
            disinfectBoxes = scan();
            disinfectedGone = !QFile::exists(root + QStringLiteral("od/marked1.txt"));
            CMessageBoxDlg::ClearNextAnswers();

            // Delete: the file goes and nothing asks.
            WriteFile(QStringLiteral("od/marked2.txt"), "x " + avtest::kBodyMarker + " y");
            scannedAfterDelete = 2; // docs/clean.txt and od/marked2.txt
            device->findChild<QRadioButton*>(QStringLiteral("m_btnDelete"))->setChecked(true);
            deleteBoxes = scan();
            deletedGone = !QFile::exists(root + QStringLiteral("od/marked2.txt"));
            scannedLabel = device->findChild<QLabel*>(QStringLiteral("m_lblScannedFiles"))->text();
            infectedLabel = device->findChild<QLabel*>(QStringLiteral("m_lblInfectedFiles"))->text();
            QTableWidget* table = device->ScanInfo()->Table();
            for (int row = 0; row < table->rowCount(); ++row)
                rows << table->item(row, 0)->text() + QLatin1Char('|') + table->item(row, 2)->text() +
                            QLatin1Char('|') + table->item(row, 3)->text();

            // An exit during a scan: its box, then everything stops and the dialog closes.
            for (int i = 0; i < 300; ++i)
                WriteFile(QStringLiteral("many/file%1.txt").arg(i), "plain text\n");
            CMessageBoxDlg::TakeAnsweredRequests();
            device->OnClickedAvStartScan();
            CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
            av->Stop();
            stopBoxes = CMessageBoxDlg::TakeAnsweredRequests();
            stopped = true;
        });
    av->OnSysTrayAvODScanning();
    ASSERT_TRUE(stopped);

    ASSERT_EQ(disinfectBoxes.size(), 1);
    EXPECT_EQ(disinfectBoxes[0].title, QStringLiteral("Error"));
    EXPECT_EQ(disinfectBoxes[0].text,
              QStringLiteral("Disinfection failed on this file!\n%1\\od\\marked1.txt").arg(drive));
    EXPECT_EQ(disinfectBoxes[0].parent, &dialog);
    EXPECT_TRUE(disinfectedGone);
    EXPECT_TRUE(deleteBoxes.isEmpty());
    EXPECT_TRUE(deletedGone);
    EXPECT_TRUE(host.notices.contains(QStringLiteral("Attention!|Scan completed.")));
    // Every report counts as scanned: the infected file's deletion is a second one.
    EXPECT_EQ(scannedLabel, QString::number(scannedAfterDelete + 1));
    EXPECT_EQ(infectedLabel, QStringLiteral("1"));
    EXPECT_EQ(rows.size(), scannedAfterDelete) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rows.contains(drive + QStringLiteral("\\od\\marked2.txt|infected|deleted")))
        << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logText().contains(
        QStringLiteral("On-Demand-Scan was 'infected' and now is 'deleted'. File '%1\\od\\marked2.txt'")
            .arg(drive)));

    ASSERT_EQ(stopBoxes.size(), 1);
    EXPECT_EQ(stopBoxes[0].text, QStringLiteral("Antivirus scan is still in progress and will be stopped."));
    EXPECT_FALSE(av->IsStarted());
    EXPECT_FALSE(av->GetAvManager().IsEngineRunning());
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
