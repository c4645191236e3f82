// The antivirus dialog behind the tray's "Configuration" entry: up to three
// scan tabs (device, path, file), inserted once the signature database is
// valid, and the forwarding of the running scan's state to the tab that
// started it.
#pragma once

#include "AvTypes.h"
#include "IMultilangSupport.h"

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui
{
class AntivirusDlg;
}
class AntivirusTab;
class PropertyBagHddV2;
class TTitleBar;

class AntivirusDlg : public QDialog, public IMultilangSupport
{
    Q_OBJECT

public:
    // SHOW_SCAN_PATH is read from `bag`.
    explicit AntivirusDlg(PropertyBagHddV2* bag, QWidget* parent = nullptr);
    ~AntivirusDlg() override;

    void InsertScanTabs();
    bool IsScanRunning() const;
    int GetInfectedAction() const;
    bool ShowsScanPath() const { return m_showScanPath; }
    AntivirusTab* Tab(int mode) const;

    void ODStarted();
    void ODPaused();
    void ODResumed();
    void ODStopped(bool completed);
    void UpdateStatistics(const QString& path, const QString& threat, const StatisticInfo& counters);
    void AddScanResult(const QString& path, const QString& threat, const QString& initialState,
                       const QString& finalState);

    void Retranslate() override;

signals:
    void ODStart(QStringList paths);
    void ODPause();
    void ODResume();
    void ODStop();

public slots:
    void OnBnClickedOk();

protected:
    void changeEvent(QEvent* event) override;

private:
    void ReadShowScanPath(PropertyBagHddV2* bag);
    void CreateTabs();
    void ConnectTabs();
    AntivirusTab* RunningTab() const;

    std::unique_ptr<Ui::AntivirusDlg> m_ui;
    TTitleBar* m_titleBar = nullptr;
    bool m_showScanPath = true;
    AntivirusTab* m_tabs[3] = {nullptr, nullptr, nullptr};
};
