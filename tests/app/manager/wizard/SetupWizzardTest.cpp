// The setup wizard on a simulated drive with a scripted remote management:
// which pages it has and how they are numbered, moving through them, the
// page messages, the registration check before the Password page, the
// cancel question, Reset and the whole run on a factory drive.
#include "CSetupPageEnd.h"
#include "CSetupPagePassword.h"
#include "CSetupWizzard.h"
#include "KeyboardDlg.h"
#include "LanguageManager.h"
#include "PasswordHistory.h"
#include "Quor.h"
#include "platform/LanguageGroups.h"
#include "WizardTestSupport.h"
#include "device/PropertyIndex.h"
#include "ui/AppUtilMessageBox.h"

#include <QLineEdit>
#include <QPointer>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace
{

using namespace tbmtest;

// Creates the wizard and works its Password page for the tests below. The drive and the fake's
// answers have to be set up before makeWizard(), because the wizard chooses its pages from them
// when it is built.
class SetupWizzardTest : public WizardFixture
{
protected:
    std::unique_ptr<CSetupWizzard> makeWizard()
    {
        // The wizard has no parent widget, so the returned pointer is its only owner.
        auto wizard = std::make_unique<CSetupWizzard>(nullptr);
        wizard->show();
        // Lets the events queued by show() run before a test looks at buttons and pages.
        QApplication::processEvents();
        return wizard;
    }

    // Types a password into the Password page and applies it.
    void applyPassword(CSetupWizzard& wizard, const QString& password)
    {
        // The index is looked up each time because the page's position changes with the mode: it
        // is 1, 2 or 3.
        QWidget* page = wizard.Page(wizard.PasswordPageIndex());
        page->findChild<QLineEdit*>(QStringLiteral("m_edtPassword"))->setText(password);
        page->findChild<QLineEdit*>(QStringLiteral("m_edtConfirmPassword"))->setText(password);
        QPushButton* apply = page->findChild<QPushButton*>(QStringLiteral("m_btnApply"));
        // click() does nothing on a disabled button, so a password the page refuses is reported
        // here and not by a puzzling failure later. A failed ASSERT leaves only this helper, and
        // the calling test goes on.
        ASSERT_TRUE(apply->isEnabled());
        apply->click();
    }

    void goTo(CSetupWizzard& wizard, int page)
    {
        while (wizard.CurrentPage() < page && wizard.IsNextEnabled())
            wizard.OnBnClickedBtnNext();
        ASSERT_EQ(wizard.CurrentPage(), page);
    }
};

// The cloud page appears unless the mode is corporate, the network is disabled, tlx is set or the
// stored setting is "true". A stored "false" has the same effect as no value. Corporate mode also
// drops Contact Info. Titles count from 1 but indexes from 0, so "4. Password" is page 3.
TEST_F(SetupWizzardTest, ThePagesDependOnTheModeAndTheStoredCloudSetting)
{
    const struct
    {
        const char* name;
        bool corporate, networkDisabled, tlx;
        const wchar_t* ossEnabled; // null: not stored
        std::vector<std::string> titles;
        // Both are zero-based, and -1 means that the wizard has no cloud page.
        int passwordPage, cloudPage;
    } cases[] = {
        {"all pages",
         false,
         false,
         false,
         nullptr,
         {"1. Start", "2. TRMC Cloud", "3. Contact Info", "4. Password", "5. Finish"},
         3,
         1},
        {"cloud enabled",
         false,
         false,
         false,
         L"true",
         {"1. Start", "2. Contact Info", "3. Password", "4. Finish"},
         2,
         -1},
        {"cloud disabled",
         false,
         false,
         false,
         L"false",
         {"1. Start", "2. TRMC Cloud", "3. Contact Info", "4. Password", "5. Finish"},
         3,
         1},
        {"corporate", true, false, false, nullptr, {"1. Start", "2. Password", "3. Finish"}, 1, -1},
        {"network disabled",
         false,
         true,
         false,
         nullptr,
         {"1. Start", "2. Contact Info", "3. Password", "4. Finish"},
         2,
         -1},
        {"imposed locally",
         false,
         false,
         true,
         nullptr,
         {"1. Start", "2. Contact Info", "3. Password", "4. Finish"},
         2,
         -1},
    };
    // All rows share one application and one drive, so each row has to set all four inputs,
    // including those it wants off.
    makeAppWithDrive();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fake->corporate = c.corporate;
        fake->tlx = c.tlx;
        app->SetNetworkDisabled(c.networkDisabled);
        // Without the deletion, the "true" or "false" of an earlier row would still be stored in a
        // row that wants no value.
        if (c.ossEnabled)
            ASSERT_EQ(bag().SetStringProperty(OSS_ENABLED, c.ossEnabled), S_OK);
        else
            bag().DeleteProperty(OSS_ENABLED);
        // The page list does not have to adapt to later changes: each row builds a new wizard
        // after its settings are in place.
        auto wizard = makeWizard();
        std::vector<std::string> titles;
        for (const QString& title : wizard->TaskTitles())
            titles.push_back(title.toStdString());
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(wizard->PasswordPageIndex(), c.passwordPage);
        EXPECT_EQ(wizard->CloudPageIndex(), c.cloudPage);
        EXPECT_EQ(wizard->HasContactInfo(), !c.corporate);
        // Checks the type of the page and not just its title, so titles and pages cannot get out
        // of step unnoticed.
        EXPECT_TRUE(qobject_cast<CSetupPagePassword*>(wizard->Page(c.passwordPage)));
        EXPECT_EQ(wizard->CurrentPage(), 0);
        EXPECT_TRUE(wizard->IsNextEnabled());
        EXPECT_FALSE(wizard->IsPrevEnabled());
        EXPECT_FALSE(wizard->IsResetVisible());
    }
}

// The messages go to one wizard one after another, and each row starts from the buttons the row
// before left. "enable prev" still expects Next enabled because "applied 1" enabled it. Inserting
// or reordering rows changes what the later ones should expect.
TEST_F(SetupWizzardTest, PageMessagesSteerTheButtons)
{
    makeAppWithDrive();
    fake->corporate = true;
    auto wizard = makeWizard();
    const struct
    {
        const char* name;
        UINT message;
        WPARAM wParam;
        // 1 for a message the wizard handles and 0 for one it does not know.
        LRESULT result;
        bool next, prev;
        int cancelQuestions;
    } cases[] = {
        // Not complete disables Next even on the Start page.
        {"applied 7", WM_PAGE_APPLIED, 7, 1, false, false, 0},
        {"applied 1", WM_PAGE_APPLIED, 1, 1, true, false, 0},
        {"enable prev", WM_PAGE_ENABLE_PREV, 1, 1, true, true, 0},
        {"disable prev", WM_PAGE_ENABLE_PREV, 0, 1, true, false, 0},
        {"close wizard", WM_PAGE_CLOSE_WIZARD, 0, 1, true, false, 1},
        {"unknown", WM_USER_BASE + 124, 1, 0, true, false, 0},
        {"unknown applied-like", WM_PAGE_APPLIED + 1000, 7, 0, true, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the close message asks anything. A No is ready in every row, so a question raised
        // by any other message would be answered and then counted.
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbNo);
        // The outcome is the return value of OnWndMsg. The 42 shows that the result parameter is
        // not written to.
        LRESULT untouched = 42;
        EXPECT_EQ(wizard->OnWndMsg(c.message, c.wParam, 0, &untouched), c.result);
        EXPECT_EQ(untouched, 42);
        EXPECT_EQ(wizard->IsNextEnabled(), c.next);
        EXPECT_EQ(wizard->IsPrevEnabled(), c.prev);
        // Taking the requests also empties the log, so the number is that of this row alone.
        EXPECT_EQ(int(CMessageBoxDlg::TakeAnsweredRequests().size()), c.cancelQuestions);
        EXPECT_TRUE(wizard->isVisible());
        // Drops the No that went unused. Left in the queue, it would answer a question of a later
        // row.
        CMessageBoxDlg::ClearNextAnswers();
    }
    // Go next moves on as Next does.
    wizard->OnWndMsg(WM_PAGE_GO_NEXT, 0, 0, nullptr);
    // Next was last enabled by "applied 1" and no later row took that back, so the move is
    // allowed.
    EXPECT_EQ(wizard->CurrentPage(), 1);
}

TEST_F(SetupWizzardTest, NextAndPrevMoveOnePageAndTheListFollows)
{
    makeAppWithDrive();
    fake->hasOss = false;
    auto wizard = makeWizard();
    // The cloud page has to be there as page 1, since it is the page that holds Next back below.
    ASSERT_EQ(wizard->PageCount(), 5);
    wizard->OnBnClickedBtnNext();
    EXPECT_EQ(wizard->CurrentPage(), 1);
    EXPECT_TRUE(wizard->IsPrevEnabled());
    // The cloud page is not complete until a choice is applied.
    EXPECT_FALSE(wizard->IsNextEnabled());
    // Calling the handler directly goes past the disabled button, so this shows that the handler
    // itself refuses to leave an incomplete page.
    wizard->OnBnClickedBtnNext();
    EXPECT_EQ(wizard->CurrentPage(), 1);
    wizard->OnBnClickedBtnPrev();
    EXPECT_EQ(wizard->CurrentPage(), 0);
    EXPECT_FALSE(wizard->IsPrevEnabled());
    // Prev on the first page must do nothing, again without the help of the disabled button.
    wizard->OnBnClickedBtnPrev();
    EXPECT_EQ(wizard->CurrentPage(), 0);
    // The task list follows without moving the wizard by itself; a row two
    // ahead only shows the current page again.
    wizard->OnLbnSelchangeLstTask(2);
    EXPECT_EQ(wizard->CurrentPage(), 0);
    // The row right after the current page acts like a click on Next.
    wizard->OnLbnSelchangeLstTask(1);
    EXPECT_EQ(wizard->CurrentPage(), 1);
}

// The check needs the network enabled and status 4; with status 2 or a disabled network it is
// skipped. A failed check asks whether to go on, and only No keeps the wizard on Start. Closing
// the question without an answer moves on just as Yes does.
TEST_F(SetupWizzardTest, TheRegistrationCheckRunsBeforeThePasswordPageOnly)
{
    makeAppWithDrive();
    fake->corporate = true; // Start, Password, Finish
    const struct
    {
        const char* name;
        bool networkDisabled;
        int status;
        // The rows that skip the check still have E_FAIL ready, so a check made by mistake would
        // also raise a question.
        HRESULT check;
        int answer; // to "not registered", 0: none asked
        int checks;
        int page;
    } cases[] = {
        {"registered", false, 4, S_OK, 0, 1, 1},
        {"remote management disabled", false, 2, E_FAIL, 0, 0, 1},
        {"network disabled", true, 4, E_FAIL, 0, 0, 1},
        {"failed, Yes", false, 4, E_FAIL, AppUtil::MbYes, 1, 1},
        {"failed, No", false, 4, E_FAIL, AppUtil::MbNo, 1, 0},
        {"failed, closed", false, 4, E_FAIL, -1, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        app->SetNetworkDisabled(c.networkDisabled);
        fake->ossStatus = c.status;
        fake->checkResults = {c.check};
        // Cleared before the wizard is built, so the counts cover everything this row's wizard
        // does and nothing from earlier rows.
        fake->calls.clear();
        auto wizard = makeWizard();
        // A negative answer in the table becomes 0, the value of a box closed without pressing a
        // button. Zero in the table is already taken for "no question expected".
        if (c.answer > 0)
            CMessageBoxDlg::SetNextAnswer(c.answer);
        else if (c.answer < 0)
            CMessageBoxDlg::SetNextAnswer(0);
        wizard->OnBnClickedBtnNext();
        EXPECT_EQ(fake->count("CheckForReprovisionAction"), c.checks);
        EXPECT_EQ(wizard->CurrentPage(), c.page);
        const auto texts = answeredTexts();
        // A missing question and an extra one both fail here, since the answer column says whether
        // one is due.
        EXPECT_EQ(texts.size(), c.answer != 0 ? 1u : 0u);
        if (!texts.empty())
        {
            EXPECT_EQ(texts[0], "Your device is not registered with TRMC. Do you want to continue?");
        }
        CMessageBoxDlg::ClearNextAnswers();
    }
}

// When the question about a failed check is answered with Yes, the click must stop on the Password
// page. Leaving that page with an applied password starts the save, so running on would save
// without a further click.
TEST_F(SetupWizzardTest, YesAfterAFailedCheckStopsOnThePasswordPageEvenWithAnAppliedPassword)
{
    makeAppWithDrive();
    fake->corporate = true;
    auto wizard = makeWizard();
    wizard->OnBnClickedBtnNext();
    applyPassword(*wizard, QStringLiteral("Abcdefg1"));
    // Going back keeps the applied password, which is why the page is already complete when it is
    // entered again.
    wizard->OnBnClickedBtnPrev();
    ASSERT_EQ(wizard->CurrentPage(), 0);

    // Replaced only now, because the first Next above had to get past the check without a
    // question.
    fake->checkResults = {E_FAIL};
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbYes);
    wizard->OnBnClickedBtnNext();
    EXPECT_EQ(wizard->CurrentPage(), 1);
    // The page reports itself complete, but the click ends there.
    EXPECT_TRUE(wizard->IsNextEnabled());
    EXPECT_EQ(fake->count("SaveSecurityParameters(1)"), 0);
}

// Covers three ways to cancel: reject(), the Escape key and the Cancel button. The first two are
// answered with No and must leave the wizard as it was, while the third gets Yes and closes it.
TEST_F(SetupWizzardTest, CancellingAsksFirstAndOnlyYesCloses)
{
    makeAppWithDrive();
    fake->corporate = true;
    auto wizard = makeWizard();
    // Moves off Start first, so that a refused cancel which went back to the first page would be
    // noticed.
    wizard->OnBnClickedBtnNext();
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbNo);
    wizard->reject();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->CurrentPage(), 1);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbNo);
    QTest::keyClick(wizard.get(), Qt::Key_Escape);
    EXPECT_TRUE(wizard->isVisible());
    // One question for each of the two refused attempts, with the same text both times.
    EXPECT_EQ(answeredTexts(),
              std::vector<std::string>(
                  2, "Your device is not yet configured. Are you sure you want to cancel the Setup Wizard?"));
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbYes);
    wizard->OnBnClickedCancel();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    // A cancelled wizard must not look completed to its caller, whatever page it had reached.
    EXPECT_FALSE(wizard->IsCompleted());
}

// Runs Reset three times on one wizard: refused at the question, failing and succeeding. The
// answers are used in the order they were queued, the first for the question and the second for
// the message about the outcome.
TEST_F(SetupWizzardTest, ResetErasesOnlyAfterYesAndReportsTheOutcome)
{
    makeAppWithDrive();
    fake->corporate = true;
    auto wizard = makeWizard();
    // This question stays in the log, because the requests are not taken until after the second
    // run.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbNo);
    wizard->OnBnClickedBtnReset();
    EXPECT_EQ(fake->count("DeleteAllInfo(0)"), 0);

    fake->deleteResult = E_FAIL;
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbYes);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    wizard->OnBnClickedBtnReset();
    EXPECT_EQ(fake->count("DeleteAllInfo(0)"), 1);
    auto requests = CMessageBoxDlg::TakeAnsweredRequests();
    // One question from the refused run, then the question and the error message of the failing
    // run. The error is therefore at index 2.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[2].title, QStringLiteral("Error"));
    // Only the beginning is compared, because details of the error follow in brackets.
    EXPECT_TRUE(requests[2].text.startsWith(
        QStringLiteral("Failed to erase security info. Please restart and try again.\n\n(")));

    fake->deleteResult = S_OK;
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbYes);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    wizard->OnBnClickedBtnReset();
    requests = CMessageBoxDlg::TakeAnsweredRequests();
    // The log was emptied above, so this run has just its own question and its report.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].text, QStringLiteral("Data was successfully erased."));
    EXPECT_EQ(wizard->CurrentPage(), 0);
}

// The save starts when the wizard moves from Password to Finish. Each failure asks, and Retry
// saves again within the same click: two failures and one success make three saves and two
// questions.
TEST_F(SetupWizzardTest, FinishIsRefusedTwiceThenRetrySaves)
{
    makeAppWithDrive();
    fake->corporate = true;
    // The results are used up in order, one for each save.
    fake->saveResults = {E_FAIL, E_FAIL, S_OK};
    auto wizard = makeWizard();
    wizard->OnBnClickedBtnNext();
    applyPassword(*wizard, QStringLiteral("Abcdefg1"));
    // Both answers must be queued before the click, since the questions come up while the click is
    // still being handled.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbRetry);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbRetry);
    wizard->OnBnClickedBtnNext();
    EXPECT_EQ(wizard->CurrentPage(), 2);
    EXPECT_EQ(fake->count("SaveSecurityParameters(1)"), 3);
    EXPECT_EQ(CMessageBoxDlg::TakeAnsweredRequests().size(), 2);
    auto* end = qobject_cast<CSetupPageEnd*>(wizard->Page(2));
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->IsSuccessShown());
    EXPECT_TRUE(wizard->IsNextEnabled());
    // The successful save uses up the pending password. That is what keeps the way back and forth
    // below from saving again.
    EXPECT_FALSE(wizard->IsPasswordPending());
    // Back and forth without a new password: no second save.
    wizard->OnBnClickedBtnPrev();
    wizard->OnBnClickedBtnNext();
    EXPECT_EQ(fake->count("SaveSecurityParameters(1)"), 3);
    EXPECT_TRUE(end->IsSuccessShown());
}

// After a failed save, Abort leads to a second question, and No to that one keeps the wizard open.
// It stays on the Finish page without the success text and with Next disabled, so a failed setup
// cannot be finished. Prev still offers a way back.
TEST_F(SetupWizzardTest, AbortAndNoLeavesFinishDisabled)
{
    makeAppWithDrive();
    fake->corporate = true;
    // A single result is enough, as no Retry follows and there must be no second save.
    fake->saveResults = {E_FAIL};
    auto wizard = makeWizard();
    wizard->OnBnClickedBtnNext();
    applyPassword(*wizard, QStringLiteral("Abcdefg1"));
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbAbort);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbNo);
    wizard->OnBnClickedBtnNext();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->CurrentPage(), 2);
    EXPECT_FALSE(wizard->IsNextEnabled());
    EXPECT_TRUE(wizard->IsPrevEnabled());
    EXPECT_FALSE(qobject_cast<CSetupPageEnd*>(wizard->Page(2))->IsSuccessShown());
}

// Goes through all five pages as a user would, then looks at the drive itself and not at the
// wizard: the settings are read through a new store and the password is tried by logging in.
TEST_F(SetupWizzardTest, TheWholeWizardOnAFactoryDriveLeavesOnlyTheNewPassword)
{
    makeAppWithDrive();
    fake->hasOss = false;
    fake->saveToDrive = true;
    // The drive starts with the factory password. Together with saveToDrive this lets the logins
    // at the end see whether the password on the simulated drive was really changed.
    fake->drivePassword = DeviceDefaults::kDefaultUserPassword;
    fake->enrollResults = {true};
    auto wizard = makeWizard();
    wizard->OnBnClickedBtnNext();
    // TRMC Cloud: switched off.
    QWidget* cloud = wizard->Page(1);
    cloud->findChild<QRadioButton*>(QStringLiteral("m_btnDisableOSS"))->click();
    // The choice counts only once it is applied. Until then the page is incomplete and Next stays
    // disabled.
    cloud->findChild<QPushButton*>(QStringLiteral("m_btnApply"))->click();
    ASSERT_TRUE(wizard->IsNextEnabled());
    wizard->OnBnClickedBtnNext();
    // Contact Info.
    QWidget* contact = wizard->Page(2);
    // Typed key by key, so the fields receive the same key events as from a user.
    QTest::keyClicks(contact->findChild<QLineEdit*>(QStringLiteral("m_edtName")),
                     QStringLiteral("Drive of Ana"));
    QTest::keyClicks(contact->findChild<QLineEdit*>(QStringLiteral("m_edtEmail")),
                     QStringLiteral("ana@example.org"));
    // Applying the contact data shows a message, which needs its answer queued before the click.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    // The button on this page is named m_btApply, unlike m_btnApply on the cloud and Password
    // pages. A wrong name would make findChild return null.
    contact->findChild<QPushButton*>(QStringLiteral("m_btApply"))->click();
    ASSERT_TRUE(wizard->IsNextEnabled());
    wizard->OnBnClickedBtnNext();
    applyPassword(*wizard, QStringLiteral("Neu-Passwort7"));
    // This step saves the password and shows the result. Completing the wizard takes one more
    // Next, on the Finish page.
    wizard->OnBnClickedBtnNext();
    ASSERT_TRUE(wizard->IsNextEnabled());
    wizard->OnBnClickedBtnNext();
    EXPECT_TRUE(wizard->IsCompleted());
    // Comparing the whole list fixes the order, the cloud setting first and the save last, and
    // also rules out a registration check or a second save.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"SetOssEnabled(false)", "SetLoginPassword",
                                                     "SaveSecurityParameters(1)"}));

    // A fresh store reads back what the wizard wrote.
    PropertyBagHddV2 fresh;
    ASSERT_EQ(fresh.Init(DeviceWrapper::Instance(), nullptr), S_OK);
    std::wstring text;
    ASSERT_EQ(fresh.GetStringProperty(DEVICE_ADMINISTRATOR, text), S_OK);
    EXPECT_EQ(text, L"Drive of Ana");
    ASSERT_EQ(fresh.GetStringProperty(USER_EMAIL, text), S_OK);
    EXPECT_EQ(text, L"ana@example.org");
    PasswordHistory::List history;
    ASSERT_EQ(PasswordHistory::ReadPasswordHistory(fresh, history, 9), S_OK);
    // Only the new password is remembered. The factory password it replaced does not enter the
    // history.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(PasswordHistory::IsInPasswordHistory(history, QStringLiteral("Neu-Passwort7")));

    // Only the new password unlocks the drive.
    const std::string factory = DeviceDefaults::kDefaultUserPassword;
    DWStatusPtr refused = DeviceWrapper::Instance()->Login(factory.data(), int(factory.size()));
    // A missing status counts as refused too, so the pointer is tested before it is used.
    EXPECT_FALSE(refused && refused->IsOk());
    const std::string chosen = "Neu-Passwort7";
    DWStatusPtr unlocked = DeviceWrapper::Instance()->Login(chosen.data(), int(chosen.size()));
    EXPECT_TRUE(unlocked && unlocked->IsOk());
}

// A combo row and a language number are different things, and SlotOf() turns the first into the
// second. With all four languages listed, Spanish is language 3 but row 2, and French is language
// 2 but row 3.
TEST_F(SetupWizzardTest, TheLanguageComboListsTheInstalledGroupsAndSwitches)
{
    makeAppWithDrive();
    fake->corporate = true;
    using Groups = platform::TableLanguageGroups;
    // Only the group marked true counts as installed, so English and Spanish from the second group
    // must not appear in the list.
    const std::map<std::uint32_t, Groups::Group> germanAndFrench = {
        {1, {{platform::makeLangId(7, 1), platform::makeLangId(12, 1)}, true}},
        {2, {{platform::makeLangId(9, 1), platform::makeLangId(10, 1)}, false}}};
    const struct
    {
        const char* name;
        std::map<std::uint32_t, Groups::Group> groups;
        int current;
        // The expected names are UTF-8. "Français" is written in two pieces because the a after
        // the cedilla's bytes would otherwise be read as part of the hex escape.
        std::vector<std::string> items;
        // The row selected at the start. It is 0 when the current language is not in the list and
        // -1 when the list is empty.
        int selected;
    } cases[] = {
        {"German and French",
         germanAndFrench,
         2,
         {"Deutsch", "Fran\xc3\xa7"
                     "ais"},
         1},
        {"current not listed",
         germanAndFrench,
         0,
         {"Deutsch", "Fran\xc3\xa7"
                     "ais"},
         0},
        {"all four",
         {{1,
           {{platform::makeLangId(9, 1), platform::makeLangId(7, 1), platform::makeLangId(10, 1),
             platform::makeLangId(12, 1)},
            true}}},
         3,
         {"English", "Deutsch", "Espa\xc3\xb1ol",
          "Fran\xc3\xa7"
          "ais"},
         2},
        {"none", {}, 0, {}, -1},
    };
    useBuiltTranslations();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedService<platform::LanguageGroups, Groups> groups{std::make_shared<Groups>(c.groups)};
        // The groups are cached, so without this reset the wizard would still list those of the
        // row before.
        quor::ResetLanguageGroupCache();
        // Set before the wizard is built, because the wizard picks the starting row from the
        // current language.
        app->GetLanguageManager()->SetLanguage(c.current);
        auto wizard = makeWizard();
        QComboBox* combo = wizard->findChild<QComboBox*>(QStringLiteral("languageComboBox"));
        std::vector<std::string> items;
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(combo->itemText(i).toStdString());
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(combo->currentIndex(), c.selected);
        // An index with no item chooses nothing.
        EXPECT_EQ(wizard->SlotOf(combo->count()), -1);
        // Confirming the row shown is enough to switch. In "current not listed" the language goes
        // from 0 to that of the first row, while an empty list leaves it alone.
        wizard->OnLanguageSelected();
        EXPECT_EQ(app->GetLanguageManager()->GetLanguage(),
                  c.selected < 0 ? c.current : wizard->SlotOf(c.selected));
    }
    quor::ResetLanguageGroupCache();

    // Picking the second item of German and French switches to French and stores it.
    ScopedService<platform::LanguageGroups, Groups> groups{std::make_shared<Groups>(germanAndFrench)};
    // Starts on German, which is row 0, so that choosing row 1 is a real change. setCurrentIndex
    // sends no change signal when the row stays the same.
    app->GetLanguageManager()->SetLanguage(1);
    auto wizard = makeWizard();
    wizard->findChild<QComboBox*>(QStringLiteral("languageComboBox"))->setCurrentIndex(1);
    EXPECT_EQ(app->GetLanguageManager()->GetLanguage(), 2);
    // Starts as -1, so a read that filled in nothing cannot pass for the stored language.
    int stored = -1;
    EXPECT_EQ(bag().GetIntProperty(LANG_INDEX, stored), S_OK);
    EXPECT_EQ(stored, 2);
    // Later tests must not find the groups of this one in the cache.
    quor::ResetLanguageGroupCache();
}

} // namespace

namespace
{

using namespace tbmtest;

// Suite for the two tests of the on-screen keyboard that belongs to the Password page.
class PasswordKeyboardTest : public WizardFixture
{
};

// GetKeyboard() returns the keyboard only while it is shown, so a null result means hidden or
// closed and says nothing about whether the object still exists.
TEST_F(PasswordKeyboardTest, TheButtonOpensAndClosesTheKeyboardAndTheSuccessCloses)
{
    makeAppWithDrive();
    fake->corporate = true;
    CSetupWizzard wizard(nullptr);
    // The wizard has to be shown, because isVisible() on the button is true only when all its
    // parent widgets are visible too.
    wizard.show();
    wizard.OnBnClickedBtnNext();
    auto* page = qobject_cast<CSetupPagePassword*>(wizard.Page(wizard.PasswordPageIndex()));
    ASSERT_TRUE(page);
    QPushButton* button = page->findChild<QPushButton*>(QStringLiteral("m_keyboardButton"));
    ASSERT_TRUE(button->isVisible());
    button->click();
    ASSERT_TRUE(page->GetKeyboard());
    button->click();
    EXPECT_FALSE(page->GetKeyboard());
    button->click();
    ASSERT_TRUE(page->GetKeyboard());
    // Leaving the page hides it; the button shows it again.
    wizard.OnBnClickedBtnPrev();
    EXPECT_FALSE(page->GetKeyboard());
    // Coming back to the page does not open the keyboard by itself, so the click that follows
    // opens it. Had it been open already, that click would have closed it.
    wizard.OnBnClickedBtnNext();
    button->click();
    EXPECT_TRUE(page->GetKeyboard());
    // This password meets the default rules and both fields agree, so Apply is enabled and
    // succeeds. The success then closes the keyboard that was opened just before.
    page->findChild<QLineEdit*>(QStringLiteral("m_edtPassword"))->setText(QStringLiteral("Abcdefg1"));
    page->findChild<QLineEdit*>(QStringLiteral("m_edtConfirmPassword"))->setText(QStringLiteral("Abcdefg1"));
    page->findChild<QPushButton*>(QStringLiteral("m_btnApply"))->click();
    EXPECT_FALSE(page->GetKeyboard());
}

} // namespace

namespace
{

using namespace tbmtest;

// Follows the keyboard while the wizard window loses and regains the front. It comes back only if
// losing the front is what hid it and the page has not been left since.
TEST_F(PasswordKeyboardTest, TheKeyboardLeavesAndComesBackWithTheWizardWindow)
{
    makeAppWithDrive();
    fake->corporate = true;
    CSetupWizzard wizard(nullptr);
    wizard.show();
    wizard.OnBnClickedBtnNext();
    auto* page = qobject_cast<CSetupPagePassword*>(wizard.Page(wizard.PasswordPageIndex()));
    ASSERT_TRUE(page);
    QPushButton* button = page->findChild<QPushButton*>(QStringLiteral("m_keyboardButton"));
    button->click();
    KeyboardDlg* keyboard = page->GetKeyboard();
    ASSERT_TRUE(keyboard);
    // A QPointer turns null when its object is destroyed, so it can tell a hidden keyboard from a
    // deleted one, which GetKeyboard() cannot.
    QPointer<KeyboardDlg> same(keyboard);

    // Another window comes to the front: the keyboard goes, the object stays.
    QEvent deactivate(QEvent::WindowDeactivate);
    // The event is sent directly and handled before the call returns, so the test does not depend
    // on a window manager or on which window really has the focus.
    QApplication::sendEvent(&wizard, &deactivate);
    EXPECT_FALSE(page->GetKeyboard());
    EXPECT_FALSE(same.isNull());
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&wizard, &activate);
    EXPECT_EQ(page->GetKeyboard(), same.data());

    // Hidden while the window was in the background and the page then left:
    // coming back to the page and the window does not bring it up, the button does.
    QApplication::sendEvent(&wizard, &deactivate);
    // Leaving the page has to cancel the planned return. The activation comes only after the page
    // is current again, so the page being hidden cannot be what keeps the keyboard away.
    wizard.OnBnClickedBtnPrev();
    wizard.OnBnClickedBtnNext();
    QApplication::sendEvent(&wizard, &activate);
    EXPECT_FALSE(page->GetKeyboard());
    button->click();
    // The button shows the existing keyboard again and does not create a second one.
    EXPECT_EQ(page->GetKeyboard(), same.data());

    // A closed keyboard does not come back with the window.
    button->click();
    ASSERT_FALSE(page->GetKeyboard());
    // The keyboard is already closed when the window loses the front, so there is nothing to bring
    // back on the activation that follows.
    QApplication::sendEvent(&wizard, &deactivate);
    QApplication::sendEvent(&wizard, &activate);
    EXPECT_FALSE(page->GetKeyboard());
}

} // namespace
