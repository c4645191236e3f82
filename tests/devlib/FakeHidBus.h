// A scripted HID bus for the device library's tests: a controller that
// answers command reports the way the drive frames them, with per-command
// misbehaviour, and a record of every report written.
#pragma once

#include "platform/Clock.h"
#include "platform/HidBus.h"
#include "platform/SystemErrors.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace devlibtest
{

using Report = platform::HidBus::Report;

struct FakeDevice
{
    std::string path;
    std::uint16_t vendorId = 0x1E1D;
    std::uint16_t productId = 0x6000;
    bool openable = true;
};

// What the controller does with one command.
struct Answer
{
    std::uint8_t status = 0;      // status byte of the status report
    bool sendStatus = true;       // false: nothing after the data
    bool badStatusMarker = false; // byte 5 of the status report non-zero
    int dataReports = -1;         // -1: as many as the reply needs
    std::vector<std::uint8_t> reply;
};

class FakeHidBus : public platform::HidBus
{
public:
    std::vector<FakeDevice> devices;
    // Called for each command report (client, index) to decide its answer;
    // the default passes every command with an empty reply.
    std::function<Answer(std::uint8_t client, std::uint8_t index, const std::vector<std::uint8_t>& data)>
        controller;

    std::vector<Report> written;
    int cancels = 0;
    // Called before each read takes a report, outside the bus's lock.
    std::function<void()> readGate;
    // The data reports of write commands block until cancelled, while the
    // stall clock (when set) is advanced past every time-out.
    bool stallDataReports = false;
    std::shared_ptr<platform::ManualClock> stallClock;
    int opens = 0;
    int closes = 0;
    platform::EnumStatus enumStatus = platform::EnumStatus::Ok;

    // Called after each listing, outside the bus's lock: devices may come
    // and go between the enumeration's passes.
    std::function<void()> afterList;

    platform::EnumStatus listInterfaces(std::vector<std::string>& paths) override
    {
        platform::EnumStatus status;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            paths.clear();
            for (const auto& d : devices)
                paths.push_back(d.path);
            status = enumStatus;
        }
        if (afterList)
            afterList();
        return status;
    }

    platform::HidHandle open(const std::string& path) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = 0; i < devices.size(); ++i)
        {
            if (devices[i].path == path && devices[i].openable)
            {
                ++opens;
                const platform::HidHandle h = next_++;
                handles_[h] = i;
                return h;
            }
        }
        platform::setLastError(platform::error::kFileNotFound);
        return platform::kInvalidHidHandle;
    }

    bool attributes(platform::HidHandle handle, platform::HidAttributes& out) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = handles_.find(handle);
        if (it == handles_.end())
            return false;
        out.vendorId = devices[it->second].vendorId;
        out.productId = devices[it->second].productId;
        return true;
    }

    platform::IoStatus write(platform::HidHandle, const Report& report) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        written.push_back(report);
        if (stalled_)
        {
            // A drive that stops taking reports: time passes until the host
            // gives up, and only a cancel ends it.
            const int cancelsBefore = cancels;
            if (stallClock)
            {
                lock.unlock();
                stallClock->advance(kStallMs);
                lock.lock();
            }
            cv_.wait(lock, [&] { return cancels != cancelsBefore; });
            platform::setLastError(platform::error::kOperationAborted);
            return platform::IoStatus::Failed;
        }
        if (streamLeft_ > 0)
        {
            stream_.insert(stream_.end(), report.begin() + 1, report.end());
            streamLeft_ -= 64;
            if (streamLeft_ <= 0)
                answer(writeClient_, writeIndex_,
                       std::vector<std::uint8_t>(stream_.begin() + 16, stream_.begin() + 16 + writeN_));
            return platform::IoStatus::Ok;
        }
        outbox_.clear();
        if (std::memcmp(report.data() + 1, "USBC", 4) != 0)
            return platform::IoStatus::Ok;
        const std::uint8_t client = report[18];
        const std::uint8_t index = report[19];
        const int n = (report[23] << 8 | report[24]) - 16;
        if (report[13] == 0x00)
        {
            writeClient_ = client;
            writeIndex_ = index;
            writeN_ = n;
            stream_.clear();
            streamLeft_ = n + 32;
            if (stallDataReports)
                stalled_ = true;
            return platform::IoStatus::Ok;
        }
        answer(client, index, {});
        return platform::IoStatus::Ok;
    }

    platform::IoStatus read(platform::HidHandle, Report& report, unsigned) override
    {
        if (readGate)
            readGate();
        std::lock_guard<std::mutex> lock(mutex_);
        ++reads;
        if (outbox_.empty())
        {
            platform::setLastError(platform::error::kWaitTimeout);
            return platform::IoStatus::TimedOut;
        }
        report = outbox_.front();
        outbox_.pop_front();
        return platform::IoStatus::Ok;
    }

    void cancel(platform::HidHandle) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++cancels;
        stalled_ = false;
        streamLeft_ = 0;
        cv_.notify_all();
    }

    bool close(platform::HidHandle handle) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++closes;
        return handles_.erase(handle) == 1;
    }

    int reads = 0;
    // Longer than any time-out of the library.
    static constexpr std::uint64_t kStallMs = 3600 * 1000;

    // Reports written after the given index, as payload-less copies.
    std::vector<Report> writtenSince(std::size_t from)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::vector<Report>(written.begin() + static_cast<long>(from), written.end());
    }
    std::size_t writtenCount()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return written.size();
    }

private:
    Answer decide(std::uint8_t client, std::uint8_t index, const std::vector<std::uint8_t>& data)
    {
        return controller ? controller(client, index, data) : Answer{};
    }

    void answer(std::uint8_t client, std::uint8_t index, const std::vector<std::uint8_t>& data)
    {
        const Answer a = decide(client, index, data);
        const int reports = a.dataReports >= 0 ? a.dataReports : static_cast<int>((a.reply.size() + 63) / 64);
        for (int i = 0; i < reports; ++i)
        {
            Report r{};
            for (int k = 0; k < 64; ++k)
            {
                const std::size_t at = static_cast<std::size_t>(i) * 64 + k;
                if (at < a.reply.size())
                    r[1 + k] = a.reply[at];
            }
            outbox_.push_back(r);
        }
        if (a.sendStatus)
        {
            Report s{};
            std::memcpy(s.data() + 1, "USBS", 4);
            s[5] = a.badStatusMarker ? 1 : 0;
            s[14] = a.status;
            outbox_.push_back(s);
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<platform::HidHandle, std::size_t> handles_;
    platform::HidHandle next_ = 0x40;
    std::deque<Report> outbox_;
    std::vector<std::uint8_t> stream_;
    int streamLeft_ = 0;
    std::uint8_t writeClient_ = 0;
    std::uint8_t writeIndex_ = 0;
    int writeN_ = 0;
    bool stalled_ = false;
};

// Installs a fake bus and a manual clock for one test, and gives the
// previous services back afterwards.
struct FakeBusScope
{
    std::shared_ptr<FakeHidBus> bus = std::make_shared<FakeHidBus>();
    std::shared_ptr<platform::HidBus> previousBus;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(2000);
    std::shared_ptr<platform::Clock> previousClock;

    FakeBusScope()
    {
        bus->stallClock = clock;
        previousBus = platform::HidBus::install(bus);
        previousClock = platform::Clock::install(clock);
    }
    ~FakeBusScope()
    {
        platform::HidBus::install(previousBus);
        platform::Clock::install(previousClock);
    }
};

// Collects the library's log texts.
struct LogCapture
{
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> captured;
        return captured;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static void callback(const char* text, void* context)
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().push_back(std::string(text) + (context ? "<context>" : ""));
    }
    static std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(mutex());
        std::vector<std::string> out;
        out.swap(lines());
        return out;
    }
};

} // namespace devlibtest
