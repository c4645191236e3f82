// The job runner behind every progress dialog and the shape of its progress.
#include "StepsGenerator.h"

#include "platform/Clock.h"

#include <condition_variable>
#include <mutex>
#include <new>

namespace
{
const char* const CounterThreadName = "***StepsGeneratorThread.counter";
const char* const JobThreadName = "***StepsGeneratorThread.innerBlockingFunction";

// The job as its thread runs it: the counter waits between its ticks on the
// job's end, so a job that ends mid-tick is seen at once, not at the next tick.
struct JobRun
{
    WorkerThread::ThreadProc function = nullptr;
    void* argument = nullptr;
    std::mutex mutex;
    std::condition_variable endedCondition;
    bool ended = false;
};

int RunJob(void* argument)
{
    auto* run = static_cast<JobRun*>(argument);
    const int code = run->function(run->argument);
    {
        std::lock_guard<std::mutex> lock(run->mutex);
        run->ended = true;
    }
    run->endedCondition.notify_all();
    return code;
}
} // namespace

StepsGenerator::StepsGenerator(unsigned estimatedSteps) : m_estimatedSteps(estimatedSteps) {}

WorkerThread* StepsGenerator::Run(WorkerThread::ThreadProc function, void* argument, IProgress* progress,
                                  const QString& jobName)
{
    if (progress == nullptr)
        throw std::bad_alloc();
    bool expected = false;
    if (!m_running.compare_exchange_strong(expected, true))
        return nullptr;

    m_function = function;
    m_argument = argument;
    m_progress = progress;
    m_jobName = jobName;
    // A second job on this generator must also wait until its counter has
    // taken what it needs from here: the fields above are overwritten by the
    // next Run, and the generator is usually a local that goes soon after.
    m_startEvent.Reset();

    auto* counter = new WorkerThread(QString::fromLatin1(CounterThreadName));
    counter->RunAsync(&StepsGenerator::CounterProc, this);
    m_startEvent.Wait(WaitEvent::Infinite);

    m_running = false;
    return counter;
}

int StepsGenerator::CounterProc(void* self)
{
    return static_cast<StepsGenerator*>(self)->Count();
}

int StepsGenerator::Count()
{
    platform::Clock& clock = platform::Clock::instance();
    // From here on only this thread moves the bar; the job's own step reports
    // are dropped by the sink, its texts are not.
    m_progress->SetOwnerThread(QThread::currentThreadId());

    // Outlives the job thread: it is joined below before this returns.
    JobRun run;
    run.function = m_function;
    run.argument = m_argument;
    auto* job = new WorkerThread(QString::fromLatin1(JobThreadName));
    job->RunAsync(&RunJob, &run);
    IProgress* progress = m_progress;
    const unsigned estimated = m_estimatedSteps;
    m_startEvent.Set();

    progress->JobIoBegin(int(estimated));

    // Each tick adds the share of what is left, so the bar runs fast at first
    // and ever slower. The last step is kept for the end: a job that runs far
    // longer than estimated must not show a full bar while it still works.
    double remaining = estimated;
    double carry = 0;
    std::unique_lock<std::mutex> endLock(run.mutex);
    while (!run.ended)
    {
        endLock.unlock();
        if (estimated > 0 && remaining > 1)
        {
            const double v = carry + remaining / estimated;
            if (v >= 1)
            {
                progress->JobIoCompletedSteps(1);
                remaining -= 1;
                carry = v - 1;
            }
            else
            {
                carry = v;
            }
        }
        endLock.lock();
        clock.waitFor(run.endedCondition, endLock, TickIntervalMs, [&run] { return run.ended; });
    }
    endLock.unlock();

    // Hand out the rest in slices, so the user sees the bar fill rather than jump.
    const double slice = remaining / FinishingSlices;
    carry = 0;
    for (int i = 0; i < FinishingSlices; ++i)
    {
        const int n = int(carry + slice);
        if (n > 0)
            progress->JobIoCompletedSteps(n);
        carry = carry + slice - n;
        clock.sleepMs(FinishingSliceMs);
    }

    job->wait();
    const int code = job->GetReturnCode();
    delete job;
    progress->JobIoEnd(code);
    return code;
}
