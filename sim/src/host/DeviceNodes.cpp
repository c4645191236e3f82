// The host's device tree as the configuration manager shows it: built anew
// from the registry and the volumes on every call, or once per listing.
#include "HostListing.h"
#include "HostNames.h"
#include "HostRegistry.h"
#include "sim/Drive.h"
#include "sim/Host.h"
#include "sim/World.h"

#include <cstdio>
#include <memory>

namespace sim::host
{

namespace
{

// Instance numbers serve as node identities and parent links, so the ranges must not meet. Host
// volumes have 0x10 to 0xFF; drives stay clear of both neighbours while their order runs from 1 to
// 255 (0x101 up to 0xFF06).
constexpr std::uint32_t kRoot = 1;
constexpr std::uint32_t kRootHub = 2;
constexpr std::uint32_t kHostDisk = 3;
constexpr std::uint32_t kHostVolumeBase = 0x10;
constexpr std::uint32_t kDriveBase = 0x100;   // drive n: 0x100 * n + member
constexpr std::uint32_t kDecoyBase = 0x10000; // decoy n: 0x10000 + 0x10 * n + member

// Setup classes, which group devices by driver kind. They differ from the interface class GUIDs at
// the end of the paths below, although a disk has one of each.
const char* kUsbClassGuid = "{36FC9E60-C465-11CF-8056-444553540000}";
const char* kDiskClassGuid = "{4D36E967-E325-11CE-BFC1-08002BE10318}";
const char* kCdRomClassGuid = "{4D36E965-E325-11CE-BFC1-08002BE10318}";
const char* kVolumeClassGuid = "{71A27CDD-812A-11D0-BEC7-08002BE2092F}";
const char* kHidClassGuid = "{745A17A0-74D3-11D0-B6FE-00A0C91EFB8B}";
const char* kSystemClassGuid = "{4D36E97D-E325-11CE-BFC1-08002BE10318}";

// Instance 0x101 becomes \Device\00000101. The name follows from the instance alone, so it is
// unique as long as that is.
std::string pdoName(std::uint32_t instance)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "\\Device\\%08x", instance);
    return buffer;
}

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// Fills what all nodes share; interface class, path and storage numbers are left to the caller.
// The description is copied before it is moved into the friendly name, so that order must stay.
DeviceNode node(std::uint32_t instance, std::uint32_t parent, std::string deviceId, const char* setupClass,
                std::string description)
{
    DeviceNode n;
    n.instance = instance;
    n.parent = parent;
    n.deviceId = std::move(deviceId);
    n.setupClassGuid = setupClass;
    n.description = description;
    n.friendlyName = std::move(description);
    n.physicalDeviceObjectName = pdoName(instance);
    return n;
}

// Type 0x07 is a disk and 0x02 a CD-ROM, as in Windows; partition 0 stands for the whole device.
void setStorage(DeviceNode& n, std::uint32_t type, std::uint32_t number, std::uint32_t partition)
{
    n.storage = true;
    n.storageType = type;
    n.deviceNumber = number;
    n.partitionNumber = partition;
}

} // namespace

std::vector<DeviceNode> deviceNodes()
{
    return *deviceTree();
}

// Within a listing the first call builds the tree and later ones share it, so they see the same
// devices. The shared pointer keeps it alive for a caller that outlasts the listing, and const
// keeps one caller from changing it for another.
std::shared_ptr<const std::vector<DeviceNode>> deviceTree()
{
    listing::Listing* held = listing::current();
    if (held && held->nodes)
        return held->nodes;
    // Outside a listing the registry is read once here, not again for the volumes.
    std::optional<listing::View> own;
    if (!held)
        own = listing::readView();
    const listing::View& view = held ? held->currentView() : *own;
    const std::vector<DriveRecord>& plugged = view.plugged;
    const std::vector<DecoyRecord>& decoys = view.decoys;
    // Outside a listing the volumes come from the same view as the records, so a drive and its
    // volumes match.
    const std::vector<HostVolume> allVolumes = held ? volumes() : listing::volumesOf(view);

    // Parents go in before their children, and a child takes its parent's instance number.
    std::vector<DeviceNode> out;
    out.push_back(node(kRoot, 0, "HTREE\\ROOT\\0", kSystemClassGuid, "Computer"));
    out.push_back(
        node(kRootHub, kRoot, "USB\\ROOT_HUB30\\4&1C2D3E4F&0&0", kUsbClassGuid, "USB Root Hub (USB 3.0)"));

    DeviceNode hostDisk = node(kHostDisk, kRoot, "SCSI\\DISK&VEN_SIM&PROD_HOST_DISK\\4&2A3B4C5D&0&000000",
                               kDiskClassGuid, "Host disk");
    hostDisk.interfaceClass = DeviceClass::Disk;
    hostDisk.interfacePath =
        "\\\\?\\scsi#disk&ven_sim&prod_host_disk#4&2a3b4c5d&0&000000#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
    setStorage(hostDisk, 0x07, 0, 0);
    hostDisk.vendor = "SIM";
    hostDisk.product = "HOST DISK";
    hostDisk.revision = "1.0";
    out.push_back(hostDisk);

    std::uint32_t hostIndex = 0;
    for (const HostVolume& v : allVolumes)
    {
        // An empty serial marks a volume that belongs to no simulated drive; those of drives are
        // added under their disk or CD unit below.
        if (!v.serial.empty() || !v.mounted)
            continue;
        // The index moves on for listed volumes alone, so the numbers have no gaps: 0x10, 0x11 and
        // so on. Unmounting one shifts the numbers after it at the next build.
        DeviceNode n = node(kHostVolumeBase + hostIndex++, kHostDisk,
                            upper(names::instanceIdOfPath(v.interfacePath)), kVolumeClassGuid, "Volume");
        n.interfaceClass = DeviceClass::Volume;
        n.interfacePath = v.interfacePath;
        setStorage(n, v.storageType, v.deviceNumber, v.partitionNumber);
        out.push_back(n);
    }

    for (const DriveRecord& record : plugged)
    {
        // Order 2 gives base 0x200: USB device 0x201, disk 0x202, CD unit 0x203, HID 0x204, and
        // volumes 0x205 for the CD and 0x206 for the disk.
        const std::uint32_t base = kDriveBase * record.order;
        const std::string serialUpper = upper(record.serial);

        DeviceNode usb = node(base + 1, kRootHub, "USB\\VID_1E1D&PID_6000\\" + serialUpper, kUsbClassGuid,
                              "USB Mass Storage Device");
        usb.interfaceClass = DeviceClass::UsbDevice;
        usb.interfacePath =
            "\\\\?\\usb#vid_1e1d&pid_6000#" + record.serial + "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
        usb.location = "Port_#0001.Hub_#0001";
        out.push_back(usb);

        DeviceNode disk = node(base + 2, usb.instance,
                               "USBSTOR\\DISK&VEN_TOVAREL&PROD_BASTYN_HDD&REV_1.00\\" + serialUpper + "&0",
                               kDiskClassGuid, "Tovarel Bastyn HDD USB Device");
        disk.interfaceClass = DeviceClass::Disk;
        disk.interfacePath = "\\\\?\\usbstor#disk&ven_tovarel&prod_bastyn_hdd&rev_1.00#" + record.serial +
                             "&0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
        setStorage(disk, 0x07, record.diskNumber, 0);
        disk.vendor = "Tovarel";
        disk.product = "Bastyn HDD";
        disk.revision = "1.00";
        disk.serial = record.serial;
        out.push_back(disk);

        DeviceNode cd = node(base + 3, usb.instance,
                             "USBSTOR\\CDROM&VEN_TOVAREL&PROD_VIRTUAL_CD&REV_1.00\\" + serialUpper + "&1",
                             kCdRomClassGuid, "Tovarel Virtual CD USB Device");
        cd.interfaceClass = DeviceClass::CdRom;
        cd.interfacePath = "\\\\?\\usbstor#cdrom&ven_tovarel&prod_virtual_cd&rev_1.00#" + record.serial +
                           "&1#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";
        setStorage(cd, 0x02, record.cdNumber, 0);
        cd.vendor = "Tovarel";
        cd.product = "Virtual CD";
        cd.revision = "1.00";
        cd.serial = record.serial;
        out.push_back(cd);

        const std::string hid = drive::hidPath(record.serial);
        DeviceNode hidNode =
            node(base + 4, usb.instance, names::instanceIdOfPath(hid), kHidClassGuid, "USB Input Device");
        hidNode.interfaceClass = DeviceClass::Hid;
        hidNode.interfacePath = hid;
        out.push_back(hidNode);

        for (const HostVolume& v : allVolumes)
        {
            if (v.serial != record.serial || !v.mounted)
                continue;
            const bool isCd = v.storageType == 0x02;
            // There is one number for each kind of volume, so a drive can list at most one mounted
            // CD volume and one disk volume without a clash.
            DeviceNode n = node(base + (isCd ? 5 : 6), isCd ? cd.instance : disk.instance,
                                names::instanceIdOfPath(v.interfacePath), kVolumeClassGuid, "Generic volume");
            n.interfaceClass = DeviceClass::Volume;
            n.interfacePath = v.interfacePath;
            setStorage(n, v.storageType, v.deviceNumber, v.partitionNumber);
            out.push_back(n);
        }
    }

    for (const DecoyRecord& record : decoys)
    {
        const HidDecoy decoy{decoyHidPath(record), record.vendorId, record.productId};
        // Sixteen numbers for each decoy, two of them used: index 1 gives 0x10011 for the USB
        // device and 0x10012 for the HID one under it.
        const std::uint32_t base = kDecoyBase + 0x10 * record.index;
        char id[96];
        char path[160];
        // The hash is cut to 32 bits for the eight hex digits. It depends on the path alone, so a
        // decoy keeps the same USB id from one build to the next, and its id and path carry the
        // same tag.
        const unsigned tag = unsigned(names::hash64("usb:" + decoy.path));
        std::snprintf(id, sizeof id, "USB\\VID_%04X&PID_%04X\\6&%08X&0&2", decoy.vendorId, decoy.productId,
                      tag);
        std::snprintf(path, sizeof path,
                      "\\\\?\\usb#vid_%04x&pid_%04x#6&%08x&0&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
                      decoy.vendorId, decoy.productId, tag);
        DeviceNode usb = node(base + 1, kRootHub, id, kUsbClassGuid, "USB Composite Device");
        usb.interfaceClass = DeviceClass::UsbDevice;
        usb.interfacePath = path;
        out.push_back(usb);
        DeviceNode hidNode = node(base + 2, usb.instance, names::instanceIdOfPath(decoy.path), kHidClassGuid,
                                  "HID-compliant device");
        hidNode.interfaceClass = DeviceClass::Hid;
        hidNode.interfacePath = decoy.path;
        out.push_back(hidNode);
    }
    auto tree = std::make_shared<const std::vector<DeviceNode>>(std::move(out));
    // Kept for the rest of the listing; outside one, the next call builds a new tree.
    if (held)
        held->nodes = tree;
    return tree;
}

} // namespace sim::host
