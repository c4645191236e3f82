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
    if (waitFault_)
    {
        if (const int error = waitFault_())
            return error;
    }
    ++waiters_;
    while (!signalled_)
    {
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
