/*
 * Edits the contact data held on the drive and reports the page complete while the fields are
 * valid and hold no unsaved edits. Values travel as one ContactInfo::Values: FillFields reads them
 * from the property bag into the edits, and OnBnClickedApply collects, checks and writes them
 * back. User edits go through Edited, which sets m_dirty and enables Apply and Cancel; either
 * button can clear it again. m_filling marks changes made by the code itself, so that they are not
 * taken for edits.
 */
#include "CSetupPageUserInfo.h"

#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "WideScreen.h"
#include "ClassicStyle.h"
#include "device/PropertyBagHddV2.h"
#include "device/PropertyIndex.h"
#include "ui/AppUtilMessageBox.h"
#include "ui_SetupPageUserInfo.h"

#include <QDialog>
#include <QEvent>

CSetupPageUserInfo::CSetupPageUserInfo(QWidget* parent) : WizardPage(parent), m_ui(new Ui::SetupPageUserInfo)
{
    m_ui->setupUi(this);
    if (WideScreen::IsWide())
    {
        m_ui->topSpacer->changeSize(20, 40, QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_ui->bottomSpacer->changeSize(80, 200);
    }
    ApplyLook(QStringLiteral("FinishPage"));
    ClassicStyle::Apply(m_ui->m_btApply);
    ClassicStyle::Apply(m_ui->m_btCancel);
    // The comments are not in this list: a QPlainTextEdit has no maximum length, so nothing limits
    // them while typing.
    for (QLineEdit* edit :
         {m_ui->m_edtName, m_ui->m_edtNumber, m_ui->m_edtID, m_ui->m_edtDepartment, m_ui->m_edtEmail})
        edit->setMaxLength(ContactInfo::kFieldLength);
    m_dirty = false;
    m_filling = false;
    m_ui->m_btApply->setEnabled(false);
    m_ui->m_btCancel->setEnabled(false);

    connect(m_ui->m_btCancel, &QPushButton::clicked, this, &CSetupPageUserInfo::OnBnClickedCancel);
    connect(m_ui->m_btApply, &QPushButton::clicked, this, &CSetupPageUserInfo::OnBnClickedApply);
    // textEdited reports only what the user types, so setText in SetFieldValues does not mark the
    // page as edited. QPlainTextEdit has no such signal; its textChanged also fires for
    // setPlainText, and m_filling has to filter that out.
    connect(m_ui->m_edtName, &QLineEdit::textEdited, this, &CSetupPageUserInfo::OnEnChangeName);
    connect(m_ui->m_edtEmail, &QLineEdit::textEdited, this, &CSetupPageUserInfo::OnEnChangeEmail);
    connect(m_ui->m_edtDepartment, &QLineEdit::textEdited, this, &CSetupPageUserInfo::OnEnChangeDepartment);
    connect(m_ui->m_edtNumber, &QLineEdit::textEdited, this, &CSetupPageUserInfo::OnEnChangeNumber);
    connect(m_ui->m_edtID, &QLineEdit::textEdited, this, &CSetupPageUserInfo::OnEnChangeId);
    connect(m_ui->m_edtComments, &QPlainTextEdit::textChanged, this, &CSetupPageUserInfo::OnEnChangeComments);
}

CSetupPageUserInfo::~CSetupPageUserInfo() = default;

QWidget* CSetupPageUserInfo::Wizard() const
{
    for (QObject* ancestor = parent(); ancestor; ancestor = ancestor->parent())
        if (auto* dialog = qobject_cast<QDialog*>(ancestor))
            return dialog;
    return nullptr;
}

ContactInfo::Values CSetupPageUserInfo::FieldValues() const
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

void CSetupPageUserInfo::SetFieldValues(const ContactInfo::Values& values)
{
    m_ui->m_edtName->setText(values[ContactInfo::Name]);
    m_ui->m_edtNumber->setText(values[ContactInfo::Phone]);
    m_ui->m_edtEmail->setText(values[ContactInfo::Email]);
    m_ui->m_edtID->setText(values[ContactInfo::EmployeeId]);
    m_ui->m_edtDepartment->setText(values[ContactInfo::Department]);
    // Keeps OnEnChangeComments from treating this as an edit. The flag is false afterwards
    // whatever it was before, so a caller that needs its old value has to restore it.
    m_filling = true;
    m_ui->m_edtComments->setPlainText(values[ContactInfo::Comments]);
    m_filling = false;
}

void CSetupPageUserInfo::FillFields()
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    if (!app)
        return;
    SetFieldValues(ContactInfo::Read(*app->GetPropertyBag(), L"CSetupPageUserInfo::FillFields"));
}

// Checks the trimmed values and, if they pass, writes them back to the edits: a department " Sales
// " then reads "Sales". On failure the edits are left alone and message holds the translated
// reason; on success message is empty.
bool CSetupPageUserInfo::ValidateFields(std::wstring& message)
{
    message.clear();
    const ContactInfo::Values trimmed = ContactInfo::Trimmed(FieldValues());
    bool required = false;
    if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
    {
        std::wstring enabled;
        // Only the exact text "true" makes the stricter check apply. A failed read, another value
        // or a missing application object leaves required false.
        required =
            SUCCEEDED(app->GetPropertyBag()->GetStringProperty(OSS_ENABLED, enabled)) && enabled == L"true";
        ErrorLogging::Log(ErrorLogging::GetInstance(),
                          L"CSetupPageUserInfo::ValidateFields PropertyBag.App::OSS_ENABLED = %s", enabled);
    }
    if (const char* failure = ContactInfo::Validate(trimmed, required))
    {
        message = Mt(failure).toStdWString();
        return false;
    }
    // SetFieldValues ends with the flag cleared, so the value from before the call is put back for
    // an outer caller.
    const bool filling = m_filling;
    m_filling = true;
    SetFieldValues(trimmed);
    m_filling = filling;
    return true;
}

// The page stays incomplete until Apply has saved the edits or Cancel has dropped them.
void CSetupPageUserInfo::Edited()
{
    m_dirty = true;
    m_ui->m_btApply->setEnabled(true);
    m_ui->m_btCancel->setEnabled(true);
    SendApplied(kPageIncomplete);
}

void CSetupPageUserInfo::OnEnChangeName(const QString&)
{
    Edited();
}
void CSetupPageUserInfo::OnEnChangeNumber(const QString&)
{
    Edited();
}
void CSetupPageUserInfo::OnEnChangeId(const QString&)
{
    Edited();
}
void CSetupPageUserInfo::OnEnChangeEmail(const QString&)
{
    Edited();
}
void CSetupPageUserInfo::OnEnChangeDepartment(const QString&)
{
    Edited();
}
void CSetupPageUserInfo::OnEnChangeComments()
{
    if (!m_filling)
        Edited();
}

void CSetupPageUserInfo::showEvent(QShowEvent* event)
{
    WizardPage::showEvent(event);
    // Unsaved edits survive leaving the page and coming back; only an untouched page is filled
    // from the drive again.
    if (!m_dirty)
        FillFields();
    std::wstring message;
    // With unsaved edits the check is skipped altogether, so the text is not trimmed under the
    // user's hands. The message is not shown: opening the page should only set its state.
    const bool complete = !m_dirty && ValidateFields(message);
    SendApplied(complete ? kPageComplete : kPageIncomplete);
}

void CSetupPageUserInfo::changeEvent(QEvent* event)
{
    WizardPage::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
    {
        m_ui->retranslateUi(this);
        Retranslate();
    }
}

void CSetupPageUserInfo::OnBnClickedCancel()
{
    // Back to what the drive holds.
    FillFields();
    m_dirty = false;
    m_ui->m_btApply->setEnabled(false);
    m_ui->m_btCancel->setEnabled(false);
    std::wstring message;
    // Dropping the edits does not by itself complete the page: the values from the drive have to
    // pass the check too.
    SendApplied(ValidateFields(message) ? kPageComplete : kPageIncomplete);
}

void CSetupPageUserInfo::OnBnClickedApply()
{
    const ContactInfo::Values values = FieldValues();
    std::wstring message;
    if (!ValidateFields(message))
    {
        AppUtil::ShowMessageBox(Wizard(), Mt("Error"), QString::fromStdWString(message), true, AppUtil::MbOk,
                                3);
        return;
    }
    // A value the drive cannot hold is refused before anything is written,
    // so that no mix of old and new values is left behind.
    const int unfit = ContactInfo::FirstValueNotFitting(values);
    // The result is the index of the first value that does not fit, so 0 is a hit as well and only
    // a negative number means that all fit.
    if (unfit >= 0)
    {
        AppUtil::ShowMessageBox(Wizard(), Mt("Error"), ContactInfo::NotFittingMessage(unfit), true,
                                AppUtil::MbOk, 3);
        return;
    }
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    // Stays in place if there is no application object, so that case ends in the error message
    // below.
    HRESULT result = E_UNEXPECTED;
    if (app)
    {
        PropertyBagHddV2& bag = *app->GetPropertyBag();
        const bool autoFlush = bag.IsAutoFlush();
        // Holds the values back so that they reach the drive together. If auto-flush was already
        // off, it stays off and nothing is flushed here.
        if (autoFlush)
            bag.SetAutoFlush(false);
        result = ContactInfo::Write(bag, values);
        if (autoFlush)
        {
            // Switching auto-flush back on writes all six values to the drive at once.
            const HRESULT flushed = bag.SetAutoFlush(true);
            // The first error is kept. A failed Write is still reported when the flush succeeds,
            // and a failed flush turns a successful Write into a failure.
            if (SUCCEEDED(result))
                result = flushed;
        }
    }
    setCursor(Qt::ArrowCursor);
    if (SUCCEEDED(result))
    {
        AppUtil::ShowMessageBox(Wizard(), Mt("Attention!"), Mt("Data was successfully saved"),
                                !(app && app->IsPopupSuppressed()), AppUtil::MbOk, 1);
        m_ui->m_btApply->setEnabled(false);
        m_ui->m_btCancel->setEnabled(false);
        m_dirty = false;
        SendApplied(kPageComplete);
        return;
    }
    // m_dirty and both buttons are left as they were, so the user's edits remain and Apply can be
    // pressed again.
    AppUtil::ShowMessageBox(Wizard(), Mt("Error"), Mt("Error saving data"), true, AppUtil::MbOk, 3);
}
