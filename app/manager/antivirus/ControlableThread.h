// A worker thread whose work can be paused at check points, resumed and
// stopped from the GUI thread, and the interface of the work it runs.
#pragma once

#include "WorkerThread.h"

#include <QMutex>
#include <QWaitCondition>

class ControlableThread;

class ControlableSlave
{
public:
    virtual ~ControlableSlave() = default;
    // The work, on the controlling thread.
    virtual int Run(int parameter) = 0;

    void SetThread(ControlableThread* thread) { m_thread = thread; }
    // Asked by the work: parks while paused; false once a stop is requested.
    bool CheckPoint();

protected:
    ControlableThread* m_thread = nullptr;
};

class ControlableThread : public WorkerThread
{
    Q_OBJECT

public:
    explicit ControlableThread(const QString& name);
    // Asks a running work to stop and waits for it: a thread is never
    // destroyed while it runs.
    ~ControlableThread() override;

    void SetSlave(ControlableSlave* slave, int parameter);
    void Start();
    // Whether the work was running (not already pausing). Unless `noWait`,
    // waits until the work is parked or has ended; returns at once when it
    // was already pausing.
    bool Pause(bool noWait);
    // Whether the work was parked; lets it run on.
    bool Resume();
    // Requests the stop and wakes a parked work; unless `noWait`, waits until
    // the work has ended.
    void Stop(bool noWait);

    bool IsStopRequested() const;
    bool IsWorkFinished() const;

signals:
    void Started();
    void Stopped();
    void Paused();
    void Resumed();

private:
    friend class ControlableSlave;
    static int ThreadProc(void* argument);
    bool Park();

    ControlableSlave* m_slave = nullptr;
    int m_parameter = 0;
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    bool m_stopRequested = false;
    bool m_run = false;
    bool m_finished = false;
    bool m_paused = false;
};
