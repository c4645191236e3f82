// An event one thread sets and another waits for, above all a worker waiting
// for the GUI thread to finish what it handed over.
#pragma once

#include <QMutex>
#include <QWaitCondition>

class WaitEvent
{
public:
    static constexpr unsigned long Infinite = 0xFFFFFFFFul;

    WaitEvent(bool initiallySignalled = false, bool manualReset = true);
    WaitEvent(const WaitEvent&) = delete;
    WaitEvent& operator=(const WaitEvent&) = delete;

    void Set();
    void Reset();
    // True when the event was or became signalled within `milliseconds`
    // (Infinite: no time-out); false on time-out.
    bool Wait(unsigned long milliseconds);

private:
    QMutex m_mutex;
    QWaitCondition m_condition;
    bool m_signalled;
    const bool m_manualReset;
    int m_waiters = 0;
};
