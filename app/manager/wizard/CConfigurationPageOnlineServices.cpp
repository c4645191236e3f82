/*
 * Lets the user turn TRMC Cloud on or off and register the device with an account ID. The status
 * number from WizardServices drives both the text and the selected radio button, and it is read
 * again at each showing and after each apply. Choosing a radio button only marks a pending change
 * in m_changed and m_applied; the Apply handler stops the service, saves the choice and starts the
 * service again if it was enabled. Leaving the page with a pending change asks whether to apply
 * it, through that same handler.
 */
#include "CConfigurationPageOnlineServices.h"

#include "CSetupPageOnlineServices.h"
#include "WideScreen.h"
#include "WizardServices.h"
#include "WizardStyle.h"
#include "ui/AppUtilMessageBox.h"
#include "ui_ConfigurationPageOnlineServices.h"

#include <QDialog>
#include <QEvent>

namespace
{
// The status text and whether Enable is the selected radio.
struct StatusLook
{
    // Kept untranslated and passed through Mt() at each display, so a language change can
    // translate it anew.
    const char* text;
    bool enabled;
};
// Status 3 already counts as enabled although registration is still awaited. Numbers outside 0 to
// 4 read as idle with Disable selected.
StatusLook LookOf(int status)
{
    switch (status)
    {
    case 0:
        return {"TRMC Cloud is not initialized yet.", false};
    case 1:
        return {"TRMC encountered an error and has stopped.", false};
    case 2:
        return {"TRMC Cloud is currently disabled.", false};
    case 3:
        return {"TRMC Cloud is waiting for server confirmation on registration.", true};
    case 4:
        return {"TRMC is up and running.", true};
    default:
        return {"TRMC is idle.", false};
    }
}
} // namespace

CConfigurationPageOnlineServices::CConfigurationPageOnlineServices(QWidget* parent)
    : WizardPage(parent), m_ui(new Ui::ConfigurationPageOnlineServices)
{
    m_ui->setupUi(this);
    if (WideScreen::IsWide())
    {
        WizardStyle::ApplyCleanlooks(m_ui->m_btnEnableOSS);
        WizardStyle::ApplyCleanlooks(m_ui->m_btnDisableOSS);
    }
    ApplyLook(QStringLiteral("ConfigurationPageOnlineServices"));
    InitPage();
}

CConfigurationPageOnlineServices::~CConfigurationPageOnlineServices() = default;

void CConfigurationPageOnlineServices::InitPage()
{
    m_ui->m_txtOssStatus->show();
    // Has to come before Retranslate(), which builds the status text from the m_status stored
    // here.
    RefreshStatus();
    WizardStyle::ApplyCleanlooks(m_ui->m_btnApply);
    m_ui->m_btnApply->setEnabled(false);
    Retranslate();
    connect(m_ui->m_btnApply, &QPushButton::clicked, this,
            &CConfigurationPageOnlineServices::OnBnClickedSetSecServices);
    // clicked, unlike toggled, is not emitted by setChecked(). RefreshStatus can therefore move
    // the selection without it being taken for a change by the user.
    connect(m_ui->m_btnEnableOSS, &QRadioButton::clicked, this,
            &CConfigurationPageOnlineServices::OnBnClickedRadioEnableOss);
    connect(m_ui->m_btnDisableOSS, &QRadioButton::clicked, this,
            &CConfigurationPageOnlineServices::OnBnClickedRadioDisableOss);
    connect(m_ui->m_EnrollBtnOSS, &QPushButton::clicked, this,
            &CConfigurationPageOnlineServices::OnBnClickedEnroll);
    // Queued, so the slot runs from the event loop after showEvent has returned, not in the middle
    // of it.
    connect(this, &CConfigurationPageOnlineServices::TestOssLaunch_SI, this,
            &CConfigurationPageOnlineServices::TestOssLaunch_SL, Qt::QueuedConnection);
}

void CConfigurationPageOnlineServices::Retranslate()
{
    m_ui->m_gbxOSS->setTitle(Mt("TRMC Cloud"));
    m_ui->m_lblOSS->setText(Mt("Do you want to enable TRMC Cloud?"));
    m_ui->m_btnEnableOSS->setText(Mt("Enable TRMC Cloud"));
    m_ui->m_btnDisableOSS->setText(Mt("Disable TRMC Cloud"));
    m_ui->m_btnApply->setText(Mt("&Apply"));
    m_ui->m_lblCodeOSS->setText(Mt("Enter TRMC Cloud Account ID:"));
    m_ui->m_EnrollBtnOSS->setText(Mt("Register"));
    m_ui->m_EnrollBtnOSS->setToolTip(Mt(
        "Unique TRMC Cloud Account IDs are assigned to organizations \nto manage devices from one corporate "
        "account. \nPlease contact your Admin for your TRMC Cloud Account ID, \nif they have one. "));
    m_ui->m_gbxOSSInfo->setTitle(Mt("Description"));
    m_ui->m_lblOSSInfo->setText(Mt("Tovarel Remote Management Console - Cloud (TRMC Cloud) allows for "
                                   "subscription based remote management "
                                   "of Tovarel Bastyn HDD Manager. TRMC Cloud allows for device "
                                   "administrators to securely manage remote "
                                   "devices from anywhere in the world."));
    // Uses the stored status instead of asking the service, so a language change alters only the
    // wording.
    m_ui->m_txtOssStatus->setText(Mt(LookOf(m_status).text));
}

QString CConfigurationPageOnlineServices::StatusText() const
{
    return m_ui->m_txtOssStatus->text();
}

// Finds the nearest enclosing dialog as parent for message boxes, or null when the page is not
// inside one.
QWidget* CConfigurationPageOnlineServices::Dialog() const
{
    for (QObject* ancestor = parent(); ancestor; ancestor = ancestor->parent())
        if (auto* dialog = qobject_cast<QDialog*>(ancestor))
            return dialog;
    return nullptr;
}

// Comparing the two flags with != is true for exactly one checked button; both or neither gives
// false and blocks Apply.
bool CConfigurationPageOnlineServices::OneSelected() const
{
    return m_ui->m_btnEnableOSS->isChecked() != m_ui->m_btnDisableOSS->isChecked();
}

void CConfigurationPageOnlineServices::ShowAccountRow(bool show)
{
    m_ui->m_lblCodeOSS->setVisible(show);
    m_ui->m_EditCodeOSS->setVisible(show);
    m_ui->m_EnrollBtnOSS->setVisible(show);
}

void CConfigurationPageOnlineServices::RefreshStatus()
{
    WizardServices& services = WizardServices::Instance();
    // Without the service the status is 0, which shows "not initialized yet" and selects Disable.
    m_status = services.HasOnlineSecurityServices() ? services.GetOssStatus() : 0;
    const StatusLook look = LookOf(m_status);
    // This replaces whatever the user had selected, so a choice still needed has to be read before
    // calling RefreshStatus.
    m_ui->m_btnEnableOSS->setChecked(look.enabled);
    m_ui->m_btnDisableOSS->setChecked(!look.enabled);
    m_ui->m_txtOssStatus->setText(Mt(look.text));
}

void CConfigurationPageOnlineServices::OnBnClickedRadioEnableOss()
{
    if (!m_ui->m_btnEnableOSS->isChecked())
        return;
    m_ui->m_btnDisableOSS->setChecked(false);
    ShowAccountRow(true);
    // Together these two flags mean a pending change: showEvent uses them for the Apply button and
    // hideEvent for its question.
    m_applied = false;
    m_changed = true;
    m_ui->m_btnApply->setEnabled(OneSelected());
}

void CConfigurationPageOnlineServices::OnBnClickedRadioDisableOss()
{
    if (!m_ui->m_btnDisableOSS->isChecked())
        return;
    m_ui->m_btnEnableOSS->setChecked(false);
    ShowAccountRow(false);
    m_applied = false;
    m_changed = true;
    m_ui->m_btnApply->setEnabled(OneSelected());
}

void CConfigurationPageOnlineServices::OnBnClickedSetSecServices()
{
    if (!OneSelected())
        return;
    m_ui->m_btnApply->setEnabled(false);
    // Read before RefreshStatus below sets the buttons from the service's status again.
    const bool enable = m_ui->m_btnEnableOSS->isChecked();
    WizardServices& services = WizardServices::Instance();
    // The worker has ended when StopOSS returns, so the store is written by one hand.
    services.StopOSS();
    // The result is held back until the end, so that even after a failed save the service is
    // started again when enabling and the page shows its real status.
    const HRESULT result = services.SetOssEnabled(enable, this);
    if (enable)
        services.StartOSS(false);
    RefreshStatus();
    // Cleared before the failure check as well: the buttons show the service's status again, so
    // hideEvent has nothing left to ask about.
    m_changed = false;
    if (FAILED(result))
    {
        AppUtil::ShowMessageBox(Dialog(), Mt("Error"), Mt("Failed to save user options."), true,
                                AppUtil::MbOk, 3);
        return;
    }
    m_applied = true;
    SendApplied(kPageComplete);
}

void CConfigurationPageOnlineServices::OnBnClickedEnroll()
{
    // Trimmed first, so an ID made only of spaces is refused as empty.
    const QString id = m_ui->m_EditCodeOSS->text().trimmed();
    if (id.isEmpty())
    {
        AppUtil::ShowMessageBox(nullptr, QStringLiteral("Attention!"),
                                QStringLiteral("TRMC Cloud Account ID cannot be empty."), true, AppUtil::MbOk,
                                3);
        return;
    }
    // The result shows at the next status refresh.
    EnrollToCloudJob(Dialog(), id);
}

void CConfigurationPageOnlineServices::TestOssLaunch_SL()
{
    // Checked on delivery, by which time showEvent has refreshed the status. The reminder appears
    // only while registration awaits confirmation.
    if (m_status == 3)
        AppUtil::ShowMessageBox(
            Dialog(), QStringLiteral("Attention!"),
            QStringLiteral("Cloud was enabled for your device , please complete the \nregistration "
                           "by entering the TRMC Cloud Account ID in the page."),
            true, AppUtil::MbOk, 1);
}

void CConfigurationPageOnlineServices::showEvent(QShowEvent* event)
{
    WizardPage::showEvent(event);
    // Emitted before the refresh, which is fine only because the connection is queued; a direct
    // one would test the status of the previous showing.
    emit TestOssLaunch_SI();
    RefreshStatus();
    // The account row follows the refreshed selection, so this has to come after RefreshStatus.
    ShowAccountRow(m_ui->m_btnEnableOSS->isChecked());
    SendApplied(kPageComplete);
    m_ui->m_btnApply->setEnabled(OneSelected() && !m_applied && m_changed);
}

void CConfigurationPageOnlineServices::hideEvent(QHideEvent* event)
{
    WizardPage::hideEvent(event);
    // Silent when nothing was changed or the change has already been applied.
    if (!m_changed || m_applied)
        return;
    const int answer =
        AppUtil::ShowMessageBox(Dialog(), Mt("Attention!"), Mt("Do you want to apply these changes to TRMC?"),
                                true, AppUtil::MbYes | AppUtil::MbNo, 4);
    // The buttons still hold the user's selection here, since hiding does not refresh them, so the
    // handler saves what was chosen.
    if (answer == AppUtil::MbYes)
        OnBnClickedSetSecServices();
}

void CConfigurationPageOnlineServices::changeEvent(QEvent* event)
{
    WizardPage::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
}
