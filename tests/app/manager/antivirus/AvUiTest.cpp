// The antivirus user interface: the feature settings on the drive's store,
// the event receiver's balloons, boxes, answers, log lines and animation,
// the antivirus dialog with its scan tabs, and the scan log window.
#include "AntivirusDlg.h"
#include "AntivirusTab.h"
#include "AppUtilMessageBox.h"
#include "AvErrorReport.h"
#include "AvFeatureContext.h"
#include "AvUiTestHost.h"
#include "AvUiManager.h"
#include "CAntivirusScanInfoDlg.h"
#include "CMessageBoxDlg.h"
#include "CustomMessageBox.h"
#include "EventsFromAv.h"
#include "LanguageManager.h"
#include "PropertyBagHddV2.h"
#include "StoreTestSupport.h"
#include "SysTray.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <memory>

namespace
{

// Exercises the antivirus windows and their event receiver in one process, with a fake drive for
// the settings, a temporary folder as the partition and a test host in place of the application.
// SetUp installs the host and resets the message box answers and the first-balloon state, which
// outlive a single test; TearDown takes the host and the chooser away. Receiver tests call
// StartReceiver, which joins store, tray, submenu and dialog, then call the event methods as an
// engine would and look at balloons, boxes, log bytes or tab widgets. Other tests build a dialog,
// log window or manager of their own.
class AvUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        FreshStore();
        host.bag = bag;
        // A drive letter's root is not needed here: the log lies in a temporary folder.
        host.macros[L"TBL_DEVICE_DOCUMENT_LETTER"] = dir.path().toStdWString();
        AvUiHost::Set(&host);
        // Prepared answers and recorded requests belong to the class and not to an object, so what
        // an earlier test left behind would be counted in this one.
        CMessageBoxDlg::ClearNextAnswers();
        CMessageBoxDlg::TakeAnsweredRequests();
        EventsFromAv::ResetFirstBalloon();
    }
    void TearDown() override
    {
        // A chooser may hold references to the finished test's locals, and the host is a member of
        // this fixture, so both are taken away before those members are destroyed.
        AntivirusTab::SetChooser(nullptr);
        AvUiHost::Set(nullptr);
        CMessageBoxDlg::ClearNextAnswers();
    }

    // An erased store again, for a table of cases in one test.
    void FreshStore()
    {
        // The old store works on the old fake's proxy, so it goes first; replacing the fake under
        // it would leave it a dead pointer. Pointers to the old bag die here too: call this before
        // a dialog, receiver or manager is built on the bag.
        store.reset();
        bound = std::make_unique<storetest::BoundFake>(storetest::ErasedFlash());
        store = std::make_unique<PropertyBagHddV2>();
        bag = store.get();
        ASSERT_EQ(bag->Init(&bound->proxy, nullptr), S_OK);
        host.bag = bag;
    }
    // The assertion also catches words the store refuses, so a mistyped setting fails here and not
    // as a puzzling result later.
    void Store(int index, const wchar_t* text) { ASSERT_EQ(bag->SetStringProperty(index, text), S_OK); }
    std::wstring Stored(int index)
    {
        std::wstring text;
        bag->GetStringProperty(index, text);
        return text;
    }
    QByteArray LogBytes()
    {
        // A log that does not exist yet reads as empty. The receiver finds this folder through the
        // document letter macro that SetUp points at the temporary folder.
        QFile file(dir.path() + QStringLiteral("/SYSTEM/AvLogs/TovarelAv.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The receiver on a dialog whose tabs are in, as after a valid database.
    void StartReceiver()
    {
        dialog = std::make_unique<AntivirusDlg>(bag);
        dialog->InsertScanTabs();
        events.Initialize(nullptr, bag, &tray, &submenu, dialog.get());
    }
    QList<QVariantList> Balloons(const std::function<void()>& act)
    {
        // The spy has to exist before act runs and lives just for that call, so balloons of
        // earlier steps are not counted. The caller gets a copy of the recorded arguments, with
        // title, text and icon first.
        QSignalSpy spy(&tray, &SysTray::ShowBalloonTip_SI);
        act();
        return spy;
    }
    template <typename T> T* Child(QObject* parent, const char* name)
    {
        // The search goes through nested children by object name, so renaming a widget in a form
        // breaks these tests at run time and not the build.
        T* child = parent->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Destruction runs from the bottom: the receiver before the dialog, submenu and tray it was
    // given, the store before its fake, and the temporary folder last.
    QTemporaryDir dir;
    std::unique_ptr<storetest::BoundFake> bound;
    std::unique_ptr<PropertyBagHddV2> store;
    PropertyBagHddV2* bag = nullptr;
    TestHost host;
    SysTray tray;
    QMenu submenu;
    std::unique_ptr<AntivirusDlg> dialog;
    EventsFromAv events;
};

// ---- feature settings -------------------------------------------------

TEST_F(AvUiTest, FeatureSettingsLoadFromTheStore)
{
    struct Case
    {
        const char* name;
        const wchar_t* status;
        const wchar_t* realTime;
        const wchar_t* updates;
        bool disabled, realTimeDisabled, forced, updatesDisabled;
    };
    // Switching off takes an explicit word: an unset status and "not-yet-enabled" count as
    // enabled, "false" and "user-disabled" as disabled. "force" leaves real-time scanning on and
    // marks it as forced. AVUPDATE_DISABLED works the other way round: "true" turns the updates
    // off.
    const Case cases[] = {
        {"empty store", nullptr, nullptr, nullptr, false, false, false, false},
        {"disabled", L"false", L"false", L"true", true, true, false, true},
        {"user-disabled, forced", L"user-disabled", L"force", L"false", true, false, true, false},
        {"not yet enabled", L"not-yet-enabled", L"true", nullptr, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A null in a case means that the setting is not written. That needs an erased store each
        // time, or the word of the case before would still be there.
        FreshStore();
        if (c.status)
            Store(ANTIVIRUS_STATUS, c.status);
        if (c.realTime)
            Store(AV_RTS_ENABLED, c.realTime);
        if (c.updates)
            Store(AVUPDATE_DISABLED, c.updates);
        AvFeatureContext context;
        // Before Load a context reads as disabled, so the values checked below really come from
        // the store.
        EXPECT_TRUE(context.IsDisabled());
        context.Load(bag);
        EXPECT_EQ(context.IsDisabled(), c.disabled);
        EXPECT_EQ(context.IsDisabledAtStart(), c.disabled);
        EXPECT_EQ(context.IsRealTimeDisabled(), c.realTimeDisabled);
        EXPECT_EQ(context.IsRealTimeForced(), c.forced);
        EXPECT_EQ(context.IsUpdatesDisabled(), c.updatesDisabled);
    }
}

TEST_F(AvUiTest, StatusWordsCompareExactlyAndUserSkippedComesOnlyFromItsWord)
{
    // The comparison is of whole words and case-sensitive: "False" and "USER-SKIPPED" fall to 0
    // just as an empty text does. An unknown word therefore gives the same status as "true", not
    // an error value.
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"true", 0},
        {"False", 0},
        {"false", 1},
        {"user-disabled", 2},
        {"not-yet-enabled", 3},
        {"user-skipped", 4},
        {"USER-SKIPPED", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AvFeatureContext::StatusFromText(QLatin1String(c.first)), c.second) << c.first;
    // The drive's words for the status cannot hold "user-skipped": storing it
    // is refused and the store keeps what it had.
    Store(ANTIVIRUS_STATUS, L"true");
    EXPECT_TRUE(FAILED(bag->SetStringProperty(ANTIVIRUS_STATUS, L"user-skipped")));
    AvFeatureContext context;
    // The refused write left "true" in place, so the loaded status is 0 and not 4.
    context.Load(bag);
    EXPECT_FALSE(context.IsUserSkipped());
    EXPECT_EQ(context.GetStatus(), 0);
}

TEST_F(AvUiTest, ToggleRealTimeStoresEachChoiceAndForcedRefuses)
{
    AvFeatureContext context;
    context.Load(bag);
    // Nothing is stored yet and real-time scanning counts as on, so the first toggle writes
    // "false" and the second "true". A default of off would swap the two.
    EXPECT_TRUE(context.ToggleRealTime());
    EXPECT_EQ(Stored(AV_RTS_ENABLED), L"false");
    EXPECT_TRUE(context.ToggleRealTime());
    EXPECT_EQ(Stored(AV_RTS_ENABLED), L"true");
    EXPECT_FALSE(context.IsRealTimeDisabled());

    Store(AV_RTS_ENABLED, L"force");
    context.Load(bag);
    // The return value tells the caller whether the setting was changed: false here, and the
    // stored word stays.
    EXPECT_FALSE(context.ToggleRealTime());
    EXPECT_EQ(Stored(AV_RTS_ENABLED), L"force");
}

// ---- event receiver ---------------------------------------------------

TEST_F(AvUiTest, BalloonsFollowTheTableAndTheFirstBalloonRule)
{
    StartReceiver();
    const QString updating =
        QStringLiteral("Antivirus is currently being updated and the antivirus engine has not yet been "
                       "initialized.\nThe scan "
                       "engine will start once the antivirus definitions have been downloaded.");
    struct Step
    {
        AvBaloonMsgId id;
        QString title;
        QString text;
        int icon;
    };
    // Each inner list is one run from a reset state. As the first balloon of a run, both engine
    // errors carry the updating text; the second time they carry their own error. ENGINE_LOADING
    // also gets a milder title and icon for that first balloon, while FILE_OPEN keeps "Error" and
    // 3. In the third run the download balloon takes the first place, so ENGINE_LOADING shows its
    // error at once.
    const std::vector<std::vector<Step>> runs = {
        {{BALOON_ENGINE_LOADING, "Attention!", updating, 1},
         {BALOON_ENGINE_LOADING, "Error", "ThreatScanner_Initialize: SCAN_ERROR_LOADING_ENGINE", 3}},
        {{BALOON_ENGINE_FILE_OPEN, "Error", updating, 3},
         {BALOON_ENGINE_FILE_OPEN, "Error", "ThreatScanner_Initialize: SCAN_ERROR_FILE_OPEN", 3}},
        {{BALOON_DB_DOWNLOADING, "Attention!",
          "Antivirus database is downloading.\nAntivirus will start once the download is finished.", 1},
         {BALOON_ENGINE_LOADING, "Error", "ThreatScanner_Initialize: SCAN_ERROR_LOADING_ENGINE", 3},
         {BALOON_UNKNOWN_ERROR, "Error", "Antivirus reported an unknown error.", 3},
         {BALOON_SCANNER_INITIALIZED, "Attention!", "Antivirus scanner initialized successfully!", 1}},
    };
    for (const auto& run : runs)
    {
        EventsFromAv::ResetFirstBalloon();
        for (const Step& step : run)
        {
            const auto shown = Balloons([&] { events.ShowBaloon(step.id); });
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0][0].toString(), step.title);
            EXPECT_EQ(shown[0][1].toString(), step.text);
            EXPECT_EQ(shown[0][2].toInt(), step.icon);
            EXPECT_EQ(shown[0][3].toInt(), 5000);
        }
    }
    // As an int this code is negative (-1073737725), and it must still be printed as its eight
    // unsigned hex digits.
    const auto coded =
        Balloons([&] { events.ShowBaloon2(BALOON_UNKNOWN_ERROR, static_cast<int>(0xC0001003u)); });
    ASSERT_EQ(coded.size(), 1);
    EXPECT_EQ(coded[0][1].toString(), QStringLiteral("Antivirus: Failed with error code: 0xC0001003"));
}

TEST_F(AvUiTest, ErrorBoxesFollowTheTableOneAtATime)
{
    StartReceiver();
    // One answer for each expected box, prepared in advance: a box that finds an answer is
    // recorded and done without anybody clicking.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    events.AvError(AV_ERR_SCAN_FAILED);
    events.AvError2(AV_ERR_SCAN_CODE, 0x1234);
    // 99 is outside the table and gets a fallback text naming the method, so an id without an
    // entry is visible to the user instead of being dropped.
    events.AvError(static_cast<AvErrorId>(99));
    // Boxes come one after another from the event loop, so the three get a round of event
    // processing each.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QList<MessageBoxRequest> shown = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].title, QStringLiteral("Error"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Scan failed on this file!"));
    EXPECT_EQ(shown[0].icon, 3);
    EXPECT_EQ(shown[0].buttons, AppUtil::MbOk);
    EXPECT_EQ(shown[1].text, QStringLiteral("Antivirus: Failed with error code: 0x1234"));
    EXPECT_EQ(shown[2].text, QStringLiteral("unknown error @EventsFromAv::AvError"));
    // No scan is running, so the box has no parent; during a scan the dialog takes that place.
    EXPECT_EQ(shown[0].parent, nullptr);
}

// A scanning thread's error: its box names the object and the thread waits
// until the user has confirmed it; a stop lets a waiting thread go at once,
// its box still open. The close of the application is modelled by what it
// does to a scanning thread: it asks it to stop and waits for it to end.
TEST_F(AvUiTest, AScanningThreadWaitsForItsErrorBoxUnlessItIsStopped)
{
    StartReceiver();
    RegisterAvConnectorTypes();
    struct Case
    {
        const char* name;
        bool stop;
    };
    for (const Case& c : {Case{"confirmed", false}, Case{"stopped", true}})
    {
        SCOPED_TRACE(c.name);
        const QString object = QStringLiteral("E:\\docs\\bad.com");
        // Written by the test's thread and read by the scanning thread through the stop callback,
        // hence atomic. The promise tells the test when Run has returned.
        std::atomic<bool> stop{false};
        std::promise<void> returned;
        std::future<void> reportDone = returned.get_future();
        std::thread scanning(
            [&]
            {
                AvErrorReport::Run(
                    &events, object, [&] { events.AvError(AV_ERR_DISINFECT_FAILED); },
                    [&] { return stop.load(); });
                returned.set_value();
            });
        CustomMessageBox* box = nullptr;
        // The box belongs to this thread, and qWaitFor runs the event loop that lets it appear
        // while the scanning thread is held inside Run. No answer was prepared, so a real, visible
        // box comes up.
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* open = qobject_cast<CustomMessageBox*>(widget); open && open->isVisible())
                        box = open;
                return box != nullptr;
            },
            20000));
        EXPECT_EQ(box->textLabel()->text(), QStringLiteral("Disinfection failed on this file!\n") + object);
        // The thread waits on the person.
        EXPECT_EQ(reportDone.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        if (c.stop)
        {
            stop = true;
            // This thread is blocked in the wait and handles no events, so the release has to come
            // through the stop callback and cannot depend on the box being closed.
            EXPECT_EQ(reportDone.wait_for(std::chrono::seconds(20)), std::future_status::ready);
            EXPECT_TRUE(box->isVisible());
            box->accept();
        }
        else
        {
            box->accept();
            EXPECT_EQ(reportDone.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        }
        stop = true; // a thread still waiting after a failure must not hang the suite
        scanning.join();
        QCoreApplication::processEvents();
        // Both cases end with no box left, including the one whose thread went on ahead of its
        // box.
        EXPECT_EQ(events.PendingBoxes(), 0);
    }
}

TEST_F(AvUiTest, SuppressedBoxesButTheMissedChangesOneAndTheDialogAsParentDuringAScan)
{
    StartReceiver();
    Store(SUPPRESS_POPUP, L"true");
    // One answer for three errors: with suppression on, the first two must not open a box, while
    // the missed-changes one opens regardless.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    events.AvError(AV_ERR_SCAN_FAILED);
    events.AvError2(AV_ERR_INSTANCE_CODE, 5);
    events.AvError(AV_ERR_RT_MISSED_CHANGES);
    QCoreApplication::processEvents();
    QList<MessageBoxRequest> shown = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Real time scanner missed some disk changes.")));

    // The setting is looked at again for the next error, so the same receiver shows its boxes once
    // suppression is off.
    Store(SUPPRESS_POPUP, L"false");
    dialog->Tab(ScanTabDevice)->OnClickedAvStartScan();
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    events.AvError(AV_ERR_DEVICE_FULL);
    QCoreApplication::processEvents();
    shown = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].parent, dialog.get());
    EXPECT_EQ(shown[0].title, QStringLiteral("Attention!"));
    EXPECT_EQ(shown[0].icon, 2);
}

TEST_F(AvUiTest, AnswersAboutInfectedObjects)
{
    StartReceiver();
    AntivirusTab* device = dialog->Tab(ScanTabDevice);
    struct Case
    {
        const char* name;
        bool closing;
        bool realTime;
        const wchar_t* status;
        int tabState; // 0 no scan, 1 scan with Delete, 2 scan with Disinfect
        int answer;
    };
    // The cases show which rule wins. Closing gives abort even while a tab is set to disinfect. A
    // clean object continues. An infected one found in real time is deleted whatever the tab says.
    // On demand the running tab's choice counts, and with no running tab the answer is delete.
    const Case cases[] = {
        {"closing", true, false, L"[INFECTED: Eicar]", 2, SCAN_ACTION_ABORT},
        {"clean, even in real time", false, true, L"clean", 0, SCAN_ACTION_CONTINUE},
        {"real time infected", false, true, L"[INFECTED: Eicar]", 2, SCAN_ACTION_DELETE},
        {"no tab runs", false, false, L"[INFECTED: Eicar]", 0, SCAN_ACTION_DELETE},
        {"tab with Delete", false, false, L"[INFECTED: Eicar]", 1, SCAN_ACTION_DELETE},
        {"tab with Disinfect", false, false, L"[INFECTED: Eicar]", 2, SCAN_ACTION_DISINFECT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.closing = c.closing;
        // A scan from the case before is ended first, so that tabState 0 really means no scan and
        // the radio buttons are set while the tab is idle.
        if (device->IsScanRunning())
            dialog->ODStopped(false);
        Child<QRadioButton>(device, "m_btnDisinfect")->setChecked(c.tabState == 2);
        Child<QRadioButton>(device, "m_btnDelete")->setChecked(c.tabState != 2);
        if (c.tabState)
            device->OnClickedAvStartScan();
        FileScanAction action;
        action.statusText = c.status;
        events.AskUserFeedback(c.realTime, &action);
        EXPECT_EQ(action.answer, c.answer);
    }
}

TEST_F(AvUiTest, ScanResultsReachTheLogWithTheirThreatCut)
{
    StartReceiver();
    // A fixed clock makes the whole log comparable byte for byte. It is set for the class and not
    // for this fixture, so the end of the test has to hand the real clock back.
    AvLogRotation::SetNowFunction([] { return QDateTime(QDate(2016, 5, 4), QTime(13, 2, 59)); });
    struct Case
    {
        bool realTime;
        QString path;
        QString threat;
        ThreatTransition initial;
        ThreatTransition final;
        const char* line;
    };
    // The threat is cut at "]->": "[INFECTED]->[DELETED]" is logged as "[INFECTED]". In "]->[X]"
    // the mark stands at the very start, so the text is kept whole. A clean object is logged
    // without its threat. A line feed in a path is written as \x0A, so a file name cannot begin a
    // line that looks like a log entry of its own. 42 is outside the enum and gives an empty state
    // word, but the line is still written.
    const Case cases[] = {
        {true, "E:\\v.exe", "[INFECTED]->[DELETED]", TT_INFECTED, TT_DELETED,
         "Real-Time-Scan was 'infected' and now is 'deleted'. File 'E:\\v.exe' Threat: '[INFECTED]'"},
        {false, "E:\\a.txt", "[CLEAN]", TT_CLEAN, TT_NONE, "On-Demand-Scan status: 'clean' File 'E:\\a.txt'"},
        {false, "E:\\b.zip", "]->[X]", TT_SKIPPED, TT_SKIPPED,
         "On-Demand-Scan status: 'skipped' File 'E:\\b.zip': Threat: ']->[X]'"},
        {false, "E:\\p.zip", "[PASS]", TT_PASSWORD_PROTECTED, TT_NONE,
         "On-Demand-Scan File: 'E:\\p.zip' cannot be scanned because is password protected"},
        {false, "E:\\x\n2016.05.04 13:02:59 On-Demand-Scan status: 'clean' File 'y'", "[CLEAN]", TT_CLEAN,
         TT_NONE,
         "On-Demand-Scan status: 'clean' File 'E:\\x\\x0A2016.05.04 13:02:59 On-Demand-Scan status: 'clean' "
         "File 'y''"},
        {false, "E:\\q", "[A]->[B]", static_cast<ThreatTransition>(42), TT_NONE,
         "On-Demand-Scan status: '' File 'E:\\q': Threat: '[A]'"},
    };
    QByteArray expected;
    for (const Case& c : cases)
    {
        // A final state that differs gives the "was ... and now is" form, as from infected to
        // deleted. With TT_NONE, or the same state again as in skipped and skipped, the line has
        // no "now" part.
        events.ScanProgress(c.realTime, c.path, c.threat, c.initial, c.final, StatisticInfo());
        expected += QByteArray("2016.05.04 13:02:59 ") + c.line + "\r\n";
    }
    // The database line keeps the day alone: "2016-05-03 22:10:01" is logged as 2016-05-03.
    events.AvDbVerUInfo(QStringLiteral("26543"), QStringLiteral("2016-05-03 22:10:01"),
                        QStringLiteral("abc"));
    expected += "2016.05.04 13:02:59 -------- using ClamAV db ver.26543 from 2016-05-03 md5=abc\r\n";
    EXPECT_EQ(LogBytes().toStdString(), expected.toStdString());
    AvLogRotation::SetNowFunction(nullptr);
}

TEST_F(AvUiTest, NotificationTextsByTypeAndScan)
{
    StartReceiver();
    const QString log = dir.path() + QStringLiteral("/SYSTEM/AvLogs/TovarelAv.log");
    struct Case
    {
        bool realTime;
        int type;
        bool noBalloon;
        QString text;
    };
    // Real-time and on-demand scans word the same type differently: for SN_DELETED the first
    // points to the log file, the second does not. The threat "[Eicar]->[X]" is shown as
    // "[Eicar]", as in the log. 99 falls to the general failure text. An empty text stands for no
    // balloon at all, which is what noBalloon asks for.
    const Case cases[] = {
        {true, SN_DELETED, false,
         "Virus '[Eicar]' detected in file /v.exe. The file is deleted. Please check AV log file " + log +
             " for scan details."},
        {false, SN_DELETED, false, "Infected file was deleted:\n/v.exe\nThreat: [Eicar]"},
        {false, SN_PASSWORD_PROTECTED, false,
         "Could not scan the file /v.exe for viruses.\nPlease check AV log file " + log +
             " for scan details"},
        {false, 99, false, "Antivirus action failed for object:\n/v.exe\nThreat: [Eicar]"},
        {true, SN_DELETE_FAILED, true, QString()},
    };
    for (const Case& c : cases)
    {
        const auto shown = Balloons(
            [&]
            {
                events.ScanNotification(c.realTime, static_cast<ScanNotifType>(c.type), L"/v.exe",
                                        L"[Eicar]->[X]", c.noBalloon, false);
            });
        if (c.text.isEmpty())
        {
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1) << c.type;
        EXPECT_EQ(shown[0][0].toString(), QStringLiteral("Antivirus"));
        EXPECT_EQ(shown[0][1].toString(), c.text);
        EXPECT_EQ(shown[0][2].toInt(), 1);
    }
}

TEST_F(AvUiTest, TranslatedFormatsAreFilledAndAFormatThatDoesNotFitFallsBackToEnglish)
{
    StartReceiver();
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(TBM_TRANSLATIONS_DIR "/TBMH_de.qm")));
    QCoreApplication::installTranslator(&german);
    const auto shown = Balloons(
        [&]
        {
            events.ScanNotification(false, SN_DELETED, L"/v.exe", L"[Eicar]", false, false);
            events.ShowBaloon2(BALOON_UNKNOWN_ERROR, 0x2A);
        });
    // Taken out before the checks: the translator is a local, installed in the one application
    // object that the other tests share.
    QCoreApplication::removeTranslator(&german);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0][1].toString(),
              QStringLiteral("Infizierte Datei wurde gelöscht:\n/v.exe\nBedrohung: [Eicar]"));
    EXPECT_EQ(shown[1][1].toString(), QStringLiteral("Antivirus: Fehlgeschlagen mit Fehlercode: 0x2A"));
    // A translation is outside input: one asking for more than it is given is not used.
    EXPECT_EQ(EventsFromAv::FormatTranslated("%s and %s", {QStringLiteral("one")}), QString());
    // A format that fits its arguments is filled, 255 giving "FF" in capitals. The empty text
    // returned for the misfit above is how a caller can tell that it has to use the English
    // format.
    EXPECT_EQ(EventsFromAv::FormatTranslated("Failed with error code: 0x%X", {255u}),
              QStringLiteral("Failed with error code: 0xFF"));
}

TEST_F(AvUiTest, AnimationRunsDuringAScanAndGoesOnWhereItStopped)
{
    StartReceiver();
    events.ODStopped(true);
    EXPECT_TRUE(events.LastTrayIcon().isEmpty()); // not animating: the icon stays

    events.ODStarted();
    EXPECT_TRUE(events.IsAnimating());
    // Indexed by frame number minus one, since frames count from 1. The delay is read after a
    // frame was shown and belongs to that frame: frame 3 is followed by 300, frame 4 by 0.
    const int delays[] = {500, 100, 300, 0, 0, 200, 100, 100, 200, 500};
    QStringList frames;
    for (int i = 0; i < 7; ++i)
    {
        const int frame = events.NextFrame();
        // Frames are stepped by hand, so the test does not have to wait out the delays. The
        // starting frame is asked for and not assumed to be 1.
        events.OnNextTrayIconFrame();
        frames << events.LastTrayIcon();
        EXPECT_EQ(events.AnimationDelay(), delays[frame - 1]) << frame;
    }
    // A pause shows frame 1 as the resting picture but keeps the position: with next at 8, the
    // resume shows 8 and not 1 or 2.
    const int next = events.NextFrame();
    events.ODPaused();
    EXPECT_FALSE(events.IsAnimating());
    EXPECT_EQ(events.LastTrayIcon(), QStringLiteral(":/icons/AV_SCAN01_16x16x8.png"));
    events.ODResumed();
    events.OnNextTrayIconFrame();
    EXPECT_EQ(events.LastTrayIcon(), QStringLiteral(":/icons/AV_SCAN0%1_16x16x8.png").arg(next));
    events.ODStopped(true);
    events.ODStarted();
    events.OnNextTrayIconFrame();
    // The position survives a stop and a new start as well, and wraps after nine frames: 8 leads
    // to 9, and 9 leads to 1.
    EXPECT_EQ(events.LastTrayIcon(), QStringLiteral(":/icons/AV_SCAN0%1_16x16x8.png").arg(next % 9 + 1));
    for (const QString& frame : frames)
        EXPECT_FALSE(QIcon(frame).isNull()) << frame.toStdString();
    events.ODStopped(true);
}

TEST_F(AvUiTest, DownloadProgressDateAndEngineSignals)
{
    StartReceiver();
    events.AvDownloadProgress(QStringLiteral("42%"));
    // The percentage is put behind the submenu's title, so the progress can be read in the tray
    // menu without opening a window.
    EXPECT_EQ(submenu.title(), QStringLiteral("Antivirus 42%"));
    events.NewAvDbDownloaded();
    // The day of the download is stored as month-first text in a fixed form, so whoever reads it
    // back must parse that form and not the user's own date format.
    EXPECT_EQ(QString::fromStdWString(Stored(AV_LAST_UPDATE_DATE)),
              QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")));
    QSignalSpy valid(&events, &EventsFromAv::ValidAvDbAssured2);
    QSignalSpy realTime(&events, &EventsFromAv::RTStarted2);
    // The receiver passes these two events on as signals of its own, one for one, so a listener
    // needs to know the receiver and not the source of the events.
    events.ValidAvDbAssured();
    events.RTStarted();
    EXPECT_EQ(valid.size(), 1);
    EXPECT_EQ(realTime.size(), 1);
}

TEST_F(AvUiTest, OnDemandResultsReachTheRunningTabOnly)
{
    StartReceiver();
    AntivirusTab* device = dialog->Tab(ScanTabDevice);
    StatisticInfo counters;
    counters.objectsScanned = 3;
    counters.infectedObjects = 1;
    counters.adwareFound = 2;
    // No tab is scanning, so this report adds no row; a result that arrives before a start or
    // after a stop must not show up in the scan log window.
    events.ScanProgress(false, "E:\\a", "[CLEAN]", TT_CLEAN, TT_NONE, counters);
    EXPECT_EQ(device->ScanInfo()->Table()->rowCount(), 0);

    device->OnClickedAvStartScan();
    events.ScanProgress(false, "E:\\a", "[X]->[Y]", TT_INFECTED, TT_DELETED, counters);
    // A real-time report during the scan must not land in the tab: the row count stays 1 and the
    // path label stays at the on-demand object.
    events.ScanProgress(true, "E:\\rt", "[CLEAN]", TT_CLEAN, TT_NONE, counters);
    QTableWidget* table = device->ScanInfo()->Table();
    ASSERT_EQ(table->rowCount(), 1);
    // The columns are path, threat, initial state and final state. The threat is cut here as in
    // the log: "[X]->[Y]" becomes "[X]".
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("[X]"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("deleted"));
    EXPECT_EQ(Child<QLabel>(device, "m_lblScannedFiles")->text(), QStringLiteral("3"));
    EXPECT_EQ(Child<QLabel>(device, "m_lblInfectedFiles")->text(), QStringLiteral("1"));
    EXPECT_EQ(Child<QLabel>(device, "m_lblAdywares")->text(), QStringLiteral("2"));
    EXPECT_EQ(Child<QLabel>(device, "m_lblAvPath")->text(), QStringLiteral("E:\\a"));
}

// A scan reports every object; the tab's view takes the latest at a rate a
// person can follow, and the exact counters when the scan ends.
TEST_F(AvUiTest, TheViewTakesProgressAtAReadableRateAndTheExactCountersAtTheEnd)
{
    StartReceiver();
    AntivirusTab* device = dialog->Tab(ScanTabDevice);
    device->OnClickedAvStartScan();
    QLabel* scanned = Child<QLabel>(device, "m_lblScannedFiles");
    QLabel* path = Child<QLabel>(device, "m_lblAvPath");
    StatisticInfo counters{};
    const auto report = [&](int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ++counters.objectsScanned;
            events.ScanProgress(false, QStringLiteral("E:\\f%1").arg(counters.objectsScanned), "[CLEAN]",
                                TT_CLEAN, TT_NONE, counters);
        }
    };
    // The loop handles no events, so a timed refresh of the view cannot come in between and the
    // labels stay at the first report. The table is filled directly by each report and does not
    // wait.
    report(500);
    // The first report shows at once; the rest wait for the next view.
    EXPECT_EQ(scanned->text(), QStringLiteral("1"));
    EXPECT_EQ(path->text(), QStringLiteral("E:\\f1"));
    // The next view comes by itself, with the latest counters.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scanned->text() == QStringLiteral("500"); }, 5000));
    EXPECT_EQ(path->text(), QStringLiteral("E:\\f500"));
    // The log and the scan log window miss nothing meanwhile.
    EXPECT_EQ(device->ScanInfo()->Table()->rowCount(), 500);

    report(250);
    // The stop itself has to bring the labels to 750, since the check follows without any event
    // processing that could let a timed refresh do it.
    dialog->ODStopped(true);
    EXPECT_EQ(scanned->text(), QStringLiteral("750"));
    EXPECT_EQ(device->ScanInfo()->Table()->rowCount(), 750);
}

// ---- antivirus dialog and tabs ----------------------------------------

TEST_F(AvUiTest, ShowScanPathDecidesTheTabsWhichComeOnlyWithAValidDatabase)
{
    // An unset setting behaves like "true" and gives the three tabs; "false" leaves the device tab
    // alone.
    const std::pair<const wchar_t*, int> cases[] = {{nullptr, 3}, {L"false", 1}, {L"true", 3}};
    for (const auto& c : cases)
    {
        FreshStore();
        if (c.first)
            Store(SHOW_SCAN_PATH, c.first);
        // The dialog is a local of the loop, so it is gone before the next FreshStore destroys the
        // store it was given.
        AntivirusDlg dlg(bag);
        QTabWidget* tabs = Child<QTabWidget>(&dlg, "tabWidget");
        EXPECT_EQ(tabs->count(), 0);
        dlg.InsertScanTabs();
        ASSERT_EQ(tabs->count(), c.second);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("&Scan Device"));
        if (c.second == 3)
        {
            EXPECT_EQ(tabs->tabText(2), QStringLiteral("&Scan File"));
        }
        EXPECT_EQ(tabs->currentIndex(), 0);
    }
}

// The host's choosers: the toolkit's own dialog, whose texts follow the
// toolkit's translation of the user's language, opened on the partition.
TEST_F(AvUiTest, ChoosersStartOnThePartitionInTheUsersLanguage)
{
    QTranslator toolkit;
    ASSERT_TRUE(
        toolkit.load(QStringLiteral("qtbase_de"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)));
    // The expected label is taken from the translator and not written out, so a reworded toolkit
    // translation does not break the test. The assertion below keeps it from comparing one empty
    // text with another.
    const QString lookIn = toolkit.translate("QFileDialog", "Look in:");
    ASSERT_FALSE(lookIn.isEmpty());
    // Installed before the choosers are made, because a dialog sets its texts while it is being
    // built.
    QCoreApplication::installTranslator(&toolkit);
    for (const ScanTabMode mode : {ScanTabPath, ScanTabFile})
    {
        SCOPED_TRACE(mode);
        std::unique_ptr<QFileDialog> chooser(
            AntivirusTab::CreateChooser(mode, nullptr, QStringLiteral("Pick")));
        // The platform's own dialog would not follow the installed translator and would have no
        // "lookInLabel" to find below.
        EXPECT_TRUE(chooser->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(chooser->directory().absolutePath(), QDir(dir.path()).absolutePath());
        EXPECT_EQ(chooser->fileMode(),
                  mode == ScanTabPath ? QFileDialog::Directory : QFileDialog::ExistingFile);
        QLabel* label = chooser->findChild<QLabel*>(QStringLiteral("lookInLabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), lookIn);
    }
    QCoreApplication::removeTranslator(&toolkit);
}

TEST_F(AvUiTest, ChoosersAnswerForThePathAndFileTabs)
{
    AntivirusDlg dlg(bag);
    dlg.InsertScanTabs();
    QSignalSpy started(&dlg, &AntivirusDlg::ODStart);
    QString answer;
    QList<int> asked;
    // Answers in place of the modal dialog. It reads answer by reference, so a step makes its
    // choice by assigning answer before the click; an empty answer is a cancelled choice.
    AntivirusTab::SetChooser(
        [&](ScanTabMode mode, QWidget*, const QString&)
        {
            asked << mode;
            return answer;
        });
    AntivirusTab* path = dlg.Tab(ScanTabPath);
    path->OnClickedAvStartScan();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(path->IsScanRunning());
    // After a cancel the tab is back at its idle buttons, start on and stop off. Otherwise it
    // would wait for the end of a scan that was not requested.
    EXPECT_TRUE(Child<QPushButton>(path, "m_btnSelectPath")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(path, "m_btnStopScan")->isEnabled());

    answer = QStringLiteral("D:\\a\\b");
    path->OnClickedAvStartScan();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0][0].toStringList(), QStringList{QStringLiteral("D:\\a\\b")});
    QLabel* label = Child<QLabel>(path, "m_lblAvPath");
    // The label has room for the last part of the path, "b" for "D:\a\b"; the full path goes into
    // the tips of this label and of the one in the scan log window.
    EXPECT_EQ(label->text(), QStringLiteral("b"));
    EXPECT_EQ(label->toolTip(), QStringLiteral("D:\\a\\b"));
    EXPECT_EQ(Child<QLabel>(path->ScanInfo(), "m_lblInfoPath")->toolTip(), QStringLiteral("D:\\a\\b"));
    // While one tab scans the others are disabled, so the path scan is ended before the file tab
    // is used.
    dlg.ODStopped(true);

    // Outside every volume a host path stays as chosen.
    answer = dir.path() + QStringLiteral("/file.bin");
    dlg.Tab(ScanTabFile)->OnClickedAvStartScan();
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[1][0].toStringList(), QStringList{answer});
    EXPECT_EQ(Child<QLabel>(dlg.Tab(ScanTabFile), "m_lblAvPath")->text(), QStringLiteral("file.bin"));
    // Three questions for two scans: the cancelled one was asked as well.
    EXPECT_EQ(asked, (QList<int>{ScanTabPath, ScanTabPath, ScanTabFile}));
}

TEST_F(AvUiTest, ButtonStatesOverAScanAndTheOtherTabsWait)
{
    // Replaces the temporary folder from SetUp by a plain letter, so the start argument can be
    // checked: the letter "E:" becomes the root "E:\" in the signal and in the label.
    host.macros[L"TBL_DEVICE_DOCUMENT_LETTER"] = L"E:";
    AntivirusDlg dlg(bag);
    dlg.InsertScanTabs();
    AntivirusTab* device = dlg.Tab(ScanTabDevice);
    QSignalSpy started(&dlg, &AntivirusDlg::ODStart);
    QSignalSpy paused(&dlg, &AntivirusDlg::ODPause);
    QSignalSpy stopped(&dlg, &AntivirusDlg::ODStop);
    auto states = [&]
    {
        QString s;
        // One digit for each button, in the order start, pause, resume, stop: "0101" is a running
        // scan that can be paused or stopped.
        for (const char* name : {"m_btnSelectPath", "m_btnPauseScan", "m_btnResumeScan", "m_btnStopScan"})
            s += Child<QPushButton>(device, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    struct Step
    {
        const char* name;
        std::function<void()> act;
        const char* buttons;
    };
    // A request and its confirmation change the buttons in two steps. Clicking pause turns that
    // button off at once ("0001"), and resume comes on with ODPaused ("0011"). After stop nothing
    // can be clicked until ODStopped. So the same request cannot be sent twice while the scan has
    // not answered yet.
    const Step steps[] = {
        {"idle", [] {}, "1000"},
        {"running", [&] { device->OnClickedAvStartScan(); }, "0101"},
        {"pause requested", [&] { device->OnClickedAvPause(); }, "0001"},
        {"paused", [&] { dlg.ODPaused(); }, "0011"},
        {"resume requested", [&] { device->OnClickedAvResume(); }, "0001"},
        {"resumed", [&] { dlg.ODResumed(); }, "0101"},
        {"stop requested", [&] { device->OnClickedAvStop(); }, "0000"},
        {"stopped", [&] { dlg.ODStopped(true); }, "1000"},
    };
    for (const Step& step : steps)
    {
        step.act();
        // The click sends the request and ODStarted confirms it; both belong to this step. The
        // name is compared as a std::string because == on two character pointers would compare
        // addresses.
        if (std::string(step.name) == "running")
        {
            dlg.ODStarted();
            EXPECT_FALSE(dlg.Tab(ScanTabPath)->isEnabled());
            EXPECT_FALSE(dlg.Tab(ScanTabFile)->isEnabled());
            EXPECT_TRUE(device->isEnabled());
        }
        EXPECT_EQ(states(), QLatin1String(step.buttons)) << step.name;
    }
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0][0].toStringList(), QStringList{QStringLiteral("E:\\")});
    EXPECT_EQ(paused.size(), 1);
    EXPECT_EQ(stopped.size(), 1);
    EXPECT_TRUE(dlg.Tab(ScanTabPath)->isEnabled());
    EXPECT_TRUE(dlg.Tab(ScanTabFile)->isEnabled());
    EXPECT_EQ(Child<QLabel>(device, "m_lblAvPath")->text(), QStringLiteral("E:\\"));
    // The start brings no notice; pause, resume and completion bring one each, in this order,
    // written down by the test host as title and text with a bar between.
    EXPECT_EQ(host.notices, (QStringList{"Attention!|The current scan was successfully paused!",
                                         "Attention!|The current scan was successfully resumed!",
                                         "Attention!|Scan completed."}));
    // Forwarded events without a running tab change nothing.
    dlg.ODStopped(false);
    EXPECT_EQ(host.notices.size(), 3);
}

TEST_F(AvUiTest, LanguageChangeKeepsTheModeTexts)
{
    AntivirusDlg dlg(bag);
    dlg.InsertScanTabs();
    // Indexed by the tab mode, so the order has to follow the modes from device to file.
    const char* captions[] = {"Device: ", "Path: ", "File: "};
    for (int mode = ScanTabDevice; mode <= ScanTabFile; ++mode)
    {
        AntivirusTab* tab = dlg.Tab(mode);
        QEvent change(QEvent::LanguageChange);
        // The event goes straight to the tab, which sets its texts again and has to choose them by
        // its mode. The dots in "Start Scan..." mark the two tabs that ask for a path before they
        // start.
        QCoreApplication::sendEvent(tab, &change);
        EXPECT_EQ(Child<QLabel>(tab, "m_lblAvPathStatic")->text(), QLatin1String(captions[mode]));
        EXPECT_EQ(Child<QPushButton>(tab, "m_btnSelectPath")->text(),
                  mode == ScanTabDevice ? QStringLiteral("Start Scan") : QStringLiteral("Start Scan..."));
    }
}

// ---- scan log window --------------------------------------------------

TEST_F(AvUiTest, StateCellsAreColouredByTheirExactText)
{
    struct Case
    {
        const char* state;
        Qt::BrushStyle style;
        QColor background;
        QColor text;
        const char* shown;
    };
    // The whole text decides: "move failed" is red while "scan failed" is black, so looking for
    // "failed" would not be enough, and "Clean" with a capital stays uncoloured. An empty state is
    // shown as "no action".
    const Case cases[] = {
        {"", Qt::NoBrush, QColor(), QColor(), "no action"},
        {"scan failed", Qt::SolidPattern, Qt::black, Qt::white, "scan failed"},
        {"archive repack failed", Qt::SolidPattern, Qt::black, Qt::white, "archive repack failed"},
        {"clean", Qt::SolidPattern, Qt::green, Qt::black, "clean"},
        {"deleted", Qt::SolidPattern, Qt::green, Qt::black, "deleted"},
        {"infected", Qt::SolidPattern, Qt::red, Qt::black, "infected"},
        {"move failed", Qt::SolidPattern, Qt::red, Qt::black, "move failed"},
        {"suspicious", Qt::SolidPattern, Qt::yellow, Qt::black, "suspicious"},
        {"renamed", Qt::SolidPattern, Qt::green, Qt::red, "renamed"},
        {"skipped", Qt::SolidPattern, Qt::white, Qt::gray, "skipped"},
        {"Clean", Qt::NoBrush, QColor(), QColor(), "Clean"},
    };
    for (const Case& c : cases)
    {
        const ScanStateItem item(QLatin1String(c.state));
        EXPECT_EQ(item.text(), QLatin1String(c.shown));
        EXPECT_EQ(item.background().style(), c.style) << c.state;
        // An uncoloured cell has no colours worth comparing; its brush style is the whole check.
        if (c.style == Qt::SolidPattern)
        {
            EXPECT_EQ(item.background().color(), c.background) << c.state;
            EXPECT_EQ(item.foreground().color(), c.text) << c.state;
        }
    }
}

TEST_F(AvUiTest, RowsGoWhereTheOrderWantsThemAndClearEmpties)
{
    QWidget tab;
    CAntivirusScanInfoDlg viewer(&tab);
    QTableWidget* table = viewer.Table();
    auto files = [&]
    {
        QStringList names;
        for (int row = 0; row < table->rowCount(); ++row)
            names << table->item(row, 0)->text();
        return names;
    };
    // A new row takes its place from the header's sort mark, so setting the mark is enough to
    // choose the order.
    table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    for (const char* name : {"c", "a", "d", "b", "a"})
        viewer.AddRow(QLatin1String(name), QStringLiteral("[CLEAN]"), QStringLiteral("clean"), QString());
    // Two rows with the same name are both kept, side by side; the viewer does not merge results
    // for one file.
    EXPECT_EQ(files(), (QStringList{"a", "a", "b", "c", "d"}));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("no action"));

    // The user sorts by the initial state, descending; new rows keep to it.
    table->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
    // The five rows already there are all "clean", so in descending order both newcomers belong
    // above them: "infected" first goes to the top, then "suspicious" goes above it.
    viewer.AddRow(QStringLiteral("e"), QStringLiteral("[X]"), QStringLiteral("infected"),
                  QStringLiteral("deleted"));
    viewer.AddRow(QStringLiteral("f"), QStringLiteral("[S]"), QStringLiteral("suspicious"), QString());
    ASSERT_EQ(table->rowCount(), 7);
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("suspicious"));
    EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("infected"));
    EXPECT_EQ(table->item(6, 2)->text(), QStringLiteral("clean"));

    // Clear has to leave a window that can be filled again for the next scan; without it the new
    // row would be the eighth.
    viewer.Clear();
    viewer.AddRow(QStringLiteral("only"), QStringLiteral("[CLEAN]"), QStringLiteral("clean"), QString());
    EXPECT_EQ(files(), QStringList{"only"});
}

TEST_F(AvUiTest, TheFinalStateStaysInsideTheWindowInEveryLanguage)
{
    LanguageManager languages;
    const char* const files[] = {"TBMH_en", "TBMH_de", "TBMH_fr", "TBMH_es"};
    // The place in the list is the language slot, so its order and length have to match
    // LanguageManager's slots.
    for (int slot = 0; slot < LanguageManager::kLanguageCount; ++slot)
        languages.SetLanguageFile(slot,
                                  (QStringLiteral(TBM_TRANSLATIONS_DIR "/") + files[slot]).toStdWString());
    // 3 + 6 * 27 + 12 = 177 characters, a length that would push the state columns out of sight if
    // the path column were sized to its contents.
    const QString deep = QStringLiteral("E:\\") +
                         QStringLiteral("Projects\\Quarterly reports\\").repeated(6) +
                         QStringLiteral("summary.docx");
    for (int slot = 0; slot < LanguageManager::kLanguageCount; ++slot)
    {
        SCOPED_TRACE(LanguageManager::LocaleName(slot));
        ASSERT_TRUE(languages.SetLanguage(slot));
        QWidget tab;
        // Built anew after each switch of language, so the header texts and column widths belong
        // to the language under test.
        CAntivirusScanInfoDlg viewer(&tab);
        // Enough rows for a vertical scroll bar, and one path far wider than the window.
        for (int row = 0; row < 40; ++row)
            viewer.AddRow(row == 0 ? deep : QStringLiteral("E:\\f%1.txt").arg(row),
                          QStringLiteral("[EICAR-Test-File]"), QStringLiteral("archive repack failed"),
                          QStringLiteral("password protected"));
        viewer.show();
        // The layout and the scroll bar settle while the shown window handles its events; sizes
        // taken before that could still change.
        QApplication::processEvents();
        QTableWidget* table = viewer.Table();
        const QHeaderView* header = table->horizontalHeader();
        // The right edge of the last column against the viewport, whose width already leaves out
        // the vertical scroll bar. If this holds, the final state can be read without scrolling
        // sideways.
        EXPECT_LE(header->sectionViewportPosition(3) + header->sectionSize(3), table->viewport()->width());
        // The states are still whole; the path gives way and is there in full as its tip.
        const QFontMetrics metrics(table->font());
        // Strictly wider than the bare text, since a cell needs some margin around it as well.
        EXPECT_GT(header->sectionSize(2), metrics.horizontalAdvance(QStringLiteral("archive repack failed")));
        EXPECT_GT(header->sectionSize(3), metrics.horizontalAdvance(QStringLiteral("password protected")));
        // Looked up by its text, because the sort order may have moved the first added row
        // elsewhere.
        const QList<QTableWidgetItem*> found = table->findItems(deep, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0]->toolTip(), deep);
        viewer.hide();
    }
}

// ---- UI manager --------------------------------------------------------
// Its runs with the engine side are in AvUiManagerEngineTest.cpp.

TEST_F(AvUiTest, UpdatesUrlFromTheDriveOrTheBuiltInHost)
{
    // The stored value is host and port together, and the scheme alone is put before it. An empty
    // value counts as an unset one and gives the built-in host with port 443.
    const std::pair<const wchar_t*, QString> cases[] = {
        {nullptr,
         QStringLiteral("https://") + QLatin1String(AvUpdater::kBuiltInUpdatesHost) + QStringLiteral(":443")},
        {L"updates.example.org:8443", QStringLiteral("https://updates.example.org:8443")},
        {L"10.0.0.5:443", QStringLiteral("https://10.0.0.5:443")},
        {L"",
         QStringLiteral("https://") + QLatin1String(AvUpdater::kBuiltInUpdatesHost) + QStringLiteral(":443")},
    };
    for (const auto& c : cases)
    {
        FreshStore();
        if (c.first)
            Store(UPDATES_URL, c.first);
        // One manager for each case, made after the store has its value and gone before the next
        // FreshStore destroys that store.
        AvUiManager av;
        av.Initialize(bag, false, &tray);
        EXPECT_EQ(av.GetUpdatesUrl(), c.second);
    }
}
} // namespace
