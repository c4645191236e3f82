// The antivirus as the main window sees it: its "Antivirus" submenu in the
// tray menu, its start and stop with the main window, the engine side
// (signature updates, the engine, scanning), the antivirus dialog and the
// receiver of the engine's events, wired together.
#pragma once

#include "AntivirusDlg.h"
#include "AvFeatureContext.h"
#include "AvManager.h"
#include "EventsFromAv.h"

#include <QObject>
#include <QString>

class PropertyBagHddV2;
class QAction;
class QMenu;
class SysTray;

class AvUiManager : public QObject
{
    Q_OBJECT

public:
    AvUiManager();
    ~AvUiManager() override;

    // Keeps the store and the tray icon (for balloons) and the network-disabled flag.
    void Initialize(PropertyBagHddV2* bag, bool networkDisabled, SysTray* tray);
    // The real-time toggle and the configuration entry, texts translated.
    void CreateTrayActions();
    // Queued, so a slot runs after the menu closed; both entries disabled until the antivirus runs.
    void ConnectTrayActions();
    // Appends the "Antivirus" submenu with the two entries, then a separator.
    void AddTrayMenu(QMenu* menu);
    // Texts from the current language and the real-time state.
    void RetranslateTrayMenu();
    // Nothing before Initialize and AddTrayMenu; otherwise the SYSTEM folder,
    // the receiver and its scan log, the dialog asked for at login, then the
    // engine as the drive's settings allow.
    void Start();
    // Only when started: tells the user a running scan ends (unless the drive
    // suppresses pop-ups), stops the antivirus and closes its dialog. Returns
    // also when served inside an error box of the antivirus: no scanning
    // thread waits on that box.
    void Stop();

    // "https://" and the drive's UPDATES_URL (host:port), else the built-in host on 443.
    QString GetUpdatesUrl() const;
    // TBL_DEVICE_SYSTEM_PATH as the engine takes it: forward slashes ("E:/SYSTEM").
    QString GetSystemFolder() const;
    // What the engine side was handed at its start.
    AvStartParameters GetStartParameters() const { return avManager_.StartParameters(); }

    bool IsStarted() const { return started_; }
    bool IsRealTimeDisabled() const { return featureContext_.IsRealTimeDisabled(); }
    bool IsNetworkDisabled() const { return featureContext_.IsNetworkDisabled(); }
    QMenu* GetTrayMenu() const { return submenu_; }
    QAction* GetRealTimeAction() const { return realTimeAction_; }
    QAction* GetConfigurationAction() const { return configurationAction_; }
    AntivirusDlg& GetDialog() { return dialog_; }
    EventsFromAv& GetEvents() { return events_; }
    AvManager& GetAvManager() { return avManager_; }
    const AvFeatureContext& GetFeatureContext() const { return featureContext_; }

signals:
    void SetSysTrayMnuBusy(bool busy);

public slots:
    // "Configuration": the antivirus dialog, modally, never twice at once; the
    // tray menu is busy meanwhile.
    void OnSysTrayAvODScanning();
    // The real-time toggle: refused when the drive forces real-time scanning,
    // else flips and stores AV_RTS_ENABLED and updates the entry's text.
    void OnSysTrayAvRtsEnable();
    void ValidAvDbAssured2();
    void RTStarted2();

private:
    void ConnectSignals();
    void CreateAvSystemFolder();
    void StartEngine();
    void EnableTrayActionsAtStart();
    void EnableTrayActionsForValidDb();
    void StopOnDemandScanIfRunning();
    void RunDialog();

    AvFeatureContext featureContext_;
    AntivirusDlg dialog_;
    bool started_ = false;
    AvManager avManager_;
    EventsFromAv events_;
    PropertyBagHddV2* bag_ = nullptr;
    SysTray* tray_ = nullptr;
    QMenu* submenu_ = nullptr;
    QAction* realTimeAction_ = nullptr;
    QAction* configurationAction_ = nullptr;
    // A close served while the stop box is open must not stop twice.
    bool stopping_ = false;
};
