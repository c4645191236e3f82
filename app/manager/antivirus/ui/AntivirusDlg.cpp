// The antivirus dialog and the forwarding to its running scan tab.
#include "AntivirusDlg.h"

#include "AntivirusTab.h"
#include "AvUiHost.h"
#include "ErrorLogging.h"
#include "LanguageManager.h"
#include "PropertyBagHddV2.h"
#include "TTitleBar.h"
#include "UiResources.h"
#include "WideScreen.h"
#include "ui_AntivirusDlg.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>

// Builds a frameless modal dialog with three scan tabs and relays between them and whoever runs
// the scan. Requests go up: each tab's signal is connected straight to the dialog's signal of the
// same name. State comes back down through the OD... methods, UpdateStatistics and AddScanResult,
// which look up the running tab by its own flag, so the dialog keeps no scan state. Tabs are
// created without a parent and join the tab widget only in InsertScanTabs, so the destructor must
// delete those still outside.
AntivirusDlg::AntivirusDlg(PropertyBagHddV2* bag, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::AntivirusDlg)
{
    UiResources::Init();
    m_ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/images/TBMH.png")));
    m_titleBar = new TTitleBar(this, QCoreApplication::applicationName(), true);
    m_ui->mainVerticalLayout->insertWidget(0, m_titleBar);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QCoreApplication::applicationName());
    // Closing this dialog as the last visible window must not end the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    // removeTab only takes the page out of the widget and does not delete it, hence the explicit
    // delete that follows.
    m_ui->tabWidget->removeTab(m_ui->tabWidget->indexOf(m_ui->tabDummy));
    delete m_ui->tabDummy;
    m_ui->tabDummy = nullptr;
    ReadShowScanPath(bag ? bag : AvUiHost::Get().PropertyBag());
    CreateTabs();
    ConnectTabs();
    if (LanguageManager* languages = AvUiHost::Get().Languages())
        languages->RegisterListener(this);
    if (WideScreen::IsWide())
    {
        setFixedSize(1000, 800);
        // Set before the style sheet below, because Qt does not re-evaluate property selectors
        // when a dynamic property changes later.
        setProperty("uhd", true);
        WideScreen::Apply(this);
    }
    else
    {
        setFixedSize(499, 529);
    }
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("AntivirusDlg")));
    connect(m_ui->m_btnOk, &QPushButton::clicked, this, &AntivirusDlg::OnBnClickedOk);
}

AntivirusDlg::~AntivirusDlg()
{
    // Pairs with the registration in the constructor and asks the host again, since the manager
    // may be null.
    if (LanguageManager* languages = AvUiHost::Get().Languages())
        languages->UnregisterListener(this);
    // Tabs never inserted have no parent to take them along.
    for (AntivirusTab* tab : m_tabs)
        if (tab && !tab->parent())
            delete tab;
}

// Only the exact text "false" hides the path and file tabs. A null bag, a failed read, an empty
// value or "False" leaves them on.
void AntivirusDlg::ReadShowScanPath(PropertyBagHddV2* bag)
{
    std::wstring text;
    if (!bag || FAILED(bag->GetStringProperty(SHOW_SCAN_PATH, text)))
        text.clear();
    ErrorLogging::Log(ErrorLogging::GetInstance(), L"PropertyBag.App::SHOW_SCAN_PATH = %s", text);
    m_showScanPath = text != L"false";
}

// The mode doubles as the index into m_tabs, so the ScanTabMode values must stay 0 to 2 without
// gaps.
void AntivirusDlg::CreateTabs()
{
    for (int mode = ScanTabDevice; mode <= ScanTabFile; ++mode)
        m_tabs[mode] = new AntivirusTab(nullptr, static_cast<ScanTabMode>(mode));
}

void AntivirusDlg::ConnectTabs()
{
    for (AntivirusTab* tab : m_tabs)
    {
        connect(tab, &AntivirusTab::ODStart, this, &AntivirusDlg::ODStart);
        connect(tab, &AntivirusTab::ODPause, this, &AntivirusDlg::ODPause);
        connect(tab, &AntivirusTab::ODResume, this, &AntivirusDlg::ODResume);
        connect(tab, &AntivirusTab::ODStop, this, &AntivirusDlg::ODStop);
    }
}

// May be called repeatedly: the indexOf tests skip pages already present, though each call selects
// the first tab again.
void AntivirusDlg::InsertScanTabs()
{
    QTabWidget* tabs = m_ui->tabWidget;
    if (tabs->indexOf(m_tabs[ScanTabDevice]) < 0)
        tabs->insertTab(0, m_tabs[ScanTabDevice], tr("&Scan Device"));
    if (m_showScanPath)
    {
        if (tabs->indexOf(m_tabs[ScanTabPath]) < 0)
            tabs->insertTab(1, m_tabs[ScanTabPath], tr("&Scan Path"));
        if (tabs->indexOf(m_tabs[ScanTabFile]) < 0)
            tabs->insertTab(2, m_tabs[ScanTabFile], tr("&Scan File"));
    }
    tabs->setCurrentIndex(0);
    // The pages were not yet children of the dialog when the constructor applied the wide layout,
    // so it is applied again.
    if (WideScreen::IsWide())
        WideScreen::Apply(this);
}

// Gives null for a mode outside 0 to 2. A tab is returned even if it was never inserted.
AntivirusTab* AntivirusDlg::Tab(int mode) const
{
    return mode >= 0 && mode < 3 ? m_tabs[mode] : nullptr;
}

// A tab counts as running from its start click until its ODStopped, pauses included. Null means no
// scan is under way.
AntivirusTab* AntivirusDlg::RunningTab() const
{
    for (AntivirusTab* tab : m_tabs)
        if (tab && tab->IsScanRunning())
            return tab;
    return nullptr;
}

bool AntivirusDlg::IsScanRunning() const
{
    return RunningTab() != nullptr;
}

// Reads the button at the moment of the call, not at the scan's start. With no running tab the
// answer is delete.
int AntivirusDlg::GetInfectedAction() const
{
    const AntivirusTab* tab = RunningTab();
    return tab && tab->IsDisinfectChosen() ? SCAN_ACTION_DISINFECT : SCAN_ACTION_DELETE;
}

// Works because the tab sets its running flag before it emits ODStart; the others are locked so
// that a second scan can't start beside it.
void AntivirusDlg::ODStarted()
{
    for (AntivirusTab* tab : m_tabs)
        if (tab && !tab->IsScanRunning())
            tab->setEnabled(false);
}

void AntivirusDlg::ODPaused()
{
    if (AntivirusTab* tab = RunningTab())
        tab->ODPaused();
}

void AntivirusDlg::ODResumed()
{
    if (AntivirusTab* tab = RunningTab())
        tab->ODResumed();
}

void AntivirusDlg::ODStopped(bool completed)
{
    // Taken before the call below, which clears the tab's running flag; a later RunningTab() would
    // return null and the other tabs could not be told apart.
    AntivirusTab* running = RunningTab();
    if (!running)
        return;
    running->ODStopped(completed);
    for (AntivirusTab* tab : m_tabs)
        if (tab && tab != running)
            tab->setEnabled(true);
}

void AntivirusDlg::UpdateStatistics(const QString& path, const QString& threat, const StatisticInfo& counters)
{
    if (AntivirusTab* tab = RunningTab())
        tab->UpdateStatistics(path, threat, counters);
}

void AntivirusDlg::AddScanResult(const QString& path, const QString& threat, const QString& initialState,
                                 const QString& finalState)
{
    if (AntivirusTab* tab = RunningTab())
        tab->AddScanResult(path, threat, initialState, finalState);
}

// Sends no stop request, so the running tab keeps its state after the dialog is dismissed.
void AntivirusDlg::OnBnClickedOk()
{
    accept();
}

void AntivirusDlg::Retranslate()
{
    m_titleBar->SetCaption(QCoreApplication::applicationName());
}

void AntivirusDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
    {
        // retranslateUi puts back the form's own texts, so the texts set in code must follow it.
        m_ui->retranslateUi(this);
        Retranslate();
    }
}
