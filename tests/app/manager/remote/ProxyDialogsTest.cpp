// What the proxy dialogs let through, how the options dialog reports its
// choice, and when the proxy prompt comes back.
#include "CMessageBoxDlg.h"
#include "HtmlClient.h"
#include "PropertyBagHddV2.h"
#include "ProxyLoginDlg.h"
#include "ProxyManager.h"
#include "ProxyOptionsDialog.h"
#include "ProxySettings.h"
#include "StoreTestSupport.h"

#include "CaseName.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace
{
// The tests work the real dialogs by their child widgets: a zero-delay timer is set first, then
// the dialog runs its own event loop, in which the timer types and clicks. Message boxes are
// answered in advance, and the requests they record are counted afterwards. The prompt tests join
// a proxy manager to a property bag on a fake drive and check both what was asked and what was
// stored. The login dialog, the prepared answers, the asked flag and the closing callback are
// shared by the whole process, so the fixtures reset those they use.
constexpr int kYes = 0x4000;
constexpr int kNo = 0x10000;

// The texts are UTF-8. accepted decides two expectations: how the dialog ended and whether a
// message box appeared.
struct FieldCase
{
    const char* name;
    const char* address;
    const char* user;
    const char* password;
    bool accepted;
};

// The drive keeps a proxy as one text, address|type|user|password. A bar in the address or user
// would shift the fields after it, while the password comes last and may hold one. Letters within
// Latin-1 pass and those beyond it are refused.
const FieldCase kFields[] = {
    {"Plain", "10.0.0.1:3128", "alice", "pw", true},
    {"PasswordMayHoldBars", "10.0.0.1:3128", "alice", "p|w", true},
    {"LatinOneLetters", "10.0.0.1:3128", "J\xc3\xb6rg", "m\xc3\xbc", true},
    {"BarInAddress", "10.0.0.1|3128", "alice", "pw", false},
    {"BarInUser", "10.0.0.1:3128", "al|ice", "pw", false},
    {"BeyondLatinOne", "10.0.0.1:3128", "\xe7\x94\xa8\xe6\x88\xb7", "pw", false},
};

class ProxyLoginFieldsTest : public ::testing::TestWithParam<FieldCase>
{
protected:
    // The dialog is one per process; without this the next case would start with the one this case
    // used.
    void TearDown() override { ProxyLoginDlg::Destroy(); }
};

TEST_P(ProxyLoginFieldsTest, OkTakesOnlyWhatTheDriveKeepsAsTyped)
{
    const FieldCase& c = GetParam();
    ProxyLoginDlg* dialog = ProxyLoginDlg::Instance();
    dialog->findChild<QLineEdit*>(QStringLiteral("m_ebAddress"))->setText(QString::fromUtf8(c.address));
    dialog->findChild<QLineEdit*>(QStringLiteral("m_ebUserName"))->setText(QString::fromUtf8(c.user));
    dialog->findChild<QLineEdit*>(QStringLiteral("m_ebPassword"))->setText(QString::fromUtf8(c.password));
    CMessageBoxDlg::ClearNextAnswers();
    // Drops requests recorded by earlier tests, since the number of boxes is compared below.
    CMessageBoxDlg::TakeAnsweredRequests();
    // A refused OK raises a message box. The answer prepared here ends it without a user.
    CMessageBoxDlg::SetNextAnswer(0x400);
    int result = -1;
    // The timer cannot fire before exec runs the event loop, so the click reaches a dialog that is
    // already open.
    QTimer::singleShot(0,
                       [&]
                       {
                           dialog->findChild<QPushButton*>(QStringLiteral("m_btnOk"))->click();
                           // A refused OK leaves the dialog open; Cancel then ends it.
                           if (dialog->isVisible())
                               dialog->reject();
                       });
    result = dialog->exec();
    EXPECT_EQ(result, c.accepted ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(CMessageBoxDlg::TakeAnsweredRequests().size(), c.accepted ? 0 : 1);
    CMessageBoxDlg::ClearNextAnswers();
}

INSTANTIATE_TEST_SUITE_P(Fields, ProxyLoginFieldsTest, ::testing::ValuesIn(kFields), tbmtest::CaseName());

TEST(ProxyLoginLength, RecordOverTheSlotIsRefused)
{
    std::wstring record, problem;
    // With type 0 the record adds |http|u|p, nine characters, to the address. So 180 letters make
    // 189 characters, which fit, and 195 make 204, which do not. The exact limit between the two
    // is not tested.
    EXPECT_TRUE(ProxySettings::ComposeRecord(std::string(180, 'a'), 0, "u", "p", record, problem));
    EXPECT_FALSE(ProxySettings::ComposeRecord(std::string(195, 'a'), 0, "u", "p", record, problem));
    EXPECT_FALSE(problem.empty());
}

struct ChoiceCase
{
    const char* name;
    const char* button; // null: Escape
    int choice;
};

const ChoiceCase kChoices[] = {
    {"RetryWithProxy", "m_btnChange", ProxyOptionsDialog::kRetryWithProxy},
    {"RetryWithoutProxy", "m_btnRetry", ProxyOptionsDialog::kRetryWithoutProxy},
    {"CloseSetup", "m_btnClose", ProxyOptionsDialog::kClose},
    {"EscapeCloses", nullptr, ProxyOptionsDialog::kClose},
};

class ProxyOptionsChoiceTest : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(ProxyOptionsChoiceTest, ChoiceOfTheWayItEnded)
{
    ProxyOptionsDialog dialog;
    // Until the dialog has ended there is no choice, which keeps an unfinished dialog apart from a
    // closed one.
    EXPECT_EQ(dialog.Choice(), ProxyOptionsDialog::kNone);
    EXPECT_EQ(dialog.size(), QSize(480, 175));
    QTimer::singleShot(0,
                       [&]
                       {
                           if (GetParam().button)
                               dialog.findChild<QPushButton*>(QLatin1String(GetParam().button))->click();
                           else
                           {
                               QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                               // sendEvent delivers before it returns, so the event may live on
                               // the stack, and the key needs no window focus.
                               QCoreApplication::sendEvent(&dialog, &escape);
                           }
                       });
    dialog.exec();
    EXPECT_EQ(dialog.Choice(), GetParam().choice);
}

INSTANTIATE_TEST_SUITE_P(Choices, ProxyOptionsChoiceTest, ::testing::ValuesIn(kChoices), tbmtest::CaseName());

class ProxyPromptRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bound = std::make_unique<storetest::BoundFake>(storetest::ErasedFlash());
        ASSERT_EQ(bag.Init(&bound->proxy, nullptr), S_OK);
        manager.SetPropertyBag(&bag);
        // The flag outlives the manager object, so a prompt in an earlier test would otherwise
        // silence the one under test.
        ProxyManager::ResetAskedInProcess();
        CMessageBoxDlg::ClearNextAnswers();
        CMessageBoxDlg::TakeAnsweredRequests();
    }
    void TearDown() override
    {
        HtmlClient::SetClosingCallback(nullptr);
        CMessageBoxDlg::ClearNextAnswers();
        ProxyLoginDlg::Destroy();
    }
    // Answers the question, then the dialog with OK after typing a proxy, or Cancel.
    void Prompt(bool askFirst, int answer, bool ok)
    {
        if (askFirst)
            CMessageBoxDlg::SetNextAnswer(answer);
        // Set before OnConnectionFailed because that call does not return while its dialog is
        // open. The lambda copies ok, as it may run after Prompt has returned when no dialog came
        // up.
        QTimer::singleShot(
            0,
            [ok]
            {
                ProxyLoginDlg* dialog = ProxyLoginDlg::Instance();
                // Instance gives a dialog even when none was opened, so visibility tells whether
                // there is one to answer.
                if (!dialog->isVisible())
                    return;
                dialog->findChild<QLineEdit*>(QStringLiteral("m_ebAddress"))
                    ->setText(QStringLiteral("10.9.9.9:1080"));
                dialog->findChild<QComboBox*>(QStringLiteral("m_cbType"))->setCurrentIndex(2);
                dialog->findChild<QLineEdit*>(QStringLiteral("m_ebUserName"))->setText(QStringLiteral("u"));
                dialog->findChild<QLineEdit*>(QStringLiteral("m_ebPassword"))->setText(QStringLiteral("p"));
                dialog
                    ->findChild<QPushButton*>(ok ? QStringLiteral("m_btnOk") : QStringLiteral("m_btnCancel"))
                    ->click();
            });
        manager.OnConnectionFailed(askFirst, false);
    }

    // Members are destroyed in reverse order: the manager, then the bag it points to, then the
    // fake drive under the bag.
    std::unique_ptr<storetest::BoundFake> bound;
    PropertyBagHddV2 bag;
    ProxyManager manager;
};

TEST_F(ProxyPromptRulesTest, OncePerProcessAndCancelChangesNothing)
{
    manager.SetAddress("kept:1", false);
    // Yes opens the dialog and Cancel ends it. That uses up the prompt of this process, but
    // GetAsked stays false and the address is kept.
    Prompt(true, kYes, false);
    EXPECT_EQ(manager.GetAddress(false), "kept:1");
    EXPECT_TRUE(ProxyManager::WasAskedInProcess());
    EXPECT_FALSE(manager.GetAsked());
    EXPECT_EQ(CMessageBoxDlg::TakeAnsweredRequests().size(), 1);
    // Neither the question nor the dialog appears this time, so the prepared Yes is left over
    // until TearDown clears it.
    Prompt(true, kYes, true);
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
    EXPECT_EQ(manager.GetAddress(false), "kept:1");
}

TEST_F(ProxyPromptRulesTest, NoMeansNoDialog)
{
    Prompt(true, kNo, true);
    EXPECT_EQ(manager.GetAddress(false), "");
    // Answering No leaves the flag unset; in the cancel test it was set once the dialog had been
    // shown.
    EXPECT_FALSE(ProxyManager::WasAskedInProcess());
}

TEST_F(ProxyPromptRulesTest, FirstSetupOfAnAdministratorsDriveAsksAgain)
{
    ASSERT_EQ(bag.SetStringProperty(OSS_ENABLED, L"true"), S_OK);
    // Management switched on with this source lifts the limit of one prompt per process.
    ASSERT_EQ(bag.SetStringProperty(OSS_SOURCE, L"TLX"), S_OK);
    Prompt(true, kYes, true);
    EXPECT_EQ(manager.GetAddress(false), "10.9.9.9:1080");
    // The manager's type is not the position in the combo box: Prompt chose index 2 and the
    // manager reports 5.
    EXPECT_EQ(manager.GetType(false), 5);
    EXPECT_TRUE(manager.GetAsked());
    // Emptied so that the address found after the second prompt can only come from that prompt.
    manager.SetAddress("", false);
    Prompt(true, kYes, true);
    EXPECT_EQ(manager.GetAddress(false), "10.9.9.9:1080");
    EXPECT_EQ(CMessageBoxDlg::TakeAnsweredRequests().size(), 2);
}

TEST_F(ProxyPromptRulesTest, ClosingApplicationAsksNothing)
{
    // The manager has to look at this callback before it asks, so neither the question nor the
    // dialog comes up.
    HtmlClient::SetClosingCallback([] { return true; });
    Prompt(true, kYes, true);
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
    EXPECT_EQ(manager.GetAddress(false), "");
}

TEST_F(ProxyPromptRulesTest, TrayStoresTheTypedProxyOrNothing)
{
    EXPECT_EQ(ProxySettings::StoreUserRecord(bag, "10.2.2.2:1080", 1, "u", "p|q"), S_OK);
    std::wstring stored, source;
    ASSERT_EQ(bag.GetStringProperty(PROXY_SETTINGS, stored), S_OK);
    // Type 1 is written as the word socks4, and the bar in the password stays as typed because
    // nothing follows that field.
    EXPECT_EQ(stored, L"10.2.2.2:1080|socks4|u|p|q");
    ASSERT_EQ(bag.GetStringProperty(PROXY_SOURCE, source), S_OK);
    EXPECT_EQ(source, L"USER");
    // A bar in the user name is refused before anything is written, so the record stored above is
    // read back unchanged.
    EXPECT_EQ(ProxySettings::StoreUserRecord(bag, "10.3.3.3:1080", 0, "a|b", "p"), E_INVALIDARG);
    ASSERT_EQ(bag.GetStringProperty(PROXY_SETTINGS, stored), S_OK);
    EXPECT_EQ(stored, L"10.2.2.2:1080|socks4|u|p|q");
}

TEST_F(ProxyPromptRulesTest, SavedProxyBecomesTheDrivesRecord)
{
    manager.SetAddress("10.1.1.1:8080", false);
    manager.SetType(0, false);
    manager.SaveProxySettingsToDevice();
    std::wstring stored, source;
    ASSERT_EQ(bag.GetStringProperty(PROXY_SETTINGS, stored), S_OK);
    // With no user or password set, both fields are still written as empty, hence the two bars at
    // the end.
    EXPECT_EQ(stored, L"10.1.1.1:8080|http||");
    ASSERT_EQ(bag.GetStringProperty(PROXY_SOURCE, source), S_OK);
    EXPECT_EQ(source, L"USER");
    EXPECT_TRUE(manager.IsDeviceSet());
}
} // namespace
