// The tests' manual clock: waits end when their condition is met, when the
// clock is advanced past their time-out, or after the real grace period.
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

struct Waiting
{
    std::mutex mutex;
    std::condition_variable cv;
    bool ready = false;
};

// Waits `timeoutMs` on the clock while another thread, once the wait has
// begun, does `other` (it holds the wait's mutex, so the wait is under way).
template <class Other>
bool waitWhile(platform::ManualClock& clock, Waiting& w, unsigned timeoutMs, Other other)
{
    std::unique_lock<std::mutex> lock(w.mutex);
    std::thread t(
        [&]
        {
            std::lock_guard<std::mutex> guard(w.mutex);
            other();
        });
    const bool result = clock.waitFor(w.cv, lock, timeoutMs, [&] { return w.ready; });
    lock.unlock();
    t.join();
    return result;
}

TEST(ManualClockTest, AMetConditionEndsTheWaitWithoutMovingTheClock)
{
    platform::ManualClock clock(60 * 1000);
    Waiting w;
    EXPECT_TRUE(waitWhile(clock, w, 30000,
                          [&]
                          {
                              w.ready = true;
                              w.cv.notify_all();
                          }));
    EXPECT_EQ(clock.nowMs(), 0u);
}

TEST(ManualClockTest, AdvancingPastTheTimeOutEndsTheWaitAtOnce)
{
    // A grace of a minute: only the advance can end this wait in time, and
    // then the clock shows the advance alone, not a time-out on top of it.
    platform::ManualClock clock(60 * 1000);
    Waiting w;
    EXPECT_FALSE(waitWhile(clock, w, 30000, [&] { clock.advance(30000); }));
    EXPECT_EQ(clock.nowMs(), 30000u);
}

TEST(ManualClockTest, AdvancingShortOfTheTimeOutLeavesTheWaitToItsGrace)
{
    platform::ManualClock clock(20);
    Waiting w;
    EXPECT_FALSE(waitWhile(clock, w, 30000, [&] { clock.advance(29999); }));
    EXPECT_EQ(clock.nowMs(), 29999u + 30000u) << "the grace ran out: the whole time-out passed on the clock";
    EXPECT_EQ(clock.sleptMs(), 0u);
}

} // namespace
