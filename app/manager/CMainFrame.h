// The device manager's hidden main window: the notification-area icon and
// its menu, the native messages that must lock the drive (suspend, log-off,
// the close request of "-u"), the idle unmount, and the closing that flushes
// and locks the secure partition. It owns the antivirus' user interface and
// the live update.
#pragma once

#include "IMultilangSupport.h"

#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>

#include <cstdint>
#include <memory>
#include <string>

class AppUpdates;
class AvUiManager;
class PropertyBagHddV2;
class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class SysTray;

class CMainFrame : public QMainWindow, public IMultilangSupport
{
    Q_OBJECT

public:
    // Native messages the window answers.
    static constexpr std::uint32_t kWmPowerBroadcast = 0x0218;
    static constexpr std::uintptr_t kPbtApmSuspend = 4;
    static constexpr std::uintptr_t kPbtApmResumeSuspend = 7;
    static constexpr std::uint32_t kWmEndSession = 0x0016;
    static constexpr std::intptr_t kEndSessionLogOff = static_cast<std::intptr_t>(0x80000000u);
    // Where the manual and the quick-start guide live.
    static const char* const kMakerWebHost;

    CMainFrame();
    ~CMainFrame() override;

    void Init(PropertyBagHddV2* store, bool networkDisabled);
    void ShowDeviceContents();
    bool HideTrayIcon();
    // Stops the work that runs beside the window; harmless when repeated.
    void StopBackgroundTasks();
    QWidget* GetDialogParent() const;
    void Retranslate() override;

    SysTray* GetSysTray() const { return sysTray_; }
    AvUiManager* GetAvUiManager() const { return avUiManager_; }
    AppUpdates* GetAppUpdates() const { return appUpdates_; }
    QMenu* GetTrayMenu() const { return trayMenu_.get(); }
    QMenu* GetLanguageMenu() const { return languageMenu_; }
    bool IsMenuBusy() const { return menuBusy_; }
    int GetIdleLimit() const { return idleLimit_; }
    QTimer* GetIdleTimer() const { return idleTimer_; }
    QAction* GetCheckForUpdatesAction() const { return checkForUpdates_; }
    QAction* GetConnectionSettingsAction() const { return connectionSettings_; }
    QAction* GetExploreAction() const { return explore_; }
    QAction* GetUnmountAction() const { return unmount_; }
    // A notice on the notification-area icon; any thread.
    void ShowBalloon(const std::wstring& title, const std::wstring& text, int kind, int timeoutMs);
    // "E:" from TBL_DEVICE_DOCUMENT_LETTER, else "<drive not ready>".
    static QString DriveText();
    // The connection entry's record: refused (empty) when a field holds the
    // separator, which the record could not carry.
    static bool BuildProxyRecord(const std::string& address, int typeIndex, const std::string& user,
                                 const std::string& password, std::wstring& record);

public slots:
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void OnSysTraySecuritySettings();
    void OnSysTrayExploreSecurityDrive();
    void OnSysTrayExit();
    void OnSysTrayCheckForUpdates();
    void OnSysTrayAbout();
    void OnSysTrayEnglish();
    void OnSysTrayGerman();
    void OnSysTrayFrench();
    void OnSysTraySpanish();
    void OnSysTrayUserManual();
    void OnSysTrayQuickStartGuide();
    void OnSetSysTrayMnuBusy(bool busy);
    void OnSysTrayConnectionSettings();
    void CheckForInputIdle();
    // True when the message was consumed; `result` is not written.
    bool OnWndMsg(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, long* result);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AssureUnmountIdleTimer();
    void BuildSysTrayMenu();
    void WarnIfNotClosedProperly();
    void ChangeLanguage(int index);
    // Flushes the secure volume's buffers; a failure is logged and tried once more.
    void FlushSecureVolume();
    // The update entry: 0 absent, 1 shown greyed, 2 shown.
    int UpdateEntryState();
    bool CloseUnlessStoredFalse(int property, const wchar_t* logLine);

    std::unique_ptr<QMenu> trayMenu_;
    QMenu* languageMenu_ = nullptr;
    SysTray* sysTray_ = nullptr;
    bool menuBusy_ = false;
    QTimer* idleTimer_ = nullptr;
    int idleLimit_ = -1;
    QAction* explore_ = nullptr;
    QAction* securitySettings_ = nullptr;
    QAction* english_ = nullptr;
    QAction* deutsch_ = nullptr;
    QAction* francais_ = nullptr;
    QAction* espanol_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
    QAction* quickStartGuide_ = nullptr;
    QAction* userManual_ = nullptr;
    QAction* about_ = nullptr;
    QAction* unmount_ = nullptr;
    QAction* connectionSettings_ = nullptr;
    QActionGroup* languageGroup_ = nullptr;
    PropertyBagHddV2* store_ = nullptr;
    bool networkDisabled_ = false;
    AvUiManager* avUiManager_ = nullptr;
    AppUpdates* appUpdates_ = nullptr;
    // A close asked for while one runs (a suspend during the lock) changes nothing.
    bool closing_ = false;
};
