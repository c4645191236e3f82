// Prints what one login and a read of the whole hidden area cost through the
// Tov_ calls against the simulated drive: reports each way and wall time.
#include "DeviceDefaults.h"
#include "sdk/VegaMultithread.h"

#include "platform/HidBus.h"
#include "sim/Drive.h"
#include "sim/Host.h"
#include "sim/World.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

// Counts the reports that cross the bus, passing everything to the real bus.
class CountingHidBus : public platform::HidBus
{
public:
    explicit CountingHidBus(std::shared_ptr<platform::HidBus> inner) : inner_(std::move(inner)) {}

    platform::EnumStatus listInterfaces(std::vector<std::string>& paths) override
    {
        return inner_->listInterfaces(paths);
    }
    platform::HidHandle open(const std::string& path) override { return inner_->open(path); }
    bool attributes(platform::HidHandle handle, platform::HidAttributes& out) override
    {
        return inner_->attributes(handle, out);
    }
    platform::IoStatus write(platform::HidHandle handle, const Report& report) override
    {
        ++sent;
        return inner_->write(handle, report);
    }
    platform::IoStatus read(platform::HidHandle handle, Report& report, unsigned timeoutMs) override
    {
        const platform::IoStatus status = inner_->read(handle, report, timeoutMs);
        if (status == platform::IoStatus::Ok)
            ++received;
        return status;
    }
    void cancel(platform::HidHandle handle) override { inner_->cancel(handle); }
    bool close(platform::HidHandle handle) override { return inner_->close(handle); }

    std::atomic<long> sent{0};
    std::atomic<long> received{0};

private:
    std::shared_ptr<platform::HidBus> inner_;
};

struct Figures
{
    long sent;
    long received;
    double ms;
};

template <typename F> Figures measure(CountingHidBus& bus, F&& work)
{
    const long sent = bus.sent;
    const long received = bus.received;
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return {bus.sent - sent, bus.received - received,
            std::chrono::duration<double, std::milli>(end - start).count()};
}

} // namespace

int main()
{
    std::string root = (std::filesystem::temp_directory_path() / "devlib-bench-XXXXXX").string();
    if (!::mkdtemp(root.data()))
        return 1;
    ::setenv(sim::kRootVariable, root.c_str(), 1);
    ::unsetenv(sim::kTraceVariable);
    sim::DriveSettings settings;
    settings.serial = "BENCH01";
    if (!sim::drive::create(settings) || !sim::host::plug(settings.serial))
        return 1;

    // The machine's bus, made on first use, goes inside the counting one.
    platform::HidBus::instance();
    auto bus = std::make_shared<CountingHidBus>(platform::HidBus::install(nullptr));
    platform::HidBus::install(bus);

    int failures = 0;
    Figures login{};
    Figures hidden{};
    {
        VegaMultithread sdk;
        char list[4096] = {};
        unsigned length = 4095;
        if (sdk.Tov_enumerateDevices(list, &length) != 0 || !list[0])
            return 1;
        const int session = sdk.Tov_openSession(list);
        if (session < 0)
            return 1;
        const std::string password = DeviceDefaults::kDefaultUserPassword;
        login = measure(*bus,
                        [&]
                        {
                            failures += sdk.Tov_doAuthUser(
                                            session, reinterpret_cast<const std::uint8_t*>(password.data()),
                                            static_cast<int>(password.size())) != 0;
                            failures += !sdk.Tov_isUnlocked(session);
                        });
        std::uint8_t area[12288];
        hidden = measure(*bus,
                         [&]
                         {
                             for (int k = 0; k < 48; ++k)
                             {
                                 failures += sdk.Tov_setReadAddress(session, 256 * k) != 0;
                                 failures += sdk.Tov_readChunk(session, area + 256 * k) != 0;
                             }
                         });
        sdk.Tov_doUnAuth(session);
        sdk.Tov_closeSession(session);
    }
    std::fflush(stdout);
    std::fprintf(stderr, "\n%-42s %8s %8s %10s\n", "operation (Tov_ calls, simulated drive)", "sent",
                 "received", "wall ms");
    std::fprintf(stderr, "%-42s %8ld %8ld %10.2f\n", "login (doAuthUser + isUnlocked)", login.sent,
                 login.received, login.ms);
    std::fprintf(stderr, "%-42s %8ld %8ld %10.2f\n", "hidden area, 48 x (setReadAddress+readChunk)",
                 hidden.sent, hidden.received, hidden.ms);
    std::fprintf(stderr, "failed calls: %d\n", failures);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return failures == 0 ? 0 : 1;
}
