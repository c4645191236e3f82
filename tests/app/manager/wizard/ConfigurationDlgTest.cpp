// The configuration dialog and its pages on a simulated drive: which tabs it
// has, the two modes, the password change with the history, and the contact
// values written one by one.
#include "CConfigurationPageOnlineServices.h"
#include "ConfigurationDlg.h"
#include "ConfigurationPagePassword.h"
#include "ConfigurationPageUserInfo.h"
#include "ContactInfo.h"
#include "PasswordHistory.h"
#include "WizardTestSupport.h"
#include "device/PropertyIndex.h"
#include "ui/AppUtilMessageBox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace
{

using namespace tbmtest;

// Drives the real dialog and pages against a fake device: each test puts properties into the bag
// and state into fake, builds a dialog, works its widgets by object name and then checks tabs,
// message texts, stored values or recorded device calls. Message boxes are answered from a list
// filled beforehand, so the answers must be queued before the click or hide that raises the boxes.
// The dialog's two flags select normal or forced mode and whether the pages beside the password
// page are offered. State in fake and the bag lasts through a test, so table-driven tests set it
// again for each row.
class ConfigurationDlgTest : public WizardFixture
{
protected:
    // Null deletes the property, which is the "never set" state and differs from storing an empty
    // text. A failed ASSERT leaves only this helper, not the calling test.
    void setCloud(const wchar_t* enabled, const wchar_t* source)
    {
        if (enabled)
            ASSERT_EQ(bag().SetStringProperty(OSS_ENABLED, enabled), S_OK);
        else
            bag().DeleteProperty(OSS_ENABLED);
        if (source)
            ASSERT_EQ(bag().SetStringProperty(OSS_SOURCE, source), S_OK);
        else
            bag().DeleteProperty(OSS_SOURCE);
    }
    // The stored password type and who set the master password (null: not stored).
    void setMaster(const wchar_t* type, const wchar_t* source)
    {
        ASSERT_EQ(bag().SetStringProperty(IS_PASS_SET, type), S_OK);
        if (source)
            ASSERT_EQ(bag().SetStringProperty(MP_SOURCE, source), S_OK);
        else
            bag().DeleteProperty(MP_SOURCE);
    }
    // Events are processed after show so that visibility and layout have settled before a test
    // looks at them.
    std::unique_ptr<ConfigurationDlg> makeDialog(bool normal, bool others)
    {
        auto dialog = std::make_unique<ConfigurationDlg>(normal, others, nullptr);
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }
    ConfigurationPagePassword* passwordPage(ConfigurationDlg& dialog)
    {
        return qobject_cast<ConfigurationPagePassword*>(dialog.Page(0));
    }
    // Writes the new password into the confirmation as well, so the two never differ here. The old
    // password's field is filled even when it is hidden; callers then pass an empty text.
    void typeChange(ConfigurationDlg& dialog, const QString& oldOne, const QString& newOne)
    {
        QWidget* page = dialog.Page(0);
        page->findChild<QLineEdit*>(QStringLiteral("m_edtOldPassword"))->setText(oldOne);
        page->findChild<QLineEdit*>(QStringLiteral("m_edtNewPassword"))->setText(newOne);
        page->findChild<QLineEdit*>(QStringLiteral("m_edtConfirmNewPassword"))->setText(newOne);
    }
    // Clicks the password page's own Apply. The click returns when the page has finished, boxes
    // included, so results can be checked straight after.
    void apply(ConfigurationDlg& dialog)
    {
        dialog.Page(0)->findChild<QPushButton*>(QStringLiteral("m_btnApply"))->click();
    }
    void setLogin(const std::string& password)
    {
        app->GetLoginPassword().Set(password.data(), std::uint32_t(password.size()));
    }
    // Built from pointer and length, without relying on a terminating zero.
    std::string login()
    {
        const PasswordBuffer& buffer = app->GetLoginPassword();
        return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Length());
    }
};

// Each row changes the stored switch, the corporate and tlx flags or the master password, and
// lists the exact tabs in order. The contact tab needs "false" stored with source "USER";
// corporate mode and a master password take away the cloud tab but leave contact, while tlx leaves
// the password tab alone.
TEST_F(ConfigurationDlgTest, TheContactTabNeedsRemoteManagementSwitchedOffByTheUser)
{
    makeAppWithDrive();
    const QString password = QStringLiteral("&Password Settings");
    const QString cloud = QStringLiteral("&TRMC Cloud Settings");
    const QString contact = QStringLiteral("Contact Info");
    const struct
    {
        const char* name;
        bool others;
        const wchar_t* enabled;
        const wchar_t* source;
        bool corporate, master, tlx;
        QStringList tabs;
    } cases[] = {
        {"switched off by the user",
         true,
         L"false",
         L"USER",
         false,
         false,
         false,
         {password, cloud, contact}},
        {"switched on", true, L"true", L"USER", false, false, false, {password, cloud}},
        {"never set", true, nullptr, nullptr, false, false, false, {password, cloud}},
        {"imposed locally", true, L"false", L"TLX", false, false, true, {password}},
        {"corporate", true, L"false", L"USER", true, false, false, {password, contact}},
        {"master password", true, L"false", L"USER", false, true, false, {password, contact}},
        {"password alone", false, L"false", L"USER", false, false, false, {password}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setCloud(c.enabled, c.source);
        fake->corporate = c.corporate;
        // Both branches write type and source, because the bag keeps the previous row's values.
        if (c.master)
            setMaster(L"MASTER_AND_USER", L"TRMC");
        else
            setMaster(L"USER_PASS", L"NONE");
        fake->tlx = c.tlx;
        auto dialog = makeDialog(true, c.others);
        EXPECT_EQ(dialog->TabTitles(), c.tabs);
        // The page asks for the old password exactly when the others are shown.
        EXPECT_EQ(dialog->Page(0)->findChild<QLineEdit*>(QStringLiteral("m_edtOldPassword"))->isVisible(),
                  c.others);
        // Re-translating titles each tab by its own page.
        dialog->Retranslate();
        // In the "corporate" row contact is the second tab. Titles given by position would rename
        // it to the cloud tab's title here.
        EXPECT_EQ(dialog->TabTitles(), c.tabs);
    }
}

// The switch is "true" by "USER", which shows the cloud tab when no master password interferes, so
// only type and source decide. With a MASTER type the tab stays for the sources "USER" and "NONE"
// alone; a missing or empty source hides it. With USER_PASS the source does not count: even "TLX"
// keeps the tab.
TEST_F(ConfigurationDlgTest, AnyMasterPasswordHidesTheCloudTabWhoeverSetIt)
{
    makeAppWithDrive();
    setCloud(L"true", L"USER");
    const struct
    {
        const char* name;
        const wchar_t* type;
        const wchar_t* source; // null: not stored
        bool cloudTab;
    } cases[] = {
        {"source never stored", L"MASTER_AND_DEFAULT", nullptr, false},
        {"empty source", L"MASTER_AND_USER", L"", false},
        {"local administrator tool", L"MASTER_AND_USER", L"TLX", false},
        {"management server", L"MASTER_AND_USER", L"TRMC", false},
        {"the user's own", L"MASTER_AND_USER", L"USER", true},
        {"none", L"MASTER_AND_USER", L"NONE", true},
        {"user password only", L"USER_PASS", L"TLX", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setMaster(c.type, c.source);
        auto dialog = makeDialog(true, true);
        EXPECT_EQ(dialog->TabTitles().contains(QStringLiteral("&TRMC Cloud Settings")), c.cloudTab);
        // Checked again after re-translating, which must not bring a hidden tab back or lose a
        // shown one.
        dialog->Retranslate();
        EXPECT_EQ(dialog->TabTitles().contains(QStringLiteral("&TRMC Cloud Settings")), c.cloudTab);
    }
}

// Three dialogs, each in forced mode: one fed with page messages, one with a real password change,
// one closed untouched. OK and IsPasswordChanged are separate results, and the first dialog shows
// that OK can be enabled while the password is unchanged.
TEST_F(ConfigurationDlgTest, ForcedModeClosesWithOkOnlyAfterThePasswordChanged)
{
    makeAppWithDrive();
    setCloud(L"false", L"USER");
    auto dialog = makeDialog(false, true);
    EXPECT_FALSE(dialog->IsOkEnabled());
    // A neighbouring message number is accepted but must not enable OK, even with kPageComplete.
    EXPECT_TRUE(dialog->OnWndMsg(WM_PAGE_APPLIED + 1, kPageComplete, 0, nullptr));
    EXPECT_FALSE(dialog->IsOkEnabled());
    // Another page enables OK, whatever it reports, without counting as the change.
    dialog->OnWndMsg(WM_PAGE_APPLIED, kPageIncomplete, PageParam(dialog->Page(1)), nullptr);
    EXPECT_TRUE(dialog->IsOkEnabled());
    EXPECT_FALSE(dialog->IsPasswordChanged());

    auto forced = makeDialog(false, false);
    // The old password's field is hidden in this dialog, so the login buffer supplies the current
    // password.
    setLogin("Abcdefg1");
    typeChange(*forced, QString(), QStringLiteral("Newpass12"));
    // Typing a valid pair is not enough; only applying it enables OK.
    EXPECT_FALSE(forced->IsOkEnabled());
    // One answer for the question before the change and one for the message with its result.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbYes);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    apply(*forced);
    EXPECT_TRUE(forced->IsOkEnabled());
    EXPECT_TRUE(forced->IsPasswordChanged());
    // The login buffer has to follow the change, or later logins would use the old password.
    EXPECT_EQ(login(), "Newpass12");

    auto closed = makeDialog(false, false);
    closed->close();
    EXPECT_EQ(closed->result(), QDialog::Rejected);
    EXPECT_FALSE(closed->IsPasswordChanged());
}

// The counterpart of forced mode: kPageIncomplete from the password page leaves OK enabled, and
// closing the window gives Accepted where the forced dialog gives Rejected.
TEST_F(ConfigurationDlgTest, NormalModeKeepsOkAndTheCloseButtonAccepts)
{
    makeAppWithDrive();
    auto dialog = makeDialog(true, true);
    EXPECT_TRUE(dialog->IsOkEnabled());
    dialog->OnWndMsg(WM_PAGE_APPLIED, kPageIncomplete, PageParam(dialog->Page(0)), nullptr);
    EXPECT_TRUE(dialog->IsOkEnabled());
    dialog->close();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// One dialog goes through a chain of changes, each starting from the password the last successful
// one left: factory, First1pass, Second2pass, Third3pass. Between them come a reuse, a wrong old
// password and a failed save, none of which may move the chain on.
TEST_F(ConfigurationDlgTest, APasswordChangeOnTheDriveChecksTheOldOneAndTheHistory)
{
    makeAppWithDrive();
    ASSERT_EQ(bag().SetIntProperty(NR_PASS_ITERATIONS, 3), S_OK);
    // Without a stored sequence the history starts empty, so the entry count further down comes
    // from this test's changes alone.
    bag().DeleteProperty(NR_ITERATIONS_SEQUANCE);
    fake->saveToDrive = true;
    fake->drivePassword = DeviceDefaults::kDefaultUserPassword;
    // The login buffer and the fake drive have to start from the same password.
    setLogin(fake->drivePassword);
    auto dialog = makeDialog(true, true);
    // Returns the text of the second box, the one with the result. Refusals come second too, since
    // the question is asked before the passwords are checked. If the number of boxes is not two,
    // "<no box>" makes the comparison fail with a readable text.
    auto change = [&](const QString& oldOne, const QString& newOne)
    {
        typeChange(*dialog, oldOne, newOne);
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbYes);
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        apply(*dialog);
        const auto texts = answeredTexts();
        return texts.size() == 2 ? texts[1] : std::string("<no box>");
    };
    const QString factory = QString::fromLatin1(DeviceDefaults::kDefaultUserPassword);
    EXPECT_EQ(change(factory, QStringLiteral("First1pass")), "Password successfully changed.");
    EXPECT_EQ(change(QStringLiteral("First1pass"), QStringLiteral("Second2pass")),
              "Password successfully changed.");

    // Reuse is refused before anything reaches the drive.
    EXPECT_EQ(change(QStringLiteral("Second2pass"), QStringLiteral("First1pass")),
              "This password has already been used. Please try another password.");
    // A wrong old password changes nothing either.
    EXPECT_EQ(change(QStringLiteral("Wrong1pass"), QStringLiteral("Third3pass")),
              "Your old password is incorrect.\nPasswords are case sensitive, please make sure Caps Lock is "
              "off and "
              "try again.");
    // Two saves for four attempts: the reuse and the wrong old password stopped before the save.
    EXPECT_EQ(fake->count("SaveSecurityParameters(0)"), 2);

    // A failed save leaves the history and the login buffer as they were, so
    // the same password can be tried again and the real old one still works.
    fake->saveResults = {E_FAIL};
    // Only the absence of success is checked, not the wording of the error.
    EXPECT_NE(change(QStringLiteral("Second2pass"), QStringLiteral("Third3pass")),
              "Password successfully changed.");
    EXPECT_EQ(login(), "Second2pass");
    PasswordHistory::List history;
    ASSERT_EQ(PasswordHistory::ReadPasswordHistory(bag(), history, 3), S_OK);
    // The limit of 3 leaves room for one more entry, so a wrongly recorded Third3pass would show
    // as 3.
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(change(QStringLiteral("Second2pass"), QStringLiteral("Third3pass")),
              "Password successfully changed.");

    // Logging in to the device shows that the new password arrived there and not just in the
    // dialog.
    const std::string chosen = "Third3pass";
    DWStatusPtr unlocked = DeviceWrapper::Instance()->Login(chosen.data(), int(chosen.size()));
    EXPECT_TRUE(unlocked && unlocked->IsOk());
}

TEST_F(ConfigurationDlgTest, WithoutAHistoryLimitTheHistoryIsNeitherReadNorWritten)
{
    makeAppWithDrive();
    bag().DeleteProperty(NR_PASS_ITERATIONS);
    // A sequence left in the bag would let the read at the end succeed and hide whether this
    // change wrote one.
    bag().DeleteProperty(NR_ITERATIONS_SEQUANCE);
    auto dialog = makeDialog(true, false);
    typeChange(*dialog, QString(), QStringLiteral("Newpass12"));
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbYes);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    apply(*dialog);
    PasswordHistory::List history;
    // A negative HRESULT means that there is no history to read.
    EXPECT_LT(PasswordHistory::ReadPasswordHistory(bag(), history, 3), 0);
}

// Two saves on one page: the first has a valid name beside a phone number that is too long, the
// second has values that fit. The first must store nothing at all, not even the name.
TEST_F(ConfigurationDlgTest, TheContactTabStoresTheValuesAsTypedOrNothing)
{
    makeAppWithDrive();
    // Without this setting the contact tab is missing and Page(2) is not the contact page.
    setCloud(L"false", L"USER");
    ASSERT_EQ(bag().SetStringProperty(DEVICE_ADMINISTRATOR, L"Old"), S_OK);
    auto dialog = makeDialog(true, true);
    auto* page = qobject_cast<ConfigurationPageUserInfo*>(dialog->Page(2));
    ASSERT_TRUE(page);
    QLineEdit* name = page->findChild<QLineEdit*>(QStringLiteral("m_edtName"));
    QLineEdit* email = page->findChild<QLineEdit*>(QStringLiteral("m_edtEmail"));
    QLineEdit* phone = page->findChild<QLineEdit*>(QStringLiteral("m_edtNumber"));
    // Hides the fixture's apply(), which would click the password page's button instead.
    QPushButton* apply = page->findChild<QPushButton*>(QStringLiteral("m_btApply"));

    name->setText(QStringLiteral("New"));
    // setText does not emit textEdited, which Qt keeps for typing by the user, so the signal is
    // sent by hand.
    emit name->textEdited(name->text());
    // One character more than the slot holds.
    phone->setText(QString(ContactInfo::SlotCapacity(ContactInfo::Phone) + 1, QLatin1Char('5')));
    emit phone->textEdited(phone->text());
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    apply->click();
    std::wstring text;
    bag().GetStringProperty(DEVICE_ADMINISTRATOR, text);
    EXPECT_EQ(text, L"Old");
    // Still dirty, so the user can correct the number and apply again.
    EXPECT_TRUE(page->IsDirty());

    // No check here: an address the wizard would refuse is stored as typed.
    phone->setText(QStringLiteral("555"));
    email->setText(QStringLiteral("not-an-address"));
    emit email->textEdited(email->text());
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    apply->click();
    // Takes the last text because the box of the refused save is still in the list.
    EXPECT_EQ(answeredTexts().back(), "Data was successfully saved");
    // A second bag, initialised from the device, shows that the values were really written and are
    // not just held by bag().
    PropertyBagHddV2 fresh;
    ASSERT_EQ(fresh.Init(DeviceWrapper::Instance(), nullptr), S_OK);
    fresh.GetStringProperty(USER_EMAIL, text);
    EXPECT_EQ(text, L"not-an-address");
    fresh.GetStringProperty(DEVICE_ADMINISTRATOR, text);
    EXPECT_EQ(text, L"New");
}

// First the status texts, each on a fresh page without the dialog around it, then leaving the page
// with an unsaved choice. Statuses 3 and 4 preselect Enable; 9 shows the idle text with Enable
// off.
TEST_F(ConfigurationDlgTest, TheCloudTabShowsTheStatusAndAsksBeforeLeavingAnUnsavedChoice)
{
    makeAppWithDrive();
    const struct
    {
        int status;
        const char* text;
        bool enableSelected;
    } cases[] = {{0, "TRMC Cloud is not initialized yet.", false},
                 {1, "TRMC encountered an error and has stopped.", false},
                 {2, "TRMC Cloud is currently disabled.", false},
                 {3, "TRMC Cloud is waiting for server confirmation on registration.", true},
                 {4, "TRMC is up and running.", true},
                 {9, "TRMC is idle.", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        fake->ossStatus = c.status;
        // Queued for every row although only status 3 raises a box. The unused answer is cleared
        // at the end of the row, or it would answer a box of a later one.
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        CConfigurationPageOnlineServices page(nullptr);
        page.show();
        QApplication::processEvents();
        EXPECT_EQ(page.StatusText().toStdString(), c.text);
        EXPECT_EQ(page.findChild<QRadioButton*>(QStringLiteral("m_btnEnableOSS"))->isChecked(),
                  c.enableSelected);
        // Status 3 reminds the user to register each time the page shows.
        EXPECT_EQ(CMessageBoxDlg::TakeAnsweredRequests().size(), c.status == 3 ? 1 : 0);
        CMessageBoxDlg::ClearNextAnswers();
    }

    // Starts as disabled, so clicking Enable makes a choice that differs from the device's state.
    fake->ossStatus = 2;
    fake->calls.clear();
    CConfigurationPageOnlineServices page(nullptr);
    page.show();
    QApplication::processEvents();
    page.findChild<QRadioButton*>(QStringLiteral("m_btnEnableOSS"))->click();
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbNo);
    // Hiding the page stands for leaving its tab and raises the question.
    page.hide();
    EXPECT_EQ(answeredTexts(), std::vector<std::string>{"Do you want to apply these changes to TRMC?"});
    EXPECT_EQ(fake->count("SetOssEnabled(true)"), 0);
    page.show();
    QApplication::processEvents();
    // The choice is made again after the refusal, so that there is something unsaved to ask about.
    page.findChild<QRadioButton*>(QStringLiteral("m_btnEnableOSS"))->click();
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbYes);
    // Cleared right before hiding, so that calls made while the page was shown do not enter the
    // exact sequence below.
    fake->calls.clear();
    page.hide();
    // The worker is stopped before the store is written, and started again.
    EXPECT_EQ(fake->calls,
              (std::vector<std::string>{"StopOSS", "SetOssEnabled(true)", "StartOSS", "GetOssStatus"}));
}

} // namespace
