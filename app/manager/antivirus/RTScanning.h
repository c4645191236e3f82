// Real-time scanning: every file of the secure partition that changes is
// queued once and scanned shortly after by the consumer thread
// "***RTScanning::Consumer_thread"; infected and suspicious files are deleted
// without a question.
#pragma once

#include "AvTypes.h"
#include "FileWatch.h"
#include "IFileChangeNotification.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

class ScanEngine;
class WorkerThread;

namespace RealTimeScanning
{

class RTScanning : public QObject, public IFileChangeNotification
{
    Q_OBJECT

public:
    struct QueueItem
    {
        std::uint32_t created = 0; // tick of the last reported change, ms
        std::wstring path;         // program path
        int tries = 0;
        int sequence = 0;
    };

    RTScanning();
    ~RTScanning() override;

    // Program paths, for example E:\ and E:\SYSTEM.
    void SetFolders(const QString& watched, const QString& excluded);
    // Starts the consumer, then the watch; true when the watch was added.
    bool Start();

    void OnFileChange(const FileWatching::FileChange& change) override;
    void OnWatchRemoved(const FileWatching::FileChange& change) override;

    static bool IsTemporaryName(const QString& path);
    bool ShouldIgnore(const QString& path) const;
    // Queues the item unless its path waits already (then its age restarts).
    // The file being scanned does not wait: a change during its scan queues
    // it again.
    bool UniquePush(QueueItem item);
    std::size_t QueueSize() const;

    // Watcher access for tests (a hook on its reader).
    FileWatching::FileWatch& Watcher() { return m_watch; }

signals:
    void AvError(AvErrorId id);
    void RTStarted();
    void AvError2(AvErrorId id, int code);
    void AskUserFeedback(bool realTime, FileScanAction* action);
    void ScanProgress(bool realTime, QString object, QString status, ThreatTransition initial,
                      ThreatTransition final, StatisticInfo counters);
    void ScanNotification(bool realTime, ScanNotifType type, std::wstring object, std::wstring status,
                          bool noBalloon, bool reserved);

public slots:
    void AskUserFeedbackSlot(bool realTime, FileScanAction* action);

private:
    bool StartConsumer();
    void StopConsumer();
    bool AddWatch();
    int ConsumerLoop();
    static int ConsumerProc(void* self);
    static bool KeepScanning(void* self);
    void ReportMissedChanges();

    // Declared first: destroyed last, after the consumer and the watch are gone.
    FileWatching::FileWatch m_watch;
    std::atomic<int> m_watchId{-1}; // also cleared by the dispatch thread
    QString m_watched;
    QString m_excluded;

    mutable std::mutex m_lock; // the queue and the events below
    std::condition_variable m_changed;
    // Oldest first; the front item stays while it is scanned, then leaves.
    std::list<QueueItem> m_queue;
    // The waiting items by path: every queued item but the one being scanned.
    std::unordered_map<std::wstring, std::list<QueueItem>::iterator> m_waiting;
    bool m_item = false;
    bool m_stop = false;
    bool m_runningSeen = false; // the consumer started (or ended at once)
    std::atomic<bool> m_consumerFailed{false};

    WorkerThread* m_consumer = nullptr;
    ScanEngine* m_engine = nullptr;
};

} // namespace RealTimeScanning
