// The queue of work handed to the GUI thread and the waits on both sides.
#include "GuiHandOver.h"

#include "WaitEvent.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace
{
// How often a waiting side looks at states that do not wake it (a stop event,
// the application going away).
constexpr std::chrono::milliseconds PollInterval(20);

enum class ItemState
{
    Pending,
    Running,
    Done,
    Abandoned
};

struct Item
{
    std::function<void()> work;
    ItemState state = ItemState::Pending;
};

// The closing state belongs to the application object it was set under: a
// later application object in the process serves hand-overs again, and its
// own exit is watched in turn. The pointers go null with their application,
// so one made at a freed one's address is never taken for it.
struct Queue
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Item>> pending;
    bool closing = false;
    QPointer<QCoreApplication> closingApplication;
    QPointer<QCoreApplication> watchedApplication;
};

Queue& queue()
{
    static Queue q;
    return q;
}

// With the queue's mutex held.
bool closingLocked(const Queue& q)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QCoreApplication::closingDown())
        return true;
    return q.closing && q.closingApplication.data() == app;
}

void watchApplicationExit()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (q.watchedApplication.data() == app)
            return;
        q.watchedApplication = app;
    }
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { GuiHandOver::SetGuiClosing(true); });
}
} // namespace

bool GuiHandOver::IsGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void GuiHandOver::SetGuiClosing(bool closing)
{
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.closing = closing;
        q.closingApplication = closing ? QCoreApplication::instance() : nullptr;
    }
    q.changed.notify_all();
}

bool GuiHandOver::IsGuiClosing()
{
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return closingLocked(q);
}

bool GuiHandOver::Run(const std::function<void()>& work, WaitEvent* stopEvent)
{
    if (IsGuiThread())
    {
        work();
        return true;
    }
    if (IsGuiClosing())
        return false;
    watchApplicationExit();

    Queue& q = queue();
    auto item = std::make_shared<Item>();
    item->work = work;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.pending.push_back(item);
    }
    q.changed.notify_all();
    // Normally the GUI thread's event loop (the main loop or a modal dialog's)
    // takes the work up; a GUI thread inside WaitForThread does so directly.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &GuiHandOver::ServePending, Qt::QueuedConnection);

    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;)
    {
        if (item->state == ItemState::Done)
            return true;
        // Work the GUI thread has begun is always waited for: it is running and will end.
        if (item->state == ItemState::Pending && (closingLocked(q) || (stopEvent && stopEvent->Wait(0))))
        {
            item->state = ItemState::Abandoned;
            for (auto it = q.pending.begin(); it != q.pending.end(); ++it)
                if (*it == item)
                {
                    q.pending.erase(it);
                    break;
                }
            return false;
        }
        q.changed.wait_for(lock, PollInterval);
    }
}

void GuiHandOver::ServePending()
{
    Queue& q = queue();
    for (;;)
    {
        std::shared_ptr<Item> item;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (q.pending.empty())
                return;
            item = q.pending.front();
            q.pending.pop_front();
            if (item->state != ItemState::Pending)
                continue;
            item->state = ItemState::Running;
        }
        item->work();
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            item->state = ItemState::Done;
        }
        q.changed.notify_all();
    }
}

void GuiHandOver::WaitForThread(QThread* thread)
{
    if (thread == nullptr)
        return;
    if (!IsGuiThread())
    {
        thread->wait();
        return;
    }
    Queue& q = queue();
    // The thread's last act wakes this wait, so its end is not noticed a
    // poll late (the thread counts as finished only after it signals so).
    bool ending = false;
    const QMetaObject::Connection connection = QObject::connect(
        thread, &QThread::finished, thread,
        [&q, &ending]
        {
            {
                std::lock_guard<std::mutex> lock(q.mutex);
                ending = true;
            }
            q.changed.notify_all();
        },
        Qt::DirectConnection);
    for (;;)
    {
        ServePending();
        std::unique_lock<std::mutex> lock(q.mutex);
        if (ending || thread->isFinished())
            break;
        q.changed.wait_for(lock, PollInterval,
                           [&] { return !q.pending.empty() || ending || thread->isFinished(); });
    }
    QObject::disconnect(connection);
    thread->wait();
}
