// The main window on a simulated drive: its tray menu by the drive's
// settings, the busy state, languages, shell calls, the native messages that
// lock (through the simulated session), the idle unmount and the closing.
#include "../../common/device/FakeHiddenDevice.h"
#include "ApplicationTestSupport.h"
#include "CaseName.h"
#include "CMainFrame.h"
#include "LanguageManager.h"
#include "SysTray.h"
#include "antivirus/AvUiManager.h"
#include "device/PropertyIndex.h"
#include "ui/AppUtilMessageBox.h"

#include "platform/Clock.h"

#include "sim/Drive.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using namespace tbmtest;

// Runs a real main window over a simulated drive and judges it by what is left on the window, on
// the drive and in the stored settings. A test stores its settings first, unlocks the drive if the
// case needs it, and makes the window last, because the menu and the idle timer are built from
// what is stored at that moment. A close is started from the event loop or by a message; the
// window then deletes itself, and the tests wait for the guarded pointer to turn null before they
// look at the lock. The suite with the failing lock uses its own fake device instead of the
// simulated drive.
constexpr const char* kSerial = "TBAPPTEST001";

// Records the addresses the desktop would open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Looked up by its name through the meta-object when a handler is registered with the string
    // "open", so a rename has to change those strings too.
    void open(const QUrl& url) { urls << url; }
};

class MainWindowTest : public ApplicationFixture<>
{
protected:
    void SetUp() override
    {
        ApplicationFixture<>::SetUp();
        makeApp();
        openDrive(kSerial);
        // The letter is set by hand here; the explore entry shows it as "(E:)" and its address is
        // the host folder behind "E:".
        app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"E:");
        // The antivirus is not under test here: off, it shows no box of its
        // own (no database, and the window's network is off).
        ASSERT_EQ(app->GetPropertyBag()->SetStringProperty(ANTIVIRUS_STATUS, L"false"), S_OK);
    }
    void TearDown() override
    {
        // The window goes before the application it works with. If it has already closed and
        // deleted itself the pointer is null, and deleting null does nothing.
        delete frame.data();
        ApplicationFixture<>::TearDown();
    }

    void unlock()
    {
        const char* password = DeviceDefaults::kDefaultUserPassword;
        // The login takes no password argument; the application's buffer has to be filled before
        // the partitions are changed.
        app->GetLoginPassword().Set(password, std::strlen(password));
        ASSERT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr), S_OK);
    }
    // Null removes the property, so a case can tell "not stored" from a stored false. A failed
    // ASSERT in here ends only this helper, not the test that called it.
    void set(int index, const wchar_t* value)
    {
        if (value)
            ASSERT_EQ(app->GetPropertyBag()->SetStringProperty(index, value), S_OK);
        else
            app->GetPropertyBag()->DeleteProperty(index);
    }
    CMainFrame& showFrame()
    {
        // No parent owns the window: either its own close deletes it or TearDown does. Calling
        // this again while a window is alive would lose the pointer to the first one.
        frame = new CMainFrame();
        app->SetMainFrame(frame);
        frame->Init(app->GetPropertyBag(), true);
        frame->ShowDeviceContents();
        return *frame;
    }
    // Asks the simulated drive itself, so a lock that only the application believes in would not
    // pass.
    bool driveUnlocked() { return sim::drive::status(kSerial)->unlocked; }
    bool frameGone() { return frame.isNull(); }
    // Separators are kept as "-", so sizes and positions in the list count them like entries.
    QStringList entries()
    {
        QStringList texts;
        for (QAction* action : frame->GetTrayMenu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }

    // From the event loop, as a click would: the window's close deletes it later.
    void later(const std::function<void()>& work)
    {
        // The window is the context of the call: Qt drops the call if the window is destroyed
        // first. Work that captures locals by reference needs the caller to wait for it before
        // returning.
        QMetaObject::invokeMethod(frame.data(), work, Qt::QueuedConnection);
    }

    // Turns null by itself when the window is destroyed, which is how the tests notice a finished
    // close.
    QPointer<CMainFrame> frame;
};

struct UpdateEntryCase
{
    const char* name;
    const wchar_t* liveUpdateDisabled; // null: not set
    const wchar_t* hideUpdates;
    int expected; // 0 absent, 1 greyed, 2 shown
};

// Hiding acts only once the live-update setting is stored, whatever its value: with "false" and
// "true" the entry is gone, with nothing and "true" it is still shown. Greyed needs live update
// disabled and hiding not true.
const UpdateEntryCase kUpdateEntryCases[] = {
    {"NothingSet", nullptr, nullptr, 2},         {"HiddenButLiveUpdateNotSet", nullptr, L"true", 2},
    {"DisabledAndHidden", L"true", L"true", 0},  {"DisabledNotHidden", L"true", L"false", 1},
    {"DisabledHideNotSet", L"true", nullptr, 1}, {"EnabledHidden", L"false", L"true", 0},
    {"EnabledNotHidden", L"false", L"false", 2}, {"EnabledHideNotSet", L"false", nullptr, 2},
};

class UpdateEntryTest : public MainWindowTest, public ::testing::WithParamInterface<UpdateEntryCase>
{
};

TEST_P(UpdateEntryTest, FollowsBothSettings)
{
    const UpdateEntryCase& c = GetParam();
    set(LIVEUPDATE_DISABLED, c.liveUpdateDisabled);
    set(HIDE_UPDATES, c.hideUpdates);
    showFrame();
    QAction* entry = frame->GetCheckForUpdatesAction();
    // Presence is read from the menu's own list, since an action object may exist without being in
    // the menu.
    const bool present = frame->GetTrayMenu()->actions().contains(entry);
    EXPECT_EQ(present, c.expected != 0);
    if (present)
    {
        EXPECT_EQ(entry->isEnabled(), c.expected == 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, UpdateEntryTest, ::testing::ValuesIn(kUpdateEntryCases),
                         tbmtest::CaseName());

TEST_F(MainWindowTest, MenuInItsOrderAndWithoutTheConnectionEntryWhenProxiesAreOff)
{
    showFrame();
    const QStringList full = entries();
    // Stops here on a short list, because first, last and the access by index below need entries
    // to be there.
    ASSERT_GE(full.size(), 12);
    EXPECT_EQ(full.first(), QStringLiteral("&Explore Security Drive (E:)"));
    EXPECT_EQ(frame->GetTrayMenu()->defaultAction(), frame->GetExploreAction());
    EXPECT_EQ(full.last(), QStringLiteral("&Unmount Tovarel Bastyn HDD"));
    EXPECT_TRUE(full.contains(QStringLiteral("Connection Settings")));
    // Index 2 is the third place, with any separator before it counted; the antivirus submenu is
    // matched by the text of its own menu action.
    EXPECT_EQ(full.at(2), frame->GetAvUiManager()->GetTrayMenu()->menuAction()->text());
    QStringList languages;
    for (QAction* action : frame->GetLanguageMenu()->actions())
        languages << action->text();
    // This is not the order of the language slots: Español stands before Français here, while slot
    // 2 takes the French file and slot 3 the Spanish one.
    EXPECT_EQ(languages, (QStringList{QStringLiteral("English"), QStringLiteral("Deutsch"),
                                      QString::fromUtf8("Español"), QString::fromUtf8("Français")}));
    // The first window has to go before the second is made, as the setting is read while the menu
    // is built and the fixture holds one window only.
    delete frame.data();

    set(PROXY_DISABLED, L"true");
    showFrame();
    const QStringList withoutProxy = entries();
    EXPECT_FALSE(withoutProxy.contains(QStringLiteral("Connection Settings")));
    EXPECT_EQ(withoutProxy.size(), full.size() - 2) << "the entry and the separator after it go";
}

TEST_F(MainWindowTest, ABusyMenuOpensNothingAndTheStandInWindowCarriesTheIcon)
{
    showFrame();
    SysTray* tray = frame->GetSysTray();
    EXPECT_FALSE(frame->IsMenuBusy()) << "busy only while the contents are set up";
    EXPECT_EQ(tray->contextMenu(), frame->GetTrayMenu());
    ASSERT_NE(tray->StandInWindow(), nullptr) << "no notification area offscreen: the stand-in shows";
    EXPECT_TRUE(tray->StandInWindow()->isVisible());
    EXPECT_FALSE(tray->StandInWindow()->testAttribute(Qt::WA_QuitOnClose));

    frame->OnSetSysTrayMnuBusy(true);
    // The menu can open in two ways, by the toolkit through the context menu and by a click
    // through iconActivated; the busy state has to shut both.
    EXPECT_EQ(tray->contextMenu(), nullptr);
    frame->iconActivated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(frame->GetTrayMenu()->isVisible());
    frame->OnSetSysTrayMnuBusy(false);
    frame->iconActivated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(frame->GetTrayMenu()->isVisible());
    // Closes the popup again so that it isn't left open over the remaining steps.
    frame->GetTrayMenu()->hide();

    frame->HideTrayIcon();
    EXPECT_FALSE(tray->StandInWindow()->isVisible());
}

TEST_F(MainWindowTest, ALanguageEntrySwitchesAndStoresTheLanguage)
{
    // The position in this array is the slot number, and each slot gets the translation file named
    // after its code.
    const char* const codes[] = {"en", "de", "fr", "es"};
    for (int slot = 0; slot < LanguageManager::kLanguageCount; ++slot)
        app->GetLanguageManager()->SetLanguageFile(
            slot, (QString::fromUtf8(TBM_BIN_DIR) + "/TBMH_" + codes[slot]).toStdWString());
    // Starting from English makes sure that the German found later comes from the menu entry.
    ASSERT_TRUE(app->GetLanguageManager()->SetLanguage(LanguageManager::kEnglish));
    showFrame();
    QAction* deutsch = frame->GetLanguageMenu()->actions().at(1);
    ASSERT_EQ(deutsch->text(), QStringLiteral("Deutsch"));
    bool done = false;
    later(
        [&]
        {
            deutsch->trigger();
            // Set after the trigger has returned, so the wait ends with the switch done and not
            // merely begun.
            done = true;
        });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(app->GetLanguageManager()->GetLanguage(), LanguageManager::kGerman);
    // What reached the drive, read as the next run reads it.
    PropertyBagHddV2 fresh;
    ASSERT_EQ(fresh.Init(DeviceWrapper::Instance(), nullptr), S_OK);
    // A value that is no language slot and also not the -1 of "no language", so an output left
    // untouched can't pass for a stored one.
    int stored = -100;
    ASSERT_EQ(fresh.GetIntProperty(LANG_INDEX, stored), S_OK);
    EXPECT_EQ(stored, LanguageManager::kGerman);
    EXPECT_FALSE(frame->IsMenuBusy());
    EXPECT_TRUE(deutsch->isChecked());
    EXPECT_EQ(frame->GetUnmountAction()->text().toStdString(), "Tovarel Bastyn HDD &trennen")
        << "the entries follow the language";
}

TEST_F(MainWindowTest, ShellEntriesOpenTheMakersPagesAndTheDrive)
{
    UrlRecorder recorder;
    // Handlers are registered by scheme for the whole process: the two manual pages arrive as
    // http, the drive as file.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    unlock();
    showFrame();
    frame->OnSysTrayUserManual();
    frame->OnSysTrayQuickStartGuide();
    frame->GetExploreAction()->trigger();
    // Taken back before the first ASSERT, which could leave the test early with the handlers still
    // set.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(recorder.urls.size(), 3);
    EXPECT_EQ(
        recorder.urls[0].toString(),
        QStringLiteral("http://%1/manuals/hddssd/").arg(QString::fromLatin1(CMainFrame::kMakerWebHost)));
    EXPECT_EQ(recorder.urls[1].toString(), QStringLiteral("http://%1/manuals/hddssd/qsg.php")
                                               .arg(QString::fromLatin1(CMainFrame::kMakerWebHost)));
    EXPECT_TRUE(recorder.urls[2].isLocalFile());
    // The third address must be the folder of the simulated volume on the host, not the letter
    // itself.
    EXPECT_EQ(recorder.urls[2].toLocalFile().toStdString(), platform::Volumes::instance().hostPath("E:"));
}

TEST_F(MainWindowTest, AProxyFieldWithTheSeparatorIsRefusedAndTheRecordJoinsTheFields)
{
    std::wstring record;
    EXPECT_TRUE(CMainFrame::BuildProxyRecord("10.1.1.1:3128", 2, "user", "secret", record));
    EXPECT_EQ(record, L"10.1.1.1:3128|socks5|user|secret");
    // Type 7 has no name, so its field stays empty. The three separators are written all the same,
    // which gives "h:1|||" and keeps every field in its place.
    EXPECT_TRUE(CMainFrame::BuildProxyRecord("h:1", 7, "", "", record));
    EXPECT_EQ(record, L"h:1|||");
    // A separator inside the user or the password would shift the fields when the record is split
    // again, so no record is built.
    EXPECT_FALSE(CMainFrame::BuildProxyRecord("h:1", 0, "user", "pa|ss", record));
    EXPECT_FALSE(CMainFrame::BuildProxyRecord("h:1", 0, "us|er", "pass", record));
}

// The simulated session's events reach the window as the native messages.
struct SessionCase
{
    const char* name;
    const char* command;
    int setting;
    const wchar_t* stored;
    bool locks;
};

// For a suspend, nothing stored counts as a wish to lock and only a stored false prevents it. The
// resume row has the same unset property as the first row, so the difference in result comes from
// the event alone.
const SessionCase kSessionCases[] = {
    {"SuspendLocksWhenNothingIsStored", "suspend", UNMOUNT_HIBERNATE, nullptr, true},
    {"SuspendKeepsAStoredFalse", "suspend", UNMOUNT_HIBERNATE, L"false", false},
    {"LogOffLocks", "logoff", UNMOUNT_LOG_OFF, L"true", true},
    {"LogOffKeepsAStoredFalse", "logoff", UNMOUNT_LOG_OFF, L"false", false},
    {"ResumeDoesNothing", "resume", UNMOUNT_HIBERNATE, nullptr, false},
};

class SessionEventTest : public MainWindowTest, public ::testing::WithParamInterface<SessionCase>
{
};

TEST_P(SessionEventTest, ReachesTheWindow)
{
    const SessionCase& c = GetParam();
    set(c.setting, c.stored);
    unlock();
    showFrame();
    QProcess tool;
    tool.start(QStringLiteral(TBM_SIM_TOOL), {QString::fromLatin1(c.command)});
    // Waits with the event loop running instead of blocking on the process, because the window
    // gets the session's event through that same loop.
    ASSERT_TRUE(waitUntil([&] { return tool.state() == QProcess::NotRunning; }));
    ASSERT_EQ(tool.exitCode(), 0);
    if (c.locks)
    {
        ASSERT_TRUE(waitUntil([&] { return frameGone(); }));
        EXPECT_FALSE(driveUnlocked());
        EXPECT_TRUE(app->IsClosing());
    }
    else
    {
        // The event is heard, then nothing happens: a probe message sent after
        // it arrives after it.
        std::atomic<bool> probe{false};
        // The probe is a timer of 300 ms on this thread; the loop keeps running meanwhile, so a
        // close caused by the event would have its time to happen.
        QTimer::singleShot(300, [&] { probe = true; });
        ASSERT_TRUE(waitUntil([&] { return probe.load(); }));
        EXPECT_FALSE(frameGone());
        EXPECT_TRUE(driveUnlocked());
    }
}

INSTANTIATE_TEST_SUITE_P(Events, SessionEventTest, ::testing::ValuesIn(kSessionCases), tbmtest::CaseName());

TEST_F(MainWindowTest, MessagesNotMeantForTheWindowAreNotConsumed)
{
    showFrame();
    long result = 0;
    // False means not consumed, which leaves the message to the toolkit.
    EXPECT_FALSE(
        frame->OnWndMsg(CMainFrame::kWmPowerBroadcast, CMainFrame::kPbtApmResumeSuspend, 0, &result));
    EXPECT_FALSE(frame->OnWndMsg(CMainFrame::kWmEndSession, 1, 0, &result)) << "shutdown without log-off";
    // Differs from a close request only in its first parameter: 0 here, 1 in the message that
    // closes the window.
    EXPECT_FALSE(frame->OnWndMsg(app->GetUnmountMessage(), 0, 0, &result));
    EXPECT_FALSE(frameGone());
}

struct IdleCase
{
    const char* name;
    // The smallest integer marks "not set" because 0 and -1 are both values under test.
    int stored; // INT32_MIN: not set
    unsigned idleSeconds;
    bool timer;
    bool closes;
};

// In milliseconds the largest limit is 16,106,127,300,000, which cut to 32 bits leaves
// 4,294,907,296; 50 days are 4,320,000,000, below the first and above the second. The 0xFFFC row
// has 3,931,920,000 ms as its limit, past the signed 32-bit range, and an idle time one minute
// longer. Ten minutes are 600 seconds, tried one second to either side.
const IdleCase kIdleCases[] = {
    {"ZeroClosesAtTheFirstIdleSecond", 0, 1, true, true},
    {"NotSetMakesNoTimer", INT32_MIN, 100000, false, false},
    {"MinusOneNeverCloses", -1, 4000000, true, false},
    // The largest stored limit reads back as 0x0FFFFFFF minutes: 50 days of
    // idle time are far below it, though above its product in 32 bits.
    {"LargestLimitNeverReached", 0x0FFFFFFF, 50 * 24 * 3600, true, false},
    {"LimitOf0xFFFCMinutes", 0xFFFC, 0xFFFD * 60, true, true},
    {"TenMinutesPassed", 10, 601, true, true},
    {"TenMinutesNotYet", 10, 599, true, false},
};

class IdleTest : public MainWindowTest, public ::testing::WithParamInterface<IdleCase>
{
};

TEST_P(IdleTest, ComparesInSixtyFourBits)
{
    const IdleCase& c = GetParam();
    if (c.stored == INT32_MIN)
        app->GetPropertyBag()->DeleteProperty(UNMOUNT_IDLE_MINUTES);
    else
        ASSERT_EQ(app->GetPropertyBag()->SetIntProperty(UNMOUNT_IDLE_MINUTES, c.stored), S_OK);
    unlock();
    ScopedService<platform::Clock, platform::ManualClock> clock{std::make_shared<platform::ManualClock>()};
    // The idle time is set before the window exists, so its first check already finds it. Blocking
    // is fine here, as no window has to hear an event from the tool.
    ASSERT_EQ(QProcess::execute(QStringLiteral(TBM_SIM_TOOL),
                                {QStringLiteral("idle"), QString::number(c.idleSeconds)}),
              0);
    showFrame();
    ASSERT_EQ(frame->GetIdleTimer() != nullptr, c.timer);
    if (c.timer)
    {
        EXPECT_EQ(frame->GetIdleTimer()->interval(), 2000);
    }
    // Asks for the check itself instead of waiting for the two-second timer, and posts it because
    // a check that closes leads to the window's deletion.
    later([&] { frame->CheckForInputIdle(); });
    if (c.closes)
    {
        ASSERT_TRUE(waitUntil([&] { return frameGone(); }));
        EXPECT_FALSE(driveUnlocked());
    }
    else
    {
        EXPECT_FALSE(frameGone());
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, IdleTest, ::testing::ValuesIn(kIdleCases), tbmtest::CaseName());

// A drive whose lock fails while other programs hold files open; a forced
// lock works when `forceWorks`.
class BusyVolumeDevice : public storetest::FakeHiddenDevice
{
public:
    // Accepts any password, so the session gets to its unlocked state without a drive behind it.
    DWStatusPtr Login(const char*, int) override { return DWStatusPtr(new ProxyStatus(0, "")); }
    // Counts each attempt by its kind before answering, so failed attempts are counted too. A
    // plain logout fails every time.
    DWStatusPtr Logout(int force) override
    {
        (force ? forced : plain)++;
        if (force && forceWorks)
            return DWStatusPtr(new ProxyStatus(0, ""));
        return ProxyStatus::Failure(1, "fake: files are open");
    }
    std::atomic<int> plain{0};
    std::atomic<int> forced{0};
    bool forceWorks = true;
};

class LockFailureTest : public ApplicationFixture<>, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ApplicationFixture<>::SetUp();
        makeApp();
        // The fake has to be attached before the property bag is initialised, since the bag reads
        // through this wrapper.
        DeviceWrapper::Instance()->AttachObject(&device);
        bound = true;
        ASSERT_EQ(app->GetPropertyBag()->Init(DeviceWrapper::Instance(), nullptr), S_OK);
        app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"E:");
        ASSERT_EQ(app->GetPropertyBag()->SetStringProperty(ANTIVIRUS_STATUS, L"false"), S_OK);
        app->GetLoginPassword().Set("secret", 6);
        ASSERT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr), S_OK);
    }
    // A member of the fixture, so it outlives the application, which TearDown or destroyApp ends
    // first, and its counters can still be read afterwards.
    BusyVolumeDevice device;
};

TEST_P(LockFailureTest, AsksWhetherToForceAndNoIsNeverForcedLater)
{
    const bool yes = GetParam();
    QPointer<CMainFrame> frame = new CMainFrame();
    app->SetMainFrame(frame);
    frame->Init(app->GetPropertyBag(), true);
    frame->ShowDeviceContents();
    // The answer is laid down before the close is posted; the box takes it as soon as it is asked.
    CMessageBoxDlg::SetNextAnswer(yes ? AppUtil::MbYes : AppUtil::MbNo);
    QMetaObject::invokeMethod(
        frame.data(), [&] { frame->close(); }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return frame.isNull(); }));
    const auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Failed to deny access to the secure partition.")));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("(Original cause:")));
    // One plain attempt comes first in both cases; the forced one follows only after a yes.
    EXPECT_EQ(device.plain.load(), 1);
    EXPECT_EQ(device.forced.load(), yes ? 1 : 0);
    EXPECT_EQ(app->GetPartitionSession()->GetState(),
              yes ? SecurePartitionSession::Locked : SecurePartitionSession::Unlocked);
    // Ending the application is one more occasion to lock, so the forced count is compared again
    // after it: still 0 after a no, still 1 after a yes.
    destroyApp();
    EXPECT_EQ(device.forced.load(), yes ? 1 : 0) << "the end of the run forced the lock the user declined";
}

INSTANTIATE_TEST_SUITE_P(Answers, LockFailureTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? std::string("Yes") : std::string("No"); });

TEST_F(MainWindowTest, ForceUnmountLocksByForceAtOnce)
{
    set(FORCE_UNMOUNT, L"true");
    unlock();
    showFrame();
    later([&] { frame->GetUnmountAction()->trigger(); });
    ASSERT_TRUE(waitUntil([&] { return frameGone(); }));
    EXPECT_FALSE(driveUnlocked());
    // An empty list shows that nobody was asked: the setting stands in for the yes that a failed
    // plain lock would need.
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
}

TEST_F(MainWindowTest, TheCloseRequestOfAnotherRunClosesTheWindow)
{
    unlock();
    showFrame();
    // Sent as a broadcast, the way another process would, and not handed to the window directly.
    ASSERT_TRUE(CTovarelBastynManagerApp::BroadcastMessage(app->GetUnmountMessage(), 1, 0));
    ASSERT_TRUE(waitUntil([&] { return frameGone(); }));
    EXPECT_FALSE(driveUnlocked());
    std::wstring closed;
    // The property bag belongs to the application, so it can still be read after the window has
    // gone.
    app->GetPropertyBag()->GetStringProperty(PRIVATE_CLOSED_GRACEFULL, closed);
    EXPECT_EQ(closed, L"true");
}

} // namespace

#include "ApplicationMainWindowTest.moc"
