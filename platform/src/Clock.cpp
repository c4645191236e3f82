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
    const std::uint64_t deadline = now_.load() + timeoutMs;
    {
        std::lock_guard<std::mutex> guard(waitersMutex_);
        waiters_.push_back(&cv);
    }
    // The other side runs on real time; give it a real moment before the
    // time-out counts, unless someone advances this clock past it first.
    const auto realEnd =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(timeoutMs, grace_));
    const bool done = cv.wait_until(lock, realEnd, [&] { return ready() || now_.load() >= deadline; });
    {
        std::lock_guard<std::mutex> guard(waitersMutex_);
        waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &cv));
    }
    // Out of grace: the whole time-out passes on this clock.
    if (!done)
        now_ += timeoutMs;
    return ready();
}

void ManualClock::advance(std::uint64_t ms)
{
    now_ += ms;
    // Not under the waiters' own mutexes: a waiter that checks its time just
    // before this and misses the wake-up still ends when its grace runs out.
    std::lock_guard<std::mutex> guard(waitersMutex_);
    for (std::condition_variable* cv : waiters_)
        cv->notify_all();
}

std::uint64_t ManualClock::sleptMs() const
{
    return slept_.load();
}

std::size_t ManualClock::waiters() const
{
    std::lock_guard<std::mutex> guard(waitersMutex_);
    return waiters_.size();
}

} // namespace platform
