/*
 * Lets the user switch remote management on or off and register the drive, and tells the wizard
 * when the page is complete. The radio buttons only record a choice and reset the earlier state;
 * Apply stores it through WizardServices, and Register runs EnrollToCloudJob, which keeps the
 * request off the GUI thread. m_applied and m_registered carry the outcome between visits:
 * showEvent works out from them whether the page is complete. Disabling needs no account, so it
 * counts as registered from the moment it is chosen.
 */
#include "CSetupPageOnlineServices.h"

#include "CTovarelBastynManagerApp.h"
#include "NewProgressDlg.h"
#include "StepsGenerator.h"
#include "WideScreen.h"
#include "WizardServices.h"
#include "WizardStyle.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/GuiHandOver.h"
#include "ui_SetupPageOnlineServices.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>

namespace
{
// Input for the worker thread. It lives on the stack of EnrollToCloudJob and is passed by bare
// address, so that function must not return while the thread still uses it.
struct EnrollJob
{
    std::wstring accountId;
};

int EnrollProc(void* argument)
{
    const auto* job = static_cast<EnrollJob*>(argument);
    // A refused registration becomes S_FALSE (1), not an error code. SUCCEEDED would accept that
    // value too, so the result has to be compared with S_OK itself.
    return WizardServices::Instance().EnrollToCloud(job->accountId) ? S_OK : S_FALSE;
}
} // namespace

// Blocks the caller until the progress dialog ends, while the dialog's own event loop keeps the
// window responsive. True means that the job reported S_OK; S_FALSE and any other dialog result
// count as failure.
bool EnrollToCloudJob(QWidget* parent, const QString& accountId)
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    StepsGenerator generator(100);
    NewProgressDlg dialog(app ? app->GetLanguageManager() : nullptr, parent);
    dialog.SetTitle(QStringLiteral("Tovarel Bastyn HDD Manager"));
    dialog.SetSubText(WizardPage::Mt("Registering the device..."));
    EnrollJob job{accountId.toStdWString()};
    WorkerThread* counter =
        generator.Run(&EnrollProc, &job, &dialog, QStringLiteral("_EnrollToCloud_thread"));
    const int result = dialog.Exec();
    // The dialog may end before the thread has fully finished. Waiting first keeps job, generator
    // and dialog alive for as long as the thread can touch them, and only then is the thread
    // object deleted, which is this function's task.
    if (counter)
    {
        GuiHandOver::WaitForThread(counter);
        delete counter;
    }
    return result == S_OK;
}

CSetupPageOnlineServices::CSetupPageOnlineServices(QWidget* parent)
    : WizardPage(parent), m_ui(new Ui::SetupPageOnlineServices)
{
    m_ui->setupUi(this);
    m_ui->iconLabel->setFixedSize(WideScreen::Scaled(QSize(100, 100)));
    m_ui->iconLabel->setStyleSheet(QStringLiteral("border-image: url(:/images/TBMH_Icon.png);"));
    if (WideScreen::IsWide())
    {
        WizardStyle::ApplyCleanlooks(m_ui->m_btnEnableOSS);
        WizardStyle::ApplyCleanlooks(m_ui->m_btnDisableOSS);
    }
    ApplyLook(QStringLiteral("SetupPageOnlineServices"));
    WizardStyle::ApplyCleanlooks(m_ui->m_btnApply);
    Retranslate();
    connect(m_ui->m_btnApply, &QPushButton::clicked, this,
            &CSetupPageOnlineServices::OnBnClickedSetSecServices);
    connect(m_ui->m_btnEnableOSS, &QRadioButton::clicked, this,
            &CSetupPageOnlineServices::OnBnClickedRadioEnableOss);
    connect(m_ui->m_btnDisableOSS, &QRadioButton::clicked, this,
            &CSetupPageOnlineServices::OnBnClickedRadioDisableOss);
    connect(m_ui->m_pushBtnEnroll, &QPushButton::clicked, this, &CSetupPageOnlineServices::OnBnClickedEnroll);
    m_ui->m_txtOssStatus->hide();
    // setChecked does not emit clicked, so this preselection runs none of the handlers: m_applied
    // stays false and the user still has to press Apply. Disabling is not offered while a TRMC
    // master password exists.
    m_ui->m_btnEnableOSS->setChecked(true);
    m_ui->m_btnDisableOSS->setChecked(false);
    m_ui->m_btnDisableOSS->setEnabled(!WizardServices::Instance().HasTrmcMasterPassword());
}

CSetupPageOnlineServices::~CSetupPageOnlineServices() = default;

void CSetupPageOnlineServices::Retranslate()
{
    m_ui->m_gbxOSS->setTitle(Mt("TRMC Cloud"));
    m_ui->m_lblOSS->setText(Mt("Do you want to enable TRMC Cloud?"));
    m_ui->m_btnEnableOSS->setText(Mt("Enable TRMC Cloud"));
    m_ui->m_btnDisableOSS->setText(Mt("Disable TRMC Cloud"));
    m_ui->m_btnApply->setText(Mt("Apply"));
    m_ui->m_lblcodeOSS->setText(Mt("Enter TRMC Cloud Account ID: "));
    m_ui->m_pushBtnEnroll->setText(Mt("Register"));
    m_ui->m_pushBtnEnroll->setToolTip(Mt(
        "Unique TRMC Cloud Account IDs are assigned to organizations \nto manage devices from one corporate "
        "account. \nPlease contact your Admin for your TRMC Cloud Account ID, \nif they have one. "));
    m_ui->m_gbxOSSInfo->setTitle(Mt("Description"));
    m_ui->m_lblOSSInfo->setText(Mt("Tovarel Remote Management Console - Cloud (TRMC Cloud) allows for "
                                   "subscription based remote management "
                                   "of Tovarel Bastyn HDD Manager. TRMC Cloud allows for device "
                                   "administrators to securely manage remote "
                                   "devices from anywhere in the world."));
}

// Nearest dialog above the page, used as parent for message boxes and the progress dialog. Null if
// there is none, which leaves those windows without a parent.
QWidget* CSetupPageOnlineServices::Wizard() const
{
    for (QObject* ancestor = parent(); ancestor; ancestor = ancestor->parent())
        if (auto* dialog = qobject_cast<QDialog*>(ancestor))
            return dialog;
    return nullptr;
}

// True for exactly one checked button: on/off and off/on pass, while both on or both off give
// false and keep Apply from doing anything.
bool CSetupPageOnlineServices::OneSelected() const
{
    return m_ui->m_btnEnableOSS->isChecked() != m_ui->m_btnDisableOSS->isChecked();
}

void CSetupPageOnlineServices::ShowAccountRow(bool show)
{
    m_ui->m_lblcodeOSS->setVisible(show);
    m_ui->m_edtcodeOSS->setVisible(show);
    m_ui->m_pushBtnEnroll->setVisible(show);
}

// Choosing to enable starts over: an earlier Apply or registration no longer counts, so both have
// to be done again for this choice. Apply becomes available and the account row appears.
void CSetupPageOnlineServices::OnBnClickedRadioEnableOss()
{
    m_ui->m_btnDisableOSS->setChecked(false);
    m_applied = false;
    m_registered = false;
    m_ui->m_btnApply->setEnabled(OneSelected());
    ShowAccountRow(true);
}

void CSetupPageOnlineServices::OnBnClickedRadioDisableOss()
{
    m_ui->m_btnEnableOSS->setChecked(false);
    m_applied = false;
    // There is no account to register when remote management is off, so the registration step
    // counts as done. Clicking Enable later resets it to false.
    m_registered = true;
    m_ui->m_btnApply->setEnabled(OneSelected());
    ShowAccountRow(false);
}

void CSetupPageOnlineServices::OnBnClickedSetSecServices()
{
    if (!OneSelected())
        return;
    m_ui->m_btnApply->setEnabled(false);
    // The choice is read before pending events run, so the call below uses what was selected when
    // Apply was pressed. The button is already disabled by then: processEvents repaints it and a
    // queued second click has no effect.
    const bool enable = m_ui->m_btnEnableOSS->isChecked();
    QApplication::processEvents();
    setCursor(Qt::WaitCursor);
    const HRESULT result = WizardServices::Instance().SetOssEnabled(enable, this);
    setCursor(Qt::ArrowCursor);
    if (FAILED(result))
    {
        // Only a saved choice counts as applied when the page is shown again.
        AppUtil::ShowMessageBox(Wizard(), Mt("Error"), Mt("Failed to save user options."), true,
                                AppUtil::MbOk, 3);
        return;
    }
    m_applied = true;
    // Disabling finishes the page at once. After enabling, the page is reported incomplete, and a
    // successful OnBnClickedEnroll reports it complete.
    SendApplied(enable ? kPageIncomplete : kPageComplete);
}

void CSetupPageOnlineServices::OnBnClickedEnroll()
{
    // Trimmed first, so an ID of nothing but spaces is refused as empty and stray spaces from
    // pasting are not sent.
    const QString id = m_ui->m_edtcodeOSS->text().trimmed();
    if (id.isEmpty())
    {
        AppUtil::ShowMessageBox(nullptr, QStringLiteral("Attention!"),
                                QStringLiteral("TRMC Cloud Account ID cannot be empty."), true, AppUtil::MbOk,
                                3);
        return;
    }
    if (EnrollToCloudJob(Wizard(), id))
    {
        m_registered = true;
        SendApplied(kPageComplete);
    }
}

void CSetupPageOnlineServices::showEvent(QShowEvent* event)
{
    WizardPage::showEvent(event);
    // Restores the state of an earlier visit. Applied with Disable chosen gives complete; applied
    // with Enable chosen gives complete only if m_registered is set. Without an applied choice
    // nothing is reported here, and Apply just follows the selection.
    if (OneSelected() && m_applied)
    {
        SendApplied(m_ui->m_btnDisableOSS->isChecked() || m_registered ? kPageComplete : kPageIncomplete);
        m_ui->m_btnApply->setEnabled(false);
    }
    else if (!m_applied)
    {
        m_ui->m_btnApply->setEnabled(OneSelected());
    }
}

void CSetupPageOnlineServices::changeEvent(QEvent* event)
{
    WizardPage::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
}
