// A fake host for the drive watcher's tests: device tree, drive letters,
// volume broadcasts and Windows version in memory, plus a manual clock,
// installed for one test.
#pragma once

#include "platform/Clock.h"
#include "platform/DeviceNotifications.h"
#include "platform/DeviceTree.h"
#include "platform/SystemErrors.h"
#include "platform/SystemVersion.h"
#include "platform/Volumes.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace watchertest
{

using platform::DeviceProperty;
using platform::DevInst;
using platform::DriveType;
using platform::InterfaceClass;

// Stands in for the host's device services with in-memory tables, so the watcher can run without
// hardware. FakeHost installs the fakes, and each plug or unplug rebuilds their tables from the
// list of drives. The code under test then finds its way by matching text keys: device paths lead
// to storage numbers, mount points to volume names and letters to drives. Changing the tables
// notifies nobody; a test must refresh the watcher or send a broadcast itself. The GUIDs here
// close the interface paths, as Windows does with the class of an interface.
constexpr const char* kDiskGuid = "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
constexpr const char* kCdRomGuid = "{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";
constexpr const char* kVolumeGuid = "{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";
constexpr const char* kUsbGuid = "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// Nodes are linked by handle, while interfaces and storage numbers are separate tables keyed by
// class or path. A test can therefore break one of these and leave the others intact.
class FakeDeviceTree : public platform::DeviceTree
{
public:
    struct Node
    {
        std::string id;
        DevInst parent = platform::kNoDevInst;
        std::vector<DevInst> children;
        // When false, only the physical object name fails to read; id, parent and children still
        // answer.
        bool hasPdo = true;
    };

    // Parents must be added before their children, since the child is entered in the parent's list
    // here. Handles count up in order of creation.
    DevInst add(const std::string& id, DevInst parentInst)
    {
        const DevInst inst = nextInst_++;
        nodes[inst].id = id;
        nodes[inst].parent = parentInst;
        if (parentInst != platform::kNoDevInst)
            nodes[parentInst].children.push_back(inst);
        return inst;
    }
    void addInterface(InterfaceClass cls, const std::string& path, DevInst inst)
    {
        interfaces[cls].push_back({path, inst});
    }
    // The path may be an interface path or a letter's device such as "\\.\F:". Giving both the
    // same type and number ties the letter to the unit.
    void setNumber(const std::string& path, std::uint32_t type, std::uint32_t number)
    {
        numbers[path] = {type, number, 0};
    }
    // Restarts the handles as well, so the same layout gets the same handles again and older ones
    // must not be kept. The counters usbListings and failListings carry on.
    void clear()
    {
        nodes.clear();
        interfaces.clear();
        numbers.clear();
        numberErrors.clear();
        nextInst_ = 1;
    }

    bool listInterfaces(InterfaceClass cls, std::vector<platform::DeviceInterface>& out) override
    {
        // Counted before the failure check, so a refused USB listing is included. Listings of
        // other classes are not.
        if (cls == InterfaceClass::UsbDevice)
            ++usbListings;
        if (failListings > 0)
        {
            --failListings;
            platform::setLastError(platform::error::kGenFailure);
            return false;
        }
        out = interfaces[cls];
        return true;
    }
    DevInst parent(DevInst dev) override
    {
        auto it = nodes.find(dev);
        return it == nodes.end() ? platform::kNoDevInst : it->second.parent;
    }
    DevInst firstChild(DevInst dev) override
    {
        auto it = nodes.find(dev);
        return it == nodes.end() || it->second.children.empty() ? platform::kNoDevInst
                                                                : it->second.children[0];
    }
    // Finds the node in its parent's child list and returns the next one. The last child, a node
    // without a parent and an unknown handle all give kNoDevInst.
    DevInst nextSibling(DevInst dev) override
    {
        const DevInst up = parent(dev);
        if (up == platform::kNoDevInst)
            return platform::kNoDevInst;
        const std::vector<DevInst>& siblings = nodes[up].children;
        // Writing i + 1 < size rather than i < size - 1 keeps an empty list from wrapping around
        // to a huge bound.
        for (std::size_t i = 0; i + 1 < siblings.size(); ++i)
            if (siblings[i] == dev)
                return siblings[i + 1];
        return platform::kNoDevInst;
    }
    std::string deviceId(DevInst dev) override
    {
        auto it = nodes.find(dev);
        return it == nodes.end() ? std::string() : it->second.id;
    }
    // The object name is made up from the handle, so it is unique within a tree: handle 12 gives
    // "\Device\00000012". Any other property answers with the node's id.
    bool property(DevInst dev, DeviceProperty prop, std::string& out) override
    {
        auto it = nodes.find(dev);
        if (it == nodes.end() || (prop == DeviceProperty::PhysicalDeviceObjectName && !it->second.hasPdo))
        {
            platform::setLastError(platform::error::kNotFound);
            return false;
        }
        char pdo[32];
        std::snprintf(pdo, sizeof pdo, "\\Device\\%08u", static_cast<unsigned>(dev));
        out = prop == DeviceProperty::PhysicalDeviceObjectName ? pdo : it->second.id;
        return true;
    }
    bool storageDeviceNumber(const std::string& devicePath, platform::StorageDeviceNumber& out) override
    {
        // A planned error wins over a number set for the same path, so a test can break a unit
        // without removing its number.
        auto error = numberErrors.find(devicePath);
        if (error != numberErrors.end())
        {
            platform::setLastError(error->second);
            return false;
        }
        auto it = numbers.find(devicePath);
        if (it == numbers.end())
        {
            platform::setLastError(platform::error::kFileNotFound);
            return false;
        }
        out = it->second;
        return true;
    }
    // Knows the same paths as the number table but ignores numberErrors, so a unit whose number is
    // denied still tells its vendor and product.
    bool storageDescriptor(const std::string& devicePath, platform::StorageDescriptor& out) override
    {
        if (!numbers.count(devicePath))
            return false;
        out.vendor = "Tovarel";
        out.product = "Bastyn HDD";
        return true;
    }

    std::map<DevInst, Node> nodes;
    std::map<InterfaceClass, std::vector<platform::DeviceInterface>> interfaces;
    std::map<std::string, platform::StorageDeviceNumber> numbers;
    std::map<std::string, std::uint32_t> numberErrors;
    int usbListings = 0;
    int failListings = 0; // this many listings fail before they work again

private:
    DevInst nextInst_ = 1;
};

// Answers from two tables: letters for drive roots and mountPoints for volume interface paths. The
// methods that return false or an empty string are not modelled.
class FakeVolumes : public platform::Volumes
{
public:
    struct Letter
    {
        DriveType type = DriveType::Fixed;
        std::string volumeName; // empty: the name cannot be read
        std::string dosDevice;
    };

    void clear()
    {
        letters.clear();
        mountPoints.clear();
    }

    std::uint32_t logicalDrives() override
    {
        std::uint32_t mask = 0;
        // Bit 0 is A:, so C: and F: together give 0x24. Keys must be capital letters, or the shift
        // goes wrong.
        for (const auto& l : letters)
            mask |= 1u << (l.first - 'A');
        return mask;
    }
    DriveType driveType(const std::string& rootPath) override
    {
        // Only the first character counts. An empty path becomes key 0, which no drive uses, and
        // so reads as a missing root.
        auto it = letters.find(rootPath.empty() ? 0 : rootPath[0]);
        return it == letters.end() ? DriveType::NoRootDir : it->second.type;
    }
    bool volumeNameForMountPoint(const std::string& mountPoint, std::string& volumeName) override
    {
        // A root such as "F:\" is three characters long and is looked up by letter. If its volume
        // name is empty, the search falls through to the other table and normally ends in
        // file-not-found.
        if (mountPoint.size() == 3 && mountPoint[1] == ':')
        {
            auto it = letters.find(mountPoint[0]);
            if (it != letters.end() && !it->second.volumeName.empty())
            {
                volumeName = it->second.volumeName;
                return true;
            }
        }
        // The whole text must match, including the trailing backslash.
        auto it = mountPoints.find(mountPoint);
        if (it != mountPoints.end())
        {
            volumeName = it->second;
            return true;
        }
        platform::setLastError(platform::error::kFileNotFound);
        return false;
    }
    bool listVolumes(std::vector<std::string>&) override { return false; }
    bool queryDosDevice(const std::string& dosName, std::string& target) override
    {
        // Takes the first character as the letter, so the name is expected in the form "F:". An
        // unknown letter fails without setting an error.
        auto it = letters.find(dosName.empty() ? 0 : dosName[0]);
        if (it == letters.end())
            return false;
        target = it->second.dosDevice;
        return true;
    }
    bool mountPaths(const std::string&, std::vector<std::string>&) override { return false; }
    bool volumeInformation(const std::string&, platform::VolumeInformation&) override { return false; }
    bool freeSpace(const std::string&, std::uint64_t&, std::uint64_t&) override { return false; }
    std::string hostPath(const std::string&) override { return {}; }
    std::string drivePath(const std::string&) override { return {}; }

    std::map<char, Letter> letters;
    std::map<std::string, std::string> mountPoints; // volume interface path + "\\" -> volume name
};

class FakeNotifications : public platform::DeviceNotifications
{
public:
    // Holds one subscriber at a time; a second call replaces the first. The result 0 means
    // refused, and any other value would do as the token, since unsubscribe ignores it.
    Subscription subscribe(platform::DeviceChangeSink* s, QObject*) override
    {
        if (refuseSubscriptions)
            return 0;
        sink = s;
        return 7;
    }
    void unsubscribe(Subscription) override { sink = nullptr; }

    // Delivers a broadcast the way the host does: on the subscriber's thread,
    // waiting for its answer.
    bool broadcast(platform::DeviceEvent event, std::uint32_t unitMask, std::uint16_t flags = 0,
                   std::uint32_t deviceType = platform::kDeviceTypeVolume)
    {
        // With nobody subscribed there is nobody to object, so the event counts as accepted.
        if (!sink)
            return true;
        platform::VolumeBroadcast b;
        b.event = event;
        b.unitMask = unitMask;
        b.flags = flags;
        b.deviceType = deviceType;
        // The sink runs inside this call, so its effects are visible to the test as soon as
        // broadcast returns.
        return sink->onDeviceChange(b);
    }

    platform::DeviceChangeSink* sink = nullptr;
    bool refuseSubscriptions = false;
};

// The version the watcher reads when it is made; `readable` false: the host
// cannot tell.
class FakeSystemVersion : public platform::SystemVersion
{
public:
    bool windowsVersion(platform::WindowsVersion& out) override
    {
        // Leaves the caller's version untouched and sets an error, so a test can tell a failed
        // read from an old version.
        if (!readable)
        {
            platform::setLastError(platform::error::kNotSupported);
            return false;
        }
        out = version;
        return true;
    }

    // Read when the watcher is made, so a test that wants another version must set it before then.
    platform::WindowsVersion version{5, 0};
    bool readable = true;
};

// Builds a broadcast's unit mask from capital letters: "EF" gives 0x30, bits 4 and 5. A repeated
// letter changes nothing.
inline std::uint32_t mask(const std::string& letters)
{
    std::uint32_t m = 0;
    for (char c : letters)
        m |= 1u << (c - 'A');
    return m;
}

// A drive as the host shows it: a USB device with a disk unit carrying one
// volume and a CD-ROM unit without one (its letter is found by number).
struct DriveSpec
{
    // Sets what differs between most drives; the ids and serialPart keep their defaults and are
    // changed on the object before it is plugged. A letter of 0 leaves that unit out.
    DriveSpec(std::string serial, char secureLetter, char cdLetter)
        : serial(std::move(serial)), secureLetter(secureLetter), cdLetter(cdLetter)
    {
    }

    std::string serial;
    char secureLetter = 0; // 0: no disk unit
    char cdLetter = 0;     // 0: no CD-ROM unit
    std::uint16_t vendorId = 0x1E1D;
    std::uint16_t productId = 0x6000;
    std::string serialPart; // what the USB path carries; empty: the serial
};

// Installs the fakes and a manual clock for its life and lays out a host
// with a fixed internal disk C: and the plugged drives.
class FakeHost
{
public:
    FakeHost()
        : tree(std::make_shared<FakeDeviceTree>()), volumes(std::make_shared<FakeVolumes>()),
          notifications(std::make_shared<FakeNotifications>()),
          version(std::make_shared<FakeSystemVersion>()), clock(std::make_shared<platform::ManualClock>())
    {
        // Each install hands back the object it replaces, kept for the destructor. The fakes are
        // in place before the first layout is built.
        previousTree_ = platform::DeviceTree::install(tree);
        previousVolumes_ = platform::Volumes::install(volumes);
        previousNotifications_ = platform::DeviceNotifications::install(notifications);
        previousVersion_ = platform::SystemVersion::install(version);
        previousClock_ = platform::Clock::install(clock);
        rebuild();
    }
    ~FakeHost()
    {
        // Restores what was installed before. Two hosts alive at once must end in reverse order,
        // or the first one's fakes would come back after its end.
        platform::DeviceTree::install(previousTree_);
        platform::Volumes::install(previousVolumes_);
        platform::DeviceNotifications::install(previousNotifications_);
        platform::SystemVersion::install(previousVersion_);
        platform::Clock::install(previousClock_);
    }

    void plug(const DriveSpec& drive)
    {
        // Order matters: rebuild hands out device numbers in the order in which drives were
        // plugged.
        drives_.push_back(drive);
        rebuild();
    }
    void unplug(const std::string& serial)
    {
        // Removes the first drive with this serial and stops, as erase makes the iterator invalid.
        // An unknown serial removes nothing, but the tables are still rebuilt.
        for (auto it = drives_.begin(); it != drives_.end(); ++it)
            if (it->serial == serial)
            {
                drives_.erase(it);
                break;
            }
        rebuild();
    }

    // Lays out everything anew from drives_, which also wipes changes a test made to the tables by
    // hand. Breakage therefore has to be set up after the last plug or unplug.
    void rebuild()
    {
        tree->clear();
        volumes->clear();
        const DevInst pci = tree->add("PCI\\VEN_8086&DEV_2922\\3&11583659&0&FA", platform::kNoDevInst);
        const DevInst hostDisk = tree->add("SCSI\\DISK&VEN_ATA&PROD_HOSTDISK\\4&2A1F3C&0&000000", pci);
        const DevInst hostVolume = tree->add("STORAGE\\VOLUME\\{HOSTVOLUME}", hostDisk);
        const std::string hostDiskPath =
            std::string("\\\\?\\scsi#disk&ven_ata&prod_hostdisk#4&2a1f3c&0&000000#") + kDiskGuid;
        tree->addInterface(InterfaceClass::Disk, hostDiskPath, hostDisk);
        const std::string hostVolumePath = std::string("\\\\?\\storage#volume#{hostvolume}#") + kVolumeGuid;
        tree->addInterface(InterfaceClass::Volume, hostVolumePath, hostVolume);
        tree->setNumber(hostDiskPath, platform::storage::kDiskType, 0);
        tree->setNumber("\\\\.\\C:", platform::storage::kDiskType, 0);
        volumes->letters['C'] = {DriveType::Fixed, "\\\\?\\Volume{host-c}\\", "\\Device\\HarddiskVolume1"};
        volumes->mountPoints[hostVolumePath + "\\"] = "\\\\?\\Volume{host-c}\\";

        // Disk 0 is the internal one. CD-ROM units count separately from 0, so C: and the first CD
        // share number 0 and differ only in type. With F/E and H/G plugged, F: is disk 1, E: is CD
        // 0, H: is disk 2 and G: is CD 1. Unplugging the first drive moves H: to disk 1 and G: to
        // CD 0.
        std::uint32_t diskNumber = 1;
        std::uint32_t cdNumber = 0;
        for (const DriveSpec& d : drives_)
        {
            // Lets the USB path carry another serial than the storage units, whose ids below keep
            // using the drive's own serial.
            const std::string part = d.serialPart.empty() ? d.serial : d.serialPart;
            char ids[64];
            // Four hex digits, padded with zeros: 0x1E1D and 0x6000 give "VID_1E1D&PID_6000".
            std::snprintf(ids, sizeof ids, "VID_%04X&PID_%04X", d.vendorId, d.productId);
            const DevInst usb = tree->add(std::string("USB\\") + ids + "\\" + part, pci);
            // Interface paths are written in lower case and device ids in upper case, so code
            // comparing the two has to ignore case.
            tree->addInterface(InterfaceClass::UsbDevice,
                               "\\\\?\\usb#" + lower(ids) + "#" + lower(part) + "#" + kUsbGuid, usb);
            if (d.secureLetter)
            {
                // The ending &0 marks the disk unit and &1 the CD-ROM unit of the same drive.
                const std::string unit =
                    "disk&ven_tovarel&prod_bastyn_hdd&rev_1.00#" + lower(d.serial) + "&0";
                const DevInst disk = tree->add("USBSTOR\\" + upper(unit), usb);
                const std::string diskPath = "\\\\?\\usbstor#" + unit + "#" + kDiskGuid;
                tree->addInterface(InterfaceClass::Disk, diskPath, disk);
                tree->setNumber(diskPath, platform::storage::kDiskType, diskNumber);
                // A child of the disk node, so the volume can be traced to its unit through the
                // tree as well as by number.
                const DevInst volume = tree->add("STORAGE\\VOLUME\\" + upper(unit), disk);
                const std::string volumePath =
                    "\\\\?\\storage#volume#_??_usbstor#" + unit + "#" + kVolumeGuid;
                tree->addInterface(InterfaceClass::Volume, volumePath, volume);
                const std::string name = "\\\\?\\Volume{secure-" + d.serial + "}\\";
                // The volume's interface path and its letter lead to the same volume name, which
                // is how one is found from the other.
                volumes->mountPoints[volumePath + "\\"] = name;
                // Volume 1 belongs to C:, so the device names run one ahead of the disk numbers:
                // disk 1 is HarddiskVolume2.
                volumes->letters[d.secureLetter] = {
                    DriveType::Fixed, name, "\\Device\\HarddiskVolume" + std::to_string(diskNumber + 1)};
                tree->setNumber(std::string("\\\\.\\") + d.secureLetter + ":", platform::storage::kDiskType,
                                diskNumber);
                ++diskNumber;
            }
            if (d.cdLetter)
            {
                const std::string unit =
                    "cdrom&ven_tovarel&prod_bastyn_cd&rev_1.00#" + lower(d.serial) + "&1";
                const DevInst cd = tree->add("USBSTOR\\" + upper(unit), usb);
                const std::string cdPath = "\\\\?\\usbstor#" + unit + "#" + kCdRomGuid;
                // No volume interface goes with the CD-ROM unit, so its letter can be found only
                // through the class and number set below.
                tree->addInterface(InterfaceClass::CdRom, cdPath, cd);
                tree->setNumber(cdPath, platform::storage::kCdRomType, cdNumber);
                volumes->letters[d.cdLetter] = {DriveType::CdRom, "\\\\?\\Volume{cd-" + d.serial + "}\\",
                                                "\\Device\\CdRom" + std::to_string(cdNumber)};
                tree->setNumber(std::string("\\\\.\\") + d.cdLetter + ":", platform::storage::kCdRomType,
                                cdNumber);
                ++cdNumber;
            }
        }
    }

    static std::string lower(std::string s)
    {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold.
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    static std::string upper(std::string s)
    {
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    // Open to the tests, which change the tables directly, send broadcasts or set the version. The
    // installed services are these same objects, so a change shows at the next query.
    std::shared_ptr<FakeDeviceTree> tree;
    std::shared_ptr<FakeVolumes> volumes;
    std::shared_ptr<FakeNotifications> notifications;
    std::shared_ptr<FakeSystemVersion> version;
    std::shared_ptr<platform::ManualClock> clock;

private:
    std::vector<DriveSpec> drives_;
    std::shared_ptr<platform::DeviceTree> previousTree_;
    std::shared_ptr<platform::Volumes> previousVolumes_;
    std::shared_ptr<platform::DeviceNotifications> previousNotifications_;
    std::shared_ptr<platform::SystemVersion> previousVersion_;
    std::shared_ptr<platform::Clock> previousClock_;
};

} // namespace watchertest
