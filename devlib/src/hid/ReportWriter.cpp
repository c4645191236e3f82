// Time-limited report writes on a helper thread.
#include "hid/ReportWriter.h"

#include "platform/Clock.h"
#include "platform/SystemErrors.h"

#include <cryptopp/misc.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
// How long a cancelled write may take to give up before its thread is
// abandoned and a fresh one serves the next write.
constexpr unsigned kCancelGraceMs = 1000;
} // namespace

struct ReportWriter::Shared
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    bool hasJob = false;
    bool finished = false;
    bool quit = false;
    platform::HidHandle handle = platform::kInvalidHidHandle;
    platform::HidBus::Report report{};
    platform::IoStatus result = platform::IoStatus::Ok;
    std::uint32_t error = 0;
};

ReportWriter::ReportWriter() = default;

ReportWriter::~ReportWriter()
{
    if (!shared_)
        return;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->quit = true;
        shared_->wake.notify_all();
    }
    // Joined, so that no thread runs the library's code after it is unloaded.
    thread_.join();
}

void ReportWriter::start()
{
    shared_ = std::make_shared<Shared>();
    // The thread holds its own reference, so an abandoned thread that wakes
    // up late still finds its state.
    thread_ = std::thread(
        [shared = shared_]
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            for (;;)
            {
                shared->wake.wait(lock, [&] { return shared->hasJob || shared->quit; });
                if (shared->quit)
                    return;
                const platform::HidHandle handle = shared->handle;
                platform::HidBus::Report report = shared->report;
                lock.unlock();
                platform::setLastError(0);
                const platform::IoStatus result = platform::HidBus::instance().write(handle, report);
                const std::uint32_t error = platform::lastError();
                // Data reports carry password hashes: no copy outlives its write.
                CryptoPP::SecureWipeArray(report.data(), report.size());
                lock.lock();
                shared->report.fill(0);
                shared->hasJob = false;
                shared->finished = true;
                shared->result = result;
                shared->error = error;
                shared->done.notify_all();
            }
        });
}

platform::IoStatus ReportWriter::write(platform::HidHandle handle, const platform::HidBus::Report& report,
                                       unsigned timeoutMs)
{
    if (!shared_)
        start();
    std::shared_ptr<Shared> shared = shared_;
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->handle = handle;
    shared->report = report;
    shared->finished = false;
    shared->hasJob = true;
    shared->wake.notify_all();
    auto& clock = platform::Clock::instance();
    if (clock.waitFor(shared->done, lock, timeoutMs, [&] { return shared->finished; }))
    {
        platform::setLastError(shared->error);
        return shared->result;
    }
    lock.unlock();
    platform::HidBus::instance().cancel(handle);
    lock.lock();
    if (!clock.waitFor(shared->done, lock, kCancelGraceMs, [&] { return shared->finished; }))
    {
        // The bus ignored the cancel: leave that thread to its write.
        shared->quit = true;
        thread_.detach();
        shared_.reset();
    }
    platform::setLastError(platform::error::kWaitTimeout);
    return platform::IoStatus::TimedOut;
}
