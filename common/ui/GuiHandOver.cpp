// The queue of work handed to the GUI thread and the waits on both sides.
#include "GuiHandOver.h"

#include "WaitEvent.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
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

struct Queue
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Item>> pending;
    std::atomic<bool> closing{false};
};

Queue& queue()
{
    static Queue q;
    return q;
}

void watchApplicationExit()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       if (QCoreApplication* app = QCoreApplication::instance())
                           QObject::connect(app, &QCoreApplication::aboutToQuit,
                                            [] { GuiHandOver::SetGuiClosing(true); });
                   });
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
    }
    q.changed.notify_all();
}

bool GuiHandOver::IsGuiClosing()
{
    return queue().closing || QCoreApplication::instance() == nullptr || QCoreApplication::closingDown();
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
        if (item->state == ItemState::Pending && (IsGuiClosing() || (stopEvent && stopEvent->Wait(0))))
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
    while (!thread->isFinished())
    {
        ServePending();
        std::unique_lock<std::mutex> lock(q.mutex);
        q.changed.wait_for(lock, PollInterval, [&] { return !q.pending.empty() || thread->isFinished(); });
    }
    thread->wait();
}
