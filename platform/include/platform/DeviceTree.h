// The host's device tree: present device interfaces of a class, the device
// instances behind them with their parents, children and ids, and the storage
// queries that tell which disk a unit is.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

using DevInst = std::uint32_t;
inline constexpr DevInst kNoDevInst = 0;

enum class InterfaceClass
{
    UsbDevice, // {A5DCBF10-6530-11D2-901F-00C04FB951ED}
    Disk,      // {53F56307-B6BF-11D0-94F2-00A0C91EFB8B}
    CdRom,     // {53F56308-B6BF-11D0-94F2-00A0C91EFB8B}
    Floppy,    // {53F56311-B6BF-11D0-94F2-00A0C91EFB8B}
    Volume,    // {53F5630D-B6BF-11D0-94F2-00A0C91EFB8B}
    Hid,       // {4D1E55B2-F16F-11CF-88CB-001111000030}
};

// The class GUID in braces, upper-case.
TBM_PLATFORM_API std::string interfaceClassGuid(InterfaceClass cls);

struct DeviceInterface
{
    std::string path; // "\\\\?\\usbstor#disk&ven_...#...#{53f56307-...}"
    DevInst instance = kNoDevInst;
};

enum class DeviceProperty
{
    Description,
    FriendlyName,
    LocationInformation,
    PhysicalDeviceObjectName, // "\\Device\\00000042"
    SetupClassGuid,
};

// Storage device types of a storage device number.
namespace storage
{
constexpr std::uint32_t kCdRomType = 0x02;
constexpr std::uint32_t kDiskType = 0x07;
} // namespace storage

struct StorageDeviceNumber
{
    std::uint32_t deviceType = 0;
    std::uint32_t deviceNumber = 0;
    std::uint32_t partitionNumber = 0;
};

struct StorageDescriptor
{
    std::string vendor;
    std::string product;
    std::string revision;
    std::string serial;
};

class TBM_PLATFORM_API DeviceTree
{
    TBM_PLATFORM_SERVICE(DeviceTree)

public:
    // One walk over the tree, and the volumes it leads to, by one thread:
    // while it lives, the host may answer that thread's queries from one
    // reading of its devices instead of reading them anew for each query, as
    // a walk of a few hundred queries would. Walks nest.
    class TBM_PLATFORM_API Walk
    {
    public:
        explicit Walk(DeviceTree& tree);
        ~Walk();
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        DeviceTree& tree_;
    };

    virtual ~DeviceTree();

    // The present interfaces of a class, in the bus's order. False when the
    // class cannot be listed.
    virtual bool listInterfaces(InterfaceClass cls, std::vector<DeviceInterface>& out) = 0;

    // Tree walk; kNoDevInst when there is no such relative.
    virtual DevInst parent(DevInst dev) = 0;
    virtual DevInst firstChild(DevInst dev) = 0;
    virtual DevInst nextSibling(DevInst dev) = 0;
    // "USB\\VID_1E1D&PID_6000\\0123456789", empty for an unknown instance.
    virtual std::string deviceId(DevInst dev) = 0;
    virtual bool property(DevInst dev, DeviceProperty prop, std::string& out) = 0;

    // Storage queries on a device path: an interface path or "\\\\.\\E:".
    // False when the path cannot be opened or answers no such query;
    // lastError() tells why (kAccessDenied is one answer).
    virtual bool storageDeviceNumber(const std::string& devicePath, StorageDeviceNumber& out) = 0;
    virtual bool storageDescriptor(const std::string& devicePath, StorageDescriptor& out) = 0;

protected:
    // What Walk calls; a host that reads its devices cheaply leaves them be.
    virtual void beginWalk() {}
    virtual void endWalk() {}
};

} // namespace platform
