// The login at start-up end to end on a simulated drive: the login dialog
// answered by a hand as it opens, the unlock, the login counters, the
// first-use format, auto-run and the ways the start-up ends.
#include "AppFunctions.h"
#include "CaseName.h"
#include "LoginTestSupport.h"
#include "device/DeviceWrapper.h"

#include "platform/Processes.h"
#include "platform/VolumeControl.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using namespace tbmtest;

// Install hands back the service it replaces, so putting in null takes the current one out and the
// second install puts it back. The call to instance comes first so that a service made on first
// use is already there. Between the two installs there is none, so nothing else may use it then.
template <typename Service> std::shared_ptr<Service> currentService()
{
    Service::instance();
    auto service = Service::install(nullptr);
    Service::install(service);
    return service;
}

// The machine's processes, noting each detached start.
class NotingProcesses : public platform::Processes
{
public:
    // The real service is taken in the constructor, so the object must be built before it is
    // installed itself, or it would forward to itself. The tests build it in the argument of
    // ScopedService.
    NotingProcesses() : real_(currentService<platform::Processes>()) {}
    bool startWaited(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& folder, int& exitCode) override
    {
        return real_->startWaited(program, arguments, folder, exitCode);
    }
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder, std::int64_t* pid) override
    {
        {
            // The start is noted before it is tried, so a failing start counts as well: the
            // MissingFile row expects one entry together with error 2. The lock covers only the
            // list and is released before the real start runs.
            std::lock_guard<std::mutex> guard(mutex_);
            starts_.push_back(program + " in " + folder);
        }
        return real_->startDetached(program, arguments, folder, pid);
    }
    std::vector<platform::ProcessInfo> list() override { return real_->list(); }
    std::int64_t currentPid() override { return real_->currentPid(); }
    std::vector<std::string> starts()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return starts_;
    }

private:
    std::shared_ptr<platform::Processes> real_;
    std::mutex mutex_;
    std::vector<std::string> starts_;
};

// The host's format command answering a given exit code.
class ScriptedFormat : public platform::VolumeControl
{
public:
    explicit ScriptedFormat(int exitCode)
        : exitCode_(exitCode), real_(currentService<platform::VolumeControl>())
    {
    }
    bool lock(const std::string& drive) override { return real_->lock(drive); }
    bool unlock(const std::string& drive) override { return real_->unlock(drive); }
    bool dismount(const std::string& drive) override { return real_->dismount(drive); }
    bool eject(const std::string& drive) override { return real_->eject(drive); }
    bool flush(const std::string& drive) override { return real_->flush(drive); }
    bool format(const std::string& drive, const std::string& fileSystem, const std::string& label,
                const std::function<bool(int)>& progress) override
    {
        return real_->format(drive, fileSystem, label, progress);
    }
    // Runs nothing: it reports that the command ran and leaves the outcome to the exit code. With
    // exitCode_ 1 the caller sees a command that ran and failed, not one that could not be
    // started.
    bool runFormatCommand(const std::vector<std::string>&, int& exitCode) override
    {
        ++calls;
        exitCode = exitCode_;
        return true;
    }
    int calls = 0;

private:
    int exitCode_;
    std::shared_ptr<platform::VolumeControl> real_;
};

class LoginFlowTest : public LoginFixture
{
protected:
    // A fatal assertion inside bringUp returns only from bringUp, but GoogleTest then skips the
    // test body, so the tests can count on an active drive.
    void SetUp() override
    {
        LoginFixture::SetUp();
        bringUp();
    }
    // As the device bring-up leaves it: the library knows the active drive.
    void bringUp()
    {
        std::vector<std::string> names;
        // Asks up to ten times, until the first name has at least two characters; the list is
        // emptied before each try so that names do not pile up. Only the first character of the
        // first name goes to SetActiveDevice.
        for (int attempt = 0; attempt < 10 && (names.empty() || names.front().size() < 2); ++attempt)
        {
            names.clear();
            DeviceWrapper::Instance()->GetDeviceNames(names);
        }
        ASSERT_FALSE(names.empty());
        DWStatusPtr active = DeviceWrapper::Instance()->SetActiveDevice(names.front()[0]);
        ASSERT_TRUE(active && active->IsOk());
    }
    static QString factoryPassword() { return QString::fromLatin1(DeviceDefaults::kDefaultUserPassword); }
    // The secure partition's files while it is locked.
    std::string secureFolder() const { return world.root() + "/drives/" + kLoginSerial + "/secure"; }
    std::string mounted() { return platform::Volumes::instance().hostPath("E:"); }
};

// ---- Wrong, then right ----

struct CountCase
{
    std::string name;
    bool networkDisabled;
    bool offline;
};

class LoginCountTest : public LoginFlowTest, public ::testing::WithParamInterface<CountCase>
{
};

// The dialog opens twice: the first password is refused with a box, the second unlocks. The good
// count goes from 4 to 5, the failed count ends at 1, and the retry count is back at 0 after the
// right password. The expectations are the same in each row, so neither setting may change the
// counting.
TEST_P(LoginCountTest, AWrongThenTheRightPasswordUnlocksAndCountsBothLocally)
{
    const CountCase& c = GetParam();
    app->SetNetworkDisabled(c.networkDisabled);
    app->SetOffline(c.offline);
    setInt(OFFLINE_LOGINS_OK_COUNT, 4);
    const QStringList passwords{QStringLiteral("wrong password"), factoryPassword()};
    // The lambda refers to hand inside hand's own initializer, which works because it runs only
    // when a dialog opens, during DoLogin.
    WindowHand<CLoginDlg> hand(
        [&](CLoginDlg* dialog)
        {
            if (passwords.size() > 1 && dialog->IsAntivirusDialogRequested() == false)
                QTest::keyClick(dialog, Qt::Key_V, Qt::AltModifier);
            // seen() already includes the dialog at hand: 1 gives index 0, the wrong password, and
            // 2 gives index 1, the right one. qMin keeps a further dialog on the right password.
            typeAndLogin(dialog, passwords.value(qMin(hand.seen() - 1, 1)));
        });
    answer(AppUtil::MbOk);

    ASSERT_TRUE(app->DoLogin());
    EXPECT_EQ(hand.seen(), 2);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Your password does not match. Please try again.")});
    EXPECT_EQ(storedInt(OFFLINE_LOGINS_FAILED_COUNT), 1);
    EXPECT_EQ(storedInt(OFFLINE_LOGINS_OK_COUNT), 5);
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 0);
    EXPECT_TRUE(driveUnlocked());
    EXPECT_EQ(app->GetPartitionSession()->GetState(), SecurePartitionSession::Unlocked);
    EXPECT_FALSE(mounted().empty()) << "the secure volume arrived";
    EXPECT_EQ(storedText(PRIVATE_CLOSED_GRACEFULL), L"false") << "until an orderly close";
    EXPECT_TRUE(app->WasClosedGracefully()) << "never set counts as an orderly close";
    EXPECT_TRUE(app->IsAntivirusDialogRequested());
    EXPECT_EQ(storedText(IS_FIRST_RUN), L"<not set>");
}

INSTANTIATE_TEST_SUITE_P(Count, LoginCountTest,
                         ::testing::Values(CountCase{"NoRemoteManagement", false, false},
                                           CountCase{"NetworkDisabled", true, false},
                                           CountCase{"Offline", false, true}),
                         CaseName());

// In the counting test the store says false after the login while WasClosedGracefully says true;
// here the stored false comes through. Together they show that the old value is read before the
// login writes its own mark.
TEST_F(LoginFlowTest, TheLastRunsCloseIsReadOnceAndMarkedOpen)
{
    ASSERT_EQ(bag().SetBoolProperty(PRIVATE_CLOSED_GRACEFULL, L"false"), S_OK);
    WindowHand<CLoginDlg> hand([](CLoginDlg* dialog) { typeAndLogin(dialog, factoryPassword()); });
    ASSERT_TRUE(app->DoLogin());
    EXPECT_FALSE(app->WasClosedGracefully());
}

// ---- Ends of the start-up ----

// The device library asks again when an answer does not come, so the unlock
// fails here by the drive failing the command: it judged no password.
TEST_F(LoginFlowTest, AnUnlockTheDeviceFailedEndsTheStartUpAfterOneMessageAndCountsNoAttempt)
{
    // The writes between the click and the unlock, counted in the state
    // they will find: the run marked as not closed.
    ASSERT_TRUE(app->SetClosedGracefully(false));
    // The first call has already put the mark to false, so the second repeats the write that
    // DoLogin will do, and the difference in the drive's command counter is what that one write
    // costs.
    const std::uint64_t before = sim::drive::status(kLoginSerial)->commands;
    ASSERT_TRUE(app->SetClosedGracefully(false));
    const std::uint64_t marking = sim::drive::status(kLoginSerial)->commands - before;

    WindowHand<CLoginDlg> hand(
        [marking](CLoginDlg* dialog)
        {
            // The fault is armed on accepted because commands sent while the dialog opens would
            // shift the count. The connection has to exist before typeAndLogin, which makes the
            // dialog accept.
            QObject::connect(dialog, &QDialog::accepted, dialog,
                             [marking]
                             {
                                 // If the marking took 3 commands, this gives refuse=4: the three
                                 // pass and the fourth, the unlock, is refused.
                                 const std::string fault = "refuse=" + std::to_string(marking + 1);
                                 ASSERT_TRUE(sim::drive::setFaults(kLoginSerial, fault));
                             });
            typeAndLogin(dialog, factoryPassword());
        });
    answer(AppUtil::MbOk);

    EXPECT_FALSE(app->DoLogin());
    EXPECT_EQ(hand.seen(), 1) << "not shown again";
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.front().toStdWString(), GetErrorText(static_cast<HRESULT>(0x80040000u | (0x350 + 11))));
    EXPECT_FALSE(driveUnlocked());
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 0) << "an attempt the device never judged";
    sim::drive::setFaults(kLoginSerial, "");
}

// A count equal to the limit is enough to refuse: 3 logins of 3 allowed. The run then ends as an
// orderly close, so the mark is "true" and not the "false" that a successful login leaves.
TEST_F(LoginFlowTest, TheOfflineLimitEndsTheStartUpBeforeThePasswordFieldShows)
{
    app->SetOffline(true);
    setInt(MAX_OFFLINE_LOGINS, 3);
    setInt(OFFLINE_LOGINS_OK_COUNT, 3);
    // The hand would reject the dialog if it opened, so a limit that fails shows up as seen() 1
    // and not as a test that hangs.
    WindowHand<CLoginDlg> hand([](CLoginDlg* dialog) { dialog->reject(); });
    answer(AppUtil::MbOk);

    EXPECT_FALSE(app->DoLogin());
    EXPECT_EQ(hand.seen(), 0);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("The maximum amount of offline login attempts has been "
                                                     "reached.\nThe device has been disabled.")});
    EXPECT_TRUE(app->IsClosing());
    EXPECT_EQ(storedText(PRIVATE_CLOSED_GRACEFULL), L"true");
}

TEST_F(LoginFlowTest, TheOfflineLimitDoesNotApplyOnline)
{
    setInt(MAX_OFFLINE_LOGINS, 3);
    setInt(OFFLINE_LOGINS_OK_COUNT, 3);
    WindowHand<CLoginDlg> hand([](CLoginDlg* dialog) { typeAndLogin(dialog, factoryPassword()); });
    EXPECT_TRUE(app->DoLogin());
    EXPECT_EQ(hand.seen(), 1);
}

TEST_F(LoginFlowTest, ARefusalAfterTheRunWasToldToCloseIsTheLast)
{
    WindowHand<CLoginDlg> hand(
        [&](CLoginDlg* dialog)
        {
            // The close is requested while the second dialog is open, before its password is
            // submitted. That refusal is still counted and reported, which is why two box answers
            // are queued, but no third dialog follows.
            if (hand.seen() == 2)
                app->SetClosing();
            typeAndLogin(dialog, QStringLiteral("wrong password"));
        });
    answer(AppUtil::MbOk, 2);

    EXPECT_FALSE(app->DoLogin());
    EXPECT_EQ(hand.seen(), 2);
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 2);
    EXPECT_EQ(storedInt(OFFLINE_LOGINS_FAILED_COUNT), 2);
}

TEST_F(LoginFlowTest, CancelEndsTheStartUpWithTheDriveLocked)
{
    WindowHand<CLoginDlg> hand([](CLoginDlg* dialog) { child<QPushButton>(dialog, "m_btnCancel")->click(); });
    EXPECT_FALSE(app->DoLogin());
    EXPECT_FALSE(driveUnlocked());
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 0);
}

// ---- First use ----

struct FirstRunCase
{
    std::string name;
    int formatExit;
    bool errorShown;
};

class FirstRunTest : public LoginFlowTest, public ::testing::WithParamInterface<FirstRunCase>
{
};

TEST_P(FirstRunTest, TheFirstLoginFormatsOnceAndForgetsTheRequestEitherWay)
{
    const FirstRunCase& c = GetParam();
    ScopedService<platform::VolumeControl, ScriptedFormat> format{
        std::make_shared<ScriptedFormat>(c.formatExit)};
    ASSERT_EQ(bag().SetBoolProperty(IS_FIRST_RUN, L"true"), S_OK);
    WindowHand<CLoginDlg> hand([](CLoginDlg* dialog) { typeAndLogin(dialog, factoryPassword()); });
    // Queued in both rows, though only the failed format opens a box; a box in the other row would
    // be answered and then caught by the count of texts.
    answer(AppUtil::MbOk);

    // A failed format does not fail the login, and the request is dropped in either case, so the
    // next start does not try again.
    EXPECT_TRUE(app->DoLogin());
    EXPECT_EQ(format->calls, 1);
    EXPECT_EQ(storedText(IS_FIRST_RUN), L"<not set>");
    const QStringList texts = boxTexts();
    EXPECT_EQ(texts.size(), c.errorShown ? 1 : 0);
    if (c.errorShown && !texts.isEmpty())
    {
        EXPECT_EQ(texts.front(),
                  QStringLiteral("We could not format your Tovarel drive for first time use. Please "
                                 "format manually if needed."));
    }
}

INSTANTIATE_TEST_SUITE_P(FirstRun, FirstRunTest,
                         ::testing::Values(FirstRunCase{"Formatted", 0, false},
                                           FirstRunCase{"Failed", 1, true}),
                         CaseName());

// ---- Auto-run ----

struct AutoRunCase
{
    std::string name;
    const wchar_t* path;
    bool ticked;
    bool suppressPopups;
    // False means the path was turned down before the process service was asked. A failure of 2
    // occurs both ways: the missing file fails in the start, a path out of the secure root before
    // it.
    bool startTried;
    std::uint32_t failure; // the system's error of the start; 0: started
};

class AutoRunTest : public LoginFlowTest, public ::testing::WithParamInterface<AutoRunCase>
{
};

TEST_P(AutoRunTest, TheProgramStartsInTheSecureRootWhenTheBoxStaysTicked)
{
    const AutoRunCase& c = GetParam();
    // The files go in while the drive is still locked, because DoLogin does the auto-run itself
    // and they must be there when the volume mounts.
    std::filesystem::create_directories(secureFolder() + "/tools");
    const std::string script = secureFolder() + "/tools/start.sh";
    // The script writes to a relative name, so both the place of started.txt and the path inside
    // it tell the folder it ran in. The temporary stream closes at the end of the statement,
    // before the permissions change.
    std::ofstream(script) << "#!/bin/sh\npwd > started.txt\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // Created without the execute permission, so the start is tried and fails with error 5.
    std::ofstream(secureFolder() + "/tools/notes.txt") << "not a program\n";
    ASSERT_EQ(bag().SetBoolProperty(AUTOLAUNCH_ENABLED, L"true"), S_OK);
    setText(AUTOLAUNCH_PATH_WIN, c.path);
    app->SetPopupsSuppressed(c.suppressPopups);
    ScopedService<platform::Processes, NotingProcesses> processes{std::make_shared<NotingProcesses>()};
    const bool boxShown = c.failure != 0 && !c.suppressPopups;
    if (boxShown)
        answer(AppUtil::MbOk);
    WindowHand<CLoginDlg> hand(
        [&c](CLoginDlg* dialog)
        {
            child<QCheckBox>(dialog, "m_chkAutoLaunch")->setChecked(c.ticked);
            typeAndLogin(dialog, factoryPassword());
        });
    const QString ownFolder = QDir::currentPath();

    ASSERT_TRUE(app->DoLogin());
    const std::string root = mounted();
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(processes->starts().size(), c.startTried ? 1u : 0u);
    EXPECT_EQ(QDir::currentPath(), ownFolder) << "the manager's own folder stays its own";
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    EXPECT_EQ(boxes.size(), boxShown ? 1 : 0);
    if (!boxes.isEmpty())
    {
        const QString expected =
            c.failure == 2
                ? QStringLiteral("The process set for auto run failed to start. File not found.")
                : QString::fromStdWString(GetErrorText(static_cast<HRESULT>(0x80070000u | c.failure)));
        EXPECT_EQ(boxes.front().text, expected);
    }
    if (c.startTried && c.failure == 0)
    {
        // The stored tools\start.sh comes out with forward slashes below the mount point, and the
        // working folder is the root itself, not tools.
        EXPECT_EQ(processes->starts().front(), root + "/tools/start.sh in " + root);
        const QString record = QString::fromStdString(root + "/started.txt");
        // The start is detached, so DoLogin may return before the script has run. Waiting for the
        // file to exist would not do, since the shell creates it before pwd writes.
        ASSERT_TRUE(waitUntil([&record] { return QFile(record).size() > 0; }));
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QDir(QString::fromUtf8(file.readAll().trimmed())).canonicalPath(),
                  QDir(QString::fromStdString(root)).canonicalPath());
    }
}

// AboveTheRoot and SecondDriveLetter lead out of the secure root; they end without a start but
// with the same message as a missing program. BoxCleared has failure 0 and no start, so it shows
// no box.
INSTANTIATE_TEST_SUITE_P(
    AutoRun, AutoRunTest,
    ::testing::Values(AutoRunCase{"Started", L"tools\\start.sh", true, false, true, 0},
                      AutoRunCase{"BoxCleared", L"tools\\start.sh", false, false, false, 0},
                      AutoRunCase{"MissingFile", L"tools\\missing.exe", true, false, true, 2},
                      AutoRunCase{"MissingFileQuietly", L"tools\\missing.exe", true, true, true, 2},
                      AutoRunCase{"NotAProgram", L"tools\\notes.txt", true, false, true, 5},
                      AutoRunCase{"AboveTheRoot", L"..\\..\\tools\\start.sh", true, false, false, 2},
                      AutoRunCase{"SecondDriveLetter", L"C:\\tools\\start.sh", true, false, false, 2}),
    CaseName());

} // namespace
