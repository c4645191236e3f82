// The wizard's Contact Info and TRMC Cloud pages on their own, on a
// simulated drive: what they require, store and report to the wizard.
#include "CSetupPageOnlineServices.h"
#include "CSetupPageUserInfo.h"
#include "CUserInfoDlg.h"
#include "ConfigurationPageUserInfo.h"
#include "ContactInfo.h"
#include "WizardTestSupport.h"
#include "device/PropertyIndex.h"
#include "ui/AppUtilMessageBox.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using namespace tbmtest;

// Collects what a page reports to its container.
struct Reports : QObject
{
    // The wParam of each WM_PAGE_APPLIED in the order of arrival. Tests note its size before a
    // step and compare it afterwards to show that the step sent nothing.
    std::vector<WPARAM> applied;
    // The connection has this object as its context, so Qt drops it when either the page or the
    // collector is destroyed. Messages other than WM_PAGE_APPLIED are ignored.
    void listen(WizardPage* page)
    {
        QObject::connect(page, &WizardPage::OnWndMsg_SI, this,
                         [this](UINT message, WPARAM wParam, LPARAM, LRESULT*)
                         {
                             if (message == WM_PAGE_APPLIED)
                                 applied.push_back(wParam);
                         });
    }
    // Gives 0 when nothing has been reported yet, so comparing it with a constant proves that a
    // report came only if that constant is not 0.
    WPARAM last() const { return applied.empty() ? 0 : applied.back(); }
};

// Each test starts with a page that is built but not yet shown, over a store without contact
// values. A test can therefore set properties first and then call show() to see how the page takes
// them up.
class ContactPageTest : public WizardFixture
{
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        makeAppWithDrive();
        // Removed before the page is built, so that a contact value already in the store cannot
        // appear in a field or hide a missing write.
        for (int field = 0; field < ContactInfo::FieldCount; ++field)
            bag().DeleteProperty(ContactInfo::PropertyOf(field));
        page = std::make_unique<CSetupPageUserInfo>(nullptr);
        reports.listen(page.get());
    }
    // The page goes first, while the application and its drive still exist; the base class then
    // takes those down.
    void TearDown() override
    {
        page.reset();
        WizardFixture::TearDown();
    }
    // The name must be the object name of a line edit on the page. findChild gives null for any
    // other name, and the callers use the result at once.
    QLineEdit* edit(const char* name) { return page->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // Replaces the field's text as the user would, so that the page sees an edit.
    void type(const char* name, const QString& text)
    {
        // An empty field gets a character first, so that the Backspace below has something to
        // delete. Typing "" into an empty field thus still counts as an edit: one character
        // appears, is selected and is deleted, and the field ends up empty.
        if (edit(name)->text().isEmpty())
            QTest::keyClick(edit(name), Qt::Key_X);
        edit(name)->selectAll();
        QTest::keyClick(edit(name), Qt::Key_Backspace);
        QTest::keyClicks(edit(name), text);
    }
    // click() does nothing on a disabled button, so the page must have noticed an edit before this
    // has any effect.
    void apply() { page->findChild<QPushButton*>(QStringLiteral("m_btApply"))->click(); }
    // The marker tells a property that is absent from one that is stored as an empty string, which
    // a plain empty result could not.
    std::wstring stored(int property)
    {
        std::wstring text = L"<not set>";
        bag().GetStringProperty(property, text);
        return text;
    }
    // Handles the pending events as well, so that what the page does on being shown is finished
    // before a test looks at fields or reports.
    void show()
    {
        page->show();
        QApplication::processEvents();
    }

    std::unique_ptr<CSetupPageUserInfo> page;
    Reports reports;
};

// The hidden-area commands the drive received, from the wire trace: chunk
// writes (0xA3) and sector erases (0xA7), in order.
std::vector<int> HiddenWrites(const std::vector<std::string>& trace, const std::string& serial)
{
    std::vector<int> writes;
    // Selects the reports sent to this one drive. Lines for other drives, other directions or
    // other kinds of traffic do not begin with it.
    const std::string prefix = "hid " + serial + " out ";
    // How many of the following reports carry data of the last command and must be skipped.
    int dataReports = 0;
    for (const std::string& line : trace)
    {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::vector<std::uint8_t> report;
        // Two hex digits make one byte; a single digit left over at the end of the line is
        // dropped.
        for (std::size_t i = prefix.size(); i + 1 < line.size(); i += 2)
            report.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
        // The data reports of a write follow its command report.
        if (dataReports > 0)
        {
            // Data reports are counted off and not examined, because their content could happen to
            // look like a command.
            --dataReports;
            continue;
        }
        // A command report holds a USB mass-storage command block wrapper behind one leading byte.
        // All offsets are therefore one higher than in the wrapper itself: the length is at 9, the
        // direction at 13 and the command bytes start at 16. The size check covers index 19, the
        // highest one read below.
        if (report.size() < 20 || std::string(report.begin() + 1, report.begin() + 5) != "USBC")
            continue;
        if (report[18] == 0x40 && (report[19] == 0xA3 || report[19] == 0xA7))
            writes.push_back(report[19]);
        // The length is little-endian. The top byte is made unsigned before the shift, since a
        // value of 0x80 or more would not fit a signed int.
        const unsigned length =
            report[9] | (report[10] << 8) | (report[11] << 16) | (unsigned(report[12]) << 24);
        // A direction byte of 0 means that the data goes to the drive, so it follows as out
        // reports of 64 bytes, rounded up: 512 bytes give 8 reports, 65 give 2 and 0 give none.
        // For reads there is nothing to skip. This count is needed after other commands too, not
        // just after the two that are collected.
        if (report[13] == 0x00)
            dataReports = static_cast<int>((length + 63) / 64);
    }
    return writes;
}

TEST_F(ContactPageTest, RemoteManagementRequiresNamePhoneAndEmail)
{
    // Set after the page was built, so the test also relies on the page looking at this property
    // when it is shown or later.
    ASSERT_EQ(bag().SetStringProperty(OSS_ENABLED, L"true"), S_OK);
    show();
    EXPECT_EQ(reports.last(), kPageIncomplete);
    // Each row fills one more field than the row before, so a different check is the first to
    // fail: name, then phone, then email, then the form of the address. The last address has an @
    // but no dot after it.
    const struct
    {
        const char* name;
        const char* phone;
        const char* email;
        const char* message;
    } cases[] = {
        {"", "", "", "The Device Name is a required field."},
        {"Ana", "", "", "The Phone number is a required field."},
        {"Ana", "555", "", "The Email is a required field."},
        {"Ana", "555", "ana@example", "The Email field is not a valid e-mail address."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        type("m_edtName", QString::fromUtf8(c.name));
        type("m_edtNumber", QString::fromUtf8(c.phone));
        type("m_edtEmail", QString::fromUtf8(c.email));
        // The answer must be waiting before the click, because the box opens and is answered
        // inside apply().
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        apply();
        EXPECT_EQ(answeredTexts(), std::vector<std::string>{c.message});
        // From the second row on the name is filled in and valid, so it would be in the store if
        // the page wrote fields before it had checked them all.
        EXPECT_NE(stored(DEVICE_ADMINISTRATOR), L"Ana");
        EXPECT_TRUE(page->IsDirty());
    }
}

TEST_F(ContactPageTest, WithoutRemoteManagementEmptyFieldsAreStoredButABadEmailIsNot)
{
    show();
    EXPECT_EQ(reports.last(), kPageComplete);
    // The email is optional here, but one that is filled in must still have the form of an
    // address.
    type("m_edtEmail", QStringLiteral("nobody@nowhere"));
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    apply();
    EXPECT_EQ(answeredTexts(), std::vector<std::string>{"The Email field is not a valid e-mail address."});
    edit("m_edtEmail")->clear();
    // clear() does not emit textEdited, so a character is typed to give the page an edit by the
    // user. The field is then emptied again, and Apply finds every field empty.
    type("m_edtID", QStringLiteral("x"));
    edit("m_edtID")->clear();
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    apply();
    EXPECT_EQ(answeredTexts(), std::vector<std::string>{"Data was successfully saved"});
    // The properties were deleted in SetUp, so an empty string instead of the marker from stored()
    // proves that the page wrote the empty values and did not pass over them.
    for (int field = 0; field < ContactInfo::FieldCount; ++field)
        EXPECT_EQ(stored(ContactInfo::PropertyOf(field)), L"") << ContactInfo::PropertyName(field);
    EXPECT_EQ(reports.last(), kPageComplete);
    EXPECT_FALSE(page->IsDirty());
}

TEST_F(ContactPageTest, BlanksAreTrimmedInTheFieldsButStoredAndCommentsCut)
{
    show();
    type("m_edtName", QStringLiteral("  Ana  "));
    // Longer than the page stores: of these 300 characters the first 249 reach the drive, and no
    // refusal is shown for the rest.
    page->findChild<QPlainTextEdit*>(QStringLiteral("m_edtComments"))
        ->setPlainText(QString(300, QLatin1Char('c')));
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    apply();
    EXPECT_EQ(edit("m_edtName")->text(), QStringLiteral("Ana"));
    // Trimming happens in the field alone. The store gets the text with two blanks on either side,
    // which is why filling the fields again shows them once more.
    EXPECT_EQ(stored(DEVICE_ADMINISTRATOR), L"  Ana  ");
    EXPECT_EQ(stored(USER_COMMENTS), std::wstring(249, L'c'));
    // Filling the fields brings the stored value back as it was typed.
    page->FillFields();
    EXPECT_EQ(edit("m_edtName")->text(), QStringLiteral("  Ana  "));
}

TEST_F(ContactPageTest, AValueTheDriveCannotHoldIsRefusedAndNothingIsWritten)
{
    // A value to recognise afterwards: if it is still there, the refused Apply did not write the
    // name either.
    ASSERT_EQ(bag().SetStringProperty(DEVICE_ADMINISTRATOR, L"Old name"), S_OK);
    show();
    const int phoneSlot = ContactInfo::SlotCapacity(ContactInfo::Phone);
    ASSERT_GT(phoneSlot, 0);
    // Keeps phoneSlot + 1 within kFieldLength, so that the long number below is refused because of
    // the phone's own slot and not because of the general length.
    ASSERT_LT(phoneSlot, ContactInfo::kFieldLength);
    // The two rows break different rules: one character more than the slot takes, and a single
    // character that is short enough but has no place in Latin-1.
    const struct
    {
        const char* name;
        const char* field;
        QString value;
        const char* label;
    } cases[] = {
        {"too long", "m_edtNumber", QString(phoneSlot + 1, QLatin1Char('5')), "Phone Number"},
        {"beyond Latin-1", "m_edtDepartment", QString::fromUtf8("\xe5\xad\x97"), "Department"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A valid change next to the bad one. It must stay out of the store, since one refused
        // value stops the whole save.
        type("m_edtName", QStringLiteral("New name"));
        // Set as typed: the test keyboard knows no characters beyond ASCII.
        edit(c.field)->setText(c.value);
        // setText() does not emit textEdited, so the signal is sent by hand to make the page see
        // an edit.
        emit edit(c.field)->textEdited(c.value);
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        apply();
        const auto texts = answeredTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(c.label), std::string::npos) << texts[0];
        EXPECT_EQ(stored(DEVICE_ADMINISTRATOR), L"Old name");
        EXPECT_TRUE(page->IsDirty());
        // Removes the bad value, so that the next row is refused for its own field and the label
        // in the message is the right one.
        edit(c.field)->clear();
    }
}

TEST_F(ContactPageTest, TheRefusalNamesTheFieldWithoutItsColonInEveryLanguage)
{
    useBuiltTranslations();
    // The configuration's form shows the same refusal, so both forms are open while the language
    // changes and both are checked in each language.
    ConfigurationPageUserInfo configuration(nullptr);
    configuration.show();
    show();
    const struct
    {
        int slot;
        const char* opening; // the message up to the field's name and the word after it
    } cases[] = {
        {LanguageManager::kEnglish, "The Comments field is"},
        {LanguageManager::kGerman, "Das Feld Kommentare ist"},
        // The French label reads "Commentaires :", with a blank before the colon.
        {LanguageManager::kFrench, "Le champ Commentaires est"},
        {LanguageManager::kSpanish, "El campo Comentarios es"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(LanguageManager::LocaleName(c.slot));
        ASSERT_TRUE(app->GetLanguageManager()->SetLanguage(c.slot));
        // The casts give the list one element type, which it could not deduce from two different
        // page classes.
        for (QWidget* form : {static_cast<QWidget*>(page.get()), static_cast<QWidget*>(&configuration)})
        {
            // A character the drive's store cannot keep.
            form->findChild<QPlainTextEdit*>(QStringLiteral("m_edtComments"))
                ->setPlainText(QString::fromUtf8("\xe5\xad\x97"));
            CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
            form->findChild<QPushButton*>(QStringLiteral("m_btApply"))->click();
            const auto texts = answeredTexts();
            ASSERT_EQ(texts.size(), 1u);
            // rfind() from position 0 tests whether the text starts with the opening. "The
            // Comments: field is" would fail, because the colon stands where the blank is
            // expected.
            EXPECT_EQ(texts[0].rfind(c.opening, 0), 0u) << texts[0];
        }
    }
}

TEST_F(ContactPageTest, EditsSurviveLeavingThePageAndCancelRestoresTheStoredValues)
{
    ASSERT_EQ(bag().SetStringProperty(DEVICE_ADMINISTRATOR, L"Stored"), S_OK);
    show();
    type("m_edtName", QStringLiteral("Typed"));
    // The page was complete when shown; an edit that is not applied makes it incomplete.
    EXPECT_EQ(reports.last(), kPageIncomplete);
    page->hide();
    // Showing the page again must not refill it from the store while there are edits, or "Typed"
    // would turn back into "Stored".
    show();
    EXPECT_EQ(edit("m_edtName")->text(), QStringLiteral("Typed"));
    EXPECT_EQ(reports.last(), kPageIncomplete);
    // Cancel drops the edit and refills the fields. Nothing is left to save, so the page is
    // complete again and Apply is disabled.
    page->findChild<QPushButton*>(QStringLiteral("m_btCancel"))->click();
    EXPECT_EQ(edit("m_edtName")->text(), QStringLiteral("Stored"));
    EXPECT_FALSE(page->IsDirty());
    EXPECT_EQ(reports.last(), kPageComplete);
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("m_btApply"))->isEnabled());
}

class CloudPageTest : public WizardFixture
{
protected:
    // Called by each test and not by SetUp, so that a test can first script the fake services the
    // page asks. The reports are connected before show() in order to catch what the page sends on
    // being shown.
    void make()
    {
        makeAppWithDrive();
        page = std::make_unique<CSetupPageOnlineServices>(nullptr);
        reports.listen(page.get());
        page->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        page.reset();
        WizardFixture::TearDown();
    }
    QRadioButton* radio(const char* name)
    {
        return page->findChild<QRadioButton*>(QString::fromLatin1(name));
    }
    QPushButton* button(const char* name) { return page->findChild<QPushButton*>(QString::fromLatin1(name)); }

    std::unique_ptr<CSetupPageOnlineServices> page;
    Reports reports;
};

TEST_F(CloudPageTest, DisableCompletesAtOnceEnableOnlyAfterRegistering)
{
    make();
    EXPECT_TRUE(radio("m_btnEnableOSS")->isChecked());
    radio("m_btnDisableOSS")->click();
    button("m_btnApply")->click();
    EXPECT_EQ(reports.last(), kPageComplete);
    // Another radio after a successful Apply enables Apply but sends nothing.
    const std::size_t sent = reports.applied.size();
    radio("m_btnEnableOSS")->click();
    EXPECT_TRUE(button("m_btnApply")->isEnabled());
    EXPECT_EQ(reports.applied.size(), sent);
    // Saving Enable does not complete the page by itself; the drive must also be registered, which
    // the steps below do.
    button("m_btnApply")->click();
    EXPECT_EQ(reports.last(), kPageIncomplete);

    // Blanks only count as empty; nothing is sent to the server then.
    page->findChild<QLineEdit*>(QStringLiteral("m_edtcodeOSS"))->setText(QStringLiteral("   "));
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    button("m_pushBtnEnroll")->click();
    EXPECT_EQ(answeredTexts(), std::vector<std::string>{"TRMC Cloud Account ID cannot be empty."});
    EXPECT_EQ(fake->count("EnrollToCloud"), 0);

    // The first request fails and the second succeeds, so the page has to stay incomplete once and
    // allow another try.
    fake->enrollResults = {false, true};
    // The blanks around the ID are cut before it is sent: " acct/42 " arrives as "acct/42".
    page->findChild<QLineEdit*>(QStringLiteral("m_edtcodeOSS"))->setText(QStringLiteral(" acct/42 "));
    button("m_pushBtnEnroll")->click();
    EXPECT_EQ(reports.last(), kPageIncomplete);
    button("m_pushBtnEnroll")->click();
    EXPECT_EQ(reports.last(), kPageComplete);
    EXPECT_EQ(fake->enrolledId, L"acct/42");
    // The long request runs off the GUI thread, behind the progress dialog.
    EXPECT_FALSE(fake->enrolledOnGuiThread);
    // The whole list is compared, so an additional recorded call would fail the test. The attempt
    // with blanks left no entry between the second SetOssEnabled and the first EnrollToCloud.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"SetOssEnabled(false)", "SetOssEnabled(true)",
                                                     "EnrollToCloud", "EnrollToCloud"}));
}

TEST_F(CloudPageTest, AFailedSaveIsNotAppliedWhenThePageIsShownAgain)
{
    make();
    // One failure for the one Apply; a further call would get S_OK, as the queue is then empty.
    fake->setOssResults = {E_FAIL};
    radio("m_btnDisableOSS")->click();
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    button("m_btnApply")->click();
    EXPECT_EQ(answeredTexts(), std::vector<std::string>{"Failed to save user options."});
    EXPECT_FALSE(page->IsApplied());
    // Counted after the failed Apply, so the comparison below covers only what hiding and showing
    // the page sends.
    const std::size_t sent = reports.applied.size();
    page->hide();
    page->show();
    QApplication::processEvents();
    // Not applied: Apply offered again, and the wizard's Next not enabled.
    EXPECT_EQ(reports.applied.size(), sent);
    EXPECT_TRUE(button("m_btnApply")->isEnabled());
}

TEST_F(CloudPageTest, AMasterPasswordFromTheServerKeepsDisableOff)
{
    // Must be set before make(), which builds and shows the page.
    fake->trmcMaster = true;
    make();
    EXPECT_FALSE(radio("m_btnDisableOSS")->isEnabled());
}

} // namespace

namespace
{

using namespace tbmtest;

class UserInfoDlgTest : public WizardFixture
{
};

TEST_F(UserInfoDlgTest, LimitedShowsNameAndPhoneOnly)
{
    // No drive is opened: the dialog gets its texts through the constructor.
    makeApp();
    const struct
    {
        bool limited;
        QSize size;
        bool emailShown;
    } cases[] = {{true, QSize(325, 110), false}, {false, QSize(325, 243), true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.limited ? "limited" : "full");
        CUserInfoDlg dialog(c.limited, QStringLiteral("Ana"), QStringLiteral("555"),
                            QStringLiteral("a@b.org"), QStringLiteral("Sales"), QStringLiteral("Note"),
                            nullptr);
        dialog.show();
        EXPECT_EQ(dialog.size(), c.size);
        QLineEdit* email = dialog.findChild<QLineEdit*>(QStringLiteral("m_lineEditEmail"));
        EXPECT_EQ(email->isVisible(), c.emailShown);
        // In the limited form the address is not just hidden, it is not put into the field at all,
        // although the constructor was given one.
        EXPECT_EQ(email->text(), c.emailShown ? QStringLiteral("a@b.org") : QString());
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("m_lineEditPhone"))->text(),
                  QStringLiteral("555"));
        EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("m_lineEditName"))->isReadOnly());
        dialog.findChild<QPushButton*>(QStringLiteral("m_btnOk"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

// What the drive sees of an Apply: the wizard's page saves the six values
// in one flush, the configuration's page writes them one by one, each
// reaching the drive on its own.
TEST_F(ContactPageTest, TheWizardSavesOnceTheConfigurationOncePerValue)
{
    const char* fields[] = {"m_edtName", "m_edtID", "m_edtNumber", "m_edtEmail", "m_edtDepartment"};
    show();
    // mid(5) cuts off "m_edt", so each field gets a text of its own: "m_edtName" becomes "w-Name".
    for (const char* field : fields)
        type(field, QStringLiteral("w-") + QString::fromLatin1(field).mid(5));
    // Replaces "w-Email", which the wizard's page would refuse as an address.
    type("m_edtEmail", QStringLiteral("w@example.org"));
    page->findChild<QPlainTextEdit*>(QStringLiteral("m_edtComments"))->setPlainText(QStringLiteral("wizard"));
    // Started after the typing, so that the trace holds the traffic of Apply and none from filling
    // the form.
    world.startTrace();
    std::uint64_t flushes = bag().GetFlushCount();
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    apply();
    ASSERT_EQ(answeredTexts(), std::vector<std::string>{"Data was successfully saved"});
    EXPECT_EQ(bag().GetFlushCount() - flushes, 1u);
    const std::vector<int> wizardWrites = HiddenWrites(world.traceLines(), "TBAPPTEST001");
    // Shows that the trace and the filter do find writes, without which the later count would mean
    // little.
    EXPECT_FALSE(wizardWrites.empty());
    // The wizard's page is gone before the other form opens, so only one form works on the store.
    // TearDown resets an empty pointer then, which does nothing.
    page.reset();

    ConfigurationPageUserInfo configuration(nullptr);
    configuration.show();
    QApplication::processEvents();
    for (const char* field : fields)
    {
        QLineEdit* edit = configuration.findChild<QLineEdit*>(QString::fromLatin1(field));
        // "c-Email" is left as it is: this form saves it without asking for a valid address,
        // unlike the wizard's page.
        edit->setText(QStringLiteral("c-") + QString::fromLatin1(field).mid(5));
        emit edit->textEdited(edit->text());
    }
    configuration.findChild<QPlainTextEdit*>(QStringLiteral("m_edtComments"))
        ->setPlainText(QStringLiteral("configuration"));
    // The trace simply goes on, so its length is noted here and the lines up to this point are cut
    // off below.
    const std::size_t traced = world.traceLines().size();
    flushes = bag().GetFlushCount();
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    configuration.findChild<QPushButton*>(QStringLiteral("m_btApply"))->click();
    ASSERT_EQ(answeredTexts(), std::vector<std::string>{"Data was successfully saved"});
    EXPECT_EQ(bag().GetFlushCount() - flushes, std::uint64_t(ContactInfo::FieldCount));
    std::vector<std::string> lines = world.traceLines();
    lines.erase(lines.begin(), lines.begin() + traced);
    const std::vector<int> configurationWrites = HiddenWrites(lines, "TBAPPTEST001");
    // Every value went to the drive by itself, so at least one write each.
    EXPECT_GE(configurationWrites.size(), std::size_t(ContactInfo::FieldCount));

    // A second store object reads the drive again, so the text found is what was really written
    // and not what the application's own store still has in memory.
    PropertyBagHddV2 fresh;
    ASSERT_EQ(fresh.Init(DeviceWrapper::Instance(), nullptr), S_OK);
    std::wstring text;
    ASSERT_EQ(fresh.GetStringProperty(USER_COMMENTS, text), S_OK);
    EXPECT_EQ(text, L"configuration");
}

} // namespace
