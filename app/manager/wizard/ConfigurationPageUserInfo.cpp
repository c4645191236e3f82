/*
 * Shows the stored contact values for editing and writes them back on Apply. A user edit goes
 * through Edited, which sets m_dirty, enables Apply and reports the page incomplete; a successful
 * Apply reverses all three. showEvent reloads the fields only while the page is clean, so unsaved
 * text survives hiding and showing. m_filling keeps the programmatic fill of the comments from
 * counting as an edit.
 */
#include "ConfigurationPageUserInfo.h"

#include "CTovarelBastynManagerApp.h"
#include "ClassicStyle.h"
#include "device/PropertyBagHddV2.h"
#include "ui/AppUtilMessageBox.h"
#include "ui_ConfigurationPageUserInfo.h"

#include <QEvent>

ConfigurationPageUserInfo::ConfigurationPageUserInfo(QWidget* parent)
    : WizardPage(parent), m_ui(new Ui::ConfigurationPageUserInfo)
{
    m_ui->setupUi(this);
    ApplyLook(QStringLiteral("ConfigurationPageUserInfo"));
    ClassicStyle::Apply(m_ui->m_btApply);
    for (QLineEdit* edit : {m_ui->m_edtName, m_ui->m_edtNumber, m_ui->m_edtID, m_ui->m_edtEmail})
        edit->setMaxLength(ContactInfo::kFieldLength);
    m_ui->m_btApply->setEnabled(false);
    connect(m_ui->m_btApply, &QPushButton::clicked, this, &ConfigurationPageUserInfo::OnBnClickedApply);
    // textEdited fires for user input but not for setText, so FillFields does not make the page
    // dirty through these fields. QPlainTextEdit offers only textChanged, which fires for both,
    // hence the m_filling guard.
    connect(m_ui->m_edtName, &QLineEdit::textEdited, this, &ConfigurationPageUserInfo::OnEnChangeName);
    connect(m_ui->m_edtEmail, &QLineEdit::textEdited, this, &ConfigurationPageUserInfo::OnEnChangeEmail);
    connect(m_ui->m_edtNumber, &QLineEdit::textEdited, this, &ConfigurationPageUserInfo::OnEnChangeNumber);
    connect(m_ui->m_edtComments, &QPlainTextEdit::textChanged, this,
            &ConfigurationPageUserInfo::OnEnChangeComments);
    connect(m_ui->m_edtDepartment, &QLineEdit::textEdited, this,
            &ConfigurationPageUserInfo::OnEnChangeDepartment);
    connect(m_ui->m_edtID, &QLineEdit::textEdited, this, &ConfigurationPageUserInfo::OnEnChangeId);
}

ConfigurationPageUserInfo::~ConfigurationPageUserInfo() = default;

// Overwrites whatever is in the fields and leaves m_dirty as it is, so a caller must first make
// sure that no unsaved edits are lost. Without an application instance the fields stay unchanged.
void ConfigurationPageUserInfo::FillFields()
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    if (!app)
        return;
    const ContactInfo::Values values =
        ContactInfo::Read(*app->GetPropertyBag(), L"CConfigurationPageUserInfo::FillFields");
    m_ui->m_edtName->setText(values[ContactInfo::Name]);
    m_ui->m_edtNumber->setText(values[ContactInfo::Phone]);
    m_ui->m_edtEmail->setText(values[ContactInfo::Email]);
    m_ui->m_edtID->setText(values[ContactInfo::EmployeeId]);
    m_ui->m_edtDepartment->setText(values[ContactInfo::Department]);
    // setPlainText emits textChanged before it returns, so the flag has to be raised around this
    // call for OnEnChangeComments to ignore it.
    m_filling = true;
    m_ui->m_edtComments->setPlainText(values[ContactInfo::Comments]);
    m_filling = false;
}

ContactInfo::Values ConfigurationPageUserInfo::FieldValues() const
{
    ContactInfo::Values values;
    values[ContactInfo::Name] = m_ui->m_edtName->text();
    values[ContactInfo::EmployeeId] = m_ui->m_edtID->text();
    values[ContactInfo::Phone] = m_ui->m_edtNumber->text();
    values[ContactInfo::Email] = m_ui->m_edtEmail->text();
    values[ContactInfo::Department] = m_ui->m_edtDepartment->text();
    values[ContactInfo::Comments] = m_ui->m_edtComments->toPlainText();
    return values;
}

void ConfigurationPageUserInfo::Edited()
{
    m_dirty = true;
    m_ui->m_btApply->setEnabled(true);
    SendApplied(kPageIncomplete);
}

void ConfigurationPageUserInfo::OnEnChangeComments()
{
    if (!m_filling)
        Edited();
}

void ConfigurationPageUserInfo::OnEnChangeDepartment(const QString&)
{
    if (!m_filling)
        Edited();
}

void ConfigurationPageUserInfo::showEvent(QShowEvent* event)
{
    WizardPage::showEvent(event);
    // Unsaved edits are kept when the user comes back to the page; a clean page is read from the
    // store again.
    if (!m_dirty)
        FillFields();
    SendApplied(m_dirty ? kPageIncomplete : kPageComplete);
}

void ConfigurationPageUserInfo::changeEvent(QEvent* event)
{
    WizardPage::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}

void ConfigurationPageUserInfo::OnBnClickedApply()
{
    const ContactInfo::Values values = FieldValues();
    // Every value is checked against its slot before the first write: each
    // write goes to the drive by itself, so a late refusal would leave a mix.
    const int unfit = ContactInfo::FirstValueNotFitting(values);
    // 0 is a valid answer and means the Name field; only -1 says that every value fits.
    if (unfit >= 0)
    {
        AppUtil::ShowMessageBox(nullptr, Mt("Error"), ContactInfo::NotFittingMessage(unfit), true,
                                AppUtil::MbOk, 3);
        return;
    }
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    // Without an application instance nothing is written and the user gets the same save error as
    // for a failed write.
    const HRESULT result = app ? ContactInfo::Write(*app->GetPropertyBag(), values) : E_UNEXPECTED;
    if (FAILED(result))
    {
        AppUtil::ShowMessageBox(nullptr, Mt("Error"), Mt("Error saving data"), true, AppUtil::MbOk, 3);
        // The page stays dirty and Apply enabled, so another click writes all six values again,
        // including those that had already gone through.
        return;
    }
    AppUtil::ShowMessageBox(nullptr, Mt("Attention!"), Mt("Data was successfully saved"), true, AppUtil::MbOk,
                            1);
    m_ui->m_btApply->setEnabled(false);
    // Now that the page is clean, the next showEvent reads the store again; comments of 300 typed
    // characters then appear as the 249 that were stored.
    m_dirty = false;
    SendApplied(kPageComplete);
}
