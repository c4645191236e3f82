// The drive watcher's model of the host's USB storage: USB devices, the
// disk, CD-ROM and floppy units they carry, and the volumes on those units.
#pragma once

#include "platform/DeviceTree.h"
#include "platform/Volumes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace usbadapter
{

// Which storage interface a unit or a volume belongs to; disks and CD-ROM
// units are numbered separately, so a number only means something together
// with its class.
enum class StorageClass
{
    None,
    Disk,
    CdRom,
    Floppy,
};

constexpr wchar_t kNoLetter = L'_';
constexpr std::int64_t kNoNumber = -1;

// One drive letter as the host sees it, and the blank entry of a unit or
// volume that matched none.
struct VolumeEntry
{
    wchar_t letter = kNoLetter;
    std::string dosDevice;
    platform::DriveType driveType = platform::DriveType::Unknown;
    std::int64_t deviceNumber = kNoNumber;
    StorageClass storageClass = StorageClass::None;
};

// Keyed by volume name; matching walks it in key order.
using VolumeTable = std::map<std::string, VolumeEntry>;

// What every record made from a device interface knows about its device.
struct DeviceDescription
{
    platform::DevInst instance = platform::kNoDevInst;
    platform::DevInst parent = platform::kNoDevInst;
    std::string setupClassGuid;
    std::string interfaceClassGuid;
    std::string interfacePath;
    // The device's own id and those of all its descendants.
    std::vector<std::string> subtreeIds;
    std::string description;
    std::string friendlyName;
    std::string locationInformation;
    std::string physicalDeviceObjectName;

    bool subtreeContains(const std::string& deviceId) const;
};

struct VolumeRecord
{
    DeviceDescription device;
    VolumeEntry entry;
    std::string error; // why the volume could not be mapped to a letter
};

struct DiskRecord
{
    DeviceDescription device;
    std::string vendor;
    std::string product;
    std::int64_t deviceNumber = kNoNumber;
    StorageClass storageClass = StorageClass::None;
    VolumeEntry entry;
    std::vector<VolumeRecord> volumes;

    // Its volumes' letters in order, or its own letter when it has none.
    std::vector<wchar_t> letters() const;
};

struct UsbDeviceRecord
{
    DeviceDescription device;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::wstring serial;
    std::vector<DiskRecord> disks;
};

struct UsbDeviceModel
{
    VolumeTable volumeTable;
    std::vector<UsbDeviceRecord> devices;
};

// A drive letter as every comparison of the watcher takes it.
inline wchar_t upperLetter(wchar_t letter)
{
    return static_cast<wchar_t>(letter & 0xFFDF);
}

} // namespace usbadapter
