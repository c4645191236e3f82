// Time for every wait, pause and time-out of the suite. Tests install a
// ManualClock so that a 30-second time-out or a 300 ms retry costs nothing.
#pragma once

#include "platform/Export.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform
{

class TBM_PLATFORM_API Clock
{
    TBM_PLATFORM_SERVICE(Clock)

public:
    virtual ~Clock();

    // Milliseconds on a monotonic scale; only differences mean anything.
    virtual std::uint64_t nowMs() = 0;

    // Pauses the calling thread. 0 yields the processor.
    virtual void sleepMs(unsigned ms) = 0;

    // Waits on `cv` (whose mutex `lock` holds) until `ready` answers true or
    // `timeoutMs` of this clock's time has passed. Answers ready().
    virtual bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, unsigned timeoutMs,
                         const std::function<bool()>& ready) = 0;
};

// The machine's clock.
class TBM_PLATFORM_API SystemClock : public Clock
{
public:
    std::uint64_t nowMs() override;
    void sleepMs(unsigned ms) override;
    bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, unsigned timeoutMs,
                 const std::function<bool()>& ready) override;
};

// A clock whose time moves only when someone sleeps, advances it, or a wait
// times out: sleeping advances it at once; a wait ends when its condition is
// met, when advance() takes the clock past its time-out, or, failing both,
// after a short real grace period, which counts as timed out and advances the
// clock by the full time-out.
class TBM_PLATFORM_API ManualClock : public Clock
{
public:
    explicit ManualClock(unsigned realGraceMs = 2000);

    std::uint64_t nowMs() override;
    void sleepMs(unsigned ms) override;
    bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, unsigned timeoutMs,
                 const std::function<bool()>& ready) override;

    // Moves the time on and ends the waits whose time-out that passes.
    void advance(std::uint64_t ms);
    // Total time asked for by sleeps, for tests that check a pause was taken.
    std::uint64_t sleptMs() const;
    // Waits running now. A wait counts once its deadline is fixed, so time
    // advanced after this answers counts against it.
    std::size_t waiters() const;

private:
    std::atomic<std::uint64_t> now_{0};
    std::atomic<std::uint64_t> slept_{0};
    unsigned grace_;
    mutable std::mutex waitersMutex_;
    std::vector<std::condition_variable*> waiters_; // of the waits running now
};

} // namespace platform
