// The application object: its logging switch, the native-message hook, the
// hooks of remote management, the proxy callback, the password buffers and
// the run folder it deletes.
#include "ApplicationTestSupport.h"
#include "CMainFrame.h"
#include "CTBMApp.h"
#include "AvUiHost.h"
#include "antivirus/AvUiManager.h"
#include "LanguageManager.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/GuiHandOver.h"

#include "platform/Clock.h"
#include "remote/IProxyManager.h"

#include "AppUtil.h"
#include "ErrorLogging.h"

#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

namespace
{

using namespace tbmtest;

// Calls the application object's own functions and hooks directly and checks what they return,
// store, write or delete. Each test makes the application itself, some several times with other
// arguments, and opens the simulated drive afterwards when stored properties matter. The hooks for
// the proxy, the closing flag and the run folder are static and find the current application, if
// they need one, on their own. State that outlives one application, such as the log, the
// once-per-run flag, the buffer observer and the current directory, is reset or taken into account
// by the test that touches it.
class ApplicationObjectTest : public ApplicationFixture<>
{
};

TEST_F(ApplicationObjectTest, AnyArgumentHoldingTheLoggingSwitchTurnsTheLogOn)
{
    // The switch is searched for inside each argument: "x-log" and "-logging" hold it, "-l=" does
    // not. The last row shows that arguments are not joined first, as "-lo" and "g" together would
    // make it.
    const struct
    {
        QStringList switches;
        bool requested;
    } cases[] = {
        {{}, false},
        {{"-l=\"D:\"", "-m=x"}, false},
        {{"-log"}, true},
        // The launcher's exact test misses these; the application's does not.
        {{"-log", "extra"}, true},
        {{"-logging"}, true},
        {{"x-log"}, true},
        {{"plain", "arguments", "-lo", "g"}, false},
    };
    for (const auto& c : cases)
    {
        // The arguments are given when the application is made, so each row needs a new one.
        makeApp(c.switches);
        EXPECT_EQ(app->IsLoggingRequested(), c.requested) << c.switches.join(' ').toStdString();
        destroyApp();
    }
    // The last run with the switch left the log on, in the test's folder.
    ErrorLogging* log = ErrorLogging::GetInstance();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->FilePath().startsWith(work.path())) << log->FilePath().toStdString();
}

TEST_F(ApplicationObjectTest, NativeMessagesGoToTheMainWindowOnlyWhileItExists)
{
    makeApp();
    // A close request has the registered message number and 1 as its first parameter.
    const platform::WindowMessage close{app->GetUnmountMessage(), 1, 0};
    long result = 0;
    EXPECT_NE(close.message, 0u);
    EXPECT_FALSE(app->winEventFilter(close, &result)) << "no window yet: the toolkit handles it";

    // The window is neither initialised nor shown; being registered with the application is enough
    // for it to get messages.
    auto* frame = new CMainFrame();
    app->SetMainFrame(frame);
    // Without a drive the closing's lock cannot store the closed state: its
    // error box is answered.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    // With a window present, a first parameter of 0 or a neighbouring message number must still
    // pass through and leave the closing flag alone.
    EXPECT_FALSE(app->winEventFilter({close.message, 0, 0}, &result));
    EXPECT_FALSE(app->winEventFilter({close.message + 1, 1, 0}, &result));
    EXPECT_FALSE(app->IsClosing());
    EXPECT_TRUE(app->winEventFilter(close, &result));
    EXPECT_TRUE(app->IsClosing());
    // The window deletes itself once closed and forgets itself in the application.
    EXPECT_TRUE(waitUntil(
        [&]
        {
            // Qt does not deliver a deleteLater in ordinary event processing at the level where it
            // was posted, so these events are sent explicitly on each turn of the wait.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return app->GetMainFrame() == nullptr;
        }));
}

TEST_F(ApplicationObjectTest, ClosingStopsTheAntivirusOfTheMainWindow)
{
    makeApp();
    auto* frame = new CMainFrame();
    // SetClosing finds the antivirus through this registered window; without it there would be
    // nothing to stop.
    app->SetMainFrame(frame);
    AvUiManager* antivirus = frame->GetAvUiManager();
    QMenu menu;
    antivirus->Initialize(app->GetPropertyBag(), false, frame->GetSysTray());
    antivirus->CreateTrayActions();
    antivirus->AddTrayMenu(&menu);
    antivirus->Start();
    ASSERT_TRUE(antivirus->IsStarted());

    app->SetClosing();
    EXPECT_TRUE(app->IsClosing());
    EXPECT_FALSE(antivirus->IsStarted());
    // Only the flag was set and the window was never closed, so it does not delete itself.
    delete frame;
}

// Before the drive is brought up its places are unknown: the antivirus of a
// main window made then keeps nothing anywhere, least of all in a folder of
// the current directory named after the undefined macro.
TEST_F(ApplicationObjectTest, TheAntivirusWithoutTheDrivesPlacesWritesNothing)
{
    QTemporaryDir current;
    const QString previous = QDir::currentPath();
    // An empty folder becomes the current one, so anything written to a relative path would show
    // up in it.
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    makeApp();
    EXPECT_EQ(AvUiHost::Get().GetMacro(L"TBL_DEVICE_SYSTEM_PATH"), L"");
    EXPECT_EQ(AvUiHost::Get().GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER"), L"");
    auto* frame = new CMainFrame();
    app->SetMainFrame(frame);
    AvUiManager* antivirus = frame->GetAvUiManager();
    antivirus->Initialize(app->GetPropertyBag(), false, frame->GetSysTray());
    antivirus->Start();
    app->SetClosing();
    delete frame;
    // The application is ended before the folder is listed, so that writes made during its
    // shutdown count as well.
    destroyApp();
    // Goes back before the temporary folder is removed, and leaves later tests their directory.
    QDir::setCurrent(previous);
    // Hidden entries are listed too, otherwise a file with a leading dot would go unnoticed.
    EXPECT_EQ(QDir(current.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());

    makeApp();
    app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"E:");
    // Shows that the host does read the application's macros, so the empty answers above came from
    // the missing values.
    EXPECT_EQ(AvUiHost::Get().GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER"), L"E:");
}

TEST_F(ApplicationObjectTest, AnActionThatAsksToExitEndsTheEventLoopWithMinusOne)
{
    makeApp();
    // Timers of zero fire once exec is running. The action has to leave the loop alone, so the
    // second timer is needed to end it with 7.
    QTimer::singleShot(0, app.get(), [&] { app->OSS_OnAfterAction(); });
    QTimer::singleShot(0, app.get(), [&] { QCoreApplication::exit(7); });
    EXPECT_EQ(app->exec(), 7) << "without the exit flag the action changes nothing";
    EXPECT_FALSE(app->IsClosing());

    app->SetExitAfterAction(true);
    QTimer::singleShot(0, app.get(), [&] { app->OSS_OnAfterAction(); });
    // The same application runs a second loop, now with the flag set, and no other timer ends it:
    // -1 can only come from the action.
    EXPECT_EQ(app->exec(), -1);
    EXPECT_TRUE(app->IsClosing());
    EXPECT_EQ(app->GetExitCode(), -1);
}

// The end of one application's event loop closes the hand-overs of workers
// to that application only: a later application object in the process, a
// run of remote actions after it for one, is served again.
TEST_F(ApplicationObjectTest, ALaterApplicationServesWorkHandedOverAfterAnEarlierOnesLoopEnded)
{
    // Hands work from a second thread to this one and reports whether it was run. The value -1
    // means no answer yet, 0 refused and 1 served.
    const auto handOverFromAWorker = []
    {
        std::atomic<bool> done{false};
        std::atomic<int> ran{-1};
        std::thread worker([&] { ran = GuiHandOver::Run([&] { done = true; }) ? 1 : 0; });
        // This thread has to serve the work, so it waits with its event loop running. Joining at
        // once would block the very thread the worker is waiting for.
        const bool answered = waitUntil([&] { return ran >= 0; });
        worker.join();
        // All three must hold: an answer in time, success reported by the call, and the work
        // really run.
        return answered && ran == 1 && done;
    };
    makeApp();
    EXPECT_TRUE(handOverFromAWorker());
    QTimer::singleShot(0, app.get(), [] { QCoreApplication::exit(0); });
    app->exec();
    EXPECT_TRUE(GuiHandOver::IsGuiClosing());
    // The call comes back with false after the loop's end, so the worker is turned away instead of
    // waiting for a loop that no longer runs.
    EXPECT_FALSE(handOverFromAWorker()) << "the ended loop serves nothing more";

    destroyApp();
    makeApp();
    // Making the new application opens the hand-over again, before its own loop has run.
    EXPECT_FALSE(GuiHandOver::IsGuiClosing());
    EXPECT_TRUE(handOverFromAWorker());
    QTimer::singleShot(0, app.get(), [] { QCoreApplication::exit(0); });
    app->exec();
    EXPECT_TRUE(GuiHandOver::IsGuiClosing()) << "the later application's end is watched too";
}

TEST_F(ApplicationObjectTest, PasswordBuffersReadAsZerosWhenTheRunEnds)
{
    std::vector<std::vector<std::uint8_t>> freed;
    // The observer sees the bytes at the moment a buffer is freed. They are copied, as the memory
    // is gone afterwards.
    PasswordBuffer::SetFreeObserver([&](const std::uint8_t* data, std::uint32_t length)
                                    { freed.emplace_back(data, data + length); });
    makeApp();
    app->GetLoginPassword().Set("login-password", 14);
    app->GetOldPassword().Set("old", 3);
    app->GetNewPassword().Set("new-password", 12);
    destroyApp();
    // The observer refers to the local list, so it is removed before that list goes out of scope.
    PasswordBuffer::SetFreeObserver({});
    // Checked before the accesses by index. The three lengths, 12, 3 and 14, also tell which
    // buffer is which.
    ASSERT_EQ(freed.size(), 3u);
    // Destroyed in reverse order: new, old, login.
    EXPECT_EQ(freed[0], std::vector<std::uint8_t>(12, 0));
    EXPECT_EQ(freed[1], std::vector<std::uint8_t>(3, 0));
    EXPECT_EQ(freed[2], std::vector<std::uint8_t>(14, 0));
}

TEST_F(ApplicationObjectTest, OnlyARelaunchedCopyOwnsATemporaryFolder)
{
    // A close requester ends in the launcher: no folder of its own.
    makeApp({"-u"});
    // False tells the caller that the run ends here and no event loop is to follow.
    EXPECT_FALSE(app->InitInstance());
    EXPECT_FALSE(app->IsTempTreeSet());
    destroyApp();

    makeApp({"-l=\"D:\"", "-m=x"});
    // No drive behind D: the bring-up asks, is told to give up, and says so.
    ScopedService<platform::Clock, platform::ManualClock> clock{std::make_shared<platform::ManualClock>(200)};
    // Answers are used in the order they are laid down: the abort for the question, then the OK
    // for the message after it.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbAbort);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_FALSE(app->InitInstance()) << "without a drive the start-up ends at the bring-up";
    // The folder is noted before the drive is looked for, so it is known for deletion even when
    // the start-up fails.
    EXPECT_TRUE(app->IsTempTreeSet());
    // The quotes around the letter in the argument are gone in the macro.
    EXPECT_EQ(app->GetMacro(L"TBL_DEVICE_LAUNCH_PATH"), L"D:");
    EXPECT_EQ(app->GetLanguageManager()->GetLanguage(), -1) << "no translation beside this test";
}

TEST_F(ApplicationObjectTest, TheRunFolderGoesWithItsEmptyParentsOnly)
{
    const QString base = work.filePath("base");
    // Starts each case from an emptied base and puts one file in every folder, so that a deletion
    // has to remove contents and not just an empty folder.
    const auto layout = [&](const QStringList& folders)
    {
        QDir(base).removeRecursively();
        for (const QString& folder : folders)
            ASSERT_TRUE(writeAll(base + "/" + folder + "/TBMH", "copy"));
    };

    // Another drive's manager runs beside this one: its folder stays, and so do the parents.
    layout({"Tovarel/TBMH/driveD", "Tovarel/TBMH/driveE"});
    // True although the parents stay: the result speaks of the run folder, and a parent that still
    // holds something is no failure.
    EXPECT_TRUE(CTovarelBastynManagerApp::DeleteRunFolder(base + "/Tovarel/TBMH/driveD"));
    EXPECT_EQ(folderEntries(base + "/Tovarel/TBMH"), QStringList({"driveE"}));

    // Alone, the folder takes its then empty parents along, up to "Tovarel".
    layout({"Tovarel/TBMH/driveD"});
    EXPECT_TRUE(CTovarelBastynManagerApp::DeleteRunFolder(base + "/Tovarel/TBMH/driveD"));
    // Even "Tovarel" is gone, while the base above it remains and is only empty.
    EXPECT_TRUE(folderEntries(base).isEmpty());
    layout({"Tovarel/TBMH/Temp/driveF", "Tovarel/Logs"});
    EXPECT_TRUE(CTovarelBastynManagerApp::DeleteRunFolder(base + "/Tovarel/TBMH/Temp/driveF"));
    // The extra "Temp" level and "TBMH" were empty and went; "Tovarel" stays because "Logs" is in
    // it.
    EXPECT_EQ(folderEntries(base + "/Tovarel"), QStringList({"Logs"}));

    // Folders the launcher does not make are never deleted.
    for (const QString& folder : {QString("bin"), QString("Tovarel/TBMH"), QString("Other/TBMH/driveD"),
                                  QString("Tovarel/Other/driveD"), QString("Tovarel/TBMH/drives")})
    {
        layout({folder});
        // Each path breaks the expected shape in one way: no such parents, no drive folder at the
        // end, a wrong first or second parent, or a last name that only resembles "driveD".
        EXPECT_FALSE(CTovarelBastynManagerApp::DeleteRunFolder(base + "/" + folder)) << folder.toStdString();
        // The refusal alone is not enough; the file has to be there still, so nothing was removed
        // before the path was turned down.
        EXPECT_TRUE(QFile::exists(base + "/" + folder + "/TBMH")) << folder.toStdString();
    }
}

TEST_F(ApplicationObjectTest, TheAfterPingHookUpdatesThePanicModeDueDateOncePerRun)
{
    makeApp();
    openDrive();
    PropertyBagHddV2& bag = *app->GetPropertyBag();
    // With this password type the date is counted from the stored number of days; a default
    // password would give a fixed date instead.
    ASSERT_EQ(bag.SetStringProperty(IS_PASS_SET, L"USER_PASS"), S_OK);
    ASSERT_EQ(bag.SetIntProperty(OSS_PANIC_MODE_DAYS, 10), S_OK);
    // The once-per-run mark is not kept in the application object, so a test that ran earlier in
    // this process could have used it up.
    CTovarelBastynManagerApp::ResetAfterPingHook();

    const std::int64_t before = std::time(nullptr);
    app->OSS_OnAfterPing(true);
    const std::int64_t after = std::time(nullptr);
    std::wstring due;
    ASSERT_EQ(bag.GetStringProperty(OSS_PANIC_MODE_DUE_DATE, due), S_OK);
    // A day is 86400 seconds. Midnight may fall between the two clock readings, so the date from
    // either one is accepted.
    EXPECT_TRUE(due == AppUtil::FormatDate(before + 10 * 86400) ||
                due == AppUtil::FormatDate(after + 10 * 86400))
        << QString::fromStdWString(due).toStdString();

    // A date the hook would not write by itself, so it shows whether a later call wrote again.
    ASSERT_EQ(bag.SetStringProperty(OSS_PANIC_MODE_DUE_DATE, L"2000.01.01"), S_OK);
    app->OSS_OnAfterPing(true);
    app->OSS_OnAfterPing(false);
    ASSERT_EQ(bag.GetStringProperty(OSS_PANIC_MODE_DUE_DATE, due), S_OK);
    EXPECT_EQ(due, L"2000.01.01");
}

TEST_F(ApplicationObjectTest, ThePanicModeDueDateFollowsTheStoredPasswordType)
{
    makeApp();
    openDrive();
    PropertyBagHddV2& bag = *app->GetPropertyBag();
    const std::int64_t now = std::time(nullptr);
    // A user password gives today plus the stored days, so 0 means today. A default one gives
    // 2037.01.01 whether days are stored or not. With the network disabled nothing is written,
    // even in a row that otherwise equals the first.
    const struct
    {
        const wchar_t* type; // null: not stored, which reads as DEFAULT_PASS
        int days;            // -1: not stored
        bool networkDisabled;
        std::wstring expected; // empty: nothing written
    } cases[] = {
        {L"USER_PASS", 30, false, AppUtil::FormatDate(now + 30 * 86400)},
        {L"MASTER_AND_USER", 0, false, AppUtil::FormatDate(now)},
        // No days stored: nothing written, and no failure.
        {L"MASTER_AND_USER", -1, false, L""},
        {nullptr, 30, false, L"2037.01.01"},
        {L"MASTER_AND_DEFAULT", -1, false, L"2037.01.01"},
        {L"USER_PASS", 30, true, L""},
    };
    for (const auto& c : cases)
    {
        const std::string row =
            (c.type ? QString::fromWCharArray(c.type).toStdString() : "unset") + " " + std::to_string(c.days);
        if (c.type)
        {
            ASSERT_EQ(bag.SetStringProperty(IS_PASS_SET, c.type), S_OK);
        }
        else
        {
            bag.DeleteProperty(IS_PASS_SET);
        }
        if (c.days < 0)
        {
            bag.DeleteProperty(OSS_PANIC_MODE_DAYS);
        }
        else
        {
            ASSERT_EQ(bag.SetIntProperty(OSS_PANIC_MODE_DAYS, c.days), S_OK);
        }
        // Cleared in each round, otherwise the date of the row before could pass for this row's
        // result or spoil a row that writes nothing.
        bag.DeleteProperty(OSS_PANIC_MODE_DUE_DATE);
        app->SetNetworkDisabled(c.networkDisabled);
        // Rows that write nothing succeed as well; having nothing to do is no error.
        EXPECT_EQ(app->UpdateOssPanicModeDueDate(), S_OK) << row;
        std::wstring due;
        bag.GetStringProperty(OSS_PANIC_MODE_DUE_DATE, due);
        if (c.expected.empty())
            EXPECT_TRUE(due.empty()) << row;
        else if (c.days > 0)
            // The day may turn between the two readings of the clock.
            EXPECT_TRUE(due == c.expected || due == AppUtil::FormatDate(std::time(nullptr) + c.days * 86400))
                << row;
        else
            EXPECT_EQ(due, c.expected) << row;
        // The update has to leave automatic flushing on, also when it wrote nothing.
        EXPECT_TRUE(bag.IsAutoFlush()) << row;
    }
}

TEST_F(ApplicationObjectTest, RemoteManagementImposedLocallyAndTheServerAddressComeFromTheDrive)
{
    makeApp();
    openDrive();
    PropertyBagHddV2& bag = *app->GetPropertyBag();
    // Two things are needed: the source must be "TLX" and the enabled property must be stored. Its
    // value does not count, so a stored "false" from that source still gives true.
    const struct
    {
        const wchar_t* enabled; // null: not stored
        const wchar_t* source;
        bool fromTlx;
    } cases[] = {
        {nullptr, L"TLX", false},  {L"true", L"TLX", true},   {L"false", L"TLX", true},
        {L"true", L"USER", false}, {L"true", nullptr, false},
    };
    for (const auto& c : cases)
    {
        // Both are removed first, because a null in the row means not stored and nothing later in
        // the loop would clear an old value.
        bag.DeleteProperty(OSS_ENABLED);
        bag.DeleteProperty(OSS_SOURCE);
        if (c.enabled)
        {
            ASSERT_EQ(bag.SetStringProperty(OSS_ENABLED, c.enabled), S_OK);
        }
        if (c.source)
        {
            ASSERT_EQ(bag.SetStringProperty(OSS_SOURCE, c.source), S_OK);
        }
        EXPECT_EQ(app->IssOssSetFromTLX(), c.fromTlx)
            << (c.enabled ? "set " : "unset ")
            << (c.source ? QString::fromWCharArray(c.source).toStdString() : "");
    }

    std::wstring url;
    // Nothing is stored yet, so the built-in address comes back; a stored one replaces it at the
    // next call without a restart.
    app->GetTrmcServerUrl(url);
    EXPECT_EQ(url, L"trmc.tovarel.example:443");
    ASSERT_EQ(bag.SetStringProperty(TRMC_URL, L"trmc.corp.example:8443"), S_OK);
    app->GetTrmcServerUrl(url);
    EXPECT_EQ(url, L"trmc.corp.example:8443");
}

TEST_F(ApplicationObjectTest, WorkersAskingForTheProxyAtOnceAllGetTheDevicesRecord)
{
    makeApp();
    openDrive();
    // The first three separators split the record and the rest is the password, so "pa|ss" keeps
    // its own separator. The name "socks5" is read as type 5.
    ASSERT_EQ(app->GetPropertyBag()->SetStringProperty(PROXY_SETTINGS, L"proxy.example:3128|socks5|me|pa|ss"),
              S_OK);
    IProxyManager* before = nullptr;
    CTovarelBastynManagerApp::ProxyManagerCallback(before);
    EXPECT_FALSE(before->IsDeviceSet()) << "the record is read only when asked to";

    // Read once before the workers start, so that even their first look finds the record.
    app->LoadProxySettingsFromDevice();
    std::atomic<int> right{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back(
            [&]
            {
                for (int i = 0; i < 200; ++i)
                {
                    IProxyManager* manager = nullptr;
                    CTovarelBastynManagerApp::ProxyManagerCallback(manager);
                    // The record is the same at each reload, so any mismatch here means a worker
                    // saw it half replaced or missing.
                    if (manager == app->GetProxyManager() && manager->IsDeviceSet() &&
                        manager->GetAddress(true) == "proxy.example:3128" && manager->GetType(true) == 5 &&
                        manager->GetUser(true) == "me" && manager->GetPassword(true) == "pa|ss")
                        ++right;
                }
                // Counted after a worker's last round; the reloading on this thread goes on until
                // all four have finished, so reads and reloads overlap.
                ++finished;
            });
    // The tray re-reads the record on the GUI thread meanwhile.
    while (finished < 4)
        app->LoadProxySettingsFromDevice();
    for (std::thread& worker : workers)
        worker.join();
    // Four workers with 200 rounds each make 800, so a single wrong read fails the test.
    EXPECT_EQ(right.load(), 800);
}

TEST_F(ApplicationObjectTest, TheHttpClientSeesTheClosingFlag)
{
    // The callback is static and may be asked before an application exists or after it has ended;
    // that counts as not closing.
    EXPECT_FALSE(CTovarelBastynManagerApp::ClosingCallback()) << "no application";
    makeApp();
    EXPECT_FALSE(CTovarelBastynManagerApp::ClosingCallback());
    app->SetClosing();
    EXPECT_TRUE(CTovarelBastynManagerApp::ClosingCallback());
}

} // namespace
