// Pausing, resuming and stopping a worker at its check points.
#include "ControlableThread.h"

bool ControlableSlave::CheckPoint()
{
    return m_thread && m_thread->Park();
}

ControlableThread::ControlableThread(const QString& name) : WorkerThread(name) {}

ControlableThread::~ControlableThread()
{
    if (isRunning())
    {
        Stop(true);
        wait();
    }
}

void ControlableThread::SetSlave(ControlableSlave* slave, int parameter)
{
    m_slave = slave;
    m_parameter = parameter;
}

void ControlableThread::Start()
{
    if (!m_slave)
        return;
    {
        // The flags are reset before RunAsync: done by the new thread, the reset could wipe out a
        // Pause or Stop that came right after Start.
        QMutexLocker lock(&m_mutex);
        m_stopRequested = false;
        m_run = true;
        m_paused = false;
        m_finished = false;
    }
    m_slave->SetThread(this);
    RunAsync(&ControlableThread::ThreadProc, this);
}

int ControlableThread::ThreadProc(void* argument)
{
    auto* self = static_cast<ControlableThread*>(argument);
    emit self->Started();
    const int result = self->m_slave->Run(self->m_parameter);
    {
        // Set before Stopped() is emitted, so its receivers already see IsWorkFinished() true; the
        // wake releases a Pause or Stop that is waiting.
        QMutexLocker lock(&self->m_mutex);
        self->m_finished = true;
        self->m_changed.wakeAll();
    }
    emit self->Stopped();
    return result;
}

bool ControlableThread::Pause(bool noWait)
{
    QMutexLocker lock(&m_mutex);
    const bool wasRunning = m_run;
    m_run = false;
    // Already pausing: no new Paused() will come to wait for.
    if (!wasRunning || noWait)
        return wasRunning;
    // The work may end without meeting another check point; without m_finished this wait would
    // then never return.
    while (!m_paused && !m_finished)
        m_changed.wait(&m_mutex);
    return wasRunning;
}

bool ControlableThread::Resume()
{
    QMutexLocker lock(&m_mutex);
    const bool wasParked = m_paused;
    m_paused = false; // released: a second Resume finds nothing parked
    m_run = true;
    m_changed.wakeAll();
    return wasParked;
}

void ControlableThread::Stop(bool noWait)
{
    QMutexLocker lock(&m_mutex);
    m_stopRequested = true;
    m_run = true; // a parked work wakes up
    m_changed.wakeAll();
    if (noWait)
        return;
    // isRunning() covers a thread that was never started, whose m_finished is still false.
    while (!m_finished && isRunning())
        m_changed.wait(&m_mutex);
}

bool ControlableThread::IsStopRequested() const
{
    QMutexLocker lock(&m_mutex);
    return m_stopRequested;
}

bool ControlableThread::IsWorkFinished() const
{
    QMutexLocker lock(&m_mutex);
    return m_finished;
}

bool ControlableThread::Park()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopRequested)
            return false;
        if (m_run)
            return true;
    }
    // Emitted without the mutex, as a directly connected slot may call Resume, which locks it. If
    // it did, m_run is true again and the loop below does not wait.
    emit Paused();
    QMutexLocker lock(&m_mutex);
    m_paused = true;
    m_changed.wakeAll();
    while (!m_run)
        m_changed.wait(&m_mutex);
    // Resume has cleared it already, Stop has not.
    m_paused = false;
    // Woken by a stop: nothing more may happen, no question either.
    if (m_stopRequested)
        return false;
    lock.unlock();
    emit Resumed();
    return true;
}
