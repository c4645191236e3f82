// The antivirus as the main window sees it: its entries in the tray menu, its
// start and stop with the main window, and the busy state of the tray menu
// while its dialog runs. The scan engine is not part of this build: the
// entries follow the drive's antivirus settings, nothing scans.
#pragma once

#include <QObject>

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
    // Nothing before Initialize and AddTrayMenu; otherwise reads the drive's
    // antivirus settings, sets the entries and marks itself started.
    void Start();
    // Only when started; repeated calls do nothing.
    void Stop();

    bool IsStarted() const { return started_; }
    bool IsRealTimeDisabled() const { return realTimeDisabled_; }
    bool IsNetworkDisabled() const { return networkDisabled_; }
    QMenu* GetTrayMenu() const { return submenu_; }
    QAction* GetRealTimeAction() const { return realTimeAction_; }
    QAction* GetConfigurationAction() const { return configurationAction_; }

signals:
    void SetSysTrayMnuBusy(bool busy);

public slots:
    // "Configuration": the tray menu is busy while the antivirus dialog would run.
    void OnSysTrayAvODScanning();
    // The real-time toggle: refused when the drive forces real-time scanning,
    // else flips and stores AV_RTS_ENABLED and updates the entry's text.
    void OnSysTrayAvRtsEnable();

private:
    PropertyBagHddV2* bag_ = nullptr;
    SysTray* tray_ = nullptr;
    bool networkDisabled_ = false;
    bool started_ = false;
    bool realTimeDisabled_ = false;
    bool realTimeForced_ = false;
    QMenu* submenu_ = nullptr;
    QAction* realTimeAction_ = nullptr;
    QAction* configurationAction_ = nullptr;
};
