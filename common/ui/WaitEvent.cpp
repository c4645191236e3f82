// Set, reset and timed wait of the hand-over event.
#include "WaitEvent.h"

#include <QDeadlineTimer>

WaitEvent::WaitEvent(bool initiallySignalled, bool manualReset)
    : m_signalled(initiallySignalled), m_manualReset(manualReset)
{
}

void WaitEvent::Set()
{
    QMutexLocker lock(&m_mutex);
    m_signalled = true;
    if (m_manualReset)
        m_condition.wakeAll();
    else
        m_condition.wakeOne();
}

void WaitEvent::Reset()
{
    QMutexLocker lock(&m_mutex);
    m_signalled = false;
}

bool WaitEvent::Wait(unsigned long milliseconds)
{
    QMutexLocker lock(&m_mutex);
    ++m_waiters;
    QDeadlineTimer deadline(milliseconds == Infinite ? QDeadlineTimer::Forever
                                                     : QDeadlineTimer(qint64(milliseconds)));
    // A wake-up alone proves nothing: the condition may wake spuriously, or
    // another waiter of an automatic-reset event may have taken the signal
    // first. Only the flag counts, so keep waiting until it is seen or time is up.
    while (!m_signalled)
    {
        if (!m_condition.wait(&m_mutex, deadline) && !m_signalled)
        {
            --m_waiters;
            return false;
        }
    }
    if (!m_manualReset)
        m_signalled = false;
    --m_waiters;
    return true;
}
