// The password rules at start-up on a simulated drive: the login password
// against the drive's policy, the change due date, the forced change before
// login and "Later" after it.
#include "AppUtil.h"
#include "CaseName.h"
#include "ConfigurationDlg.h"
#include "LoginTestSupport.h"
#include "device/DeviceWrapper.h"

#include <ctime>
#include <string>

namespace
{

using namespace tbmtest;

// Base of the suites below. It adds two helpers to the login fixture: one puts a typed password in
// place without logging in, the other writes due dates relative to today in the application's own
// format.
class PasswordPolicyTest : public LoginFixture
{
protected:
    // Fills the application's login password buffer directly, so the drive stays as it is. The
    // length comes from the string, and each byte counts as one character, which the accented
    // cases depend on.
    void setLoginPassword(const std::string& bytes)
    {
        app->GetLoginPassword().Set(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    static std::wstring dateIn(int days)
    {
        // Both operands are 64 bits wide before the multiplication, since from 24856 days on the
        // number of seconds no longer fits a 32-bit int. Negative days give a past date.
        return AppUtil::FormatDate(static_cast<std::int64_t>(std::time(nullptr)) +
                                   std::int64_t(days) * 86400);
    }
};

// ---- The login password against the policy ----

struct PolicyCase
{
    std::string name;
    std::string password;                              // as the device takes it: one byte a character
    // Zero is a real setting that gets stored and lifts a default demand; only a negative value
    // leaves the property out.
    int minLength, small, capitals, symbols, numerals; // -1: not set
    bool compliant;
};

class PasswordRulesTest : public PasswordPolicyTest, public ::testing::WithParamInterface<PolicyCase>
{
};

// Stores the minimums of the case, types the password and runs the check once. A password that
// complies gives S_OK and no box; one that does not gives one box, and answering it with Cancel
// returns E_FAIL and starts the closing of the application.
TEST_P(PasswordRulesTest, TheLoginPasswordIsCheckedAgainstTheStoredMinimums)
{
    const PolicyCase& c = GetParam();
    const int values[] = {c.minLength, c.small, c.capitals, c.symbols, c.numerals};
    // Paired with the values above by position, so both lists must keep the same order and the
    // loop bound must follow their length.
    const int ids[] = {PASSWORD_MIN_LENGTH, PASSWORD_MIN_SMALL_LETTERS, PASSWORD_MIN_CAPITAL_LETTERS,
                       PASSWORD_MIN_SYMBOLS, PASSWORD_MIN_NUMERALS};
    // Skipping the negative values leaves those properties unset, so the defaults are what the
    // check runs against.
    for (int i = 0; i < 5; ++i)
        if (values[i] >= 0)
            setInt(ids[i], values[i]);
    setLoginPassword(c.password);
    // The answer has to be queued first because the box opens inside the check. In a compliant
    // case no box opens and nothing uses it.
    answer(AppUtil::MbCancel);

    const HRESULT rc = app->CheckPasswordRequirements();
    EXPECT_EQ(rc, c.compliant ? S_OK : E_FAIL);
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    EXPECT_EQ(boxes.size(), c.compliant ? 0 : 1);
    // A failed EXPECT does not stop the test, so the emptiness check keeps front() off an empty
    // list.
    if (!c.compliant && !boxes.isEmpty())
    {
        EXPECT_TRUE(boxes.front().text.startsWith(QStringLiteral("Your password needs to be updated")));
        EXPECT_EQ(boxes.front().labelMode, 2) << "Cancel reads Later";
    }
    EXPECT_EQ(app->IsClosing(), !c.compliant);
}

// With nothing set, eight characters with a capital and a numeral pass, while seven characters or
// small letters alone fail. EightNumerals must set capitals to 0 to get past the default. The
// space, comma, full stop and hyphen make exactly the 4 symbols asked for; a lone comma misses a
// minimum of 2. The accented literals are split after the escape because a hexadecimal escape
// would otherwise swallow the letters a to f that follow it.
INSTANTIATE_TEST_SUITE_P(
    Rules, PasswordRulesTest,
    ::testing::Values(PolicyCase{"DefaultsMet", "abcdef1G", -1, -1, -1, -1, -1, true},
                      PolicyCase{"DefaultsNoCapitalNoNumeral", "abcdefgh", -1, -1, -1, -1, -1, false},
                      PolicyCase{"DefaultsTooShort", "abcde1G", -1, -1, -1, -1, -1, false},
                      PolicyCase{"EightNumerals", "12345678", -1, -1, 0, -1, 8, true},
                      PolicyCase{"SevenNumerals", "1234567x", -1, -1, 0, -1, 8, false},
                      PolicyCase{"SpaceAndPunctuationAreSymbols", "Ab1 ,.-x", -1, -1, -1, 4, -1, true},
                      PolicyCase{"TooFewSymbols", "Abc1,xyz", -1, -1, -1, 2, -1, false},
                      PolicyCase{"SmallLetters", "ABCDEFG1", -1, 1, -1, -1, -1, false},
                      // The code page's capital E acute: a capital letter, as the password pages count it.
                      PolicyCase{"AccentedCapital",
                                 "\xc9"
                                 "abcdef1",
                                 -1, -1, -1, -1, -1, true},
                      PolicyCase{"AccentedSmall",
                                 "\xe9"
                                 "ABCDEF1",
                                 -1, 1, -1, -1, -1, true},
                      PolicyCase{"LongerMinimum", "abcdef1G", 12, -1, -1, -1, -1, false}),
    CaseName());

// ---- The change due date ----

struct DueCase
{
    std::string name;
    const wchar_t* nextLogin; // null: not set
    // Counted from the moment the test runs: -1 is yesterday, 0 is today.
    int dueInDays;            // used when dueText is null
    const wchar_t* dueText;   // "": not set
    bool required;
};

class DueDateTest : public PasswordPolicyTest, public ::testing::WithParamInterface<DueCase>
{
};

// Runs the start-up check on a locked drive. When a change is required, the notice, the dialog and
// the closing message follow one another and the result is E_FAIL; otherwise nothing is shown.
TEST_P(DueDateTest, AChangeIsDueTheDayAfterTheDueDateOrWhenAskedFor)
{
    const DueCase& c = GetParam();
    // A null leaves the property unset, which is a different state from the stored "false" of the
    // Today case.
    if (c.nextLogin)
    {
        ASSERT_EQ(bag().SetBoolProperty(PASSWORD_CHANGE_NEXT_LOGIN, c.nextLogin), S_OK);
    }
    // A text in the case wins over the day count. An empty text results in an empty date, which
    // the next step does not store.
    const std::wstring due = c.dueText ? std::wstring(c.dueText) : dateIn(c.dueInDays);
    if (!due.empty())
        setText(PASSWORD_CHANGE_DUE_DATE, due.c_str());

    // The forced change is declined: its dialog is closed without a change.
    WindowHand<ConfigurationDlg> hand([](ConfigurationDlg* dialog) { dialog->reject(); });
    // One answer for the notice before the dialog and one for the message after it is closed.
    answer(AppUtil::MbOk, 2);
    const HRESULT rc = app->TestPassChangeDays();
    EXPECT_EQ(rc, c.required ? E_FAIL : S_OK);
    EXPECT_EQ(hand.seen(), c.required ? 1 : 0);
    const QStringList texts = boxTexts();
    if (c.required)
    {
        // The list is compared in order, so the notice must come before the message about the
        // missing change.
        EXPECT_EQ(texts, (QStringList{QStringLiteral("At this time you are required to change your password. "
                                                     "Please follow the on screen instructions."),
                                      QStringLiteral("Your password was not updated. Tovarel Bastyn HDD "
                                                     "Manager will now close.")}));
    }
    else
    {
        EXPECT_TRUE(texts.isEmpty());
    }
    // Holds for both outcomes, since the check itself must not unlock anything.
    EXPECT_FALSE(driveUnlocked());
}

// The flag for the next login wins over a date 30 days ahead. The limit lies between Yesterday,
// which is due, and Today, which is not. WrongLength holds a past date of 8 characters instead of
// 10 and is not taken as due.
INSTANTIATE_TEST_SUITE_P(DueDate, DueDateTest,
                         ::testing::Values(DueCase{"NextLoginWithAFutureDate", L"true", 30, nullptr, true},
                                           DueCase{"NotSet", nullptr, 0, L"", false},
                                           DueCase{"Yesterday", nullptr, -1, nullptr, true},
                                           DueCase{"Today", L"false", 0, nullptr, false},
                                           DueCase{"Tomorrow", nullptr, 1, nullptr, false},
                                           DueCase{"LongAgo", nullptr, 0, L"2001.02.03", true},
                                           DueCase{"Never", nullptr, 0, L"2037.01.01", false},
                                           DueCase{"WrongLength", nullptr, 0, L"2001.2.3", false}),
                         CaseName());

// ---- After login ----

TEST_F(PasswordPolicyTest, LaterLocksTheDriveAndRecordsAnOrderlyClose)
{
    // This password opens the drive but breaks the default rules, which ask for a capital and a
    // numeral, so the check after login must object.
    setLoginPassword(DeviceDefaults::kDefaultUserPassword); // small letters only
    // A real login, so that "Later" has an unlocked drive to lock.
    ASSERT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr), S_OK);
    ASSERT_TRUE(driveUnlocked());
    // Stored as false first, so that the true read at the end can only come from the close.
    ASSERT_EQ(bag().SetBoolProperty(PRIVATE_CLOSED_GRACEFULL, L"false"), S_OK);

    answer(AppUtil::MbCancel);
    EXPECT_EQ(app->CheckPasswordRequirements(), E_FAIL);
    EXPECT_FALSE(driveUnlocked());
    // The session keeps its own state beside the drive's, and the two must agree after the lock.
    EXPECT_EQ(app->GetPartitionSession()->GetState(), SecurePartitionSession::Locked);
    EXPECT_EQ(storedText(PRIVATE_CLOSED_GRACEFULL), L"true");
    EXPECT_TRUE(app->IsClosing());
}

// Here the first box is answered with OK, so the password dialog opens. Closing it without a
// change leads to the second box and to E_FAIL, as "Later" does.
TEST_F(PasswordPolicyTest, AChangeNotMadeAfterOkEndsTheRun)
{
    setLoginPassword(DeviceDefaults::kDefaultUserPassword);
    WindowHand<ConfigurationDlg> hand(
        [](ConfigurationDlg* dialog)
        {
            EXPECT_EQ(dialog->TabTitles().size(), 1) << "the password page alone";
            dialog->reject();
        });
    answer(AppUtil::MbOk, 2);
    EXPECT_EQ(app->CheckPasswordRequirements(), E_FAIL);
    EXPECT_EQ(hand.seen(), 1);
    EXPECT_EQ(boxTexts().last(),
              QStringLiteral("Your password was not updated. Tovarel Bastyn HDD Manager will now close."));
}

// A drive whose master password is the user's own, as after a setup of its own.
TEST_F(PasswordPolicyTest, AForcedChangeBeforeALoginThatIsCancelledLeavesTheDriveLocked)
{
    // Works on the drive below the application, so the passwords can be prepared without any
    // dialog.
    DeviceWrapper* device = DeviceWrapper::Instance();
    const std::string old = "Passw0rdOld";
    const std::string fresh = "Passw0rdNew";
    DWStatusPtr status = device->CleanAndSetMasterPassword(old.c_str(), int(old.size()));
    ASSERT_TRUE(status && status->IsOk());
    // The old password is empty because the drive was just cleaned. Afterwards the same text is
    // both the master and the user password.
    status = device->ChangePassword("", 0, old.c_str(), int(old.size()));
    ASSERT_TRUE(status && status->IsOk());
    // The case is about a locked drive, so the preparation must not leave it open; the assertion
    // that follows makes sure of it.
    device->Logout(0);
    ASSERT_FALSE(driveUnlocked());
    // The stored type and source have to match the passwords set above, because the application
    // reads them from the store and not from the drive.
    setText(IS_PASS_SET, L"MASTER_AND_USER");
    setText(MP_SOURCE, L"USER");
    ASSERT_EQ(bag().SetBoolProperty(PASSWORD_CHANGE_NEXT_LOGIN, L"true"), S_OK);

    bool changed = false;
    WindowHand<ConfigurationDlg> configuration(
        [&](ConfigurationDlg* dialog)
        {
            QWidget* page = dialog->Page(0);
            child<QLineEdit>(page, "m_edtOldPassword")->setText(QString::fromStdString(old));
            child<QLineEdit>(page, "m_edtNewPassword")->setText(QString::fromStdString(fresh));
            child<QLineEdit>(page, "m_edtConfirmNewPassword")->setText(QString::fromStdString(fresh));
            child<QPushButton>(page, "m_btnApply")->click();
            // Read after Apply and before OK, while the dialog is still there to be asked.
            changed = dialog->IsPasswordChanged();
            child<QPushButton>(dialog, "m_btnOk")->click();
        });
    // Cancels the login that follows the change, so the new password is never typed in.
    WindowHand<CLoginDlg> login([](CLoginDlg* dialog)
                                { child<QPushButton>(dialog, "m_btnCancel")->click(); });
    // Answers are used up in the order the boxes appear, so these three lines must keep the order
    // of the change.
    answer(AppUtil::MbOk);  // a change is required
    answer(AppUtil::MbYes); // it may interrupt transfers
    answer(AppUtil::MbOk);  // changed

    EXPECT_FALSE(app->DoLogin());
    EXPECT_TRUE(changed);
    EXPECT_EQ(login.seen(), 1);
    EXPECT_FALSE(driveUnlocked()) << "the change unlocked it; nothing else would lock it";
    // Goes straight to the device, which shows that the drive itself took the new password; the
    // logout then leaves it locked again.
    status = device->Login(fresh.c_str(), int(fresh.size()));
    EXPECT_TRUE(status && status->IsOk()) << "the new password is the drive's";
    device->Logout(0);
}

} // namespace
