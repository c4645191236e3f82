// The on-demand scan job and the GUI thread's control of it.
#include "ODScanning.h"

#include "AvErrorReport.h"
#include "ScanEngine.h"

#include <QCoreApplication>
#include <QPointer>

namespace OnDemandScanning
{

namespace
{

// The scan thread hands its events to the GUI thread and waits; a GUI
// thread waiting for the scan thread must keep serving them.
void ServeEventsFor(QThread* thread, const std::function<bool()>& done)
{
    while (!done())
    {
        thread->wait(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace

ODScanning::ODScanning() = default;

ODScanning::~ODScanning()
{
    Stop();
    delete m_thread; // stops and joins a thread still running
    m_thread = nullptr;
}

bool ODScanning::Start(QStringList paths, QString excludedFolder)
{
    if (!m_control.tryLock())
        return false;
    if (m_thread && m_thread->isRunning())
    {
        m_control.unlock();
        return false;
    }
    m_paths = paths;
    m_excludedFolder = excludedFolder;
    delete m_thread;
    m_thread = new ControlableThread("***ODScanning::ScanThread");
    m_thread->SetSlave(this, 0);
    connect(m_thread, &ControlableThread::Started, this, &ODScanning::Started, Qt::QueuedConnection);
    connect(m_thread, &ControlableThread::Paused, this, &ODScanning::OnPaused, Qt::QueuedConnection);
    connect(m_thread, &ControlableThread::Resumed, this, &ODScanning::Resumed, Qt::QueuedConnection);
    connect(m_thread, &ControlableThread::Stopped, this, &ODScanning::OnStopped, Qt::QueuedConnection);
    m_thread->Start();
    m_control.unlock();
    return true;
}

bool ODScanning::Pause()
{
    if (!m_control.tryLock())
        return false;
    if (!m_thread || !m_thread->isRunning() || m_thread->IsWorkFinished())
    {
        m_control.unlock();
        return false;
    }
    m_pausedSeen = false;
    if (!m_thread->Pause(true))
    {
        // Already pausing or paused: the Paused() it waits for came or will.
        m_control.unlock();
        return false;
    }
    ControlableThread* thread = m_thread;
    ServeEventsFor(thread, [this, thread] { return m_pausedSeen || thread->isFinished(); });
    m_control.unlock();
    return true;
}

bool ODScanning::Resume()
{
    if (!m_control.tryLock())
        return false;
    const bool resumed = m_thread && m_thread->Resume();
    m_control.unlock();
    return resumed;
}

void ODScanning::Stop()
{
    if (!m_control.tryLock())
    {
        // Re-entered while Pause waits: the stop still counts; the thread's
        // own end then reports Stopped once.
        if (m_thread)
            m_thread->Stop(true);
        return;
    }
    // A work that ended by itself reports its Stopped through OnStopped.
    if (m_thread && m_thread->isRunning() && !m_thread->IsWorkFinished())
    {
        m_stopping = true;
        m_thread->Stop(true);
        ControlableThread* thread = m_thread;
        ServeEventsFor(thread, [thread] { return thread->isFinished(); });
        // The thread's own Stopped() arrives here, while stopping is set.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        delete m_thread;
        m_thread = nullptr;
        m_stopping = false;
        emit Stopped(m_keepGoing);
    }
    m_control.unlock();
}

void ODScanning::WaitUntilEnded()
{
    QPointer<ODScanning> self(this);
    while (self && m_thread && !m_thread->isFinished())
    {
        m_thread->wait(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void ODScanning::OnPaused()
{
    m_pausedSeen = true;
    emit Paused();
}

void ODScanning::OnStopped()
{
    if (!m_stopping)
        emit Stopped(m_keepGoing);
}

bool ODScanning::CheckPointThunk(void* context)
{
    return static_cast<ODScanning*>(context)->CheckPoint();
}

int ODScanning::Run(int)
{
    ScanEngine engine(false);
    m_engine = &engine;
    RegisterAvScanTypes();
    const auto blocking = Qt::BlockingQueuedConnection;
    // An error waits until the user has confirmed its box, unless the scan stops.
    AvErrorReport::Forward(engine, this, [this] { return m_thread && m_thread->IsStopRequested(); });
    connect(&engine, &ScanEngine::AskUserFeedback, this, &ODScanning::AskUserFeedback, blocking);
    // Results carry their values and want no answer: the thread goes on
    // scanning while the GUI thread logs and shows them, in their order
    // (everything this thread posts arrives as posted, its question and its
    // end included).
    const auto queued = Qt::QueuedConnection;
    connect(&engine, &ScanEngine::ScanProgress, this, &ODScanning::ScanProgress, queued);
    connect(&engine, &ScanEngine::ScanNotification, this, &ODScanning::ScanNotification, queued);

    bool keepGoing = true;
    if (engine.AssureScanIfaceInit() == 0)
    {
        engine.SetExcludedFolder(m_excludedFolder);
        // Every path reaches the engine even after a stop: it then aborts
        // each report and ends each walk at once.
        for (const QString& path : m_paths)
            engine.ScanPath(path.toStdWString(), &ODScanning::CheckPointThunk, this, &keepGoing);
    }
    m_engine = nullptr;
    m_keepGoing = keepGoing;
    return 0;
}

} // namespace OnDemandScanning
