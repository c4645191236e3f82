// One scan tab of the antivirus dialog: the whole secure partition, a folder
// or a file; starts, pauses, resumes and stops an on-demand scan, shows its
// counters and keeps its results in its own "Scan Log" window.
#pragma once

#include "AvTypes.h"
#include "IMultilangSupport.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui
{
class AntivirusTab;
}
class CAntivirusScanInfoDlg;

enum ScanTabMode
{
    ScanTabDevice = 0,
    ScanTabPath = 1,
    ScanTabFile = 2,
};

class QFileDialog;

class AntivirusTab : public QWidget, public IMultilangSupport
{
    Q_OBJECT

public:
    // What the folder and file choosers answer; empty when cancelled.
    using Chooser = std::function<QString(ScanTabMode mode, QWidget* parent, const QString& caption)>;

    AntivirusTab(QWidget* parent, ScanTabMode mode);
    ~AntivirusTab() override;

    ScanTabMode Mode() const { return m_mode; }
    bool IsScanRunning() const { return m_running; }
    bool IsDisinfectChosen() const;
    const QString& ScannedPath() const { return m_scannedPath; }
    CAntivirusScanInfoDlg* ScanInfo() const { return m_scanInfo; }

    void UpdateStatistics(const QString& path, const QString& threat, const StatisticInfo& counters);
    void AddScanResult(const QString& path, const QString& threat, const QString& initialState,
                       const QString& finalState);
    void Retranslate() override;

    // Both choosers in one place, so that tests answer them; null returns to the host's dialogs.
    static void SetChooser(Chooser chooser);
    // The host's chooser for `mode` (path or file), not yet shown: on the
    // secure partition's root, in the user's language. The caller owns it.
    static QFileDialog* CreateChooser(ScanTabMode mode, QWidget* parent, const QString& caption);

signals:
    void ODStart(QStringList paths);
    void ODPause();
    void ODResume();
    void ODStop();

public slots:
    void ODStarted() {}
    void ODPaused();
    void ODResumed();
    void ODStopped(bool completed);
    void OnClickedAvStartScan();
    void OnClickedAvPause();
    void OnClickedAvResume();
    void OnClickedAvStop();
    void OnClickedAvInfo();

protected:
    void changeEvent(QEvent* event) override;

private:
    void OnInitDialog();
    QString PickDirectory();
    QString PickFile();
    QString DisplayName(const QString& path) const;
    void ShowCounters(const StatisticInfo& counters);
    // Shows the progress kept since the view last took it.
    void ShowPendingProgress();
    void Notice(const char* text);

    std::unique_ptr<Ui::AntivirusTab> m_ui;
    ScanTabMode m_mode;
    bool m_running = false;
    QString m_scannedPath;
    CAntivirusScanInfoDlg* m_scanInfo = nullptr;
    // A scan reports every object; the view takes the latest at a rate a
    // person can follow, and all of it when the scan pauses or ends.
    QTimer m_progressTimer;
    bool m_progressPending = false;
    QString m_pendingPath;
    StatisticInfo m_pendingCounters{};
};
