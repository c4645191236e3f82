// The hand-over of a scanning thread's error and the wait for its boxes.
#include "AvErrorReport.h"

#include "GuiHandOver.h"

#include <QThread>

#include <chrono>

namespace
{
// GUI thread only: set for the length of one hand-over.
std::shared_ptr<AvErrorReport> g_current;

// How often a waiting scanning thread looks at what does not wake it (a stop).
constexpr std::chrono::milliseconds kPollInterval(20);
} // namespace

AvErrorReport::AvErrorReport(QString object) : m_object(std::move(object)) {}

std::shared_ptr<AvErrorReport> AvErrorReport::Current()
{
    return g_current;
}

void AvErrorReport::BoxOpened()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_openBoxes;
}

void AvErrorReport::BoxClosed()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_openBoxes > 0)
            --m_openBoxes;
    }
    m_changed.notify_all();
}

void AvErrorReport::Run(QObject* context, const QString& object, const std::function<void()>& emitter,
                        const std::function<bool()>& abandon)
{
    // Shared: a box still open after a stop keeps the report it closes.
    const auto report = std::make_shared<AvErrorReport>(object);
    const auto handOver = [&]
    {
        std::shared_ptr<AvErrorReport> outer = g_current;
        g_current = report;
        emitter();
        g_current = outer;
    };
    // Reported on the GUI thread itself there is nobody to wait.
    if (context->thread() == QThread::currentThread())
    {
        handOver();
        return;
    }
    QMetaObject::invokeMethod(context, handOver, Qt::BlockingQueuedConnection);
    report->Wait(abandon);
}

void AvErrorReport::Wait(const std::function<bool()>& abandon)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_openBoxes > 0 && !(abandon && abandon()) && !GuiHandOver::IsGuiClosing())
        m_changed.wait_for(lock, kPollInterval);
}
