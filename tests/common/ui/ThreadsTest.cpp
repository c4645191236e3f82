// Worker threads, the hand-over event, hand-overs to the GUI thread and the
// job runner's progress shaping.
#include "UiTestSupport.h"

#include "StepsGenerator.h"
#include "WaitEvent.h"
#include "WorkerThread.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

class WaitEventTest : public UiTest
{
};

// Wait(0) does not block, it only tells whether the event is set. A manual event survives any
// number of successful waits until Reset clears it.
TEST_F(WaitEventTest, ZeroWaitReportsTheStateAndLeavesAManualEventSet)
{
    // The first argument is the initial state; the second chooses a manual event (true) or an
    // automatic one (false).
    WaitEvent event(false, true);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

// Set may come before some of the threads have begun to wait. A manual event stays set, so late
// ones pass as well and no start signal is needed.
TEST_F(WaitEventTest, ManualEventReleasesEveryWaiter)
{
    WaitEvent event(false, true);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back(
            [&]
            {
                if (event.Wait(WaitEvent::Infinite))
                    ++released;
            });
    event.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released, 3);
}

// Two threads wait and Set is called once. One thread takes the signal, while the other has to run
// into its limit of 1500 ms and get false, so the count ends at 1.
TEST_F(WaitEventTest, AutomaticEventReleasesExactlyOneWaiterPerSet)
{
    WaitEvent event(false, false);
    WaitEvent bothWaiting(false, true);
    std::atomic<int> entered{0};
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back(
            [&]
            {
                // The atomic increment gives the value 2 to just one thread, the later one. At
                // that point a thread may still be short of its Wait, which does no harm: the
                // automatic event keeps the signal until somebody takes it.
                if (++entered == 2)
                    bothWaiting.Set();
                // Whoever is woken without the signal (a spurious or a lost race)
                // must go on waiting, not report the event set.
                if (event.Wait(1500))
                    ++released;
            });
    bothWaiting.Wait(WaitEvent::Infinite);
    event.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released, 1);
    // The released waiter has used up the signal, so nothing may be left over for a later wait.
    EXPECT_FALSE(event.Wait(0));
}

// An automatic event keeps a signal that nobody was waiting for. The first wait takes it at once,
// and the second finds the event clear again.
TEST_F(WaitEventTest, SetBeforeTheWaitIsNotLost)
{
    WaitEvent event(false, false);
    event.Set();
    EXPECT_TRUE(event.Wait(WaitEvent::Infinite));
    EXPECT_FALSE(event.Wait(0));
}

namespace
{
// Shared by the test and its worker. The name is a plain string, so the test may read it only
// after waiting for the thread.
struct JobState
{
    WaitEvent go{false, true};
    std::atomic<int> runs{0};
    QString threadName;
};

// Stays inside the function until the test sets the event, which gives the test a time in which
// the worker is certain to be busy.
int blockingJob(void* argument)
{
    auto* state = static_cast<JobState*>(argument);
    ++state->runs;
    state->threadName = QThread::currentThread()->objectName();
    state->go.Wait(WaitEvent::Infinite);
    return 42;
}

// Would raise the run count to 2 and leave 7 as the code if a second RunAsync on a busy thread
// were carried out.
int otherJob(void* argument)
{
    ++static_cast<JobState*>(argument)->runs;
    return 7;
}
} // namespace

// Collects what the toolkit's debug output receives, from any thread.
class DebugOutput
{
public:
    // The handler is a plain function pointer with no room for an object, so the lines are static
    // and shared. They are emptied here to drop what an earlier instance collected, and two
    // instances must not be alive at once.
    DebugOutput()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&DebugOutput::collect);
    }
    ~DebugOutput() { qInstallMessageHandler(m_previous); }

    // Returns a copy made under the lock, so the caller can compare it while other threads go on
    // writing.
    QStringList lines()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines;
    }

private:
    // Called on whichever thread writes the message, hence the lock.
    static void collect(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_lines.append(text);
    }

    static std::mutex s_mutex;
    static QStringList s_lines;
    QtMessageHandler m_previous;
};
std::mutex DebugOutput::s_mutex;
QStringList DebugOutput::s_lines;

class WorkerThreadTest : public UiTest
{
};

TEST_F(WorkerThreadTest, RunsOneFunctionOnceOnANamedThreadAndKeepsItsCode)
{
    JobState state;
    // Installed before the first RunAsync, so both warnings are caught, in the order of the calls
    // that cause them.
    DebugOutput output;
    WorkerThread thread(QStringLiteral("***TestThread"));
    thread.RunAsync(&blockingJob, &state);
    thread.RunAsync(&otherJob, &state); // only warns

    EXPECT_EQ(thread.GetReturnCode(), 0); // still running: warns, answers 0
    EXPECT_EQ(output.lines(),
              QStringList({"WorkerThread::RunAsync: WorkerThread is not thread-safe. Use one WorkerThread "
                           "object per thread.",
                           "WorkerThread::GetReturnCode: WorkerThread is still running."}));
    // Lets the blocking job return. Only when the thread has finished does GetReturnCode answer 42
    // in place of the warning and 0.
    state.go.Set();
    ASSERT_TRUE(thread.wait(60000));
    EXPECT_EQ(thread.GetReturnCode(), 42);
    EXPECT_EQ(state.runs, 1);
    EXPECT_EQ(state.threadName, "***TestThread");
}

TEST_F(WorkerThreadTest, StartedWithoutAFunctionItEndsWithZero)
{
    DebugOutput output;
    WorkerThread thread(QStringLiteral("***Idle"));
    // Goes round RunAsync on purpose: run() then has no function to call and must log this and end
    // with 0.
    thread.start();
    ASSERT_TRUE(thread.wait(60000));
    EXPECT_EQ(thread.GetReturnCode(), 0);
    EXPECT_EQ(output.lines(), QStringList({"WorkerThread::run: m_pfnThreadProc is not defined. Call "
                                           "RunAsync, do not call start() directly"}));
}

class GuiHandOverTest : public UiTest
{
};

TEST_F(GuiHandOverTest, WorkRunsOnTheGuiThreadWhileTheGuiWaitsForTheWorker)
{
    Qt::HANDLE ranOn = nullptr;
    const Qt::HANDLE gui = QThread::currentThreadId();
    WorkerThread worker(QStringLiteral("***HandOver"));
    // The function given to RunAsync cannot capture anything, so both results travel through this
    // struct, which has to outlive the worker.
    struct Arg
    {
        Qt::HANDLE* ranOn;
        bool done = false;
    } arg{&ranOn};
    worker.RunAsync(
        [](void* a)
        {
            auto* arg = static_cast<Arg*>(a);
            arg->done = GuiHandOver::Run([arg] { *arg->ranOn = QThread::currentThreadId(); });
            return 0;
        },
        &arg);
    // The worker is blocked in Run until the GUI thread does the work. With a plain wait() here,
    // each thread would wait for the other.
    GuiHandOver::WaitForThread(&worker);
    EXPECT_TRUE(arg.done);
    EXPECT_EQ(ranOn, gui);
}

// On the GUI thread there is nobody else to hand the work to. Queuing it and waiting would block
// the thread on itself, so Run has to call it directly.
TEST_F(GuiHandOverTest, OnTheGuiThreadWorkRunsAtOnce)
{
    bool ran = false;
    EXPECT_TRUE(GuiHandOver::Run([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

namespace
{
// A progress sink that records every call with the clock's time, so the
// shape of the progress can be checked after the run.
class RecordingProgress : public IProgress
{
public:
    struct Step
    {
        std::uint64_t at;
        int steps;
    };

    // Keeps only a reference, so the clock must outlive the sink.
    explicit RecordingProgress(platform::ManualClock& clock) : m_clock(clock) {}

    void JobIoBegin(int total) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        begun = total;
    }
    // Stores the code and the time before setting the event, so a test that wakes up on the event
    // finds both filled in.
    void JobIoEnd(long code) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        endCode = code;
        endAt = m_clock.nowMs();
        ended.Set();
    }
    void JobIoCompletedSteps(int n) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        steps.push_back({m_clock.nowMs(), n});
    }
    // Left empty because the jobs in these tests report no errors.
    void ShowError(int, int, const FormatArgs&) override {}
    void SetOwnerThread(Qt::HANDLE) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Records the name of the calling thread, not the handle it passes, so a test can tell
        // which thread took over the sink.
        ownerName = QThread::currentThread()->objectName();
    }

    // Adds up the steps reported up to and including the given time. With 5 steps at 100 ms and 4
    // at 200 ms, stepsUntil(100) gives 5 and stepsUntil(200) gives 9.
    int stepsUntil(std::uint64_t ms)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int total = 0;
        for (const Step& s : steps)
            if (s.at <= ms)
                total += s.steps;
        return total;
    }
    int totalSteps() { return stepsUntil(UINT64_MAX); }

    // A value of -1 means that JobIoBegin was never called, which differs from a begin with 0
    // steps.
    int begun = -1;
    long endCode = 0;
    std::uint64_t endAt = 0;
    QString ownerName;
    WaitEvent ended{false, true};
    std::vector<Step> steps;

private:
    platform::ManualClock& m_clock;
    std::mutex m_mutex;
};

struct ShapedJob
{
    platform::ManualClock* clock;
    std::uint64_t runForMs;
    std::uint64_t endedAt = 0;
    QString threadName;
};

// Runs for a time on the manual clock instead of real time. It must not pause on that clock
// itself, because the counter's pauses are what moves the time; it only yields. The code -5 is
// easy to recognise at the end.
int shapedJob(void* argument)
{
    auto* job = static_cast<ShapedJob*>(argument);
    job->threadName = QThread::currentThread()->objectName();
    // The counter's pauses advance the manual clock; the job lasts until the
    // counter has paused for the wanted time.
    while (job->clock->nowMs() < job->runForMs)
        QThread::yieldCurrentThread();
    job->endedAt = job->clock->nowMs();
    return -5;
}
} // namespace

class StepsGeneratorTest : public UiTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and then this test's clock is installed, so the
        // generator's pauses are counted on it.
        UiTest::SetUp();
        // Without grace a pause that nobody ends passes at once on this clock.
        clock = std::make_shared<platform::ManualClock>(0);
        platform::Clock::install(clock);
    }

    std::shared_ptr<platform::ManualClock> clock;
};

// The job lasts 100000 ms, which is 1000 ticks of 100 ms. A bar that moved one step a tick would
// be full after a tenth of that, so its steps have to become rarer.
TEST_F(StepsGeneratorTest, BarSlowsDownNeverFillsWhileTheJobRunsAndEndsWithTheCode)
{
    RecordingProgress progress(*clock);
    // Far longer than 100 steps of 100 ms: the bar must still not fill before the end.
    ShapedJob job{clock.get(), 100000, 0, QString()};
    StepsGenerator generator(100);
    WorkerThread* counter = generator.Run(&shapedJob, &job, &progress, QStringLiteral("_Test_thread"));
    ASSERT_NE(counter, nullptr);
    ASSERT_TRUE(counter->wait(120000));
    EXPECT_EQ(counter->GetReturnCode(), -5);
    delete counter;

    EXPECT_EQ(progress.begun, 100);
    EXPECT_EQ(progress.endCode, -5);
    EXPECT_EQ(progress.ownerName, "***StepsGeneratorThread.counter");
    EXPECT_EQ(job.threadName, "***StepsGeneratorThread.innerBlockingFunction");

    // About 1 - 1/e of the bar after 100 ticks of 100 ms.
    const int afterTenSeconds = progress.stepsUntil(10000);
    // 1 - 1/e is about 0.632, or 63 of 100 steps; the limits 60 and 66 leave room for rounding and
    // for a tick at the edge.
    EXPECT_GE(afterTenSeconds, 60);
    EXPECT_LE(afterTenSeconds, 66);
    EXPECT_LT(progress.stepsUntil(job.endedAt), 100);
    // The rest comes in ten slices 50 ms apart after the job's end.
    EXPECT_GE(progress.endAt - job.endedAt, 500u);
    // The reported steps may fall short of the total by up to two but must not exceed it.
    EXPECT_LE(progress.totalSteps(), 100);
    EXPECT_GE(progress.totalSteps(), 98);
}

// With a run time of 0 the job may end before the first tick. The end must still come after the
// ten slices of 50 ms, so not before 500 ms on the clock.
TEST_F(StepsGeneratorTest, JobThatReturnsAtOnceStillGetsItsFinishingSlices)
{
    RecordingProgress progress(*clock);
    ShapedJob job{clock.get(), 0, 0, QString()};
    StepsGenerator generator(100);
    WorkerThread* counter = generator.Run(&shapedJob, &job, &progress, QStringLiteral("_Quick_thread"));
    ASSERT_NE(counter, nullptr);
    ASSERT_TRUE(progress.ended.Wait(120000));
    // The end is reported while the counter thread is still running, so the thread itself has to
    // be waited for before it may be deleted.
    ASSERT_TRUE(counter->wait(120000));
    delete counter;
    EXPECT_EQ(progress.endCode, -5);
    EXPECT_GE(progress.endAt, 500u);
    EXPECT_GE(progress.totalSteps(), 98);
}

// If a start signal were still set from the first round, the second Run could return before its
// counter had claimed the sink, and the owner name would still be empty.
TEST_F(StepsGeneratorTest, ASecondRunOnTheSameGeneratorAlsoWaitsForItsCounter)
{
    StepsGenerator generator(100);
    for (int run = 0; run < 2; ++run)
    {
        // A new sink in each round, so the name recorded in the first one cannot satisfy the check
        // in the second.
        RecordingProgress progress(*clock);
        ShapedJob job{clock.get(), 0, 0, QString()};
        WorkerThread* counter = generator.Run(&shapedJob, &job, &progress, QStringLiteral("_Again_thread"));
        ASSERT_NE(counter, nullptr);
        // Run answers only once the counter owns the sink and has started the job.
        EXPECT_EQ(progress.ownerName, "***StepsGeneratorThread.counter") << "run " << run;
        ASSERT_TRUE(counter->wait(120000));
        delete counter;
        EXPECT_EQ(progress.endCode, -5);
    }
}

// Ends while the counter pauses between two ticks.
int jobEndingMidTick(void* argument)
{
    auto* job = static_cast<ShapedJob*>(argument);
    // A counter that never pauses on a wait would keep this job forever.
    QElapsedTimer bound;
    bound.start();
    // A waiter on the clock means that the counter is in the middle of a pause. After 5 seconds
    // the loop gives up, so a failure shows in the checks and not as a hanging test.
    while (job->clock->waiters() == 0 && bound.elapsed() < 5000)
        QThread::yieldCurrentThread();
    job->endedAt = job->clock->nowMs();
    return 7;
}

TEST_F(StepsGeneratorTest, TheJobsEndIsSeenAtOnceNotAtTheNextTick)
{
    // A tick's pause never runs out on its own here.
    clock = std::make_shared<platform::ManualClock>(600000);
    platform::Clock::install(clock);
    // Made after the clock was replaced, because it holds a reference to the clock it is given.
    RecordingProgress progress(*clock);
    ShapedJob job{clock.get(), 0, 0, QString()};
    StepsGenerator generator(100);
    WorkerThread* counter = generator.Run(&jobEndingMidTick, &job, &progress, QStringLiteral("_Tick_thread"));
    ASSERT_NE(counter, nullptr);
    ASSERT_TRUE(counter->wait(120000));
    delete counter;
    EXPECT_EQ(progress.endCode, 7);
    EXPECT_EQ(job.endedAt, 0u) << "the job ended inside the first tick";
    // The job ends at 0, so the end is due after the slices alone, ten times 50 ms or 500. Had the
    // counter first sat out its 100 ms tick, it would be 600.
    EXPECT_EQ(progress.endAt,
              job.endedAt + StepsGenerator::FinishingSlices * StepsGenerator::FinishingSliceMs)
        << "only the finishing slices after the end";
}

// Run throws instead of returning a counter, so there is no thread here to wait for or delete.
TEST_F(StepsGeneratorTest, NullSinkIsRefused)
{
    StepsGenerator generator(100);
    ShapedJob job{clock.get(), 0, 0, QString()};
    EXPECT_THROW(generator.Run(&shapedJob, &job, nullptr, QStringLiteral("_Null_thread")), std::bad_alloc);
}
