// An event between the SDK worker and its callers: a signalled flag under a
// mutex and a condition, auto-reset (wakes one waiter, which clears it) or
// manual-reset (wakes all, stays set).
#pragma once

#include <OpenThreads/Condition>
#include <OpenThreads/Mutex>

#include <functional>

class WorkerEvent
{
public:
    explicit WorkerEvent(bool manualReset);

    void Set();
    void Reset();
    // Blocks without a time limit until the event is signalled. 0, or the
    // condition's error when the wait failed.
    int Wait();

    // Tests make waits fail: called before each wait and at each wake-up, a
    // non-zero answer is returned as the wait's error.
    void SetWaitFault(std::function<int()> fault);

private:
    OpenThreads::Mutex mutex_;
    OpenThreads::Condition condition_;
    bool signalled_ = false;
    bool manualReset_;
    int waiters_ = 0;
    std::function<int()> waitFault_;
};
