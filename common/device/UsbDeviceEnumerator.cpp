// Walks the host's device interfaces and drive letters into the drive
// watcher's model, then keeps only USB devices that carry a disk.
#include "UsbDeviceEnumerator.h"

#include "platform/SystemErrors.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace usbadapter
{

namespace
{

using platform::DriveType;
using platform::InterfaceClass;

// Numbers the placeholder names of letters whose volume name cannot be read,
// so that no two of them share a key in the letter table.
std::atomic<int> unknownVolumeCounter{0};

// The attribute lets the compiler check each call's arguments against the format string, as it
// does for printf.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    // Longer text is cut to 1023 characters; vsnprintf stays inside the buffer and still ends it
    // with a null.
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

std::string toUpper(std::string text)
{
    // std::toupper is undefined for negative values, and a plain char above 0x7F may be negative,
    // hence the step through unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && toUpper(text.substr(0, prefix.size())) == toUpper(prefix);
}

// Each byte becomes one wide character from 0 to 255; no code page is applied. Without the
// unsigned step a byte such as 0xE9 could turn into a large, sign-extended value.
std::wstring widen(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

// The value runs from the tag to the next '&' or to the end: in "VID_1E1D&PID_6000" the tag "VID_"
// gives "1E1D", so 0x1E1D. A missing tag or text without hex digits gives 0. The search minds
// case, so the caller passes upper-cased ids.
std::uint16_t hexAfter(const std::string& ids, const std::string& tag)
{
    const std::size_t at = ids.find(tag);
    if (at == std::string::npos)
        return 0;
    const std::size_t begin = at + tag.size();
    const std::size_t end = ids.find('&', begin);
    const std::string digits = ids.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return static_cast<std::uint16_t>(std::strtoul(digits.c_str(), nullptr, 16) & 0xFFFF);
}

StorageClass storageClassOf(InterfaceClass cls)
{
    switch (cls)
    {
    case InterfaceClass::Disk:
        return StorageClass::Disk;
    case InterfaceClass::CdRom:
        return StorageClass::CdRom;
    case InterfaceClass::Floppy:
        return StorageClass::Floppy;
    default:
        return StorageClass::None;
    }
}

// Windows reports floppies as removable too, so only the DOS device name tells them apart:
// "\Device\Floppy0" gives Floppy, and any other removable drive counts as Disk. Its result is
// compared with the class taken from a unit's interface, so both overloads must agree.
StorageClass storageClassOf(DriveType type, const std::string& dosDevice)
{
    switch (type)
    {
    case DriveType::Fixed:
        return StorageClass::Disk;
    case DriveType::Removable:
        return dosDevice.find("\\Floppy") != std::string::npos ? StorageClass::Floppy : StorageClass::Disk;
    case DriveType::CdRom:
        return StorageClass::CdRom;
    default:
        return StorageClass::None;
    }
}

// A failed number query leaves -1 on both sides; two unknown numbers say
// nothing about belonging together.
bool sameStorage(std::int64_t numberA, StorageClass classA, std::int64_t numberB, StorageClass classB)
{
    return numberA != kNoNumber && numberA == numberB && classA == classB;
}

} // namespace

UsbDeviceEnumerator::UsbDeviceEnumerator(bool vistaOrLater, bool windows8OrLater)
    : vista_(vistaOrLater), windows8_(windows8OrLater)
{
}

bool UsbDeviceEnumerator::ParseUsbDevicePath(const std::string& path, std::uint16_t& vendorId,
                                             std::uint16_t& productId, std::wstring& serial)
{
    // The outputs are cleared first, so a path that fails or lacks a part never leaves values from
    // an earlier call.
    vendorId = 0;
    productId = 0;
    serial.clear();
    // Upper-casing lets the tags match in any case; it also means that the serial comes out in
    // upper case.
    const std::string upper = toUpper(path);
    const std::size_t first = upper.find('#');
    if (first == std::string::npos)
        return false;
    const std::size_t second = upper.find('#', first + 1);
    const std::string ids =
        upper.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    vendorId = hexAfter(ids, "VID_");
    productId = hexAfter(ids, "PID_");
    if (second != std::string::npos)
    {
        const std::size_t third = upper.find('#', second + 1);
        const std::string text =
            upper.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
        if (text.find('&') == std::string::npos)
            serial = widen(text);
    }
    return true;
}

bool UsbDeviceEnumerator::Enumerate(UsbDeviceModel& model)
{
    // The scanning and matching methods use these two pointers without a check, so they may run
    // only after this point.
    tree_ = &platform::DeviceTree::instance();
    volumes_ = &platform::Volumes::instance();
    // A few hundred queries of one moment's devices.
    const platform::DeviceTree::Walk walk(*tree_);

    model.devices.clear();
    // The letters come first because AddDisk and AddVolume look their entries up in this table.
    ScanVolumes(model.volumeTable);

    // The order matters: a disk unit is hung on a USB device already in the model, and a volume on
    // a unit already there. Listing a class earlier would leave its records without an owner to
    // find.
    static const InterfaceClass classes[] = {InterfaceClass::UsbDevice, InterfaceClass::Disk,
                                             InterfaceClass::CdRom, InterfaceClass::Floppy,
                                             InterfaceClass::Volume};
    for (InterfaceClass cls : classes)
    {
        std::vector<platform::DeviceInterface> interfaces;
        bool ok = tree_->listInterfaces(cls, interfaces);
        // ok is part of the loop condition, so the first failing record ends the class, and a
        // failed listing skips the loop altogether.
        for (std::size_t i = 0; ok && i < interfaces.size(); ++i)
        {
            const platform::DeviceInterface& iface = interfaces[i];
            switch (cls)
            {
            case InterfaceClass::UsbDevice:
                ok = AddUsbDevice(iface, model);
                break;
            case InterfaceClass::Disk:
            case InterfaceClass::CdRom:
            case InterfaceClass::Floppy:
                // For a USB storage unit, failing to find its USB device also counts as failure
                // and ends the whole walk. Units whose path has neither this prefix nor the SCSI
                // one are passed over.
                if (startsWithNoCase(iface.path, "\\\\?\\usbstor#"))
                    ok = AddDisk(iface, cls, model);
                else if (startsWithNoCase(iface.path, "\\\\?\\scsi#"))
                    AddDisk(iface, cls, model); // internal units may fail without harm
                break;
            case InterfaceClass::Volume:
                ok = AddVolume(iface, model);
                break;
            default:
                break;
            }
        }
        // Only the devices are dropped here; the letter table keeps what ScanVolumes found.
        if (!ok)
        {
            // Half a model would let a selection land on a device that only
            // looked present because the walk stopped early.
            model.devices.clear();
            return false;
        }
    }
    // Pruning has to wait for the volumes, since their drive types can be what keeps a device.
    Prune(model);
    return true;
}

void UsbDeviceEnumerator::ScanVolumes(VolumeTable& table)
{
    table.clear();
    // Bit 0 stands for A:, bit 1 for B: and so on; a mask of 0x0C yields C: and D:.
    const std::uint32_t mask = volumes_->logicalDrives();
    for (int i = 0; i < 26; ++i)
    {
        if (!(mask & (1u << i)))
            continue;
        const char letter = static_cast<char>('A' + i);
        const std::string drive = std::string(1, letter) + ":";
        // Drive type and volume name are asked with the trailing backslash, the device number and
        // DOS name without it.
        const std::string root = drive + "\\";

        VolumeEntry entry;
        entry.letter = static_cast<wchar_t>(letter);
        entry.driveType = volumes_->driveType(root);

        std::string name;
        if (entry.driveType == DriveType::Removable || entry.driveType == DriveType::Fixed ||
            entry.driveType == DriveType::CdRom)
        {
            if (!volumes_->volumeNameForMountPoint(root, name))
            {
                // The error code is fetched before anything else runs, since a later call could
                // overwrite it.
                const unsigned error = platform::lastError();
                name = format("<unknown vol name> uniqueIdx=%d winErr=%u", unknownVolumeCounter++, error);
            }
        }

        // If this query fails, the entry keeps kNoNumber, and sameStorage will not match it to a
        // unit or volume.
        platform::StorageDeviceNumber number;
        if (tree_->storageDeviceNumber("\\\\.\\" + drive, number))
            entry.deviceNumber = number.deviceNumber;

        std::string dosDevice;
        if (volumes_->queryDosDevice(drive, dosDevice))
            entry.dosDevice = dosDevice;
        // This needs both the drive type and the DOS name, so it follows their queries. If the DOS
        // name is unknown, a removable drive is classed as Disk.
        entry.storageClass = storageClassOf(entry.driveType, entry.dosDevice);

        table[name] = entry;
    }
}

// Fills the fields shared by devices, units and volumes. The descriptive properties are optional
// and their results ignored; only a missing physical device object name makes it fail, which the
// callers pass on as their own failure.
bool UsbDeviceEnumerator::Describe(const platform::DeviceInterface& iface, InterfaceClass cls,
                                   DeviceDescription& out)
{
    out.instance = iface.instance;
    out.parent = tree_->parent(iface.instance);
    out.interfaceClassGuid = platform::interfaceClassGuid(cls);
    out.interfacePath = iface.path;
    tree_->property(iface.instance, platform::DeviceProperty::SetupClassGuid, out.setupClassGuid);
    tree_->property(iface.instance, platform::DeviceProperty::Description, out.description);
    tree_->property(iface.instance, platform::DeviceProperty::FriendlyName, out.friendlyName);
    tree_->property(iface.instance, platform::DeviceProperty::LocationInformation, out.locationInformation);
    if (!tree_->property(iface.instance, platform::DeviceProperty::PhysicalDeviceObjectName,
                         out.physicalDeviceObjectName))
        return false;

    // Depth first, guarded against a tree that loops back on itself.
    out.subtreeIds.clear();
    std::unordered_set<platform::DevInst> seen;
    std::vector<platform::DevInst> pending{iface.instance};
    while (!pending.empty())
    {
        const platform::DevInst node = pending.back();
        pending.pop_back();
        // Inserting into seen doubles as the test: a node met a second time is skipped, so the
        // walk ends even on a looping tree.
        if (node == platform::kNoDevInst || !seen.insert(node).second)
            continue;
        const std::string id = tree_->deviceId(node);
        // A node without an id is left out of the list, but its children are still visited.
        if (!id.empty())
            out.subtreeIds.push_back(id);
        std::vector<platform::DevInst> children;
        // This set guards the sibling chain, which could loop before the outer check ever sees its
        // nodes.
        std::unordered_set<platform::DevInst> siblings;
        for (platform::DevInst child = tree_->firstChild(node);
             child != platform::kNoDevInst && siblings.insert(child).second;
             child = tree_->nextSibling(child))
            children.push_back(child);
        // Pushed in reverse because the stack is popped from the back: for children A, B, C, A
        // comes off first and its whole subtree is listed before B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return true;
}

bool UsbDeviceEnumerator::AddUsbDevice(const platform::DeviceInterface& iface, UsbDeviceModel& model)
{
    UsbDeviceRecord record;
    if (!Describe(iface, InterfaceClass::UsbDevice, record.device))
        return false;
    if (!ParseUsbDevicePath(iface.path, record.vendorId, record.productId, record.serial))
        return false;
    model.devices.push_back(std::move(record));
    return true;
}

// Looks up the unit's letter and moves the unit into the USB device it hangs under. It returns
// false if the description or the number query fails, or if no USB device in the model owns the
// unit.
bool UsbDeviceEnumerator::AddDisk(const platform::DeviceInterface& iface, InterfaceClass cls,
                                  UsbDeviceModel& model)
{
    DiskRecord disk;
    if (!Describe(iface, cls, disk.device))
        return false;
    disk.storageClass = storageClassOf(cls);

    platform::StorageDescriptor descriptor;
    // Vendor and product are optional; without a descriptor they stay empty.
    if (tree_->storageDescriptor(iface.path, descriptor))
    {
        disk.vendor = descriptor.vendor;
        disk.product = descriptor.product;
    }

    platform::StorageDeviceNumber number;
    // Access denied is tolerated and leaves the number unknown; volumes can then still be matched
    // through the tree or the path. Any other error rejects the unit.
    if (tree_->storageDeviceNumber(iface.path, number))
        disk.deviceNumber = number.deviceNumber;
    else if (platform::lastError() != platform::error::kAccessDenied)
        return false;

    // The first match in volume-name order wins. If E: and F: both lie on disk 2, the unit takes
    // the one whose volume name sorts first; without a match it keeps the blank entry, whose type
    // is Unknown.
    for (const auto& named : model.volumeTable)
    {
        const VolumeEntry& entry = named.second;
        if (sameStorage(entry.deviceNumber, entry.storageClass, disk.deviceNumber, disk.storageClass))
        {
            disk.entry = entry;
            break;
        }
    }

    // The search uses the parent's id. As a subtree list includes the device's own id, this finds
    // units directly below the USB device as well as those below a node in between.
    const std::string parentId = tree_->deviceId(disk.device.parent);
    for (UsbDeviceRecord& usb : model.devices)
    {
        if (usb.device.subtreeContains(parentId))
        {
            // The unit has been moved from here on, so the search must end at once.
            usb.disks.push_back(std::move(disk));
            return true;
        }
    }
    return false;
}

// Fails only when the volume cannot be described. A volume without a name or table entry records
// the reason in error, keeps a blank entry, and can still be attached through the tree or its
// path.
bool UsbDeviceEnumerator::AddVolume(const platform::DeviceInterface& iface, UsbDeviceModel& model)
{
    VolumeRecord volume;
    if (!Describe(iface, InterfaceClass::Volume, volume.device))
        return false;

    // Any trailing backslash is removed and exactly one added below, so both spellings of the path
    // give the same query.
    std::string mountPoint = iface.path;
    if (!mountPoint.empty() && mountPoint.back() == '\\')
        mountPoint.pop_back();
    std::string name;
    if (!volumes_->volumeNameForMountPoint(mountPoint + "\\", name))
    {
        const unsigned error = platform::lastError();
        volume.error = format("<unknown> winErr=%u Mountpoint=%s\\", error, mountPoint.c_str());
    }
    else
    {
        const auto found = model.volumeTable.find(name);
        if (found == model.volumeTable.end())
            volume.error = format("<failed to map VolInfo for VolName=%s!!!> Mountpoint=%s\\ winErr=%u",
                                  name.c_str(), mountPoint.c_str(), platform::lastError());
        else
            volume.entry = found->second;
    }

    const std::string parentId = tree_->deviceId(volume.device.parent);
    for (UsbDeviceRecord& usb : model.devices)
    {
        for (DiskRecord& disk : usb.disks)
        {
            if (VolumeBelongsToDisk(volume, parentId, disk))
            {
                disk.volumes.push_back(std::move(volume));
                return true;
            }
        }
    }
    return true; // a volume of no USB unit is none of our business
}

// The tests go from the device tree, through number and class, to path and parent comparisons; one
// hit is enough.
bool UsbDeviceEnumerator::VolumeBelongsToDisk(const VolumeRecord& volume, const std::string& volumeParentId,
                                              const DiskRecord& disk) const
{
    // Without the first check, a volume and a unit that both lack a node would count as related.
    if (volume.device.parent != platform::kNoDevInst && volume.device.parent == disk.device.instance)
        return true;
    if (disk.device.subtreeContains(volumeParentId))
        return true;
    if (sameStorage(volume.entry.deviceNumber, volume.entry.storageClass, disk.deviceNumber,
                    disk.storageClass))
        return true;
    const std::string& diskPath = disk.device.interfacePath;
    // substr(4) drops the "\\?\" prefix, so that a volume path with the unit's path embedded in it
    // matches. The length check matters because an empty remainder would be found in every path.
    if (vista_ && diskPath.size() > 4 &&
        volume.device.interfacePath.find(diskPath.substr(4)) != std::string::npos)
        return true;
    // Here volume and unit are siblings under one parent. Two unreadable parent ids would compare
    // equal, so an empty one is ruled out.
    if (windows8_ && startsWithNoCase(volume.device.interfacePath, "\\\\?\\scsi#") &&
        !volumeParentId.empty() && toUpper(volumeParentId) == toUpper(tree_->deviceId(disk.device.parent)))
        return true;
    return false;
}

void UsbDeviceEnumerator::Prune(UsbDeviceModel& model)
{
    auto holdsDisk = [](const UsbDeviceRecord& usb)
    {
        for (const DiskRecord& disk : usb.disks)
        {
            // Unknown counts as a disk because a unit that matched no letter carries it; a device
            // without letters therefore stays. A device whose units and volumes are all of type
            // CdRom is removed.
            switch (disk.entry.driveType)
            {
            case DriveType::Unknown:
            case DriveType::Removable:
            case DriveType::Fixed:
            case DriveType::RamDisk:
                return true;
            default:
                break;
            }
            for (const VolumeRecord& volume : disk.volumes)
            {
                const DriveType type = volume.entry.driveType;
                // Unknown does not count here: it only says that the volume was not mapped to a
                // letter.
                if (type == DriveType::Removable || type == DriveType::Fixed || type == DriveType::RamDisk)
                    return true;
            }
        }
        return false;
    };
    model.devices.erase(std::remove_if(model.devices.begin(), model.devices.end(),
                                       [&](const UsbDeviceRecord& usb) { return !holdsDisk(usb); }),
                        model.devices.end());
}

} // namespace usbadapter
