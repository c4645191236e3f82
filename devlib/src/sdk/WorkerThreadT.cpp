// The SDK worker's thread.
#include "sdk/WorkerThreadT.h"

namespace othreads
{

WorkerThreadT::WorkerThreadT() = default;

WorkerThreadT::~WorkerThreadT()
{
    // The owner waited for the finished event; join reaps the thread.
    if (isRunning())
        join();
}

void WorkerThreadT::SetFunction(Function function, void* argument)
{
    function_ = function;
    argument_ = argument;
}

void WorkerThreadT::run()
{
    if (!function_)
        return;
    finished_.Reset();
    result_ = function_(argument_);
    finished_.Set();
}

} // namespace othreads
