// The login dialog on a simulated drive through the built device library:
// the settings it starts from, the retry counting on the drive, the exceed
// actions, the countdown, the layout and the keys.
#include "AppFunctions.h"
#include "CaseName.h"
#include "CUserInfoDlg.h"
#include "KeyboardDlg.h"
#include "LanguageManager.h"
#include "LoginTestSupport.h"
#include "WideScreen.h"
#include "device/DeviceWrapper.h"

#include "platform/Clock.h"

#include <QEventLoop>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

using namespace tbmtest;

// The parts combine to 0x80040354, a failure that says nothing about the password. The dialog must
// treat it differently from kWrongPassword, which counts as a refused attempt.
constexpr HRESULT kTimedOut = static_cast<HRESULT>(0x80040000u | (0x350 + 4));

// The dialog reads its settings and may already act on them while it is being constructed. A test
// therefore stores its settings first, queues the answers for expected boxes next and only then
// calls makeDialog(). What happened is read back from the store, from the list of boxes and from
// the application's closing state.
class LoginDlgTest : public LoginFixture
{
protected:
    // Without a parent the dialog belongs to the returned pointer alone.
    std::unique_ptr<CLoginDlg> makeDialog() { return std::make_unique<CLoginDlg>(nullptr); }
    // The dialog's own event loop (or any) returns -1 at once after the run was told to end.
    static bool loopsEnded()
    {
        QEventLoop loop;
        // The way out if the loop does wait: after five seconds it ends with 1 and the function
        // returns false instead of hanging the test.
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
        return loop.exec() == -1;
    }
};

// ---- Ending the run ----

TEST_F(LoginDlgTest, AfterTheRunIsToldToEndEveryModalLoopReturnsAtOnceUntilTheMainLoopRuns)
{
    app->ExitEventLoops();
    EXPECT_TRUE(app->IsClosing());
    EXPECT_TRUE(loopsEnded());
    QDialog later;
    // If the dialog waited, this would end it with 5, so a different result means that exec() came
    // back by itself.
    QTimer::singleShot(5000, &later, [&later] { later.done(5); });
    EXPECT_NE(later.exec(), 5) << "a dialog opened later returns without waiting";
    EXPECT_TRUE(loopsEnded()) << "and so does the next one";

    // Running the main loop clears the order to end. Without this step a later modal loop in the
    // process would still return at once.
    runMainLoopOnce();
    QEventLoop loop;
    // Only a loop that handles events can deliver this 7; one that is still told to end gives -1.
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7) << "once the main loop ran, loops wait again";
}

// ---- What the dialog starts from ----

struct DefaultsCase
{
    // A case leaves a setting out of the store with -1 or null, which differs from storing 0: an
    // unset maximum gives 7, a stored 0 gives 1.
    std::string name;
    int maxRetries;            // -1: not set
    const wchar_t* ossEnabled; // null: not set
    const wchar_t* action;     // null: not set
    int interval;              // -1: not set
    int expectedMax;
    std::wstring expectedAction;
    int expectedInterval;
};

class LoginDlgDefaultsTest : public LoginDlgTest, public ::testing::WithParamInterface<DefaultsCase>
{
};

TEST_P(LoginDlgDefaultsTest, ReadsItsLimitsWithTheirDefaultsAndStartsTheCounter)
{
    // Just the settings the case names are written, so the others show the dialog's own defaults.
    const DefaultsCase& c = GetParam();
    if (c.maxRetries >= 0)
        setInt(PASSWORD_MAX_RETRIES, c.maxRetries);
    if (c.ossEnabled)
    {
        ASSERT_EQ(bag().SetBoolProperty(OSS_ENABLED, c.ossEnabled), S_OK);
    }
    if (c.action)
        setText(EXCEED_PASS_ACTION, c.action);
    if (c.interval >= 0)
        setInt(LOGIN_RETRY_INTERVAL, c.interval);

    answer(AppUtil::MbOk); // for a box the opening must not show
    auto dialog = makeDialog();
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(dialog->GetMaxPasswordRetries(), c.expectedMax);
    EXPECT_EQ(dialog->GetExceedAction(), c.expectedAction);
    EXPECT_EQ(dialog->GetRetryInterval(), c.expectedInterval);
    EXPECT_EQ(dialog->GetMinPasswordLength(), 8);
    EXPECT_EQ(dialog->GetPasswordRetries(), 0);
    // Read from the drive and not from the dialog, because the opening itself has to write the
    // first counter.
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 0) << "an unset counter is stored as 0";
    EXPECT_FALSE(dialog->IsCountdownShown());
    EXPECT_FALSE(app->IsClosing());
}

// A maximum of 15 is taken as it is, while 16 and 20 fall back to 7, the value used when nothing
// is set. Zero becomes 1, so one attempt remains possible. With OSS_ENABLED true the default
// action changes from erasing to disabling, but a stored action goes before both. The intervals 45
// and 600 come through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Defaults, LoginDlgDefaultsTest,
    ::testing::Values(DefaultsCase{"NothingSet", -1, nullptr, nullptr, -1, 7, L"format_device", 0},
                      DefaultsCase{"Twenty", 20, nullptr, nullptr, -1, 7, L"format_device", 0},
                      DefaultsCase{"Sixteen", 16, nullptr, nullptr, -1, 7, L"format_device", 0},
                      DefaultsCase{"Fifteen", 15, nullptr, nullptr, -1, 15, L"format_device", 0},
                      DefaultsCase{"ZeroActsAsOne", 0, nullptr, nullptr, -1, 1, L"format_device", 0},
                      DefaultsCase{"Three", 3, L"false", nullptr, 45, 3, L"format_device", 45},
                      DefaultsCase{"ManagedDriveDisables", -1, L"true", nullptr, -1, 7, L"disable_device", 0},
                      DefaultsCase{"StoredActionWins", -1, L"true", L"activate_timeout", 600, 7,
                                   L"activate_timeout", 600}),
    CaseName());

TEST_F(LoginDlgTest, AContactLessSerialAndNoAutoRunShowOnlyTheirLabel)
{
    // Set before the dialog is built, which removes the blanks for its label: "AB 12 CD" becomes
    // "AB12CD".
    app->SetDeviceSerial("AB 12 CD");
    auto dialog = makeDialog();
    EXPECT_EQ(child<QLabel>(dialog.get(), "m_SNlabel")->text(), QStringLiteral("SN:AB12CD"));
    // isHidden() and not isVisible(), because the dialog is not shown here and isVisible() would
    // be false for every child, hidden or not.
    EXPECT_TRUE(child<QPushButton>(dialog.get(), "m_contactButton")->isHidden());
    EXPECT_TRUE(child<QCheckBox>(dialog.get(), "m_chkAutoLaunch")->isHidden());
    EXPECT_TRUE(child<QPushButton>(dialog.get(), "m_btnSecQuestions")->isHidden());
    EXPECT_EQ(dialog->GetAutoLaunchPath(), L"");
}

TEST_F(LoginDlgTest, AutoRunShowsItsPathTickedOnlyWhenEnabledWithAPath)
{
    ASSERT_EQ(bag().SetBoolProperty(AUTOLAUNCH_ENABLED, L"true"), S_OK);
    setText(AUTOLAUNCH_PATH_WIN, L"tools\\start.exe");
    auto dialog = makeDialog();
    auto* box = child<QCheckBox>(dialog.get(), "m_chkAutoLaunch");
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(dialog->IsAutoLaunchChecked());
    // The text ends with a blank, which is part of the expected label.
    EXPECT_EQ(box->text(), QStringLiteral("Auto Run : tools\\start.exe "));
    EXPECT_EQ(dialog->GetAutoLaunchPath(), L"tools\\start.exe");

    // The second dialog is a temporary that lives to the end of this statement, long enough for
    // the child to be asked.
    setText(AUTOLAUNCH_PATH_WIN, L"");
    EXPECT_TRUE(child<QCheckBox>(makeDialog().get(), "m_chkAutoLaunch")->isHidden()) << "an empty path";
}

// ---- Counting ----

TEST_F(LoginDlgTest, AnEmptyEntryIsNotCountedAndKeepsTheDialogOpen)
{
    auto dialog = makeDialog();
    dialog->show();
    // The key goes to the dialog and not to the entry field, so this covers the dialog's own
    // handling of Return.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsLoggedIn());
}

TEST_F(LoginDlgTest, AnAttemptIsStoredBeforeThePasswordIsHandedOverAndTheEntryIsCleared)
{
    // A count from an earlier run; the attempt has to continue it and arrive at 3.
    setInt(PASSWORD_RETRIES_COUNT, 2);
    auto dialog = makeDialog();
    dialog->show();
    typeAndLogin(dialog.get(), QStringLiteral("Passw\u00f6rd1"));
    // The count is already stored although no password was checked yet. If it were written only
    // after the drive's answer, pulling the drive in between would give a free attempt.
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 3);
    // At this point the flag means only that an entry was accepted and handed over. Whether the
    // drive takes the password is found out by the caller, who then uses ResetPasswordRetries() or
    // ShowLoginFailure().
    EXPECT_TRUE(dialog->IsLoggedIn());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(child<QLineEdit>(dialog.get(), "m_edtPassword")->text().isEmpty());
    const PasswordBuffer& login = app->GetLoginPassword();
    const std::string expected = "Passw\xf6rd1"; // the user's code page, one byte a character
    ASSERT_EQ(login.Length(), expected.size());
    EXPECT_EQ(std::memcmp(login.Data(), expected.data(), expected.size()), 0);

    // The step after a successful login. Without it the attempts of separate successful logins
    // would add up to the limit.
    EXPECT_TRUE(dialog->ResetPasswordRetries());
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 0);
}

TEST_F(LoginDlgTest, AnEntryTheDeviceCannotTakeIsRefusedWithAMessageAndNotCounted)
{
    auto dialog = makeDialog();
    dialog->show();
    answer(AppUtil::MbOk);
    // The Greek capital omega has no byte in the code page used here. The entry is refused before
    // it is counted, since the drive could not have checked it.
    typeAndLogin(dialog.get(), QStringLiteral("Pass\u03a9word1"));
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.front().contains(QStringLiteral("cannot be used"))) << texts.front().toStdString();
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsLoggedIn());
    EXPECT_TRUE(app->GetLoginPassword().IsEmpty());
}

TEST_F(LoginDlgTest, ACounterLostWithTheDriveLeavesOneAttemptAndErasesNothingAtOpening)
{
    setText(EXCEED_PASS_ACTION, L"format_device");
    setText(IS_PASS_SET, L"USER_PASS");
    setInt(PASSWORD_RETRIES_COUNT, 2);
    // The drive pulled at each command of the counter's save in turn, until
    // a save is cut off where the next start can no longer trust the value.
    bool lost = false;
    // Each round cuts the save of the value 3 one command later than the round before, then starts
    // anew and asks the store whether it had to give the counter up. The bound of 80 keeps the
    // search finite if no cut has that effect.
    for (int unplugAt = 1; unplugAt <= 80 && !lost; ++unplugAt)
    {
        ASSERT_TRUE(sim::drive::setFaults(kLoginSerial, "unplug=" + std::to_string(unplugAt)));
        {
            // The library's pauses once the drive is gone cost no real time.
            const auto systemClock = platform::Clock::install(std::make_shared<platform::ManualClock>(50));
            // The result is not looked at, because the save may fail or succeed depending on where
            // the cut falls.
            bag().SetIntProperty(PASSWORD_RETRIES_COUNT, 3);
            // Destroyed while the manual clock is still installed, so that pauses during the
            // shutdown also pass without waiting.
            destroyApp();
            platform::Clock::install(systemClock);
        }
        // The fault has to go before the drive is plugged in again, or it could strike during the
        // next start.
        ASSERT_TRUE(sim::drive::setFaults(kLoginSerial, ""));
        // If the cut lies beyond the last command of the save, the drive is still plugged. It is
        // pulled here anyway so that each round starts from a fresh connection.
        if (sim::drive::status(kLoginSerial)->plugged)
        {
            ASSERT_TRUE(sim::host::unplug(kLoginSerial));
        }
        ASSERT_TRUE(sim::host::plug(kLoginSerial));
        makeApp();
        ASSERT_TRUE(DeviceWrapper::Instance()->Initialize(
            QString::fromUtf8(TBM_BIN_DIR).toStdWString().c_str(), nullptr));
        bound = true;
        // Init() reads the store again and notes which properties it could not recover a trusted
        // value for; the counter must turn up among them.
        ASSERT_EQ(bag().Init(DeviceWrapper::Instance(), nullptr), S_OK);
        const std::vector<int>& recovered = bag().GetRecoveredProperties();
        lost = std::find(recovered.begin(), recovered.end(), int(PASSWORD_RETRIES_COUNT)) != recovered.end();
    }
    ASSERT_TRUE(lost) << "no cut lost the counter";
    ASSERT_EQ(storedInt(PASSWORD_RETRIES_COUNT), -1) << "it reads as never set";

    answer(AppUtil::MbOk); // for a box the opening must not show
    auto dialog = makeDialog();
    // The maximum is 7 by default, so 6 leaves exactly one attempt. A 0 would reward pulling the
    // drive with a fresh set of attempts, and a 7 would run the erase at opening.
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 6) << "neither a fresh count nor a used-up one";
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_FALSE(app->IsClosing());
    EXPECT_EQ(storedText(IS_PASS_SET), L"USER_PASS") << "nothing erased before an attempt";

    dialog->show();
    typeAndLogin(dialog.get(), QStringLiteral("wrong password"));
    ASSERT_TRUE(dialog->IsLoggedIn()) << "the one attempt left reaches the drive";
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 7);
    answer(AppUtil::MbOk);
    dialog->ShowLoginFailure(kWrongPassword);
    // The stored count had reached 7, so this refusal is the one that erases.
    EXPECT_EQ(storedText(IS_PASS_SET), L"DEFAULT_PASS") << "the refused attempt runs the exceed action";
    EXPECT_TRUE(app->IsClosing());
}

// ---- Refusals at the limit ----

struct ExceedCase
{
    std::string name;
    // Stored as EXCEED_PASS_ACTION; it also selects the branch of the test that checks the
    // outcome.
    const wchar_t* action;
    const char* warning; // the sixth refusal's
};

class LoginDlgExceedTest : public LoginDlgTest, public ::testing::WithParamInterface<ExceedCase>
{
protected:
    // One attempt as the login flow makes it: typed, counted, refused.
    void refusedAttempt(CLoginDlg& dialog)
    {
        // Shown anew each time, because handing over an entry hides the dialog.
        dialog.show();
        typeAndLogin(&dialog, QStringLiteral("wrong password"));
        // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
        ASSERT_TRUE(dialog.IsLoggedIn());
        dialog.ShowLoginFailure(kWrongPassword);
    }
};

TEST_P(LoginDlgExceedTest, TheSixthRefusalWarnsAndTheSeventhRunsTheAction)
{
    const ExceedCase& c = GetParam();
    setText(EXCEED_PASS_ACTION, c.action);
    // Starting from 4, the three attempts below are stored as 5, 6 and 7, so they bring the plain
    // message, the warning and the action.
    setInt(PASSWORD_RETRIES_COUNT, 4);
    // The drive gets a real user password, so that the factory login further down can succeed only
    // if the drive itself was reset.
    DWStatusPtr changed = DeviceWrapper::Instance()->ChangePassword("", 0, "Users0wn", 8);
    ASSERT_TRUE(changed && changed->IsOk());
    // The session is closed so that the dialog starts with nobody logged in.
    DeviceWrapper::Instance()->Logout(0);
    setText(IS_PASS_SET, L"USER_PASS");
    auto dialog = makeDialog();

    answer(AppUtil::MbOk);
    refusedAttempt(*dialog);
    // Reading the texts also empties the list, so each later comparison sees only the boxes of its
    // own attempt.
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Your password does not match. Please try again.")});

    answer(AppUtil::MbOk);
    refusedAttempt(*dialog);
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 6);
    EXPECT_EQ(boxTexts(), QStringList{QString::fromLatin1(c.warning)});
    EXPECT_FALSE(app->IsClosing());

    // More answers than the erase and disable cases use, so that an unexpected extra box fails the
    // comparison instead of blocking the test.
    answer(AppUtil::MbOk, 3);
    refusedAttempt(*dialog);
    const std::wstring action = c.action;
    if (action == L"format_device")
    {
        EXPECT_EQ(boxTexts(),
                  QStringList{QStringLiteral("The allotted number of password retries has been "
                                             "exceeded!\nYour password information, and data have "
                                             "all been deleted.")});
        EXPECT_EQ(storedText(IS_PASS_SET), L"DEFAULT_PASS");
        EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), -1) << "the erase set takes the counter too";
        // The stored IS_PASS_SET is only the manager's note. Logging in with the factory password
        // shows that the drive's own password changed too.
        DWStatusPtr factory = DeviceWrapper::Instance()->Login(
            DeviceDefaults::kDefaultUserPassword, int(std::strlen(DeviceDefaults::kDefaultUserPassword)));
        EXPECT_TRUE(factory && factory->IsOk()) << "the factory password is back";
        DeviceWrapper::Instance()->Logout(0);
        EXPECT_TRUE(app->IsClosing());
        EXPECT_TRUE(loopsEnded());
    }
    else if (action == L"disable_device")
    {
        EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("The maximum amount of password attempts has been "
                                                         "reached.\nThe device has been disabled.")});
        EXPECT_EQ(storedText(OSS_DEVICE_DISABLED), L"true");
        EXPECT_EQ(storedText(PRIVATE_CLOSED_GRACEFULL), L"true");
        // Disabling keeps the password and marks the drive in the store instead, where the next
        // start can find it.
        EXPECT_EQ(storedText(IS_PASS_SET), L"USER_PASS") << "nothing erased";
        EXPECT_TRUE(app->IsClosing());
        EXPECT_TRUE(loopsEnded());
    }
    else
    {
        // The waiting time takes the place of a message, and the application stays open.
        EXPECT_TRUE(boxTexts().isEmpty());
        EXPECT_TRUE(dialog->IsCountdownShown());
        EXPECT_FALSE(child<QPushButton>(dialog.get(), "m_btnLogin")->isEnabled());
        EXPECT_TRUE(dialog->RetryTimer().isActive());
        EXPECT_FALSE(app->IsClosing());
    }
    // Checked for each action: the password state returns to its default exactly when the action
    // is the erase.
    EXPECT_EQ(storedText(IS_PASS_SET) == L"DEFAULT_PASS", action == L"format_device");
}

INSTANTIATE_TEST_SUITE_P(
    Exceed, LoginDlgExceedTest,
    ::testing::Values(
        ExceedCase{"Erase", L"format_device",
                   "You have only one more attempt before all data on this device will be wiped."},
        ExceedCase{
            "Disable", L"disable_device",
            "Beware! You have almost exceeded the allotted number of password retries.\nOne more incorrect "
            "retry and your device will be disabled!"},
        ExceedCase{"Countdown", L"activate_timeout",
                   "You have almost exceeded the maximum amount of password attempts."}),
    CaseName());

// The server's re-provisioning stores the maximum as it comes, 0 included.
TEST_F(LoginDlgTest, AMaximumOfZeroErasesNothingAtOpeningOnlyAfterARefusedAttempt)
{
    // The stored 0 stays in the store, but the dialog works with 1. Comparing the fresh counter
    // with the stored value would find 0 already at the limit and erase the drive at opening.
    setInt(PASSWORD_MAX_RETRIES, 0);
    setText(EXCEED_PASS_ACTION, L"format_device");
    DWStatusPtr changed = DeviceWrapper::Instance()->ChangePassword("", 0, "Users0wn", 8);
    ASSERT_TRUE(changed && changed->IsOk());
    DeviceWrapper::Instance()->Logout(0);
    setText(IS_PASS_SET, L"USER_PASS");

    answer(AppUtil::MbOk); // for a box the opening must not show
    auto dialog = makeDialog();
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_FALSE(app->IsClosing());
    EXPECT_EQ(storedText(IS_PASS_SET), L"USER_PASS") << "nothing erased before an attempt";
    EXPECT_EQ(dialog->GetPasswordRetries(), 0);

    dialog->show();
    typeAndLogin(dialog.get(), QStringLiteral("wrong password"));
    ASSERT_TRUE(dialog->IsLoggedIn()) << "the one attempt reaches the drive";
    // One attempt now meets the effective maximum of 1, so its refusal runs the action without the
    // earlier warning.
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 1);
    answer(AppUtil::MbOk);
    dialog->ShowLoginFailure(kWrongPassword);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("The allotted number of password retries has been "
                                                     "exceeded!\nYour password information, and data have "
                                                     "all been deleted.")});
    EXPECT_EQ(storedText(IS_PASS_SET), L"DEFAULT_PASS");
    EXPECT_TRUE(app->IsClosing());
    EXPECT_TRUE(loopsEnded());
}

TEST_F(LoginDlgTest, ADeviceThatDidNotAnswerTheLastAttemptErasesNothingAndTakesTheAttemptBack)
{
    // One attempt is left, so a wrong password here would erase the drive.
    setInt(PASSWORD_RETRIES_COUNT, 6);
    setText(IS_PASS_SET, L"USER_PASS");
    auto dialog = makeDialog();
    dialog->show();
    typeAndLogin(dialog.get(), QStringLiteral("maybe right"));
    ASSERT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 7);

    answer(AppUtil::MbOk);
    dialog->ShowLoginFailure(kTimedOut);
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front().text.toStdWString(), GetErrorText(kTimedOut));
    // The attempt was stored as 7 before the drive was asked and goes back to 6, because the drive
    // gave no verdict. Left at 7, the next start would find the limit reached.
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 6) << "the next start does not erase either";
    EXPECT_EQ(storedText(IS_PASS_SET), L"USER_PASS") << "nothing erased";
    EXPECT_FALSE(app->IsClosing());
}

// ---- The waiting time ----

struct CountdownCase
{
    std::string name;
    // The stored setting; seconds is what the dialog makes of it.
    int interval;
    int seconds;
    // Compared with the end of the label only, so the wording before it may change.
    const char* explanation;
};

class LoginDlgCountdownTest : public LoginDlgTest, public ::testing::WithParamInterface<CountdownCase>
{
};

TEST_P(LoginDlgCountdownTest, WaitsAtLeastThirtySecondsThenAllowsExactlyOneAttempt)
{
    const CountdownCase& c = GetParam();
    setText(EXCEED_PASS_ACTION, L"activate_timeout");
    setInt(LOGIN_RETRY_INTERVAL, c.interval);
    // A restart with the counter at the limit opens in the waiting time.
    setInt(PASSWORD_RETRIES_COUNT, 7);
    auto dialog = makeDialog();
    dialog->show();
    ASSERT_TRUE(dialog->IsCountdownShown());
    // The stored interval is raised to 30 if it is lower, and both the dialog and its timer, which
    // counts in milliseconds, have to use the raised value.
    EXPECT_EQ(dialog->GetRetryInterval(), c.seconds);
    EXPECT_EQ(dialog->RetryTimer().interval(), c.seconds * 1000);
    EXPECT_EQ(dialog->CountdownTimer().interval(), 1000);
    EXPECT_TRUE(child<QLabel>(dialog.get(), "m_lblCountdownInfo")
                    ->text()
                    .endsWith(QString::fromLatin1(c.explanation)));
    auto* login = child<QPushButton>(dialog.get(), "m_btnLogin");

    // The timer's slot is called directly so that no real second passes. The first call shows the
    // full time and the second one second less: 30 gives (00:30) and (00:29), 600 gives (10:00)
    // and (09:59).
    dialog->OnRetryCountdown();
    EXPECT_EQ(login->text(), QString::asprintf("(%02d:%02d)", c.seconds / 60, c.seconds % 60));
    dialog->OnRetryCountdown();
    EXPECT_EQ(login->text(), QString::asprintf("(%02d:%02d)", (c.seconds - 1) / 60, (c.seconds - 1) % 60));

    // With text in the field, the refusal of Enter must come from the waiting time and not from an
    // empty entry.
    child<QLineEdit>(dialog.get(), "m_edtPassword")->setText(QStringLiteral("a password"));
    QTest::keyClick(dialog.get(), Qt::Key_Enter);
    EXPECT_FALSE(dialog->IsLoggedIn()) << "Enter does nothing while waiting";
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 7);

    // The end of the waiting time, again called directly. Both timers must stop, or the countdown
    // would write over the button's text again.
    dialog->OnRetryTimer();
    EXPECT_FALSE(dialog->IsCountdownShown());
    EXPECT_FALSE(dialog->RetryTimer().isActive());
    EXPECT_FALSE(dialog->CountdownTimer().isActive());
    EXPECT_TRUE(login->isEnabled());
    EXPECT_EQ(login->text(), QStringLiteral("Login"));
    // The counter is not lowered for the attempt that is now allowed, so closing and restarting
    // the application does not avoid the wait.
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 7) << "a restart still waits";

    QTest::keyClick(dialog.get(), Qt::Key_Enter);
    EXPECT_TRUE(dialog->IsLoggedIn()) << "one attempt";
    // The attempt is not added to a counter that is at its limit already: it stays at 7 and does
    // not become 8.
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 7);
    dialog->ShowLoginFailure(kWrongPassword);
    EXPECT_TRUE(dialog->IsCountdownShown()) << "and the next waiting time after it";
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
}

// Ten seconds lie below the minimum and become 30. Six hundred are kept, and the explanation then
// speaks of 10 minutes instead of seconds.
INSTANTIATE_TEST_SUITE_P(Countdown, LoginDlgCountdownTest,
                         ::testing::Values(CountdownCase{"TenSecondsBecomeThirty", 10, 30,
                                                         "wait for 30 seconds."},
                                           CountdownCase{"TenMinutes", 600, 600, "wait for 10 minutes."}),
                         CaseName());

TEST_F(LoginDlgTest, ARestartAtTheLimitDisablesAtOnceWithoutShowingTheField)
{
    setText(EXCEED_PASS_ACTION, L"disable_device");
    setInt(PASSWORD_RETRIES_COUNT, 7);
    // The disabling and its message happen inside the constructor, so the answer must be waiting
    // before the dialog is made.
    answer(AppUtil::MbOk);
    auto dialog = makeDialog();
    EXPECT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(app->IsClosing());
    EXPECT_EQ(storedText(OSS_DEVICE_DISABLED), L"true");
    // The application is closing, so exec() returns without waiting for input. Callers may
    // therefore run the dialog as usual and look at IsLoggedIn() afterwards.
    dialog->exec();
    EXPECT_FALSE(dialog->IsLoggedIn());
}

// ---- Layout ----

struct LayoutCase
{
    std::string name;
    bool countdown;
    const wchar_t* resetShow; // null: not set
    bool masterPassword;
    // The height of an ordinary screen; the width stays 431 in each case.
    int height;
    int resetY; // the reset button's top; -1 when the area is hidden
};

class LoginDlgLayoutTest : public LoginDlgTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(LoginDlgLayoutTest, TheResetAndCountdownAreasSetTheHeight)
{
    const LayoutCase& c = GetParam();
    if (c.resetShow)
    {
        ASSERT_EQ(bag().SetBoolProperty(RESET_SHOW, c.resetShow), S_OK);
    }
    if (c.masterPassword)
    {
        // Together with the source below, this hides the reset button even though the case stores
        // RESET_SHOW as true.
        setText(IS_PASS_SET, L"MASTER_AND_USER");
        setText(MP_SOURCE, L"TRMC");
    }
    if (c.countdown)
    {
        setText(EXCEED_PASS_ACTION, L"activate_timeout");
        // The counter at its limit makes the dialog open with the countdown area.
        setInt(PASSWORD_RETRIES_COUNT, 7);
    }
    auto dialog = makeDialog();
    dialog->show();
    EXPECT_EQ(dialog->height(), c.height);
    EXPECT_EQ(dialog->width(), 431);
    auto* reset = child<QPushButton>(dialog.get(), "m_btnFactoryDefault");
    // isVisible() is usable here because the dialog was shown before.
    EXPECT_EQ(reset->isVisible(), c.resetY >= 0);
    EXPECT_EQ(child<QLabel>(dialog.get(), "m_lblCountdownInfo")->isVisible(), c.countdown);
    if (c.resetY >= 0)
    {
        // The right edge lies at 320 + 101 = 421, ten short of the dialog's width; only the top
        // moves with the layout.
        EXPECT_EQ(reset->geometry(), QRect(320, c.resetY, 101, 25));
    }
}

// The countdown area adds 60, from 214 to 274 or from 164 to 224, and pushes the button down by
// the same 60, from 135 to 195. Hiding the reset area takes 50 away, from 214 to 164. The two
// changes are independent, so both together give 214 + 60 - 50 = 224.
INSTANTIATE_TEST_SUITE_P(Layout, LoginDlgLayoutTest,
                         ::testing::Values(LayoutCase{"Plain", false, nullptr, false, 214, 135},
                                           LayoutCase{"Countdown", true, nullptr, false, 274, 195},
                                           LayoutCase{"NoReset", false, L"false", false, 164, -1},
                                           LayoutCase{"CountdownNoReset", true, L"false", false, 224, -1},
                                           LayoutCase{"MasterPassword", false, L"true", true, 164, -1}),
                         CaseName());

TEST_F(LoginDlgTest, AWideScreenDoublesTheDialogAndMarksItsChildren)
{
    // The override is needed only while the dialog is constructed and is reset before the first
    // check, so that a failure below cannot leave it set for later tests.
    WideScreen::SetScreenWidthOverride(3840);
    auto dialog = makeDialog();
    WideScreen::SetScreenWidthOverride(0);
    // Twice the ordinary width of 431.
    EXPECT_EQ(dialog->width(), 862);
    EXPECT_EQ(child<QLabel>(dialog.get(), "iconLabel")->size(), QSize(142, 142));
    EXPECT_TRUE(child<QLineEdit>(dialog.get(), "m_edtPassword")->property("uhd").toBool());
    EXPECT_TRUE(dialog->property("uhd").toBool());
}

TEST_F(LoginDlgTest, ALanguageSwitchRetranslatesTheOpenDialog)
{
    const char* const codes[] = {"en", "de", "fr", "es"};
    // The slot number indexes codes, so the order of the array must follow the language constants,
    // and a language added to the count needs an entry here as well.
    for (int slot = 0; slot < LanguageManager::kLanguageCount; ++slot)
        app->GetLanguageManager()->SetLanguageFile(
            slot, (QString::fromUtf8(TBM_BIN_DIR) + "/TBMH_" + codes[slot]).toStdWString());
    ASSERT_TRUE(app->GetLanguageManager()->SetLanguage(LanguageManager::kGerman));
    auto dialog = makeDialog();
    EXPECT_EQ(child<QPushButton>(dialog.get(), "m_btnLogin")->text(), QStringLiteral("&Anmelden"));
    EXPECT_EQ(child<QLabel>(dialog.get(), "m_lblPassword")->text(), QStringLiteral("Kennwort:"));

    // The dialog is not built again; its existing children must take the new texts.
    ASSERT_TRUE(app->GetLanguageManager()->SetLanguage(LanguageManager::kSpanish));
    EXPECT_EQ(child<QPushButton>(dialog.get(), "m_btnLogin")->text(), QStringLiteral("&Iniciar sesi\u00f3n"));
    EXPECT_EQ(child<QPushButton>(dialog.get(), "m_btnFactoryDefault")->text(), QStringLiteral("Restablecer"));
}

// ---- Keys, keyboard, contact and reset ----

TEST_F(LoginDlgTest, VWithAModifierAsksForTheAntivirusWindowAndEscapeCancels)
{
    auto dialog = makeDialog();
    dialog->show();
    QTest::keyClick(dialog.get(), Qt::Key_V);
    EXPECT_FALSE(dialog->IsAntivirusDialogRequested()) << "V alone is a letter";
    QTest::keyClick(dialog.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(dialog->IsAntivirusDialogRequested());
    // Ctrl+V is also the usual key for pasting, so the field must stay empty when the dialog takes
    // the key for itself.
    EXPECT_TRUE(child<QLineEdit>(dialog.get(), "m_edtPassword")->text().isEmpty());
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsLoggedIn());
}

TEST_F(LoginDlgTest, TheKeyboardButtonOpensAndClosesTheKeyboardAndHidingTheDialogClosesIt)
{
    auto dialog = makeDialog();
    dialog->show();
    auto* button = child<QPushButton>(dialog.get(), "m_keyboardButton");
    button->click();
    ASSERT_NE(dialog->GetKeyboard(), nullptr);
    // Lets the pending activation events arrive before the keyboard is checked, since they are
    // what could close it again.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->GetKeyboard()->isVisible()) << "the activation it hands back leaves it open";
    button->click();
    // A second click discards the keyboard, while hiding the dialog only hides it, as the end of
    // this test shows.
    EXPECT_EQ(dialog->GetKeyboard(), nullptr);

    button->click();
    KeyboardDlg* keyboard = dialog->GetKeyboard();
    ASSERT_NE(keyboard, nullptr);
    dialog->hide();
    EXPECT_FALSE(keyboard->isVisible());
    EXPECT_EQ(dialog->GetKeyboard(), keyboard) << "kept for the next showing";
}

struct ContactCase
{
    std::string name;
    const wchar_t* list; // CONTACT_LIST; null: not set
    // True if only name and phone may be shown.
    bool limited;
};

class LoginDlgContactTest : public LoginDlgTest, public ::testing::WithParamInterface<ContactCase>
{
};

TEST_P(LoginDlgContactTest, TheContactDialogGetsOnlyWhatTheListAllows)
{
    const ContactCase& c = GetParam();
    ASSERT_EQ(bag().SetBoolProperty(SHOW_CONTACT_INFO, L"true"), S_OK);
    if (c.list)
        setText(CONTACT_LIST, c.list);
    // All five fields are filled, so an empty line in the contact dialog means that the value was
    // held back, not that it was missing.
    setText(EMPLOYEE_ID_NAME, L"Ada Example");
    setText(USER_NUMBER, L"555 0100");
    setText(USER_EMAIL, L"ada@example.org");
    setText(USER_DEPARTMENT, L"Research");
    setText(USER_COMMENTS, L"Call first");
    auto dialog = makeDialog();
    auto* button = child<QPushButton>(dialog.get(), "m_contactButton");
    ASSERT_FALSE(button->isHidden());

    QStringList shown;
    // Set up before the click, because the contact dialog is modal: click() returns only after
    // this function has read the fields and accepted it.
    WindowHand<CUserInfoDlg> hand(
        [&shown](CUserInfoDlg* info)
        {
            for (const char* name : {"m_lineEditName", "m_lineEditPhone", "m_lineEditEmail", "m_lineEditEmpl",
                                     "m_lineEditComments"})
                shown << child<QLineEdit>(info, name)->text();
            info->accept();
        });
    button->click();
    // Makes sure that the dialog opened exactly once; otherwise the list of texts would not
    // describe a single showing.
    ASSERT_EQ(hand.seen(), 1);
    const QStringList expected =
        c.limited ? QStringList{"Ada Example", "555 0100", "", "", ""}
                  : QStringList{"Ada Example", "555 0100", "ada@example.org", "Research", "Call first"};
    EXPECT_EQ(shown, expected);
}

// An unset list is treated as limited, so the further details appear only when the full list was
// stored.
INSTANTIATE_TEST_SUITE_P(Contact, LoginDlgContactTest,
                         ::testing::Values(ContactCase{"NotSet", nullptr, true},
                                           ContactCase{"Limited", L"limited", true},
                                           ContactCase{"Full", L"full", false}),
                         CaseName());

TEST_F(LoginDlgTest, TheResetButtonErasesAfterConfirmationAndEndsTheDialog)
{
    setText(IS_PASS_SET, L"USER_PASS");
    auto dialog = makeDialog();
    dialog->show();
    // Declining the confirmation must leave both the dialog and the password state as they were.
    answer(AppUtil::MbNo);
    child<QPushButton>(dialog.get(), "m_btnFactoryDefault")->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(storedText(IS_PASS_SET), L"USER_PASS");
    // Called only to empty the list, so that the refused confirmation is not among the boxes
    // looked at later.
    boxTexts();

    // Answers are used in the order they are queued: Yes for the confirmation, then OK for the
    // closing notice.
    answer(AppUtil::MbYes);
    answer(AppUtil::MbOk);
    child<QPushButton>(dialog.get(), "m_btnFactoryDefault")->click();
    // Only the last box is compared; the confirmation comes before it.
    EXPECT_EQ(
        boxTexts().last(),
        QStringLiteral("Data was successfully erased. Tovarel Bastyn HDD Manager will now close itself."));
    EXPECT_EQ(storedText(IS_PASS_SET), L"DEFAULT_PASS");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsLoggedIn());
}
} // namespace

namespace
{

using namespace tbmtest;

// A settings store that cannot be read at all.
class LoginDlgNoStoreTest : public ApplicationFixture<>
{
protected:
    void TearDown() override
    {
        // The order to end outlives the application object, so the main loop is run once to clear
        // it for later tests. The pointer is checked because a test can fail before makeApp().
        if (app && app->IsClosing())
            runMainLoopOnce();
        ApplicationFixture<>::TearDown();
    }
};

TEST_F(LoginDlgNoStoreTest, ACounterThatCannotBeReadEndsTheRun)
{
    // No drive is opened and the property store is not initialised, so the dialog's first reads
    // fail.
    makeApp();
    // Two answers are queued because the test leaves open how many boxes come; only the last one's
    // title is checked.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    // The failure shows during construction, so the checks can follow directly.
    CLoginDlg dialog(nullptr);
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last().title, QStringLiteral("Error"));
    EXPECT_TRUE(app->IsClosing());
    QEventLoop loop;
    // Ends the loop with 1 after five seconds if it was not told to end, so a failure shows up as
    // a wrong value and not as a hang.
    QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), -1) << "the run's loops were told to end";
    // Returns at once for the same reason, and without a login, so a caller does not go on to the
    // drive.
    dialog.exec();
    EXPECT_FALSE(dialog.IsLoggedIn());
}

} // namespace
