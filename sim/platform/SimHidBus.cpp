// The HID bus of the simulated host: the simulated drives that are plugged
// in, and the host's other HID devices (decoys that never answer).
#include "SimHidBus.h"

#include "platform/SystemErrors.h"
#include "sim/Drive.h"
#include "sim/Host.h"

#include <algorithm>
#include <cctype>

namespace platform
{

namespace
{

// Presents the plugged simulated drives and the host's decoys as one HID bus. open matches a path,
// builds a Device and files it under a new handle; attributes, write and read get it back through
// find. mutex_ guards only the handle table, while each transfer runs under its own Device's io
// lock, so a transfer on one handle does not hold up the others. Shared ownership lets a transfer
// finish on a Device whose handle is closed meanwhile. Failures set the last error before they
// return.
bool samePath(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

std::string hex(const HidBus::Report& report)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : report)
    {
        // High half first, so the byte 0x3f becomes "3f" and each byte takes two digits.
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

} // namespace

struct SimHidBus::Device
{
    std::unique_ptr<sim::drive::HidConnection> drive; // null for a decoy
    std::string decoyPath;
    HidAttributes attributes;
    // Serialises the transfers of one handle. Opening the same path twice makes two Devices with
    // separate locks.
    std::mutex io;
};

SimHidBus::SimHidBus() = default;

SimHidBus::~SimHidBus() = default;

EnumStatus SimHidBus::listInterfaces(std::vector<std::string>& paths)
{
    paths.clear();
    // The fault is taken before any path is added, so the caller sees an empty list along with
    // SetUnavailable.
    if (sim::drive::takeEnumerationFault())
    {
        setLastError(error::kInvalidHandle);
        return EnumStatus::SetUnavailable;
    }
    for (const std::string& serial : sim::drive::pluggedDrives())
        paths.push_back(sim::drive::hidPath(serial));
    for (const sim::HidDecoy& decoy : sim::host::hidDecoys())
        paths.push_back(decoy.path);
    return EnumStatus::Ok;
}

HidHandle SimHidBus::open(const std::string& path)
{
    auto device = std::make_shared<Device>();
    bool found = false;
    // Drives are tried before decoys, so a path that both carry opens the drive.
    for (const std::string& serial : sim::drive::pluggedDrives())
    {
        if (!samePath(path, sim::drive::hidPath(serial)))
            continue;
        found = true;
        // The connection may come back null. found is already set, so the decoys are not searched
        // and the test further down reports the failure.
        device->drive = sim::drive::HidConnection::open(serial);
        device->attributes = {sim::kVendorId, sim::kProductId, 0x0100};
        break;
    }
    if (!found)
    {
        for (const sim::HidDecoy& decoy : sim::host::hidDecoys())
        {
            if (!samePath(path, decoy.path))
                continue;
            found = true;
            device->decoyPath = decoy.path;
            device->attributes = {decoy.vendorId, decoy.productId, 0x0001};
            break;
        }
    }
    if (!found)
    {
        setLastError(error::kFileNotFound);
        return kInvalidHidHandle;
    }
    // A decoy also has a null drive, but its path is filled in; only a drive that refused to open
    // has neither.
    if (device->decoyPath.empty() && !device->drive)
    {
        // The drive is there but does not let itself be opened.
        setLastError(error::kGenFailure);
        return kInvalidHidHandle;
    }
    // The lock is needed only from here on, for the counter and the table. Numbers count up from
    // 0x100 and close gives none back, so a closed handle is not soon mistaken for a new one.
    std::lock_guard<std::mutex> guard(mutex_);
    const HidHandle handle = next_++;
    handles_[handle] = device;
    return handle;
}

bool SimHidBus::attributes(HidHandle handle, HidAttributes& out)
{
    const auto device = find(handle);
    if (!device)
        return false;
    out = device->attributes;
    return true;
}

IoStatus SimHidBus::write(HidHandle handle, const Report& report)
{
    const auto device = find(handle);
    if (!device)
        return IoStatus::Failed;
    // find has already released mutex_, so the two locks are never held together here.
    std::lock_guard<std::mutex> io(device->io);
    // A decoy accepts every report: it is written to the trace in hex and reported as sent.
    if (!device->drive)
    {
        sim::drive::traceLine("hid " + device->decoyPath + " out " + hex(report));
        return IoStatus::Ok;
    }
    // Only Gone counts as a failed write; any other result is reported as Ok.
    if (device->drive->write(report.data()) == sim::drive::BusResult::Gone)
    {
        setLastError(error::kDeviceNotConnected);
        return IoStatus::Failed;
    }
    return IoStatus::Ok;
}

IoStatus SimHidBus::read(HidHandle handle, Report& report, unsigned /*timeoutMs*/)
{
    const auto device = find(handle);
    if (!device)
        return IoStatus::Failed;
    // device is declared before this guard, so the mutex is unlocked before the last reference to
    // its Device can go.
    std::lock_guard<std::mutex> io(device->io);
    // The simulated controller answers at once: when it has nothing to send
    // now it never will, so waiting out the time limit would only cost time.
    const auto result = device->drive ? device->drive->read(report.data()) : sim::drive::BusResult::NoData;
    // A decoy has no drive to ask and takes the NoData path, so reading from it looks like a
    // time-out.
    switch (result)
    {
    case sim::drive::BusResult::Ok:
        return IoStatus::Ok;
    case sim::drive::BusResult::NoData:
        setLastError(error::kWaitTimeout);
        return IoStatus::TimedOut;
    case sim::drive::BusResult::Gone:
        break;
    }
    setLastError(error::kDeviceNotConnected);
    return IoStatus::Failed;
}

void SimHidBus::cancel(HidHandle /*handle*/)
{
    // Every transfer completes before its call returns: nothing is pending.
}

bool SimHidBus::close(HidHandle handle)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // This drops only the table's reference; a transfer in progress holds its own, and the Device
    // goes when that ends.
    if (handles_.erase(handle) == 0)
    {
        setLastError(error::kInvalidHandle);
        return false;
    }
    return true;
}

std::shared_ptr<SimHidBus::Device> SimHidBus::find(HidHandle handle)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = handles_.find(handle);
    if (it == handles_.end())
    {
        setLastError(error::kInvalidHandle);
        return nullptr;
    }
    return it->second;
}

} // namespace platform
