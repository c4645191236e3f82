// The real-time scanner: filters the watcher's changes, queues them once and
// scans them on its consumer thread.
#include "RTScanning.h"

#include "AvErrorReport.h"
#include "ErrorLogging.h"
#include "HostPath.h"
#include "Quor.h"
#include "ScanEngine.h"
#include "WorkerThread.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <iterator>

namespace RealTimeScanning
{

namespace
{

// Set while the watch is being removed; only one real-time scanner exists.
std::atomic<bool> g_ignoreChanges{false};
// Numbers an item when it is first queued; a refreshed or requeued item keeps its number.
std::atomic<int> g_sequence{0};

constexpr std::uint32_t kRetryWaitMs = 200;
// Counted from the item's created tick, so a fresh change to a waiting file gives it another 30
// seconds.
constexpr std::uint32_t kMaxRetryAgeMs = 30000;
constexpr std::uint32_t kWatchFilter = 0x17F;

ErrorLogging* Log()
{
    return ErrorLogging::GetInstance();
}

// The tick is cut to 32 bits. Ages stay right across the wrap because they are unsigned
// differences: created 0xFFFFFF00 and now 0x00000100 give 0x200, which is 512 ms.
std::uint32_t Now()
{
    return static_cast<std::uint32_t>(platform::Clock::instance().nowMs());
}

} // namespace

RTScanning::RTScanning() = default;

RTScanning::~RTScanning()
{
    // The exchange hands the id to either this destructor or OnWatchRemoved on the dispatch
    // thread, so the watch is removed once. The flag is raised before the removal so that reports
    // still on their way are dropped.
    const int watch = m_watchId.exchange(-1);
    if (watch != -1)
    {
        g_ignoreChanges = true;
        m_watch.RemoveWatch(watch);
    }
    StopConsumer();
}

void RTScanning::SetFolders(const QString& watched, const QString& excluded)
{
    // Both strings are read without a lock, m_excluded on the watcher's dispatch thread, so they
    // must be set before Start.
    m_watched = watched;
    m_excluded = excluded;
}

bool RTScanning::Start()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_item = false;
    }
    // The consumer comes first so that the earliest reports of the watch already have a thread to
    // serve them. When the watch fails, the consumer keeps running until the destructor stops it.
    StartConsumer();
    if (AddWatch())
        return true;
    // Without a watch nothing is scanned: the user must know.
    ReportMissedChanges();
    return false;
}

bool RTScanning::AddWatch()
{
    // Cleared before the watch is added: a flag left set by an earlier removal would drop the
    // first reports.
    g_ignoreChanges = false;
    m_watchId = m_watch.AddWatch(m_watched.toStdWString(), true, kWatchFilter, this);
    return m_watchId != -1;
}

// Emitted from the thread that calls Start and from the watcher's dispatch thread, so a receiver
// must not rely on a direct call on its own thread.
void RTScanning::ReportMissedChanges()
{
    emit AvError(AV_ERR_RT_MISSED_CHANGES);
}

bool RTScanning::StartConsumer()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = false;
        m_runningSeen = false;
    }
    // Overwrites the pointer without stopping an earlier consumer, so this may run only while
    // there is none.
    m_consumer = new WorkerThread("***RTScanning::Consumer_thread");
    m_consumer->RunAsync(&RTScanning::ConsumerProc, this);
    // The consumer says so first thing, also when it ends at once.
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_runningSeen; });
    return true;
}

void RTScanning::StopConsumer()
{
    if (m_consumer)
    {
        ErrorLogging::Log(Log(), L"StopConsumer: stopping...");
        {
            // The consumer tests m_stop under the same lock before it sleeps, so the wake-up
            // cannot slip in between its test and its wait.
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
            m_changed.notify_all();
        }
        // The consumer may wait for the GUI thread in a hand-over.
        while (!m_consumer->wait(10))
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        ErrorLogging::Log(Log(), L"StopConsumer: stopped");
        delete m_consumer;
        m_consumer = nullptr;
    }
}

int RTScanning::ConsumerProc(void* self)
{
    return static_cast<RTScanning*>(self)->ConsumerLoop();
}

// Takes m_lock, which is not recursive: calling this with the lock held would deadlock.
// ConsumerLoop therefore scans with the lock released.
bool RTScanning::KeepScanning(void* self)
{
    auto* scanner = static_cast<RTScanning*>(self);
    std::lock_guard<std::mutex> lock(scanner->m_lock);
    return !scanner->m_stop;
}

int RTScanning::ConsumerLoop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_runningSeen = true;
        m_changed.notify_all();
        if (m_stop)
            return 0;
    }
    // The engine lives on this thread's stack and emits from here. The blocking connections below
    // hold this thread until the receiver's event loop, which must run on another thread, has
    // finished the slot.
    ScanEngine engine(true);
    RegisterAvScanTypes();
    const auto blocking = Qt::BlockingQueuedConnection;
    // An error waits until the user has confirmed its box, unless scanning stops.
    AvErrorReport::Forward(engine, this, [this] { return !KeepScanning(this); });
    connect(&engine, &ScanEngine::ScanProgress, this, &RTScanning::ScanProgress, blocking);
    connect(&engine, &ScanEngine::ScanNotification, this, &RTScanning::ScanNotification, blocking);
    connect(&engine, &ScanEngine::AskUserFeedback, this, &RTScanning::AskUserFeedbackSlot, blocking);
    if (engine.AssureScanIfaceInit() != 0)
    {
        // Nothing will be scanned: queueing would only grow for the whole run.
        m_consumerFailed = true;
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.clear();
        m_waiting.clear();
        return static_cast<int>(0x80004005u);
    }
    m_engine = &engine;
    emit RTStarted();
    bool retryPending = false;
    for (;;)
    {
        ErrorLogging::Log(Log(), L"RTScanThread loop: waiting to consume input...");
        QueueItem item;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // A failed item that is alone in the queue leaves m_item false, so the wait lasts up
            // to 200 ms unless a new change or a stop ends it. After the timeout the queue is not
            // empty and the item is tried again.
            auto ready = [this] { return m_stop || m_item; };
            if (retryPending)
                platform::Clock::instance().waitFor(m_changed, lock, kRetryWaitMs, ready);
            else
                m_changed.wait(lock, ready);
            retryPending = false;
            if (m_stop)
                break;
            if (m_queue.empty())
            {
                m_item = false;
                continue;
            }
            ErrorLogging::Log(Log(), L"RTScanThread loop: input exits, accessing first element...");
            ErrorLogging::Log(Log(), L"RTScanThread loop: accessed...");
            // Copied because the scan runs without the lock, while UniquePush may alter the queue.
            item = m_queue.front();
            // From here a change of this file is a new one, queued behind.
            m_waiting.erase(item.path);
        }
        ErrorLogging::Log(Log(), L"RTScanThread loop: passing item to scanner (ProcessItem)...");
        bool keepGoing = true;
        const std::uint32_t r = engine.ScanPath(item.path, &RTScanning::KeepScanning, this, &keepGoing);
        ++item.tries;
        bool requeue = false;
        if (r != 0)
        {
            const std::uint32_t age = Now() - item.created;
            ErrorLogging::Log(Log(), L"Scanning failed item=%s retry=%d age=%d sec", item.path, item.tries,
                              static_cast<int>(age / 1000));
            // Only this result earns another try; after any other failure the item is dropped. The
            // number of tries has no limit, age alone ends them: at 30000 ms the item is still
            // requeued, at 30001 ms it is not.
            if (r == 0xC0000001u)
            {
                if (age > kMaxRetryAgeMs)
                    ErrorLogging::Log(Log(), L"!!! This item failed for too long time and will be skipped");
                else
                    requeue = true;
            }
        }
        else
            ErrorLogging::Log(Log(), L"Scanning succeded item=%s retry=%d", item.path, item.tries);

        std::lock_guard<std::mutex> lock(m_lock);
        // Pushes go to the back and only this thread removes items, so the front is still the one
        // just scanned.
        if (!m_queue.empty())
            m_queue.pop_front();
        // A change during the scan is queued already, with its age restarted.
        if (requeue && m_waiting.find(item.path) == m_waiting.end())
        {
            // Goes to the back so that a file that keeps failing does not hold up the others.
            m_queue.push_back(item);
            m_waiting.emplace(item.path, std::prev(m_queue.end()));
            retryPending = true;
            if (m_queue.size() == 1)
                m_item = false; // the next wait is the short one
        }
        else if (m_queue.empty())
            m_item = false;
    }
    ErrorLogging::Log(Log(), L"RTScanThread loop asked to exit. exiting.");
    m_engine = nullptr;
    return 0;
}

void RTScanning::OnFileChange(const FileWatching::FileChange& change)
{
    if (g_ignoreChanges || m_consumerFailed)
        return;
    if (change.action == FileWatching::FILE_CHANGE_FAILURE)
    {
        // The watcher lost changes: files may stay unscanned.
        ReportMissedChanges();
        return;
    }
    if (change.action == FileWatching::FILE_CHANGE_REMOVED)
        return;
    QString path = QString::fromStdWString(change.folder);
    if (!path.endsWith('\\'))
        path += '\\';
    // A rename carries the new name here, so a file saved as a.tmp and then renamed to a.docx is
    // queued as a.docx.
    path += QString::fromStdWString(change.name);
    if (ShouldIgnore(path))
        return;
    QueueItem item;
    item.created = Now();
    item.path = path.toStdWString();
    UniquePush(item);
}

void RTScanning::OnWatchRemoved(const FileWatching::FileChange&)
{
    // Only the watch goes here: this runs on the watcher's dispatch thread.
    const int watch = m_watchId.exchange(-1);
    if (watch != -1)
    {
        g_ignoreChanges = true;
        m_watch.RemoveWatch(watch);
        ReportMissedChanges();
    }
}

// Judges by the last path component alone. Examples that count as temporary: "a.tmp", "a.~1",
// ".~lock.a.odt#", "0012ABCD" and "~$a.docx".
bool RTScanning::IsTemporaryName(const QString& path)
{
    QString name = path;
    name.replace('/', '\\');
    // Without a separator lastIndexOf gives -1, so the cut starts at 0 and keeps the whole name.
    name = name.mid(name.lastIndexOf('\\') + 1);
    const int dot = name.lastIndexOf('.');
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1);
    if (suffix == "tmp")
        return true;
    if (suffix.startsWith('~') || suffix.endsWith('#'))
        return true;
    static const QRegularExpression hex("^[0-9a-fA-F]{8}$");
    if (name.size() == 8 && hex.match(name).hasMatch())
        return true;
    return (suffix == "docx" || suffix == "xlsx") && name.startsWith('~');
}

bool RTScanning::ShouldIgnore(const QString& path) const
{
    const QFileInfo info(quor::HostPath(path));
    // isFile is also true for a link to a file, hence the separate link test.
    if (!info.isFile() || info.isSymLink())
        return true;
    // The folder and below, not every name it begins ("E:\SYSTEMX").
    if (!m_excluded.isEmpty() && ScanEngine::IsInFolder(path, m_excluded))
        return true;
    if (IsTemporaryName(path))
        return true;
    return quor::GetFileAttrs(path.toStdWString()) == quor::kInvalidFileAttributes;
}

bool RTScanning::UniquePush(QueueItem item)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto queued = m_waiting.find(item.path);
        if (queued == m_waiting.end())
        {
            item.sequence = ++g_sequence;
            m_queue.push_back(item);
            // List iterators stay valid while other items come and go, which is what lets the map
            // point into the queue.
            m_waiting.emplace(item.path, std::prev(m_queue.end()));
            m_item = true;
            m_changed.notify_all();
            return true;
        }
        // A fresh change: its age starts again.
        if (item.tries == 0)
        {
            // Changed in place: the item keeps its position in the queue.
            queued->second->created = item.created;
            queued->second->tries = 0;
        }
    }
    ErrorLogging::Log(Log(), L"RTScanning::UniquePush item=%s", item.path);
    return false;
}

std::size_t RTScanning::QueueSize() const
{
    // Counts the item being scanned too, as it stays at the front until its scan is over.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size();
}

void RTScanning::AskUserFeedbackSlot(bool realTime, FileScanAction* action)
{
    // The action is a local variable of the scanning thread, which is blocked until this returns,
    // so receivers must not keep the pointer.
    emit AskUserFeedback(realTime, action);
}

} // namespace RealTimeScanning
