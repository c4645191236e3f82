// The machine's clock and the manual clock of the tests.
#include "platform/Clock.h"

#include "ServiceSlot.h"

#include <algorithm>
#include <thread>

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(Clock, SystemClock)

Clock::~Clock() = default;

std::uint64_t SystemClock::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleepMs(unsigned ms)
{
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool SystemClock::waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, unsigned timeoutMs,
                          const std::function<bool()>& ready)
{
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

ManualClock::ManualClock(unsigned realGraceMs) : grace_(realGraceMs) {}

std::uint64_t ManualClock::nowMs()
{
    return now_.load();
}

void ManualClock::sleepMs(unsigned ms)
{
    slept_ += ms;
    now_ += ms;
    std::this_thread::yield();
}

bool ManualClock::waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, unsigned timeoutMs,
                          const std::function<bool()>& ready)
{
    // The other side runs on real time; give it a real moment before the
    // time-out counts, then let the whole time-out pass on this clock.
    if (cv.wait_for(lock, std::chrono::milliseconds(std::min(timeoutMs, grace_)), ready))
        return true;
    now_ += timeoutMs;
    return ready();
}

void ManualClock::advance(std::uint64_t ms)
{
    now_ += ms;
}

std::uint64_t ManualClock::sleptMs() const
{
    return slept_.load();
}

} // namespace platform
