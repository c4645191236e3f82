// The SDK worker's events.
#include "sdk/WorkerEvent.h"

#include <OpenThreads/ScopedLock>

WorkerEvent::WorkerEvent(bool manualReset) : manualReset_(manualReset) {}

void WorkerEvent::Set()
{
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(mutex_);
    signalled_ = true;
    if (manualReset_)
        condition_.broadcast();
    else
        condition_.signal();
}

void WorkerEvent::Reset()
{
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(mutex_);
    signalled_ = false;
}

int WorkerEvent::Wait()
{
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(mutex_);
    ++waiters_;
    for (;;)
    {
        // Looked at on entry and at every wake-up: a fault set while a thread
        // already waits applies to that wait too, not only to the next one.
        if (waitFault_)
        {
            if (const int error = waitFault_())
            {
                --waiters_;
                return error;
            }
        }
        if (signalled_)
            break;
        if (const int error = condition_.wait(&mutex_))
        {
            --waiters_;
            return error;
        }
    }
    --waiters_;
    if (!manualReset_)
        signalled_ = false;
    return 0;
}

void WorkerEvent::SetWaitFault(std::function<int()> fault)
{
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(mutex_);
    waitFault_ = std::move(fault);
}
