// One on-demand scan: its work runs on "***ODScanning::ScanThread", which the
// GUI thread can pause, resume and stop; the engine's events pass through
// this job's signals.
#pragma once

#include "AvTypes.h"
#include "ControlableThread.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <string>

class ScanEngine;

namespace OnDemandScanning
{

class ODScanning : public QObject, public ControlableSlave
{
    Q_OBJECT

public:
    ODScanning();
    ~ODScanning() override;

    int Run(int parameter) override;

signals:
    void Started();
    void Paused();
    void Resumed();
    void Stopped(bool keepGoing);
    void AvError(AvErrorId id);
    void AvError2(AvErrorId id, int code);
    void AskUserFeedback(bool realTime, FileScanAction* action);
    void ScanProgress(bool realTime, QString object, QString status, ThreatTransition initial,
                      ThreatTransition final, StatisticInfo counters);
    void ScanNotification(bool realTime, ScanNotifType type, std::wstring object, std::wstring status,
                          bool noBalloon, bool reserved);

public slots:
    // Program paths; false while another control operation runs or a scan
    // of this job is still running.
    bool Start(QStringList paths, QString excludedFolder);
    void Stop();
    // True once the work is parked or has ended; false when it was already
    // pausing, or without a running scan.
    bool Pause();
    bool Resume();
    // Serves GUI events until the scan thread has ended; a Stop re-entered
    // while Pause waits only asks it to. The job may be deleted meanwhile.
    void WaitUntilEnded();
    void OnStopped();
    void OnPaused();

private:
    static bool CheckPointThunk(void* context);

    ScanEngine* m_engine = nullptr;
    ControlableThread* m_thread = nullptr;
    QStringList m_paths;
    QString m_excludedFolder;
    QMutex m_control;
    std::atomic<bool> m_keepGoing{true};
    bool m_pausedSeen = false;
    bool m_stopping = false;
};

} // namespace OnDemandScanning
