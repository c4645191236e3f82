// The engine side of the antivirus: brings the signature database up to date
// and starts the engine on "***AvUpdaterThread", runs real-time scanning once
// the engine is up and one on-demand scan at a time; every event leaves as
// one of its own signals.
#pragma once

#include "AvTypes.h"
#include "AvUpdater.h"
#include "ScanLibrary.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <string>

class WorkerThread;

namespace RealTimeScanning
{
class RTScanning;
}
namespace OnDemandScanning
{
class ODScanning;
}

struct AvStartParameters
{
    QString engineInitText;
    QString systemFolder; // "E:/SYSTEM"
    QString updatesUrl;
    int vendorId = 0;
    int productId = 0;
    QString serial;
    QString keyText;
    bool networkDisabled = false;
    bool realTimeDisabled = false;
    bool updatesDisabled = false;
};

class AvManager : public QObject
{
    Q_OBJECT

public:
    AvManager();
    ~AvManager() override;

    void SetStartParameters(const AvStartParameters& parameters);
    // Starts the update thread and returns at once.
    void Start();
    // Ends the update thread, real-time scanning and a running scan job;
    // nothing starts afterwards.
    void Stop();
    void ToggleRealTime();

    bool IsEngineRunning() const { return m_engineRunning; }
    bool IsRealTimeRunning() const { return m_realTime != nullptr; }
    bool IsRealTimeDisabled() const { return m_params.realTimeDisabled; }
    bool HasScanJob() const { return m_odScanning != nullptr; }
    // The engine's answer to the last start, 0 before any.
    std::uint32_t EngineLastResult() const { return m_library.LastResult(); }
    const AvStartParameters& StartParameters() const { return m_params; }
    // The folders real-time scanning watches and leaves out, in drive form
    // ("E:\" and "E:\SYSTEM" for "E:/SYSTEM").
    static void RealTimeFolders(const QString& systemFolder, QString& watched, QString& excluded);

    // For tests: the updater before Start (time-outs, hooks).
    AvUpdater& Updater() { return m_updater; }

signals:
    void ShowBaloon(AvBaloonMsgId id);
    void ShowBaloon2(AvBaloonMsgId id, int code);
    void AvDbVerUInfo(QString id, QString time, QString md5);
    void AvDownloadProgress(QString text);
    void AvError(AvErrorId id);
    void NewAvDbDownloaded();
    void ODStarted();
    void ODPaused();
    void ODResumed();
    void ODStopped(bool keepGoing);
    void RTStarted();
    void AvError2(AvErrorId id, int code);
    void AskUserFeedback(bool realTime, FileScanAction* action);
    void ScanProgress(bool realTime, QString object, QString status, ThreatTransition initial,
                      ThreatTransition final, StatisticInfo counters);
    void ScanNotification(bool realTime, ScanNotifType type, std::wstring object, std::wstring status,
                          bool noBalloon, bool reserved);
    void ValidAvDbAssured();
    void DelayedUpdateFinished(bool updated);

public slots:
    void ODStart(QStringList paths);
    void ODPause();
    void ODResume();
    void ODStop();
    void OnODStopped(bool keepGoing);
    void OnValidAvDbAssured();

private:
    static int UpdaterThreadProc(void* self);
    bool PrepareDatabaseAndEngine();
    bool InitializeEngine();
    void StartRealTime();
    void StopRealTime();
    void ConnectRealTimeSignals();
    void ConnectOnDemandSignals();

    ScanLibrary m_library;
    AvUpdater m_updater;
    RealTimeScanning::RTScanning* m_realTime = nullptr;
    OnDemandScanning::ODScanning* m_odScanning = nullptr;
    WorkerThread* m_thread = nullptr;
    std::atomic<bool> m_engineRunning{false};
    AvStartParameters m_params;
    // Set first by Stop: after it the thread emits nothing and nothing starts.
    std::atomic<bool> m_stopping{false};
};
