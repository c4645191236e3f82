// The directory watcher over the platform's folder notifications: one
// notification queue per watch, one system watch per folder of its tree.
#include "FileWatch.h"

#include "ErrorLogging.h"
#include "HostPath.h"
#include "platform/SystemErrors.h"

#include <QDir>
#include <QFileInfo>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace FileWatching
{

namespace
{

using Changes = platform::DirectoryChanges;

// For an ancestor watched in place of a missing folder: only a child that arrives, or the loss of
// the ancestor itself, matters there.
constexpr std::uint32_t kFollowMask =
    Changes::kCreate | Changes::kMovedTo | Changes::kDeleteSelf | Changes::kMoveSelf;

// The change kinds of the system's filter bits. Reads are never watched (the
// scanner's own reads would queue every file again), nor each write: a
// written file counts once it is closed.
std::uint32_t MaskOf(std::uint32_t filter)
{
    // These kinds are watched whatever the filter says, because Process keeps the map of watched
    // folders right with them. A filter of 0x14 adds both groups below: 0x4 brings kAttrib, 0x10
    // brings kCloseWrite.
    std::uint32_t mask = Changes::kCreate | Changes::kDelete | Changes::kMovedFrom | Changes::kMovedTo |
                         Changes::kDeleteSelf | Changes::kMoveSelf | Changes::kUnmount;
    if (filter & (0x4 | 0x100))
        mask |= Changes::kAttrib;
    if (filter & (0x8 | 0x10))
        mask |= Changes::kCloseWrite;
    return mask;
}

// Paths are compared as text later on, so each folder needs one spelling: "C:/docs/" becomes
// "C:\docs", while "C:\" and a lone "\" keep their separator.
QString Normalise(QString path)
{
    path.replace('/', '\\');
    while (path.size() > 1 && path.endsWith('\\') && !(path.size() == 3 && path[1] == ':'))
        path.chop(1);
    return path;
}

// The folder above `path`; empty above a volume's root.
QString Parent(const QString& path)
{
    if (path.size() >= 2 && path.size() <= 3 && path[1] == ':')
        return QString();
    // "C:\docs\a" gives "C:\docs", then "C:\", then empty; "\a" gives "\", then empty. That final
    // empty string ends the upward loops in AddWatch and FallBack.
    const int cut = path.lastIndexOf('\\');
    if (cut < 0)
        return QString();
    if (cut == 0)
        return path.size() > 1 ? QString("\\") : QString();
    if (cut == 2 && path[1] == ':')
        return path.left(3);
    return path.left(cut);
}

QString Join(const QString& folder, const QString& relative)
{
    if (relative.isEmpty())
        return folder;
    return folder.endsWith('\\') ? folder + relative : folder + '\\' + relative;
}

// A path relative to a watched folder, one more name down.
QString Below(const QString& relative, const QString& name)
{
    return relative.isEmpty() ? name : relative + '\\' + name;
}

bool IsFolder(const QString& path)
{
    // A link to a folder counts as no folder, in line with AddTree, which leaves links out of its
    // listing.
    const QFileInfo info(quor::HostPath(path));
    return info.isDir() && !info.isSymLink();
}

// `path` is `folder` or below it: a name that merely begins like the folder
// ("do" for "docs") is not.
bool IsSameOrBelow(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith('\\') ? folder : folder + '\\');
}

} // namespace

FileWatch::FileWatch() : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

FileWatch::~FileWatch()
{
    // The threads are joined first, since the reader polls the descriptor closed next.
    StopThreads();
    ::close(m_wakeFd);
}

void FileWatch::SetReaderHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_watchLock);
    m_readerHook = std::move(hook);
}

void FileWatch::Wake()
{
    // The descriptor is a counter: several wakes before the reader looks add up, and its one read
    // clears them all.
    const std::uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
}

int FileWatch::AddWatch(const std::wstring& folder, bool recursive, std::uint32_t filter,
                        IFileChangeNotification* client)
{
    if (!client)
        return -1;
    auto info = std::make_unique<FileWatchInfo>();
    info->requested = Normalise(QString::fromStdWString(folder));
    info->recursive = recursive;
    info->mask = MaskOf(filter);
    info->client = client;
    // The folder itself, else its nearest existing ancestor.
    info->opened = info->requested;
    info->exists = true;
    // For "C:\a\b\c" with only "C:\a" present, this ends with opened "C:\a" and exists false;
    // StartWatch then follows the missing part from there.
    while (!info->opened.isEmpty() && !IsFolder(info->opened))
    {
        info->opened = Parent(info->opened);
        info->exists = false;
    }
    if (info->opened.isEmpty())
        return -1;
    info->queue = platform::DirectoryChanges::instance().open();
    if (!info->queue)
        return -1;

    // Held until the watch is in m_pending. StartWatch may already queue changes, and
    // DispatchThread, which needs this lock to look up the id, would drop them if it found the id
    // in neither list.
    std::lock_guard<std::mutex> lock(m_watchLock);
    if (m_activeCount == 0)
        StartThreads();
    info->id = m_nextId++;
    const int id = info->id;
    // Watching before AddWatch returns: a change right after it is not lost.
    StartWatch(*info);
    m_pending.push_back(std::move(info));
    ++m_activeCount;
    // Gets the reader out of its poll, so that it takes the new queue into its descriptor list.
    Wake();
    return id;
}

bool FileWatch::RemoveWatch(int id)
{
    bool stop = false;
    {
        std::lock_guard<std::mutex> lock(m_watchLock);
        bool found = false;
        // A watch is in m_pending until the reader's next round and in m_active after it.
        for (auto* list : {&m_pending, &m_active})
        {
            for (auto it = list->begin(); it != list->end(); ++it)
            {
                if ((*it)->id != id)
                    continue;
                // The reader owns the queues while it runs: it closes this
                // one once it has stopped polling it.
                m_removed.push_back(std::move(*it));
                list->erase(it);
                found = true;
                break;
            }
            if (found)
                break;
        }
        if (!found)
            return false;
        --m_activeCount;
        Wake();
        // On the dispatch thread, stopping would wait for this very thread.
        stop = m_activeCount == 0 && std::this_thread::get_id() != m_dispatcherId;
    }
    // Called with m_watchLock released: StopThreads takes it itself and joins the reader, which
    // needs it to get to its stop check.
    if (stop)
        StopThreads();
    return true;
}

void FileWatch::StartThreads()
{
    if (m_reader.joinable())
        return; // still running idle after a removal from the dispatch thread
    m_stop = false;
    m_reader = std::thread([this] { ReaderThread(); });
    m_dispatcher = std::thread([this] { DispatchThread(); });
    m_dispatcherId = m_dispatcher.get_id();
}

void FileWatch::StopThreads()
{
    // Nothing to do when the threads never ran or are already joined, so the destructor may follow
    // a RemoveWatch that stopped them.
    if (!m_reader.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_watchLock);
        m_stop = true;
    }
    {
        // m_stop was set under the other lock. Taking this one keeps the notification from falling
        // between the dispatcher's test of its condition and its sleep, where it would be lost.
        std::lock_guard<std::mutex> lock(m_dispatchLock);
        m_dispatchReady.notify_all();
    }
    Wake();
    m_reader.join();
    m_dispatcher.join();
    m_dispatcherId = std::thread::id();
    std::lock_guard<std::mutex> lock(m_watchLock);
    // With both threads gone, nobody polls the removed queues or waits for the undelivered
    // changes; a later start begins with both lists empty.
    m_removed.clear();
    // Lock order is m_watchLock, then m_dispatchLock, as when the reader calls Queue.
    // DispatchThread takes them one after the other, never nested.
    std::lock_guard<std::mutex> dispatchLock(m_dispatchLock);
    m_dispatchQueue.clear();
}

void FileWatch::ReaderThread()
{
    std::vector<pollfd> fds;
    std::vector<FileWatchInfo*> owners;
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(m_watchLock);
            if (m_stop)
                return;
            // The only place where removed watches are destroyed while the threads run: no poll is
            // in progress, and the owners of the last round are not used again.
            m_removed.clear();
            for (auto& info : m_pending)
                m_active.push_back(std::move(info));
            m_pending.clear();
            // Slot 0 is the wake descriptor, with a null owner to keep both arrays in step: for i
            // from 1, owners[i] belongs to fds[i].
            fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
            owners.assign(1, nullptr);
            for (auto& info : m_active)
            {
                fds.push_back(pollfd{info->queue->descriptor(), POLLIN, 0});
                owners.push_back(info.get());
            }
        }
        // After a failed poll, for instance one interrupted by a signal, revents means nothing, so
        // the round starts again.
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        // Comes before the queues. Changes waiting in them stay unread, and the next poll reports
        // them again.
        if (fds[0].revents & POLLIN)
        {
            std::uint64_t count = 0;
            (void)!::read(m_wakeFd, &count, sizeof count);
            continue; // the lists changed: the owners above may be gone
        }
        std::function<void()> hook;
        {
            // The hook is copied under the lock but runs without it, so a hook that blocks does
            // not hold up AddWatch or RemoveWatch.
            std::lock_guard<std::mutex> lock(m_watchLock);
            hook = m_readerHook;
        }
        if (hook)
            hook();
        std::lock_guard<std::mutex> lock(m_watchLock);
        if (m_stop)
            return;
        for (std::size_t i = 1; i < fds.size(); ++i)
        {
            if (!(fds[i].revents & (POLLIN | POLLERR | POLLHUP)))
                continue;
            // Removed meanwhile: it is in the removed list, not active.
            bool active = false;
            // The comparison works on a removed owner too: m_removed keeps it alive until the top
            // of the next round.
            for (auto& info : m_active)
                active = active || info.get() == owners[i];
            if (!active)
                continue;
            FileWatchInfo& info = *owners[i];
            std::vector<Changes::Event> events;
            info.queue->read(events);
            // A move's second half may still be on its way.
            while (!events.empty() && (events.back().mask & Changes::kMovedFrom))
            {
                // Waits up to 10 ms for each further batch. Without its second half, Process would
                // report a rename as a removal and then an addition.
                pollfd more{info.queue->descriptor(), POLLIN, 0};
                if (::poll(&more, 1, 10) <= 0)
                    break;
                const std::size_t before = events.size();
                info.queue->read(events);
                // Readable but without a new event: going on would only repeat the same wait.
                if (events.size() == before)
                    break;
            }
            // m_watchLock is still held, so RemoveWatch cannot take the watch away while its map
            // is being changed.
            Process(info, events);
        }
    }
}

void FileWatch::DispatchThread()
{
    for (;;)
    {
        Dispatch next;
        {
            std::unique_lock<std::mutex> lock(m_dispatchLock);
            m_dispatchReady.wait(lock, [this] { return m_stop.load() || !m_dispatchQueue.empty(); });
            // The wait ends on a stop or on work, so an empty queue here means a stop. A stop with
            // work left is caught by the m_stop check below.
            if (m_dispatchQueue.empty())
                return;
            next = std::move(m_dispatchQueue.front());
            m_dispatchQueue.pop_front();
        }
        {
            // A watch removed meanwhile reports nothing more.
            std::lock_guard<std::mutex> lock(m_watchLock);
            if (m_stop)
                return;
            bool active = false;
            // m_pending counts too: StartWatch can queue changes before the reader has moved the
            // watch to m_active.
            for (auto* list : {&m_pending, &m_active})
                for (auto& info : *list)
                    active = active || info->id == next.change.watchId;
            if (!active)
                continue;
        }
        // No lock held: the client may remove its watch from here.
        if (next.watchRemoved)
            next.client->OnWatchRemoved(next.change);
        else
            next.client->OnFileChange(next.change);
    }
}

// Callers hold m_watchLock. The name is relative to info.opened, and both are copied into the
// entry, so a later move of the watch to another folder does not alter changes already queued.
void FileWatch::Queue(const FileWatchInfo& info, int action, const QString& name, const QString& oldName)
{
    Dispatch dispatch;
    dispatch.client = info.client;
    dispatch.change.action = action;
    dispatch.change.name = name.toStdWString();
    dispatch.change.oldName = oldName.toStdWString();
    dispatch.change.watchId = info.id;
    dispatch.change.folder = info.opened.toStdWString();
    std::lock_guard<std::mutex> lock(m_dispatchLock);
    m_dispatchQueue.push_back(std::move(dispatch));
    m_dispatchReady.notify_one();
}

// Goes to OnWatchRemoved instead of OnFileChange. The watch stays in its list: DispatchThread
// would drop the message otherwise, and RemoveWatch still finds the id.
void FileWatch::QueueFailure(const FileWatchInfo& info)
{
    Dispatch dispatch;
    dispatch.client = info.client;
    dispatch.watchRemoved = true;
    dispatch.change.action = FILE_CHANGE_FAILURE;
    dispatch.change.watchId = info.id;
    dispatch.change.folder = info.opened.toStdWString();
    std::lock_guard<std::mutex> lock(m_dispatchLock);
    m_dispatchQueue.push_back(std::move(dispatch));
    m_dispatchReady.notify_one();
}

void FileWatch::StartWatch(FileWatchInfo& info)
{
    if (info.exists)
    {
        // Contents are not reported: what the folder held when the watch was set is no change.
        AddTree(info, QString(), false);
        // An empty map means that not even the top folder could be watched.
        if (info.folders.empty())
            FallBack(info);
        return;
    }
    const int watch = info.queue->addWatch(quor::HostPath(info.opened).toStdString(), kFollowMask);
    if (watch < 0)
    {
        FallBack(info);
        return;
    }
    info.folders[watch] = QString();
    // The folder may have appeared since AddWatch looked.
    const QString next = Join(
        info.opened, info.requested.mid(info.opened.size()).section('\\', 0, 0, QString::SectionSkipEmpty));
    // With opened "C:\a" and requested "C:\a\b\c", the rest is "\b\c", its first non-empty section
    // "b", and next becomes "C:\a\b".
    if (next != info.opened && IsFolder(next))
        MoveDown(info, next);
}

// Watch first, then list: what appears in between is reported twice at
// worst, never missed.
void FileWatch::AddTree(FileWatchInfo& info, const QString& relative, bool reportContents)
{
    const QString folder = Join(info.opened, relative);
    const int watch = info.queue->addWatch(quor::HostPath(folder).toStdString(), info.mask);
    if (watch < 0)
    {
        // The error is read right after the failed call, before another call can replace it.
        if (platform::lastError() == platform::error::kNotEnoughMemory)
            Queue(info, FILE_CHANGE_FAILURE, QString()); // changes below it will be missed
        return;
    }
    info.folders[watch] = relative;
    // A non-recursive watch still goes on when contents are to be reported: its files are listed,
    // and it returns before the subfolders.
    if (!info.recursive && !reportContents)
        return;
    const QDir dir(quor::HostPath(folder));
    if (reportContents)
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
            Queue(info, FILE_CHANGE_ADDED, Below(relative, name));
    if (!info.recursive)
        return;
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort))
    {
        const QString child = Below(relative, name);
        // Queued before the descent, so the client hears of a folder before it hears of what is in
        // it.
        if (reportContents)
            Queue(info, FILE_CHANGE_ADDED, child);
        AddTree(info, child, reportContents);
    }
}

void FileWatch::DropTree(FileWatchInfo& info, const QString& relative)
{
    for (auto it = info.folders.begin(); it != info.folders.end();)
    {
        // The empty path is the top folder, which only FallBack and MoveDown give up. For "docs",
        // the entries "docs" and "docs\a" go, "docs2" stays.
        if (!it->second.isEmpty() && IsSameOrBelow(it->second, relative))
        {
            info.queue->removeWatch(it->first);
            it = info.folders.erase(it);
        }
        else
            ++it;
    }
}

// A system watch stays with its folder through a rename, so only the stored paths need changing:
// from "a" to "b\c", the entry "a\x" becomes "b\c\x". Without this, later changes there would
// carry the old path.
void FileWatch::Rekey(FileWatchInfo& info, const QString& from, const QString& to)
{
    for (auto& [watch, folder] : info.folders)
        if (!folder.isEmpty() && IsSameOrBelow(folder, from))
            folder = to + folder.mid(from.size());
}

void FileWatch::Process(FileWatchInfo& info, std::vector<Changes::Event>& events)
{
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        const Changes::Event& event = events[i];
        // Tested before the lookup, as an overflow belongs to no single folder. The empty name
        // tells the client that changes were lost somewhere in the tree.
        if (event.mask & Changes::kOverflow)
        {
            Queue(info, FILE_CHANGE_FAILURE, QString());
            continue;
        }
        // A batch can still hold events of a watch that DropTree or MoveDown has just given up;
        // with no path for them, they are skipped.
        auto folder = info.folders.find(event.watch);
        if (folder == info.folders.end())
            continue;
        if (event.mask & Changes::kIgnored)
        {
            // The system has ended this watch. Deleted subfolders leave the map this way, which is
            // why the kDelete branch below drops no tree.
            info.folders.erase(folder);
            continue;
        }
        // While the requested folder is missing, events come from an ancestor: they steer the
        // watch and are not reported as changes themselves.
        if (!info.exists)
        {
            Follow(info, event);
            continue;
        }
        // Copied, because the calls below change the map this entry lives in.
        const QString relative = folder->second;
        const bool isDir = event.mask & Changes::kIsDir;
        // An event without a name is about the watched folder itself. For a subfolder it is
        // skipped, since its parent reports the same loss by name.
        if (event.name.empty())
        {
            // The watched folder itself went away or lost its volume.
            if (relative.isEmpty() &&
                (event.mask & (Changes::kDeleteSelf | Changes::kMoveSelf | Changes::kUnmount)))
            {
                // Queued before FallBack, which replaces info.opened: the change must still carry
                // the folder that was lost. The rest of the batch belongs to watches FallBack has
                // dropped, hence the return.
                Queue(info, FILE_CHANGE_REMOVED, QString());
                FallBack(info);
                return;
            }
            continue;
        }
        const QString name = Below(relative, QString::fromStdString(event.name));
        if (event.mask & Changes::kMovedFrom)
        {
            // The two halves of a rename share a cookie and are expected next to each other. The
            // target's watch must still be in the map, or the new path could not be built.
            if (i + 1 < events.size() && (events[i + 1].mask & Changes::kMovedTo) &&
                events[i + 1].cookie == event.cookie && info.folders.count(events[i + 1].watch))
            {
                const QString to =
                    Below(info.folders[events[i + 1].watch], QString::fromStdString(events[i + 1].name));
                // Skips the second half, which would otherwise be reported again as an addition.
                ++i;
                if (isDir)
                    Rekey(info, name, to);
                Queue(info, FILE_CHANGE_RENAMED, to, name);
                continue;
            }
            // Moved out of the tree.
            if (isDir)
                DropTree(info, name);
            Queue(info, FILE_CHANGE_REMOVED, name);
        }
        else if (event.mask & (Changes::kCreate | Changes::kMovedTo))
        {
            Queue(info, FILE_CHANGE_ADDED, name);
            // What a folder brought along, or received before its watch was set, raises no event
            // here, so AddTree lists and reports it.
            if (isDir && info.recursive)
                AddTree(info, name, true);
        }
        else if (event.mask & Changes::kDelete)
            Queue(info, FILE_CHANGE_REMOVED, name);
        else if (event.mask & (Changes::kCloseWrite | Changes::kAttrib))
            Queue(info, FILE_CHANGE_MODIFIED, name);
    }
}

void FileWatch::Follow(FileWatchInfo& info, const Changes::Event& event)
{
    if (event.name.empty())
    {
        // The ancestor itself is gone, so the search goes on further up.
        if (event.mask & (Changes::kDeleteSelf | Changes::kMoveSelf))
            FallBack(info);
        return;
    }
    if (!(event.mask & Changes::kIsDir) || !(event.mask & (Changes::kCreate | Changes::kMovedTo)))
        return;
    const QString candidate = Join(info.opened, QString::fromStdString(event.name));
    // With requested "C:\a\b\c" and opened "C:\a", a new folder "b" gives "C:\a\b" and is
    // followed; a new "x" is not on the way and is ignored.
    if (IsSameOrBelow(info.requested, candidate))
        MoveDown(info, candidate);
}

// Moves the watch down to `candidate`, and on as far as the folders exist.
bool FileWatch::MoveDown(FileWatchInfo& info, QString candidate)
{
    // Each round lengthens opened by one name of the requested path, so the loop ends at the
    // requested folder, at the first missing one, or on a failed watch.
    for (;;)
    {
        for (const auto& [watch, folder] : info.folders)
            info.queue->removeWatch(watch);
        info.folders.clear();
        info.opened = candidate;
        if (info.opened == info.requested)
        {
            info.exists = true;
            // What it holds already arrived before the watch could see it.
            AddTree(info, QString(), true);
            // The folder could not be watched after all; FallBack sets exists back to false and
            // looks further up.
            if (info.folders.empty())
            {
                FallBack(info);
                return false;
            }
            return true;
        }
        // Watched before the next folder is looked for: one created in between is found by
        // IsFolder or arrives as an event for Follow.
        const int watch = info.queue->addWatch(quor::HostPath(info.opened).toStdString(), kFollowMask);
        if (watch < 0)
        {
            FallBack(info);
            return false;
        }
        info.folders[watch] = QString();
        const QString next =
            Join(info.opened,
                 info.requested.mid(info.opened.size()).section('\\', 0, 0, QString::SectionSkipEmpty));
        if (!IsFolder(next))
            return true;
        candidate = next;
    }
}

// The watched folder is gone: watch the nearest existing ancestor and follow
// the folder when it comes back; with none left, the watch has failed.
void FileWatch::FallBack(FileWatchInfo& info)
{
    // Iterates without erasing and clears the map afterwards, so the loop never runs over a
    // changed map.
    for (const auto& [watch, folder] : info.folders)
        info.queue->removeWatch(watch);
    info.folders.clear();
    info.exists = false;
    QString folder = info.opened;
    while (!folder.isEmpty())
    {
        // Starts with the parent, not with info.opened itself, which was just lost or could not be
        // watched. An empty parent ends the loop through its condition.
        folder = Parent(folder);
        if (folder.isEmpty() || !IsFolder(folder))
            continue;
        const int watch = info.queue->addWatch(quor::HostPath(folder).toStdString(), kFollowMask);
        // An ancestor that exists but cannot be watched is passed over for the one above it.
        if (watch < 0)
            continue;
        info.opened = folder;
        info.folders[watch] = QString();
        return;
    }
    ErrorLogging::Log(ErrorLogging::GetInstance(), L"FileWatch: watch of %s failed",
                      info.requested.toStdWString());
    // Reached only when no ancestor could be watched. The map is empty now, so apart from this
    // message and what is already queued, the client gets no more from this watch.
    QueueFailure(info);
}

} // namespace FileWatching
