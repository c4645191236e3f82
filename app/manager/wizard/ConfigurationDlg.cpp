/*
 * Shows the settings pages as tabs and lets the pages decide when OK may be pressed. CreatePages
 * picks the tabs from the constructor's flags and the state of the services, and AddPage connects
 * each page's messages to OnWndMsg. In normal mode OK is enabled from the start; otherwise it
 * waits for a page to report. The Password page is added first, and moveEvent relies on finding it
 * at tab 0.
 */
#include "ConfigurationDlg.h"

#include "CConfigurationPageOnlineServices.h"
#include "CTovarelBastynManagerApp.h"
#include "ConfigurationPagePassword.h"
#include "ConfigurationPageUserInfo.h"
#include "KeyboardDlg.h"
#include "LanguageManager.h"
#include "TTitleBar.h"
#include "UiResources.h"
#include "WideScreen.h"
#include "WizardPage.h"
#include "WizardServices.h"
#include "ui_ConfigurationDlg.h"

#include <QCloseEvent>
#include <QIcon>

ConfigurationDlg::ConfigurationDlg(bool normalMode, bool showOtherPages, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::ConfigurationDlg)
{
    UiResources::Init();
    m_ui->setupUi(this);
    m_titleBar = new TTitleBar(this, QStringLiteral("Tovarel Bastyn HDD Manager"), true);
    m_ui->mainVerticalLayout->insertWidget(0, m_titleBar);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    if (!WideScreen::IsWide())
    {
        setFixedWidth(500);
    }
    else
    {
        setFixedWidth(1000);
        setMinimumHeight(950);
    }
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("ConfigurationDlg")));
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(tr("Configuration"));
    setWindowIcon(QIcon(QStringLiteral(":/images/TBMH.png")));
    if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
        if (LanguageManager* languages = app->GetLanguageManager())
            languages->RegisterListener(this);
    m_normalMode = normalMode;
    // Must be set before CreatePages, which reads it both for the Password page and to decide
    // whether to add further tabs.
    m_showOtherPages = showOtherPages;
    m_passwordChanged = false;
    CreatePages();
    WideScreen::Apply(this);
    m_ui->m_btnOk->setEnabled(m_normalMode);
    Retranslate();
    connect(m_ui->m_btnOk, &QPushButton::clicked, this, &ConfigurationDlg::OnBnClickedOk);
}

ConfigurationDlg::~ConfigurationDlg()
{
    if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
        if (LanguageManager* languages = app->GetLanguageManager())
            languages->UnregisterListener(this);
}

void ConfigurationDlg::AddPage(QWidget* page, const QString& title)
{
    m_ui->tabWidget->addTab(page, title);
    // The direct connection means OnWndMsg has finished, and OK has its new state, before the
    // page's emit returns.
    if (auto* sender = qobject_cast<WizardPage*>(page))
        connect(sender, &WizardPage::OnWndMsg_SI, this, &ConfigurationDlg::OnWndMsg, Qt::DirectConnection);
}

void ConfigurationDlg::CreatePages()
{
    // Clears the tabs that come with the form. removeTab only detaches a page and does not delete
    // it, so the pointer is fetched first and the widget deleted by hand.
    while (m_ui->tabWidget->count() > 0)
    {
        QWidget* placeholder = m_ui->tabWidget->widget(0);
        m_ui->tabWidget->removeTab(0);
        delete placeholder;
    }
    AddPage(new ConfigurationPagePassword(m_ui->tabWidget, m_showOtherPages),
            WizardPage::Mt("&Password Settings"));
    if (!m_showOtherPages)
        return;
    if (CloudPageAllowed())
        AddPage(new CConfigurationPageOnlineServices(m_ui->tabWidget),
                WizardPage::Mt("&TRMC Cloud Settings"));
    if (WizardServices::Instance().IsOssSwitchedOffByUser())
        AddPage(new ConfigurationPageUserInfo(m_ui->tabWidget), WizardPage::Mt("Contact Info"));
}

// All four conditions must hold. A missing application object counts as the network being
// available.
bool ConfigurationDlg::CloudPageAllowed()
{
    WizardServices& services = WizardServices::Instance();
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    return !services.IsOssInCorporateMode() && !(app && app->IsNetworkDisabled()) &&
           !services.HasMasterPassword() && !services.IssOssSetFromTLX();
}

bool ConfigurationDlg::IsOkEnabled() const
{
    return m_ui->m_btnOk->isEnabled();
}

QStringList ConfigurationDlg::TabTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_ui->tabWidget->count(); ++i)
        titles << m_ui->tabWidget->tabText(i);
    return titles;
}

QWidget* ConfigurationDlg::Page(int index) const
{
    return m_ui->tabWidget->widget(index);
}

void ConfigurationDlg::OnBnClickedOk()
{
    accept();
}

// Decides when OK becomes available; it never disables the button. The return value is true on
// every path, so it does not tell whether the message was used.
bool ConfigurationDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT*)
{
    if (message != WM_PAGE_APPLIED)
        return true;
    // Read as an object pointer only after the message test, since lParam carries the sending page
    // for WM_PAGE_APPLIED.
    auto* sender = reinterpret_cast<QObject*>(lParam);
    if (m_normalMode)
    {
        if (wParam == kPageComplete)
        {
            activateWindow();
            m_ui->m_btnOk->setFocus(Qt::OtherFocusReason);
            m_ui->m_btnOk->setEnabled(true);
        }
        return true;
    }
    // Outside normal mode, a report from any page but the Password page enables OK whatever its
    // wParam says; the Password page must report kPageComplete.
    if (!qobject_cast<ConfigurationPagePassword*>(sender))
    {
        m_ui->m_btnOk->setEnabled(true);
        return true;
    }
    if (wParam == kPageComplete)
    {
        m_ui->m_btnOk->setEnabled(true);
        setFocus();
        m_ui->m_btnOk->setFocus(Qt::OtherFocusReason);
        // Recorded only here, so a password page that completes in normal mode leaves the flag
        // false.
        m_passwordChanged = true;
    }
    return true;
}

void ConfigurationDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // The cast gives null when there is no tab yet or tab 0 holds a placeholder, so moves during
    // construction are harmless.
    if (auto* page = qobject_cast<ConfigurationPagePassword*>(m_ui->tabWidget->widget(0)))
        if (KeyboardDlg* keyboard = page->GetKeyboard())
            keyboard->MoveBelowParent();
}

void ConfigurationDlg::closeEvent(QCloseEvent* event)
{
    // The event is refused so that the dialog ends through accept or reject and its result is set.
    // Closing the window therefore counts as OK in normal mode and as cancel otherwise.
    event->ignore();
    if (m_normalMode)
        accept();
    else
        reject();
}

void ConfigurationDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
    {
        m_ui->retranslateUi(this);
        // Has to follow retranslateUi, which knows only the form's own texts and not the tabs
        // added at run time.
        Retranslate();
    }
}

void ConfigurationDlg::Retranslate()
{
    // Each tab is titled by the page it holds, whatever changed since.
    for (int i = 0; i < m_ui->tabWidget->count(); ++i)
    {
        QWidget* page = m_ui->tabWidget->widget(i);
        // Goes by the page's type because positions vary: Contact Info is tab 2 when the cloud
        // page is present and tab 1 when it is not.
        if (qobject_cast<ConfigurationPagePassword*>(page))
            m_ui->tabWidget->setTabText(i, WizardPage::Mt("&Password Settings"));
        else if (qobject_cast<CConfigurationPageOnlineServices*>(page))
            m_ui->tabWidget->setTabText(i, WizardPage::Mt("&TRMC Cloud Settings"));
        else if (qobject_cast<ConfigurationPageUserInfo*>(page))
            m_ui->tabWidget->setTabText(i, WizardPage::Mt("Contact Info"));
    }
    setWindowTitle(tr("Configuration"));
}
