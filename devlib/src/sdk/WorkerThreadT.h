// A thread that runs one function of one pointer and keeps its int result,
// with a manual-reset event that tells the function has finished.
#pragma once

#include "sdk/WorkerEvent.h"

#include <OpenThreads/Thread>

namespace othreads
{

class WorkerThreadT : public OpenThreads::Thread
{
public:
    using Function = int (*)(void*);

    WorkerThreadT();
    ~WorkerThreadT() override;

    void SetFunction(Function function, void* argument);
    bool HasFunction() const { return function_ != nullptr; }
    int Result() const { return result_; }
    WorkerEvent& Finished() { return finished_; }

    void run() override;

private:
    Function function_ = nullptr;
    void* argument_ = nullptr;
    int result_ = 0;
    WorkerEvent finished_{true};
};

} // namespace othreads
