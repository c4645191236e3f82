/*
 * Runs the setup dialog as a stack of pages with a numbered task list beside it, both driven by
 * the single index m_currentPage. Prev, Next and the list change that index and then call
 * ShowPage, which makes the widgets match it, or ends the dialog when the index has moved past the
 * last page. Pages answer through the OnWndMsg_SI signal: ShowPage disables Next on each page but
 * Start, and OnWndMsg enables it once a page reports itself complete. InitWizard has to add the
 * pages before the list items and the first ShowPage, since both depend on the page count.
 */
#include "CSetupWizzard.h"

#include "CSetupPageEnd.h"
#include "CSetupPageOnlineServices.h"
#include "CSetupPagePassword.h"
#include "CSetupPageStart.h"
#include "CSetupPageUserInfo.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "KeyboardDlg.h"
#include "LanguageManager.h"
#include "NewProgressDlg.h"
#include "SplashScreen.h"
#include "StepsGenerator.h"
#include "TTitleBar.h"
#include "UiResources.h"
#include "WideScreen.h"
#include "WizardPage.h"
#include "WizardServices.h"
#include "ClassicStyle.h"
#include "device/PropertyIndex.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/GuiHandOver.h"
#include "ui_SetupWizzard.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QListWidget>

namespace
{
QString Mt(const char* text)
{
    return WizardPage::Mt(text);
}

// The step that CheckTRMCInfo hands to StepsGenerator. Its argument is unused, which is why
// nullptr is passed for it there.
int CheckTRMCInfoProc(void*)
{
    return WizardServices::Instance().CheckForReprovisionAction();
}

CTovarelBastynManagerApp* App()
{
    return CTovarelBastynManagerApp::Instance();
}
} // namespace

CSetupWizzard::CSetupWizzard(QWidget* parent) : QDialog(parent), m_ui(new Ui::SetupWizzard)
{
    UiResources::Init();
    m_ui->setupUi(this);
    if (!WideScreen::IsWide())
    {
        // The narrow size is exactly half of the wide one below, 632 x 500 against 1264 x 1000, so
        // a change to one needs the same change to the other.
        setFixedSize(632, 500);
    }
    else
    {
        m_ui->topSpacer->changeSize(80, 185, QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_ui->comboSpacer->changeSize(60, 60, QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_ui->rightSpacer->changeSize(25, 20, QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The task list's texts double with everything else; so does its room.
        m_ui->mainListWidget->setMinimumWidth(WideScreen::Scaled(m_ui->mainListWidget->minimumWidth()));
        setFixedSize(1264, 1000);
    }
    m_titleBar = new TTitleBar(this, Mt("Tovarel Bastyn HDD Manager - Setup Wizard"), true);
    m_ui->mainLayout->insertWidget(0, m_titleBar);

    // Without this, closing the wizard while it is the last visible window could make Qt quit the
    // whole program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("SetupWizzard")));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(Mt("Setup Wizard"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/TBMH_256x256x32.png")));

    if (CTovarelBastynManagerApp* app = App())
        if (LanguageManager* languages = app->GetLanguageManager())
            languages->RegisterListener(this);
    // Must come before InitWizard: FillLanguages returns at once while no combo box is set, and
    // the language list would stay empty.
    SetComboBox(m_ui->languageComboBox);

    m_completed = false;
    m_lastPageShown = false;
    m_listGuard = false;
    m_cloudPage = -1;
    // Decided before InitWizard, which reads it to choose whether the Contact Info page is added.
    m_contactInfo = !WizardServices::Instance().IsOssInCorporateMode();
    InitWizard();
    // Comes last, when the pages and task items that InitWizard creates are already in the dialog.
    WideScreen::Apply(this);
}

// Pairs with the registration in the constructor, so that the language manager is not left with a
// listener that no longer exists.
CSetupWizzard::~CSetupWizzard()
{
    if (CTovarelBastynManagerApp* app = App())
        if (LanguageManager* languages = app->GetLanguageManager())
            languages->UnregisterListener(this);
}

// Appends the page and its title together, so m_titles[i] names page i. The title is kept as an
// untranslated pointer that Retranslate reads again later, so it has to outlive the wizard; string
// literals do. The direct connection runs OnWndMsg inside the page's emit, so the buttons are
// already up to date when the emit returns.
void CSetupWizzard::AddPage(QWidget* page, const char* title)
{
    m_ui->mainStackedWidget->addWidget(page);
    m_titles.append(title);
    if (auto* sender = qobject_cast<WizardPage*>(page))
        connect(sender, &WizardPage::OnWndMsg_SI, this, &CSetupWizzard::OnWndMsg, Qt::DirectConnection);
}

void CSetupWizzard::InitWizard()
{
    for (QPushButton* button : {m_ui->nextPushButton, m_ui->prevPushButton, m_ui->resetPushButton})
    {
        QFont font(QStringLiteral("Arial"), 10);
        font.setBold(true);
        button->setFont(font);
        ClassicStyle::Apply(button);
    }
    // The window stays disabled while pages are built and is enabled again near the end of this
    // method; a new early return in between would leave it dead to input.
    setEnabled(false);
    SplashScreen* splash = SplashScreen::Instance();
    if (splash)
        splash->SetText(Mt("Initializing Wizard..."));

    CTovarelBastynManagerApp* app = App();
    const bool corporate = WizardServices::Instance().IsOssInCorporateMode();
    const bool networkDisabled = app && app->IsNetworkDisabled();
    bool ossEnabled = false;
    if (app)
    {
        std::wstring text;
        // Only a successful read of exactly "true" counts; a failed read or any other text leaves
        // ossEnabled false.
        ossEnabled =
            SUCCEEDED(app->GetPropertyBag()->GetStringProperty(OSS_ENABLED, text)) && text == L"true";
    }
    // One of these four conditions is enough to drop the cloud page, and m_cloudPage then keeps
    // its -1.
    const bool cloud =
        !corporate && !networkDisabled && !WizardServices::Instance().IssOssSetFromTLX() && !ossEnabled;

    // The order of these calls fixes the page indexes. With both optional pages the Password page
    // is 3 and Finish is 4; in corporate mode both are left out, so Password is 1 and Finish is 2.
    AddPage(new CSetupPageStart(this), "Start");
    if (cloud)
    {
        m_cloudPage = PageCount();
        AddPage(new CSetupPageOnlineServices(this), "TRMC Cloud");
    }
    if (m_contactInfo)
        AddPage(new CSetupPageUserInfo(this), "Contact Info");
    // Taken before AddPage, because the count at this moment is the index the next page will get.
    m_passwordPage = PageCount();
    AddPage(new CSetupPagePassword(this), "Password");
    AddPage(new CSetupPageEnd(this), "Finish");
    for (int i = 0; i < m_titles.size(); ++i)
    {
        // Items are created without text; Retranslate fills them in from m_titles.
        auto* item = new QListWidgetItem(m_ui->mainListWidget);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    // Mouse clicks pass by the list, so it shows progress rather than serving as a menu.
    m_ui->mainListWidget->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_currentPage = 0;
    ShowPage();
    FillLanguages();
    Retranslate();
    if (splash)
    {
        splash->SetText(QString());
        splash->HideSplash();
    }
    setEnabled(true);
    m_ui->prevPushButton->setEnabled(false);

    // Connected only now, so that filling the language box and selecting the first row above do
    // not run the handlers, which would switch the language or call ShowPage again.
    connect(m_ui->nextPushButton, &QPushButton::clicked, this, &CSetupWizzard::OnBnClickedBtnNext);
    connect(m_ui->prevPushButton, &QPushButton::clicked, this, &CSetupWizzard::OnBnClickedBtnPrev);
    connect(m_ui->resetPushButton, &QPushButton::clicked, this, &CSetupWizzard::OnBnClickedBtnReset);
    connect(m_ui->mainListWidget, &QListWidget::currentRowChanged, this,
            &CSetupWizzard::OnLbnSelchangeLstTask);
    connect(m_ui->languageComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CSetupWizzard::OnCbnSelchangeLanguage);
}

int CSetupWizzard::PageCount() const
{
    return m_ui->mainStackedWidget->count();
}

QWidget* CSetupWizzard::Page(int index) const
{
    return m_ui->mainStackedWidget->widget(index);
}

QStringList CSetupWizzard::TaskTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_ui->mainListWidget->count(); ++i)
        titles << m_ui->mainListWidget->item(i)->text();
    return titles;
}

bool CSetupWizzard::IsNextEnabled() const
{
    return m_ui->nextPushButton->isEnabled();
}

bool CSetupWizzard::IsPrevEnabled() const
{
    return m_ui->prevPushButton->isEnabled();
}

// Uses isHidden rather than isVisible, so the answer reflects the button's own state even before
// the dialog is on screen.
bool CSetupWizzard::IsResetVisible() const
{
    return !m_ui->resetPushButton->isHidden();
}

// Null while m_passwordPage is still -1, because the stack returns no widget for that index.
// Callers test the result, as a move event may arrive before the pages exist.
CSetupPagePassword* CSetupWizzard::PasswordPage() const
{
    return qobject_cast<CSetupPagePassword*>(Page(m_passwordPage));
}

bool CSetupWizzard::IsPasswordPending() const
{
    CSetupPagePassword* page = PasswordPage();
    return page && page->IsPasswordPending();
}

void CSetupWizzard::ClearPasswordPending()
{
    if (CSetupPagePassword* page = PasswordPage())
        page->ClearPasswordPending();
}

// Turns m_currentPage into what is on screen. An index equal to the page count means Finish was
// passed: with 5 pages, Next on page 4 makes it 5 and the wizard is accepted. Any other index out
// of range goes to reject, which asks the user first.
void CSetupWizzard::ShowPage()
{
    const int count = PageCount();
    if (m_currentPage == count)
    {
        // Set before accept, so that code reacting to the end of the dialog already finds
        // IsCompleted true.
        m_completed = true;
        accept();
        if (SplashScreen* splash = SplashScreen::Instance())
        {
            splash->ShowSplash();
            splash->repaint();
            splash->SetText(QStringLiteral("Initializing device..."));
        }
        return;
    }
    if (m_currentPage < 0 || m_currentPage > count - 1)
    {
        reject();
        return;
    }
    // Disabled before setCurrentIndex below brings the page up, so a completion report the page
    // sends while being shown is not overwritten.
    m_ui->nextPushButton->setEnabled(false);
    m_ui->prevPushButton->setEnabled(m_currentPage != 0);
    // The Start page's text names Reset, but the wizard never offers it.
    m_ui->resetPushButton->hide();
    if (m_currentPage == 0)
    {
        m_ui->nextPushButton->setText(Mt("&Next"));
        m_ui->nextPushButton->setEnabled(true);
    }
    else if (m_currentPage == count - 1)
    {
        m_ui->nextPushButton->setText(QStringLiteral("&") + Mt("Finish"));
        m_lastPageShown = true;
    }
    else
    {
        m_ui->nextPushButton->setText(Mt("&Next"));
    }
    // The policy is reloaded on each visit, before the page becomes visible, and not just when the
    // page is created.
    if (m_currentPage == m_passwordPage)
        if (CSetupPagePassword* page = PasswordPage())
            page->ReloadPolicy();
    // setCurrentRow emits currentRowChanged; without the guard OnLbnSelchangeLstTask would call
    // ShowPage again from inside this call.
    m_listGuard = true;
    m_ui->mainListWidget->setCurrentRow(m_currentPage, QItemSelectionModel::ClearAndSelect);
    m_ui->mainStackedWidget->setCurrentIndex(m_currentPage);
    m_listGuard = false;
}

// Runs the registration request on a worker thread behind a progress dialog. True tells
// OnBnClickedBtnNext to carry on with its own step; false means the click has been dealt with
// here, either by moving forward after Yes or by going back after No. Returning true after Yes
// would advance two pages.
bool CSetupWizzard::CheckTRMCInfo()
{
    StepsGenerator generator(100);
    CTovarelBastynManagerApp* app = App();
    NewProgressDlg dialog(app ? app->GetLanguageManager() : nullptr, this);
    dialog.SetTitle(L"Tovarel Bastyn HDD Manager");
    dialog.SetSubText(Mt("Requesting TRMC information..."));
    WorkerThread* counter = generator.Run(&CheckTRMCInfoProc, nullptr, &dialog,
                                          QStringLiteral("_CSetupWizzard::CheckTRMCInfo_thread"));
    const HRESULT result = dialog.Exec();
    if (counter)
    {
        // The dialog may return before the thread has ended, so wait first; the thread object is
        // owned here and must not be deleted while it runs.
        GuiHandOver::WaitForThread(counter);
        delete counter;
    }
    if (result >= 0)
        return true;
    const int answer = AppUtil::ShowMessageBox(
        this, Mt("Attention!"), Mt("Your device is not registered with TRMC. Do you want to continue?"), true,
        AppUtil::MbYes | AppUtil::MbNo, 2);
    if (answer == AppUtil::MbYes)
    {
        // Yes moves to the Password page and ends the click there, whatever
        // that page reports when it is shown.
        m_ui->nextPushButton->setEnabled(true);
        ++m_currentPage;
        ShowPage();
        return false;
    }
    if (answer == AppUtil::MbNo)
    {
        // The current page is still the one before Password, so No leads one page further back:
        // from 2 to 1 when Password is 3.
        OnBnClickedBtnPrev();
        return false;
    }
    return true;
}

void CSetupWizzard::OnBnClickedBtnNext()
{
    CTovarelBastynManagerApp* app = App();
    const bool networkDisabled = app && app->IsNetworkDisabled();
    WizardServices& services = WizardServices::Instance();
    // The request is made only on the step that leads to the Password page, and is skipped when
    // the network is disabled, when there are no online security services, or when the status is
    // 2.
    if (!networkDisabled && m_currentPage + 1 == m_passwordPage && services.HasOnlineSecurityServices() &&
        services.GetOssStatus() != 2)
    {
        if (!CheckTRMCInfo())
            return;
    }
    // Pages and OnBnClickedCancel call this directly, without a click, so the button's state has
    // to be tested here as well.
    if (!m_ui->nextPushButton->isEnabled())
        return;
    ++m_currentPage;
    ShowPage();
}

void CSetupWizzard::OnBnClickedBtnPrev()
{
    if (!m_ui->prevPushButton->isEnabled())
        return;
    --m_currentPage;
    ShowPage();
}

// Accepts only a neighbouring row whose button is enabled. On page 2, row 3 needs Next and row 1
// needs Prev; for row 4 the index stays at 2 and ShowPage moves the selection back.
void CSetupWizzard::OnLbnSelchangeLstTask(int row)
{
    if (m_listGuard)
        return;
    if (row == m_currentPage + 1 && m_ui->nextPushButton->isEnabled())
        ++m_currentPage;
    else if (row == m_currentPage - 1 && m_ui->prevPushButton->isEnabled())
        --m_currentPage;
    ShowPage();
}

void CSetupWizzard::OnBnClickedBtnReset()
{
    const int answer = AppUtil::ShowMessageBox(this, Mt("Attention!"),
                                               Mt("Your password information and all your data will be "
                                                  "permanently erased!\nAre you sure you want to "
                                                  "reset the device?"),
                                               true, AppUtil::MbYes | AppUtil::MbNo, 4);
    // Any answer other than Yes leaves the data untouched.
    if (answer != AppUtil::MbYes)
        return;
    const HRESULT result = WizardServices::Instance().DeleteAllInfo(this, 0);
    if (FAILED(result))
    {
        const QString text = QStringLiteral("%1\n\n(%2)")
                                 .arg(Mt("Failed to erase security info. Please restart and try again."),
                                      WizardPage::ErrorText(result));
        AppUtil::ShowMessageBox(this, Mt("Error"), text, true, AppUtil::MbOk, 3);
        return;
    }
    CTovarelBastynManagerApp* app = App();
    AppUtil::ShowMessageBox(this, Mt("Attention!"), Mt("Data was successfully erased."),
                            !(app && app->IsPopupSuppressed()), AppUtil::MbOk, 1);
}

// Once the last page has been shown, cancelling acts as Next, which completes the wizard if that
// page is current and Next is enabled. The flag is then cleared, so a further cancel asks through
// reject.
void CSetupWizzard::OnBnClickedCancel()
{
    if (m_lastPageShown)
    {
        OnBnClickedBtnNext();
        m_lastPageShown = false;
        return;
    }
    reject();
}

// Escape in a QDialog also ends up here, so the question covers it along with the pages' close
// message. With No the base class is not called and the wizard stays open.
void CSetupWizzard::reject()
{
    const int answer = AppUtil::ShowMessageBox(
        nullptr, Mt("Attention!"),
        Mt("Your device is not yet configured. Are you sure you want to cancel the Setup Wizard?"), true,
        AppUtil::MbYes | AppUtil::MbNo, 4);
    if (answer == AppUtil::MbYes)
        QDialog::reject();
}

void CSetupWizzard::OnCbnSelchangeLanguage(int)
{
    setCursor(Qt::WaitCursor);
    // Lets the wait cursor and the closed combo box be drawn before the language switch blocks the
    // event loop.
    QApplication::processEvents();
    OnLanguageSelected();
    setCursor(Qt::ArrowCursor);
}

// Returns 1 for a message it handled and 0 for an unknown one. For WM_PAGE_APPLIED any wParam but
// kPageComplete disables Next, so a page can withdraw an earlier completion.
LRESULT CSetupWizzard::OnWndMsg(UINT message, WPARAM wParam, LPARAM, LRESULT*)
{
    switch (message)
    {
    case WM_PAGE_APPLIED:
        if (wParam == kPageComplete)
        {
            m_ui->nextPushButton->setEnabled(true);
            setFocus();
            m_ui->nextPushButton->setFocus();
        }
        else
        {
            m_ui->nextPushButton->setEnabled(false);
        }
        return 1;
    case WM_PAGE_ENABLE_PREV:
        m_ui->prevPushButton->setEnabled(wParam != 0);
        return 1;
    case WM_PAGE_CLOSE_WIZARD:
        reject();
        return 1;
    case WM_PAGE_GO_NEXT:
        // Takes the same route as a click, so the registration check and the test of the button's
        // state still apply.
        OnBnClickedBtnNext();
        return 1;
    default:
        return 0;
    }
}

void CSetupWizzard::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // The on-screen keyboard is a separate window placed below its parent, so it has to be moved
    // along by hand.
    if (CSetupPagePassword* page = PasswordPage())
        if (KeyboardDlg* keyboard = page->GetKeyboard())
            keyboard->MoveBelowParent();
}

void CSetupWizzard::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A change event can arrive during construction, before the title bar is created; m_titleBar
    // is null until then.
    if (event->type() == QEvent::LanguageChange && m_titleBar)
        m_titleBar->SetCaption(Mt("Tovarel Bastyn HDD Manager - Setup Wizard"));
}

void CSetupWizzard::Retranslate()
{
    m_ui->resetPushButton->setText(Mt("Reset"));
    m_ui->prevPushButton->setText(Mt("Prev"));
    // Numbers count from 1 while indexes start at 0, so item 0 reads "1. Start". Both bounds are
    // tested because the list and m_titles are filled at different moments.
    for (int i = 0; i < m_ui->mainListWidget->count() && i < m_titles.size(); ++i)
        m_ui->mainListWidget->item(i)->setText(QStringLiteral("%1. %2").arg(i + 1).arg(Mt(m_titles[i])));
    // Repeats the choice of caption made in ShowPage, so a language change on the last page does
    // not turn Finish back into Next.
    if (m_currentPage == PageCount() - 1)
        m_ui->nextPushButton->setText(QStringLiteral("&") + Mt("Finish"));
    else
        m_ui->nextPushButton->setText(Mt("&Next"));
}
