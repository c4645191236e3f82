// Prints what one login and a read of the whole hidden area cost through the
// Tov_ calls against the simulated drive (reports each way and wall time), and
// the throughput of writing a 64 MiB CD image beside plain copies of the same
// bytes on the same disk.
#include "DeviceDefaults.h"
#include "IDeviceList.h"
#include "sdk/VegaMultithread.h"
#include "wrapper/DeviceWrapperVega.h"

#include "platform/HidBus.h"
#include "sim/Drive.h"
#include "sim/Host.h"
#include "sim/World.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <fcntl.h>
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

constexpr std::size_t kImageBytes = 64u << 20;
// Each way of writing the bytes runs this many times; the median counts.
constexpr int kRounds = 5;

double mibPerSecond(std::size_t bytes, double ms)
{
    return ms > 0 ? (double(bytes) / double(1 << 20)) / (ms / 1000.0) : 0.0;
}

double elapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The drive's CD image as the drive keeps it: a sparse file of the whole
// unit. Made empty again before each burn, so that every burn, like every
// copy, writes into blocks the file system has not allocated yet.
std::string cdImagePath(const std::string& serial)
{
    return sim::driveFolder(serial) + "/cd.img";
}

bool emptyCdImage(const std::string& serial)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(cdImagePath(serial), ec);
    if (ec)
        return false;
    std::filesystem::resize_file(cdImagePath(serial), 0, ec);
    if (!ec)
        std::filesystem::resize_file(cdImagePath(serial), size, ec);
    return !ec;
}

// True when the drive's image starts with the bytes of the burnt image.
bool imageLanded(const std::string& serial, const std::vector<char>& image)
{
    std::ifstream in(cdImagePath(serial), std::ios::binary);
    std::vector<char> landed(image.size());
    return in.read(landed.data(), static_cast<std::streamsize>(landed.size())) && landed == image;
}

// Writes the image through BurnCdImage; answers the wall time in ms, < 0 on failure.
double burnImage(const std::vector<char>& image)
{
    DeviceWrapperVega wrapper;
    if (!wrapper.Init(nullptr)->IsOk())
        return -1;
    for (int i = 0; i < 2; ++i)
    {
        IDeviceList* list = nullptr;
        if (!wrapper.GetDeviceList(&list)->IsOk())
            return -1;
        list->Release();
    }
    const auto start = std::chrono::steady_clock::now();
    DWStatusPtr status =
        wrapper.BurnCdImage(image.data(), static_cast<unsigned>(image.size()), 0, 0, nullptr, nullptr);
    const double ms = elapsedMs(start);
    if (!status->IsOk())
    {
        std::fprintf(stderr, "BurnCdImage failed: %s\n", status->GetMessageText());
        return -1;
    }
    return ms;
}

// Copies the image's file to a new file beside it with the system's copy.
double systemCopy(const std::string& source, const std::string& target)
{
    const auto start = std::chrono::steady_clock::now();
    std::error_code ec;
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
    const double ms = elapsedMs(start);
    return ec ? -1 : ms;
}

// The same through a 1 MiB buffer of the program: read, then write.
double bufferedCopy(const std::string& source, const std::string& target)
{
    const auto start = std::chrono::steady_clock::now();
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    std::vector<char> buffer(1 << 20);
    while (ok)
    {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        ok = ::write(out, buffer.data(), std::size_t(n)) == n;
    }
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    const double ms = elapsedMs(start);
    return ok ? ms : -1;
}

struct Throughput
{
    std::vector<double> burn;
    std::vector<double> copy;
    std::vector<double> buffered;
};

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
    std::vector<char> image(kImageBytes);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 31 + i / 4096);
    // The copies read the image from a file of the same disk (in the page
    // cache, as the burn's source is in memory) and write a new file there.
    const std::string source = root + "/copy-source.img";
    const std::string target = root + "/copy-target.img";
    {
        std::ofstream out(source, std::ios::binary);
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
        failures += !out;
    }
    Throughput runs;
    for (int round = 0; round < kRounds; ++round)
    {
        // Each way goes first in some round: the first large write after
        // files were dropped is the slowest.
        for (int step = 0; step < 3; ++step)
        {
            std::error_code ec;
            switch ((round + step) % 3)
            {
            case 0:
            {
                failures += !emptyCdImage(settings.serial);
                const double ms = burnImage(image);
                failures += ms < 0 || !imageLanded(settings.serial, image);
                runs.burn.push_back(ms);
                break;
            }
            case 1:
                runs.copy.push_back(systemCopy(source, target));
                failures += runs.copy.back() < 0;
                break;
            default:
                runs.buffered.push_back(bufferedCopy(source, target));
                failures += runs.buffered.back() < 0;
                break;
            }
            std::filesystem::remove(target, ec);
        }
    }
    const double burnMs = median(runs.burn);
    const double copyMs = median(runs.copy);
    const double bufferedMs = median(runs.buffered);

    std::fflush(stdout);
    std::fprintf(stderr, "\n%-42s %8s %8s %10s\n", "operation (Tov_ calls, simulated drive)", "sent",
                 "received", "wall ms");
    std::fprintf(stderr, "%-42s %8ld %8ld %10.2f\n", "login (doAuthUser + isUnlocked)", login.sent,
                 login.received, login.ms);
    std::fprintf(stderr, "%-42s %8ld %8ld %10.2f\n", "hidden area, 48 x (setReadAddress+readChunk)",
                 hidden.sent, hidden.received, hidden.ms);
    std::fprintf(stderr, "\n64 MiB image, same disk, median of %d runs; no fsync on either side\n", kRounds);
    std::fprintf(stderr, "%-42s %10s %10s\n", "", "wall ms", "MiB/s");
    std::fprintf(stderr, "%-42s %10.1f %10.1f\n", "BurnCdImage (wrapper, SCSI, simulated)", burnMs,
                 mibPerSecond(kImageBytes, burnMs));
    std::fprintf(stderr, "%-42s %10.1f %10.1f\n", "file copy (std::filesystem::copy_file)", copyMs,
                 mibPerSecond(kImageBytes, copyMs));
    std::fprintf(stderr, "%-42s %10.1f %10.1f\n", "file copy through a 1 MiB buffer", bufferedMs,
                 mibPerSecond(kImageBytes, bufferedMs));
    std::fprintf(stderr, "burn / copy_file throughput:       %.2f (goal: at least 0.50)\n",
                 burnMs > 0 ? copyMs / burnMs : 0.0);
    std::fprintf(stderr, "burn / buffered copy throughput:   %.2f (goal: at least 0.50)\n",
                 burnMs > 0 ? bufferedMs / burnMs : 0.0);
    std::fprintf(stderr, "image in cd.img checked after every burn\n");
    std::fprintf(stderr, "failed calls: %d\n", failures);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return failures == 0 ? 0 : 1;
}
