// The hidden main window: tray menu, native messages, idle unmount, closing.
#include "CMainFrame.h"

#include "AppFunctions.h"
#include "AppUtil.h"
#include "AppUpdates.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "LanguageManager.h"
#include "SysTray.h"
#include "antivirus/AvUiManager.h"
#include "device/PropertyIndex.h"
#include "device/PropertyBagHddV2.h"
#include "device/StoreResults.h"
#include "remote/ProxyLoginDlg.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/SplashScreen.h"
#include "wizard/ConfigurationDlg.h"

#include "platform/Clock.h"
#include "platform/IdleTime.h"
#include "platform/SystemErrors.h"
#include "platform/VolumeControl.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDesktopWidget>
#include <QMenu>
#include <QTimer>
#include <QUrl>

#ifndef TBM_MAKER_WEB_HOST
// A build can define its own host here. It must be a bare host name, because the manual entries
// put the scheme before it and a path after it.
#define TBM_MAKER_WEB_HOST "www.tovarel.example"
#endif

const char* const CMainFrame::kMakerWebHost = TBM_MAKER_WEB_HOST;

namespace
{

// The arguments are passed on by reference, so callers can hand a std::wstring straight to a %s in
// the format, as the property reads below do.
template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

// The idle check runs every two seconds, so an idle unmount can start up to about that long after
// the limit has passed.
constexpr int kIdleCheckMs = 2000;
// Message texts that carry an error description are cut to this many UTF-16 units before they are
// shown.
constexpr int kTextLimit = 8191;
constexpr int kInformationIcon = 1;
constexpr int kCriticalIcon = 3;
constexpr int kQuestionIcon = 4;

// Can return null, so each use in this file tests the result before calling through it.
CTovarelBastynManagerApp* App()
{
    return CTovarelBastynManagerApp::Instance();
}

// Without an application object nothing counts as suppressed, so error boxes are still shown.
bool PopupsSuppressed()
{
    CTovarelBastynManagerApp* app = App();
    return app && app->IsPopupSuppressed();
}

// A setting read as text for the log: its value, or empty when it failed.
HRESULT ReadText(PropertyBagHddV2* store, int index, std::wstring& text)
{
    text.clear();
    // A null store answers like a property that was never stored. Callers then take their default
    // path and need no null test of their own before reading.
    if (!store)
        return E_PROP_NOT_SET;
    return store->GetStringProperty(index, text);
}

// The busy state for the life of a tray action.
class MenuBusy
{
public:
    // Made on the stack at the start of a tray action, so the menu comes back on every way out of
    // that action, early returns included.
    explicit MenuBusy(CMainFrame* frame) : frame_(frame) { frame_->OnSetSysTrayMnuBusy(true); }
    ~MenuBusy()
    {
        if (frame_)
            frame_->OnSetSysTrayMnuBusy(false);
    }

private:
    // A tray action can run a modal dialog, and the frame may be destroyed before the action
    // returns. QPointer then turns null and the destructor leaves the dead frame alone.
    QPointer<CMainFrame> frame_;
};

} // namespace

CMainFrame::CMainFrame()
    : QMainWindow(nullptr), trayMenu_(std::make_unique<QMenu>()), sysTray_(new SysTray()),
      avUiManager_(new AvUiManager()), appUpdates_(new AppUpdates())
{
    // Qt deletes the frame after an accepted close, so it must be created with new and nobody may
    // use a plain pointer to it after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // From here on a language change can reach Retranslate, although the menu entries do not exist
    // until ShowDeviceContents builds them; Retranslate returns early in that case.
    if (CTovarelBastynManagerApp* app = App())
        if (LanguageManager* languages = app->GetLanguageManager())
            languages->RegisterListener(this);
    // Direct: the antivirus asks while its own dialog opens.
    connect(avUiManager_, &AvUiManager::SetSysTrayMnuBusy, this, &CMainFrame::OnSetSysTrayMnuBusy,
            Qt::DirectConnection);
}

CMainFrame::~CMainFrame()
{
    // Unregistering comes first, so that a language change cannot call Retranslate on entries and
    // helpers that are being torn down.
    CTovarelBastynManagerApp* app = App();
    if (app && app->GetLanguageManager())
        app->GetLanguageManager()->UnregisterListener(this);
    // A normal close has already stopped both through StopBackgroundTasks, so these two calls have
    // to tolerate being repeated. They matter when the frame is deleted without a close.
    avUiManager_->Stop();
    appUpdates_->StopAutoUpdateThread();
    // The application's pointer is cleared only if it still names this frame; another frame set in
    // the meantime stays registered.
    if (app && app->GetMainFrame() == this)
        app->ClearMainFrame();
    // Reverse order of the members: the live update stops its thread once
    // more, the antivirus goes before the icon it shows its notices on.
    delete appUpdates_;
    delete avUiManager_;
    delete sysTray_;
    // The icon does not own its context menu and keeps only a pointer to it, so the menu has to
    // outlive the icon.
    trayMenu_.reset();
}

// Call this before ShowDeviceContents: the menu is built from the stored settings, and with a null
// store it would get the defaults. The store is borrowed and never deleted here, so it must
// outlive the frame.
void CMainFrame::Init(PropertyBagHddV2* store, bool networkDisabled)
{
    store_ = store;
    networkDisabled_ = networkDisabled;
    // Reads its limit from store_, which is why the member is set first.
    AssureUnmountIdleTimer();
    avUiManager_->Initialize(store, networkDisabled, sysTray_);
    appUpdates_->Init(store, networkDisabled);
}

// The menu is built first because leaving the busy state attaches it to the icon. The icon then
// stays busy through the warning about an improper shutdown and the start of the antivirus and
// update work, and the entries get their current texts before the user can open them.
void CMainFrame::ShowDeviceContents()
{
    Log(L"Can show device contents...");
    BuildSysTrayMenu();
    sysTray_->Show();
    OnSetSysTrayMnuBusy(true);
    WarnIfNotClosedProperly();
    avUiManager_->Start();
    appUpdates_->StartAutoUpdateThread();
    Retranslate();
    OnSetSysTrayMnuBusy(false);
    Log(L"Shown device contents.");
}

bool CMainFrame::HideTrayIcon()
{
    return sysTray_->Hide();
}

void CMainFrame::StopBackgroundTasks()
{
    avUiManager_->Stop();
    appUpdates_->StopAutoUpdateThread();
}

QWidget* CMainFrame::GetDialogParent() const
{
    // The frame itself is never shown, so dialogs are given the desktop as their parent instead of
    // a hidden window.
    return QApplication::desktop();
}

void CMainFrame::ShowBalloon(const std::wstring& title, const std::wstring& text, int kind, int timeoutMs)
{
    sysTray_->ShowBalloon(title, text, kind, timeoutMs);
}

// The macro is looked up on every call, so a drive letter that becomes known after the menu was
// built appears at the next Retranslate. The same text serves as the label, the folder to open and
// the volume to flush.
QString CMainFrame::DriveText()
{
    CTovarelBastynManagerApp* app = App();
    if (app && app->IsMacroDefined(L"TBL_DEVICE_DOCUMENT_LETTER"))
        return QString::fromStdWString(app->GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER"));
    return QStringLiteral("<drive not ready>");
}

// Busy takes the menu off the icon and also sets a flag that iconActivated tests, which covers
// both ways of opening it. It is a flag and not a count: when two busy periods overlap, the first
// one to end gives the menu back.
void CMainFrame::OnSetSysTrayMnuBusy(bool busy)
{
    menuBusy_ = busy;
    sysTray_->setContextMenu(busy ? nullptr : trayMenu_.get());
}

// --- The tray menu ---

int CMainFrame::UpdateEntryState()
{
    // The result is 0 to leave the update entry out, 1 to show it greyed and 2 to show it enabled.
    // For example, LIVEUPDATE_DISABLED "true" gives 1, or 0 if HIDE_UPDATES is "true" as well.
    std::wstring disabled;
    const HRESULT disabledRead = ReadText(store_, LIVEUPDATE_DISABLED, disabled);
    Log(L"CMainFrame::BuildSysTrayMenu PropertyBag.App::LIVEUPDATE_DISABLED = %s", disabled);
    // This must be tested before the general failure below: a setting that was never stored means
    // updates are allowed, while any other read error drops the entry. HIDE_UPDATES is not
    // consulted in either case.
    if (disabledRead == E_PROP_NOT_SET)
        return 2;
    if (FAILED(disabledRead))
        return 0;
    std::wstring hide;
    const HRESULT hideRead = ReadText(store_, HIDE_UPDATES, hide);
    Log(L"CMainFrame::BuildSysTrayMenu PropertyBag.App::HIDE_UPDATES = %s", hide);
    const bool hidden = SUCCEEDED(hideRead) && hide == L"true";
    if (disabled == L"true")
        return hidden ? 0 : 1;
    if (disabled == L"false")
    {
        if (hidden)
            return 0;
        // A missing HIDE_UPDATES counts as not hidden, but a failed read of it removes the entry,
        // so an unreadable setting never enables updates here.
        if (SUCCEEDED(hideRead) || hideRead == E_PROP_NOT_SET)
            return 2;
        return 0;
    }
    // Another stored word: the entry follows HIDE_UPDATES as for "false".
    return hidden || (FAILED(hideRead) && hideRead != E_PROP_NOT_SET) ? 0 : 2;
}

void CMainFrame::BuildSysTrayMenu()
{
    // The actions belong to the frame and not to the menu, so clearing the menu only takes them
    // out of it and does not delete them.
    explore_ = new QAction(TranslateTextQ("&Explore Security Drive (%1)").arg(DriveText()), this);
    // The antivirus entries follow the same three steps as the others and depend on this order:
    // created here, connected further down, then placed in the menu.
    avUiManager_->CreateTrayActions();
    securitySettings_ = new QAction(TranslateTextQ("&Security Settings..."), this);
    checkForUpdates_ = new QAction(TranslateTextQ("Check for Updates..."), this);
    quickStartGuide_ = new QAction(TranslateTextQ("&Quick Start Guide"), this);
    userManual_ = new QAction(TranslateTextQ("Bastyn User &Manual"), this);
    about_ = new QAction(TranslateTextQ("&About"), this);
    unmount_ = new QAction(TranslateTextQ("&Unmount Tovarel Bastyn HDD"), this);
    connectionSettings_ = new QAction(TranslateTextQ("Connection Settings"), this);

    english_ = new QAction(QStringLiteral("English"), this);
    deutsch_ = new QAction(QStringLiteral("Deutsch"), this);
    espanol_ = new QAction(QString::fromUtf8("Español"), this);
    francais_ = new QAction(QString::fromUtf8("Français"), this);
    languageGroup_ = new QActionGroup(this);
    // Exclusive, so checking one language unchecks the one before it.
    languageGroup_->setExclusive(true);
    for (QAction* action : {english_, deutsch_, espanol_, francais_})
    {
        action->setCheckable(true);
        languageGroup_->addAction(action);
    }
    // Without a language manager, or with a language other than German, French or Spanish, English
    // gets the check mark. setChecked does not emit triggered, so marking the current language
    // does not start a language change.
    const int language =
        App() && App()->GetLanguageManager() ? App()->GetLanguageManager()->GetLanguage() : 0;
    (language == LanguageManager::kGerman    ? deutsch_
     : language == LanguageManager::kFrench  ? francais_
     : language == LanguageManager::kSpanish ? espanol_
                                             : english_)
        ->setChecked(true);

    // The connections form a chain: each is made only if the one before it succeeded, so after a
    // failure the remaining entries are not connected.
    bool connected = static_cast<bool>(
        connect(explore_, &QAction::triggered, this, &CMainFrame::OnSysTrayExploreSecurityDrive));
    if (connected)
        avUiManager_->ConnectTrayActions();
    // This is the order of connecting only; the order the user sees comes from the addAction calls
    // below.
    const std::pair<QAction*, void (CMainFrame::*)()> entries[] = {
        {securitySettings_, &CMainFrame::OnSysTraySecuritySettings},
        {english_, &CMainFrame::OnSysTrayEnglish},
        {deutsch_, &CMainFrame::OnSysTrayGerman},
        {espanol_, &CMainFrame::OnSysTraySpanish},
        {francais_, &CMainFrame::OnSysTrayFrench},
        {checkForUpdates_, &CMainFrame::OnSysTrayCheckForUpdates},
        {quickStartGuide_, &CMainFrame::OnSysTrayQuickStartGuide},
        {userManual_, &CMainFrame::OnSysTrayUserManual},
        {about_, &CMainFrame::OnSysTrayAbout},
        {unmount_, &CMainFrame::OnSysTrayExit},
        {connectionSettings_, &CMainFrame::OnSysTrayConnectionSettings},
    };
    for (const auto& entry : entries)
        if (connected)
            connected = static_cast<bool>(connect(entry.first, &QAction::triggered, this, entry.second));

    QMenu* menu = trayMenu_.get();
    menu->clear();
    menu->addAction(explore_);
    menu->setDefaultAction(explore_);
    menu->addSeparator();
    avUiManager_->AddTrayMenu(menu);
    menu->addAction(securitySettings_);
    languageMenu_ = menu->addMenu(TranslateTextQ("Language"));
    for (QAction* action : {english_, deutsch_, espanol_, francais_})
        languageMenu_->addAction(action);
    const int updateEntry = UpdateEntryState();
    if (updateEntry != 0)
    {
        checkForUpdates_->setEnabled(updateEntry == 2);
        menu->addAction(checkForUpdates_);
    }
    menu->addSeparator();

    std::wstring proxyDisabled;
    // The entry for the connection settings is left out only when PROXY_DISABLED reads exactly
    // "true" or the ownership query succeeds and reports true. Failed reads, failed queries and a
    // null store all keep it.
    const bool proxyOff =
        SUCCEEDED(ReadText(store_, PROXY_DISABLED, proxyDisabled)) && proxyDisabled == L"true";
    bool proxyOwned = false;
    if (store_ && FAILED(store_->IsOwnerTLX(PROXY_SETTINGS, proxyOwned)))
        proxyOwned = false;
    if (!proxyOff && !proxyOwned)
    {
        menu->addAction(connectionSettings_);
        menu->addSeparator();
    }
    menu->addAction(quickStartGuide_);
    menu->addAction(userManual_);
    menu->addAction(about_);
    menu->addSeparator();
    menu->addAction(unmount_);

    sysTray_->Init(menu, QStringLiteral(":/icons/AV_SCAN01_16x16x8.png"), L"Tovarel Bastyn HDD Manager");
    // A unique connection, so building the menu again would not make one click arrive twice.
    connect(sysTray_, &QSystemTrayIcon::activated, this, &CMainFrame::iconActivated, Qt::UniqueConnection);
}

void CMainFrame::Retranslate()
{
    // explore_ is the first entry BuildSysTrayMenu creates and the others follow in the same call,
    // so this single test stands for all of them.
    if (!explore_)
        return;
    explore_->setText(TranslateTextQ("&Explore Security Drive (%1)").arg(DriveText()));
    avUiManager_->RetranslateTrayMenu();
    securitySettings_->setText(TranslateTextQ("&Security Settings..."));
    quickStartGuide_->setText(TranslateTextQ("&Quick Start Guide"));
    userManual_->setText(TranslateTextQ("Bastyn User &Manual"));
    about_->setText(TranslateTextQ("&About"));
    unmount_->setText(TranslateTextQ("&Unmount Tovarel Bastyn HDD"));
    bool owned = false;
    if (!store_ || FAILED(store_->IsOwnerTLX(PROXY_SOURCE, owned)) || !owned)
        connectionSettings_->setText(TranslateTextQ("Connection Settings"));
    checkForUpdates_->setText(TranslateTextQ("Check for Updates..."));
    if (languageMenu_)
        languageMenu_->setTitle(TranslateTextQ("&Language"));
    english_->setText(QStringLiteral("English"));
    deutsch_->setText(QStringLiteral("Deutsch"));
    espanol_->setText(QString::fromUtf8("Español"));
    francais_->setText(QString::fromUtf8("Français"));
}

// Only a single or double click is handled here; Qt itself opens the context menu on the usual
// menu click.
void CMainFrame::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (menuBusy_)
        return;
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
        return;
    if (QMenu* menu = sysTray_->contextMenu())
    {
        menu->popup(QCursor::pos());
        menu->activateWindow();
        menu->raise();
    }
}

// --- Tray entries ---

void CMainFrame::OnSysTrayExploreSecurityDrive()
{
    MenuBusy busy(this);
    // The drive's folder in the file manager; nothing is said when it fails.
    AppUtil::ShellOpen(DriveText().toStdWString());
}

void CMainFrame::OnSysTraySecuritySettings()
{
    MenuBusy busy(this);
    ConfigurationDlg dialog(true, true, GetDialogParent());
    dialog.exec();
}

void CMainFrame::ChangeLanguage(int index)
{
    MenuBusy busy(this);
    if (CTovarelBastynManagerApp* app = App())
        app->ChangeLanguage(index, true);
}

void CMainFrame::OnSysTrayEnglish()
{
    ChangeLanguage(LanguageManager::kEnglish);
}

void CMainFrame::OnSysTrayGerman()
{
    ChangeLanguage(LanguageManager::kGerman);
}

void CMainFrame::OnSysTrayFrench()
{
    ChangeLanguage(LanguageManager::kFrench);
}

void CMainFrame::OnSysTraySpanish()
{
    ChangeLanguage(LanguageManager::kSpanish);
}

void CMainFrame::OnSysTrayCheckForUpdates()
{
    appUpdates_->CheckForUpdate(false);
}

void CMainFrame::OnSysTrayQuickStartGuide()
{
    // Goes to the system's default browser, so this works without the drive's own files.
    QDesktopServices::openUrl(
        QUrl(QStringLiteral("http://%1/manuals/hddssd/qsg.php").arg(QString::fromLatin1(kMakerWebHost))));
}

void CMainFrame::OnSysTrayUserManual()
{
    AppUtil::ShellOpen(
        QStringLiteral("http://%1/manuals/hddssd/").arg(QString::fromLatin1(kMakerWebHost)).toStdWString());
}

void CMainFrame::OnSysTrayAbout()
{
    MenuBusy busy(this);
    if (CTovarelBastynManagerApp* app = App())
        app->ShowAboutBox();
}

void CMainFrame::OnSysTrayExit()
{
    close();
}

bool CMainFrame::BuildProxyRecord(const std::string& address, int typeIndex, const std::string& user,
                                  const std::string& password, std::wstring& record)
{
    // The record has no escape: a field holding the separator would come back
    // split in the wrong places.
    for (const std::string* field : {&address, &user, &password})
        if (field->find('|') != std::string::npos)
            return false;
    // An index outside 0 to 2 leaves the type empty but keeps its separators, so the record always
    // has four fields. Address "host", index 1, user "u" and password "p" give "host|socks4|u|p".
    const char* type = typeIndex == 0 ? "http" : typeIndex == 1 ? "socks4" : typeIndex == 2 ? "socks5" : "";
    const std::string text = address + "|" + type + "|" + user + "|" + password;
    // The fields are taken to be in the local 8-bit encoding, and the conversion happens once, on
    // the whole record.
    record = QString::fromLocal8Bit(text.c_str()).toStdWString();
    return true;
}

void CMainFrame::OnSysTrayConnectionSettings()
{
    // The dialog is a shared instance, so it is switched to configure mode on each use and is not
    // deleted here.
    ProxyLoginDlg* dialog = ProxyLoginDlg::Instance();
    dialog->SetConfigureMode();
    dialog->raise();
    if (dialog->exec() != QDialog::Accepted)
        return;
    std::string address, user, password;
    int typeIndex = 0;
    dialog->GetProxySettings(address, typeIndex, user, password);
    std::wstring record;
    if (!BuildProxyRecord(address, typeIndex, user, password, record))
    {
        Log(L"CMainFrame::OnSysTrayConnectionSettings - a field holds '|': nothing stored.");
        AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Attention!"),
                                TranslateTextQ("The proxy address, user name and password cannot contain the "
                                               "character \"|\". The connection settings were not saved."),
                                true, AppUtil::MbOk, 2);
        return;
    }
    std::fill(password.begin(), password.end(), '\0');
    // The steps from here build on each other. The application reloads the proxy settings from the
    // device, so they must be stored first, and the source is marked as "USER" only once there are
    // user settings to mark. A failure of that last write is only logged; the new settings stay in
    // force.
    if (!store_ || FAILED(store_->SetStringProperty(PROXY_SETTINGS, record)))
    {
        Log(L"CMainFrame::OnSysTrayConnectionSettings Setting App::PROXY_SETTINGS failed.");
        return;
    }
    std::fill(record.begin(), record.end(), L'\0');
    if (CTovarelBastynManagerApp* app = App())
        app->LoadProxySettingsFromDevice();
    if (FAILED(store_->SetStringProperty(PROXY_SOURCE, L"USER")))
        Log(L"CMainFrame::OnSysTrayConnectionSettings Setting App::PROXY_SOURCE failed.");
}

// --- Native messages and idle time ---

bool CMainFrame::CloseUnlessStoredFalse(int property, const wchar_t* logLine)
{
    // Only the exact text "false" keeps the drive mounted. A missing setting, a failed read or any
    // other word, even "False", closes, so the drive is locked when in doubt.
    std::wstring text;
    const HRESULT rc = ReadText(store_, property, text);
    Log(logLine, text);
    // close() runs closeEvent before it returns, so the lock has been attempted by the time the
    // system gets its answer to the message.
    if (!(SUCCEEDED(rc) && text == L"false"))
        close();
    // The message counts as handled whether or not the frame was closed.
    return true;
}

bool CMainFrame::OnWndMsg(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, long*)
{
    if (message == kWmPowerBroadcast && wParam == kPbtApmSuspend)
        return CloseUnlessStoredFalse(UNMOUNT_HIBERNATE,
                                      L"CMainFrame::OnWndMsg PropertyBag.App::UNMOUNT_HIBERNATE = %s");
    // The cast keeps the low 32 bits of lParam, so the test of the top bit works the same where
    // lParam is 64 bits wide.
    if (message == kWmEndSession && wParam == 1 && (static_cast<std::uint32_t>(lParam) & 0x80000000u) != 0)
        return CloseUnlessStoredFalse(UNMOUNT_LOG_OFF,
                                      L"CMainFrame::OnWndMsg PropertyBag.App::UNMOUNT_LOG_OFF = %s");
    CTovarelBastynManagerApp* app = App();
    // This message number is asked from the application at run time, so it cannot be a constant
    // like the two above.
    if (app && message == app->GetUnmountMessage() && wParam == 1)
    {
        close();
        return true;
    }
    return false;
}

void CMainFrame::AssureUnmountIdleTimer()
{
    int minutes = 0;
    const HRESULT rc = store_ ? store_->GetIntProperty(UNMOUNT_IDLE_MINUTES, minutes) : E_PROP_NOT_SET;
    Log(L"CMainFrame::AssureUnmountIdleTimer PropertyBag.App::UNMOUNT_IDLE_MINUTES = %d", minutes);
    // With no readable limit the value -1 switches the check off. A timer left from an earlier
    // call may go on ticking, but CheckForInputIdle then returns at once.
    if (FAILED(rc))
    {
        idleLimit_ = -1;
        return;
    }
    idleLimit_ = minutes;
    // Calling this again picks up a new limit and restarts the existing timer instead of adding a
    // second one.
    if (!idleTimer_)
    {
        idleTimer_ = new QTimer(this);
        connect(idleTimer_, &QTimer::timeout, this, &CMainFrame::CheckForInputIdle);
    }
    idleTimer_->start(kIdleCheckMs);
}

void CMainFrame::CheckForInputIdle()
{
    if (idleLimit_ == -1)
        return;
    std::uint64_t idleMs = 0;
    if (!platform::IdleTime::instance().idleMs(idleMs))
    {
        // Unknown is never idle: the drive stays as it is.
        static bool said = false;
        // The check repeats every two seconds, so the reason is logged once per run to keep the
        // log from filling up.
        if (!said)
            Log(L"CMainFrame::CheckForInputIdle - the idle time is unknown on this host (%d): no idle "
                L"unmount",
                static_cast<int>(platform::lastError()));
        said = true;
        return;
    }
    // The stored limit is a 16-bit number of minutes, or a stored -1 that
    // reads back as a large one: 64 bits hold every product.
    const std::uint64_t limitMs = static_cast<std::uint64_t>(static_cast<std::uint32_t>(idleLimit_)) * 60000u;
    // The limit itself is still allowed. With 10 minutes stored, limitMs is 600000: an idle time
    // of 600000 ms changes nothing, 600001 ms unmounts.
    if (idleMs <= limitMs)
        return;
    idleTimer_->stop();
    // This runs inside the timer's own timeout signal, so the timer must not be deleted directly.
    // Setting the pointer to null lets AssureUnmountIdleTimer create a fresh one later.
    idleTimer_->deleteLater();
    idleTimer_ = nullptr;
    Log(L"the system has been idle for too long: unmount device .");
    close();
}

void CMainFrame::WarnIfNotClosedProperly()
{
    CTovarelBastynManagerApp* app = App();
    if (!app || app->WasClosedGracefully() || app->IsImproperDisconnectSuppressed())
        return;
    // While the splash screen is up it becomes the parent, so that the box is not hidden behind
    // it. IsEnabled is tested first, so Instance is not called when the splash screen is switched
    // off.
    QWidget* parent =
        SplashScreen::IsEnabled() && SplashScreen::Instance()->IsShown() ? SplashScreen::Instance() : nullptr;
    AppUtil::ShowMessageBox(
        parent, TranslateTextQ("Attention!"),
        TranslateTextQ(
            "The Tovarel Bastyn HDD Manager application was not closed properly last time.\nThis can "
            "happen when you unplug the device without first unmounting the secure drive.\nPlease close "
            "the application before unplugging by using the Unmount Tovarel Bastyn HDD option in the task "
            "bar.\nOtherwise you risk data loss or corruption."),
        !app->IsPopupSuppressed(), AppUtil::MbOk, kInformationIcon);
}

// --- Closing ---

void CMainFrame::FlushSecureVolume()
{
    // One retry after a second gives a briefly busy volume time to settle. A second failure is
    // only logged, and closing goes on to the lock.
    const std::string drive = DriveText().toStdString();
    platform::VolumeControl& volumes = platform::VolumeControl::instance();
    if (volumes.flush(drive))
    {
        Log(L"CMainFrame::closeEvent Flush file buffers succeeded.");
        return;
    }
    Log(L"CMainFrame::closeEvent Flush file buffers failed with error : %d",
        static_cast<int>(platform::lastError()));
    platform::Clock::instance().sleepMs(1000);
    if (volumes.flush(drive))
        Log(L"CMainFrame::closeEvent Flush file buffers succeeded.");
    else
        Log(L"CMainFrame::closeEvent Flush file buffers FAILED AGAIN with error : %d",
            static_cast<int>(platform::lastError()));
}

// Every way of ending the run arrives here: the Unmount entry, suspend, log-off, the unmount
// message and the idle check. It stops the background work, flushes the volume, locks the
// partition and ends the run. A failed lock does not keep the window open: after the first pass
// the event is always accepted.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (closing_)
    {
        // Asked again while the lock runs (a suspend, the idle check): the
        // close under way does it.
        event->ignore();
        return;
    }
    // Set before anything that can wait or show a dialog, because further close requests can
    // arrive during those steps. It is never reset.
    closing_ = true;
    CTovarelBastynManagerApp* app = App();
    if (app)
        app->SetClosing();
    OnSetSysTrayMnuBusy(true);

    std::wstring force;
    const HRESULT forceRead = ReadText(store_, FORCE_UNMOUNT, force);
    Log(L"CMainFrame::closeEvent PropertyBag.App::FORCE_UNMOUNT = %s", force);
    const bool forced = SUCCEEDED(forceRead) && force == L"true";

    // Background work stops before the flush, so that the antivirus and the updater do not write
    // to the drive after its buffers have been flushed, and before the lock, which open files
    // could make fail.
    StopBackgroundTasks();
    FlushSecureVolume();

    if (app)
    {
        // With FORCE_UNMOUNT set to "true" the first attempt is already forced. Otherwise a normal
        // logout is tried, and force is used only if the user agrees below.
        const HRESULT rc = app->ChangePartitions(forced ? CTovarelBastynManagerApp::CP_FORCE_LOGOUT
                                                        : CTovarelBastynManagerApp::CP_LOGOUT,
                                                 GetDialogParent());
        Log(L"CMainFrame::closeEvent hrChangePart: 0x%08X", static_cast<std::uint32_t>(rc));
        if (FAILED(rc))
        {
            // Both parts go in through one arg call, which replaces them in a single pass, so a
            // "%2" inside the error text is not taken for a placeholder.
            const QString question =
                TranslateTextQ("%1\n(Original cause:\n%2)")
                    .arg(TranslateTextQ(
                             "Failed to deny access to the secure partition.\nSome applications are still "
                             "accessing the device, please close them.\n\nDo you want to force access "
                             "denial to the secure partition? (Not recommended)."),
                         QString::fromStdWString(GetErrorText(rc)))
                    .left(kTextLimit);
            const int answer = AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Attention!"), question, true,
                                                       AppUtil::MbYes | AppUtil::MbNo, kQuestionIcon);
            // Only an explicit Yes forces the lock; any other answer goes to the branch that
            // records the refusal.
            if (answer == AppUtil::MbYes)
            {
                const HRESULT forcedRc =
                    app->ChangePartitions(CTovarelBastynManagerApp::CP_FORCE_LOGOUT, GetDialogParent());
                if (FAILED(forcedRc))
                    AppUtil::ShowMessageBox(
                        nullptr, TranslateTextQ("Error"),
                        TranslateTextQ("%1\n(Original cause:\n%2)")
                            .arg(TranslateTextQ(
                                     "Failed to force deny access to the secure partition.\nSome "
                                     "applications are still accessing the device, please close them."),
                                 QString::fromStdWString(GetErrorText(forcedRc)))
                            .left(kTextLimit),
                        !PopupsSuppressed(), AppUtil::MbOk, kCriticalIcon);
            }
            else if (app->GetPartitionSession())
            {
                // The user chose to keep the partition open: the end of the
                // run must not force what was declined.
                app->GetPartitionSession()->DeclineForcedLock();
            }
        }
    }

    OnSetSysTrayMnuBusy(false);
    Log(L" CMainFrame::closeEvent send accept()");
    event->accept();
    // The window is never shown: its close ends the run by itself.
    if (app && app->GetMainFrame() == this)
        QCoreApplication::quit();
}
