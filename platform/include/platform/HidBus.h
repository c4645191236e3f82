// The host's HID bus: device interface paths of the present HID devices,
// their attributes, and whole reports written to and read from an open device.
#pragma once

#include "platform/Export.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

using HidHandle = std::intptr_t;
inline constexpr HidHandle kInvalidHidHandle = -1;

enum class IoStatus
{
    Ok,
    TimedOut,
    Failed, // lastError() tells why
};

enum class EnumStatus
{
    Ok,
    SetUnavailable, // the set of present devices could not be obtained
    Failed,         // a step of the walk failed; lastError() tells why
};

struct HidAttributes
{
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
};

class TBM_PLATFORM_API HidBus
{
    TBM_PLATFORM_SERVICE(HidBus)

public:
    static constexpr std::size_t kReportSize = 65; // report ID byte and 64 payload bytes
    using Report = std::array<std::uint8_t, kReportSize>;

    virtual ~HidBus();

    // Device interface paths of every present HID device, in the bus's order.
    virtual EnumStatus listInterfaces(std::vector<std::string>& paths) = 0;

    // Opens a device for reading and writing, shared. kInvalidHidHandle on failure.
    virtual HidHandle open(const std::string& path) = 0;
    virtual bool attributes(HidHandle handle, HidAttributes& out) = 0;

    // Writes one report and waits until the device took it.
    virtual IoStatus write(HidHandle handle, const Report& report) = 0;
    // Reads the next report the device sends, waiting at most timeoutMs.
    virtual IoStatus read(HidHandle handle, Report& report, unsigned timeoutMs) = 0;
    // Abandons any pending transfer on the handle.
    virtual void cancel(HidHandle handle) = 0;
    virtual bool close(HidHandle handle) = 0;
};

} // namespace platform
