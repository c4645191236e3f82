// Device-change broadcasts of the simulated host. Every listening process
// tails the host's journal with inotify on a dispatch thread of its own and
// answers the query-removes addressed to it; within the process each
// subscriber hears the broadcast on its context's thread.
#include "SimDeviceNotifications.h"

#include "platform/Clock.h"
#include "sim/Host.h"
#include "sim/World.h"

#include <QThread>

#include <condition_variable>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

using EntryPtr = std::shared_ptr<SimDeviceNotifications::Entry>;

bool deliver(const EntryPtr& entry, const VolumeBroadcast& broadcast)
{
    std::lock_guard<std::recursive_mutex> guard(entry->call);
    if (!entry->alive)
        return true;
    return entry->sink->onDeviceChange(broadcast);
}

VolumeBroadcast broadcastOf(const sim::JournalRecord& record)
{
    VolumeBroadcast b;
    b.event = static_cast<DeviceEvent>(record.event);
    b.deviceType = kDeviceTypeVolume;
    b.unitMask = record.unitMask;
    b.flags = record.flags;
    return b;
}

off_t sizeOf(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

} // namespace

// The dispatch thread of one listening period (first subscription to last
// unsubscription): its journal, its read position and its wake-up handles.
struct SimDeviceNotifications::Dispatcher
{
    std::string root;
    std::string journal;
    std::string registration;
    off_t offset = 0;
    int inotifyFd = -1;
    int stopFd = -1;
    std::thread thread;
    std::string pending; // a line not yet complete

    ~Dispatcher()
    {
        if (inotifyFd >= 0)
            ::close(inotifyFd);
        if (stopFd >= 0)
            ::close(stopFd);
    }
};

SimDeviceNotifications::SimDeviceNotifications() = default;

SimDeviceNotifications::~SimDeviceNotifications()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (const EntryPtr& entry : entries_)
    {
        std::lock_guard<std::recursive_mutex> guard(entry->call);
        entry->alive = false;
    }
    entries_.clear();
    stopDispatcher(lock);
}

DeviceNotifications::Subscription SimDeviceNotifications::subscribe(DeviceChangeSink* sink, QObject* context)
{
    if (!sink || !context)
        return 0;
    // The process's host is the world it is in now. Only a test moves a
    // process to another world, and subscribers left from the world before
    // (a device library that stays loaded keeps its drive watcher) must not
    // keep the dispatch on a journal nobody writes any more.
    const std::string root = sim::root();
    std::unique_lock<std::mutex> lock(mutex_);
    while (dispatcher_ && dispatcher_->root != root)
        stopDispatcher(lock);
    auto entry = std::make_shared<Entry>();
    entry->id = next_++;
    entry->sink = sink;
    entry->context = context;
    entries_.push_back(entry);
    if (dispatcher_)
        return entry->id;

    auto d = std::make_unique<Dispatcher>();
    d->root = root;
    d->journal = sim::host::journalPath();
    // Broadcasts made after subscribe returns are heard; older ones are not.
    d->offset = sizeOf(d->journal);
    d->inotifyFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    d->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->inotifyFd >= 0)
        ::inotify_add_watch(d->inotifyFd, d->root.c_str(),
                            IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    d->registration = sim::host::registerListener();
    sim::host::setLocalQueryHandler(
        [this](std::uint32_t mask)
        {
            VolumeBroadcast b;
            b.event = DeviceEvent::QueryRemove;
            b.unitMask = mask;
            return ask(b);
        });

    Dispatcher* raw = d.get();
    d->thread = std::thread(
        [this, raw]
        {
            for (;;)
            {
                // Read what was appended, then sleep until the folder changes.
                const int fd = ::open(raw->journal.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0)
                {
                    char buffer[8192];
                    ssize_t n = 0;
                    while ((n = ::pread(fd, buffer, sizeof buffer, raw->offset)) > 0)
                    {
                        raw->offset += n;
                        raw->pending.append(buffer, std::size_t(n));
                    }
                    ::close(fd);
                }
                std::size_t end = 0;
                while ((end = raw->pending.find('\n')) != std::string::npos)
                {
                    const std::string line = raw->pending.substr(0, end);
                    raw->pending.erase(0, end + 1);
                    sim::JournalRecord record;
                    if (!sim::host::parseJournalRecord(line, record))
                        continue;
                    if (record.target != 0 && record.target != ::getpid())
                        continue;
                    const VolumeBroadcast b = broadcastOf(record);
                    if (record.event == sim::event::kQueryRemove)
                    {
                        const bool allowed = ask(b);
                        if (!record.queryId.empty())
                            sim::host::answerQuery(record.queryId, allowed);
                    }
                    else
                        post(b);
                }
                pollfd fds[2] = {{raw->stopFd, POLLIN, 0}, {raw->inotifyFd, POLLIN, 0}};
                // Without inotify the journal is looked at every second.
                const int ready = ::poll(fds, raw->inotifyFd >= 0 ? 2 : 1, raw->inotifyFd >= 0 ? -1 : 1000);
                if (ready > 0 && (fds[0].revents & POLLIN))
                    return;
                if (ready > 0 && (fds[1].revents & POLLIN))
                {
                    char events[4096];
                    while (::read(raw->inotifyFd, events, sizeof events) > 0)
                    {
                    }
                }
            }
        });
    dispatcher_ = std::move(d);
    return entry->id;
}

void SimDeviceNotifications::unsubscribe(Subscription subscription)
{
    EntryPtr entry;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if ((*it)->id == subscription)
            {
                entry = *it;
                entries_.erase(it);
                break;
            }
    }
    if (!entry)
        return;
    {
        // Waits for a call running on another thread; a sink that
        // unsubscribes itself holds this already.
        std::lock_guard<std::recursive_mutex> guard(entry->call);
        entry->alive = false;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (entries_.empty())
        stopDispatcher(lock);
}

void SimDeviceNotifications::stopDispatcher(std::unique_lock<std::mutex>& lock)
{
    if (!dispatcher_)
        return;
    std::unique_ptr<Dispatcher> d = std::move(dispatcher_);
    sim::host::setLocalQueryHandler(nullptr);
    sim::host::unregisterListener(d->registration);
    lock.unlock();
    const std::uint64_t one = 1;
    if (d->stopFd >= 0 && ::write(d->stopFd, &one, sizeof one) < 0)
    {
        // The thread also stops at the next broadcast it reads.
    }
    if (d->thread.joinable())
    {
        if (d->thread.get_id() == std::this_thread::get_id())
            d->thread.detach();
        else
            d->thread.join();
    }
    lock.lock();
}

std::vector<EntryPtr> SimDeviceNotifications::snapshot()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_;
}

void SimDeviceNotifications::post(const VolumeBroadcast& broadcast)
{
    for (const EntryPtr& entry : snapshot())
    {
        QObject* context = entry->context.data();
        if (!context)
            continue;
        QMetaObject::invokeMethod(
            context, [entry, broadcast] { deliver(entry, broadcast); }, Qt::QueuedConnection);
    }
}

bool SimDeviceNotifications::ask(const VolumeBroadcast& broadcast)
{
    struct Answer
    {
        std::mutex mutex;
        std::condition_variable done;
        bool answered = false;
        bool allowed = true;
    };
    for (const EntryPtr& entry : snapshot())
    {
        QObject* context = entry->context.data();
        if (!context)
            continue;
        bool allowed = true;
        if (context->thread() == QThread::currentThread())
            allowed = deliver(entry, broadcast);
        else
        {
            auto answer = std::make_shared<Answer>();
            QMetaObject::invokeMethod(
                context,
                [entry, broadcast, answer]
                {
                    const bool ok = deliver(entry, broadcast);
                    std::lock_guard<std::mutex> guard(answer->mutex);
                    answer->allowed = ok;
                    answer->answered = true;
                    answer->done.notify_all();
                },
                Qt::QueuedConnection);
            std::unique_lock<std::mutex> lock(answer->mutex);
            // A thread that does not answer in time counts as not refusing.
            if (Clock::instance().waitFor(answer->done, lock, kAnswerTimeoutMs,
                                          [&answer] { return answer->answered; }))
                allowed = answer->allowed;
        }
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace platform
