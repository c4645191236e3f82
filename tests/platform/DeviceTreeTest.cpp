// The host's device tree read the way the drive watcher reads it: volume
// table from the letters, interfaces of each class, the tree walk, storage
// numbers and descriptors, attach and prune.
#include "HostTestSupport.h"
#include "platform/DeviceTree.h"
#include "platform/SystemErrors.h"
#include "platform/Volumes.h"
#include "sim/Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <thread>

namespace
{

using namespace platform;

// Works on a copy, so the caller's text stays as it was. The cast matters because toupper is
// undefined for a negative char. Paths are folded this way before prefixes and ids are compared,
// since their case can differ from that of the device ids.
std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The defaults mean "no match": a record whose entry was not found in the table keeps letter '_',
// type 0 and number -1. prune() relies on that type 0.
struct TableEntry
{
    char letter = '_';
    unsigned type = 0;
    long number = -1;
    InterfaceClass cls = InterfaceClass::Floppy;
    // Tells a class that was set from the default Floppy in cls; addDisk() skips entries without
    // it.
    bool hasClass = false;
};

// One device interface, used alike for a USB device itself, a disk or CD unit, and a volume. The
// volumes list is filled for disks and units by addVolume().
struct Record
{
    DevInst dev = kNoDevInst;
    DevInst parentDev = kNoDevInst;
    std::string path;
    // Device ids of the instance and its descendants, its own id first; children find their owner
    // by looking up their parent's id here.
    std::vector<std::string> subtree;
    TableEntry entry;
    long number = -1;
    InterfaceClass cls = InterfaceClass::Disk;
    std::vector<Record> volumes;
};

struct UsbRecord
{
    // The USB device's own interface; its subtree decides which disks belong to it.
    Record self;
    unsigned vid = 0, pid = 0;
    std::string serial;
    std::vector<Record> disks;
};

// A compact watcher: the enumeration, attach and prune rules of the drive
// watcher, over the platform services.
class Watcher
{
public:
    // Rebuilds usb and table from nothing: letters first, then interfaces class by class, then
    // pruning. On a false return the lists hold whatever was gathered up to the failure.
    // scsiFailures is not cleared here, so repeated calls add to it.
    bool enumerate()
    {
        usb.clear();
        table.clear();
        Volumes& volumes = Volumes::instance();
        DeviceTree& tree = DeviceTree::instance();
        const std::uint32_t mask = volumes.logicalDrives();
        int unknown = 0;
        for (int i = 0; i < 26; ++i)
        {
            // Bit 0 stands for A: a mask of 0x18 has bits 3 and 4 set and gives D and E.
            if (!(mask & (1u << i)))
                continue;
            const char letter = char('A' + i);
            const std::string root = std::string(1, letter) + ":\\";
            TableEntry e;
            e.letter = letter;
            e.type = unsigned(volumes.driveType(root));
            std::string name;
            // A drive without media has no volume name. The counter gives such letters distinct
            // keys ("uniqueIdx=0", "uniqueIdx=1"), so one does not overwrite another in the table
            // and addDisk() can still find it by number.
            if ((e.type == 2 || e.type == 3 || e.type == 5) && !volumes.volumeNameForMountPoint(root, name))
                name = "<unknown vol name> uniqueIdx=" + std::to_string(unknown++);
            StorageDeviceNumber n;
            if (tree.storageDeviceNumber("\\\\.\\" + std::string(1, letter) + ":", n))
                e.number = long(n.deviceNumber);
            std::string dos;
            volumes.queryDosDevice(std::string(1, letter) + ":", dos);
            // Type 2 covers both floppies and other removable disks, so the DOS device name
            // decides: a name with "\Floppy" in it makes a floppy, anything else a disk. If the
            // query leaves dos empty, the letter counts as a disk.
            if (e.type == 3 || (e.type == 2 && dos.find("\\Floppy") == std::string::npos))
                e = withClass(e, InterfaceClass::Disk);
            else if (e.type == 2)
                e = withClass(e, InterfaceClass::Floppy);
            else if (e.type == 5)
                e = withClass(e, InterfaceClass::CdRom);
            table[name] = e;
        }
        // The order is needed: disks and CD units attach to USB devices already in usb, and
        // volumes attach to disks already under them. Listed earlier, they would find no owner.
        for (InterfaceClass cls : {InterfaceClass::UsbDevice, InterfaceClass::Disk, InterfaceClass::CdRom,
                                   InterfaceClass::Floppy, InterfaceClass::Volume})
        {
            std::vector<DeviceInterface> interfaces;
            if (!tree.listInterfaces(cls, interfaces))
                return false;
            for (const DeviceInterface& i : interfaces)
            {
                Record r;
                if (!describe(i, r))
                    return false;
                if (cls == InterfaceClass::UsbDevice)
                {
                    if (!addUsb(r))
                        return false;
                }
                else if (cls == InterfaceClass::Volume)
                    addVolume(r);
                else
                {
                    // The path's prefix tells the bus. A USBSTOR disk must find its USB device, or
                    // the whole enumeration fails. For a SCSI disk the result is ignored, because
                    // the host's own disk has no USB owner; it is noted in scsiFailures and the
                    // loop goes on. Paths with other prefixes are passed over.
                    if (upper(i.path).rfind("\\\\?\\USBSTOR#", 0) == 0)
                    {
                        if (!addDisk(r, cls))
                            return false;
                    }
                    else if (upper(i.path).rfind("\\\\?\\SCSI#", 0) == 0)
                        addDisk(r, cls);
                }
            }
        }
        prune();
        return true;
    }

    // Letters of a USB device, disks in order.
    static std::string letters(const UsbRecord& u)
    {
        std::string out;
        for (const Record& d : u.disks)
        {
            // A disk without volumes gives the letter matched by device number; otherwise its
            // volumes give theirs, so a letter is not counted twice. A locked drive takes E from
            // the disk itself, an unlocked one from its volume; both then add D from the CD
            // volume.
            if (d.volumes.empty())
                out += d.entry.letter;
            for (const Record& v : d.volumes)
                out += v.entry.letter;
        }
        return out;
    }

    std::vector<UsbRecord> usb;
    // Paths of disks or units that found no USB owner in addDisk().
    std::vector<std::string> scsiFailures;

private:
    // Sets the class and its flag together, so that neither is changed without the other.
    static TableEntry withClass(TableEntry e, InterfaceClass cls)
    {
        e.cls = cls;
        e.hasClass = true;
        return e;
    }

    bool describe(const DeviceInterface& i, Record& r)
    {
        DeviceTree& tree = DeviceTree::instance();
        r.dev = i.instance;
        r.path = i.path;
        r.parentDev = tree.parent(i.instance);
        std::string pdo;
        // The name itself is dropped; what counts is that it can be read. A device that does not
        // give one ends the enumeration.
        if (!tree.property(i.instance, DeviceProperty::PhysicalDeviceObjectName, pdo))
            return false;
        collect(i.instance, r.subtree);
        return true;
    }

    // Walks depth first: the device's own id, then the whole subtree of one child after another.
    static void collect(DevInst dev, std::vector<std::string>& ids)
    {
        DeviceTree& tree = DeviceTree::instance();
        ids.push_back(tree.deviceId(dev));
        for (DevInst c = tree.firstChild(dev); c != kNoDevInst; c = tree.nextSibling(c))
            collect(c, ids);
    }

    // Splits the upper-cased path at its '#' signs: in
    // \\?\USB#VID_1E1D&PID_6000#TB0000000001#{...} the ids lie between the first and second, the
    // serial between the second and third. Without a second '#', substr takes the rest as ids and
    // the serial stays empty. False is returned just for a path with no '#'.
    bool addUsb(Record& r)
    {
        const std::string p = upper(r.path);
        const auto first = p.find('#');
        if (first == std::string::npos)
            return false;
        const auto second = p.find('#', first + 1);
        const std::string ids = p.substr(first + 1, second - first - 1);
        UsbRecord u;
        // With VID_ at 0 and '&' at 8, the length is 8 - 0 - 4 = 4, giving "1E1D", read as
        // hexadecimal. The PID needs no end, as stoul stops at the first character that is not a
        // hex digit. Text with no hex digit after the prefix makes stoul throw.
        if (auto v = ids.find("VID_"); v != std::string::npos)
            u.vid = unsigned(std::stoul(ids.substr(v + 4, ids.find('&', v) - v - 4), nullptr, 16));
        if (auto q = ids.find("PID_"); q != std::string::npos)
            u.pid = unsigned(std::stoul(ids.substr(q + 4), nullptr, 16));
        if (second != std::string::npos)
        {
            const std::string serial = p.substr(second + 1, p.find('#', second + 1) - second - 1);
            // An '&' marks an id that Windows made up for a device without a serial number, so the
            // serial is left empty.
            if (serial.find('&') == std::string::npos)
                u.serial = serial;
        }
        u.self = r;
        usb.push_back(u);
        return true;
    }

    // Completes r and then copies it under its USB device, so number, class and entry must be set
    // before the push. Returns false if no USB device owns it or its number query fails for a
    // reason other than denied access.
    bool addDisk(Record& r, InterfaceClass cls)
    {
        StorageDescriptor descriptor;
        DeviceTree::instance().storageDescriptor(r.path, descriptor);
        StorageDeviceNumber n;
        if (!DeviceTree::instance().storageDeviceNumber(r.path, n))
        {
            // The error is read straight after the failed call, before another platform call can
            // replace it. Denied access is tolerated and leaves the number at -1.
            if (lastError() != error::kAccessDenied)
                return false;
        }
        else
            r.number = long(n.deviceNumber);
        r.cls = cls;
        // The number alone is not enough, since a disk and a CD unit can both be number 0; the
        // class must agree too. If several letters lie on one disk, the first by volume name is
        // taken.
        for (const auto& [name, e] : table)
            if (e.number == r.number && e.hasClass && e.cls == cls)
            {
                r.entry = e;
                break;
            }
        // Ownership is tested through the parent's id anywhere in the USB device's subtree, so
        // nodes between the device and its disk do no harm.
        for (UsbRecord& u : usb)
            if (std::find(u.self.subtree.begin(), u.self.subtree.end(),
                          DeviceTree::instance().deviceId(r.parentDev)) != u.self.subtree.end())
            {
                u.disks.push_back(r);
                return true;
            }
        scsiFailures.push_back(r.path);
        return false;
    }

    // Finds the volume's letter through its name in the table and hangs it under the first disk
    // that owns it. A volume on no USB disk is dropped without an error, as the host's own volumes
    // are expected here.
    void addVolume(Record& r)
    {
        std::string name;
        std::string path = r.path;
        // One trailing backslash is removed if present and added back in the call, so both forms
        // of the path ask the same question.
        if (!path.empty() && path.back() == '\\')
            path.pop_back();
        if (Volumes::instance().volumeNameForMountPoint(path + "\\", name))
        {
            if (auto it = table.find(name); it != table.end())
                r.entry = it->second;
        }
        StorageDeviceNumber n;
        if (DeviceTree::instance().storageDeviceNumber(r.path, n))
            r.number = long(n.deviceNumber);
        const std::string parentId = DeviceTree::instance().deviceId(r.parentDev);
        for (UsbRecord& u : usb)
            for (Record& d : u.disks)
                if (r.parentDev == d.dev ||
                    std::find(d.subtree.begin(), d.subtree.end(), parentId) != d.subtree.end())
                {
                    d.volumes.push_back(r);
                    return;
                }
    }

    // Runs last, as it judges a USB device by the disks and volumes attached to it.
    void prune()
    {
        auto keeps = [](const UsbRecord& u)
        {
            for (const Record& d : u.disks)
            {
                const unsigned t = d.entry.type;
                // Type 0 is a disk that matched no letter, and it still keeps its device. The test
                // on volumes below leaves 0 out. A device with nothing but a CD unit (type 5), or
                // with no disk, is removed.
                if (t == 0 || t == 2 || t == 3 || t == 6)
                    return true;
                for (const Record& v : d.volumes)
                    if (v.entry.type == 2 || v.entry.type == 3 || v.entry.type == 6)
                        return true;
            }
            return false;
        };
        usb.erase(std::remove_if(usb.begin(), usb.end(), [&](const UsbRecord& u) { return !keeps(u); }),
                  usb.end());
    }

    // Keyed by volume name, which is how addVolume() gets from a volume interface to its letter;
    // addDisk() searches the values by number and class instead.
    std::map<std::string, TableEntry> table;
};

// The HID path's device instance, found in a USB device's subtree: the
// device library's serial lookup.
std::string serialOfHidPath(const std::string& hidPath)
{
    // Turns a path into a device id: \\?\hid#a#b#{guid} loses its first four characters and the
    // part from the last '#' before the brace, then becomes HID\A\B. A path shorter than four
    // characters makes substr throw.
    const auto brace = hidPath.find('{');
    const auto hash = hidPath.rfind('#', brace);
    std::string id = upper(hidPath.substr(4, hash - 4));
    std::replace(id.begin(), id.end(), '#', '\\');
    DeviceTree& tree = DeviceTree::instance();
    std::vector<DeviceInterface> usb;
    tree.listInterfaces(InterfaceClass::UsbDevice, usb);
    // A std::function, because the lambda calls itself by name. It captures by reference and so
    // must not outlive this call.
    std::function<bool(DevInst)> holds = [&](DevInst dev)
    {
        // The id searched for was upper-cased, so this match relies on the tree giving its ids in
        // upper case.
        if (tree.deviceId(dev) == id)
            return true;
        for (DevInst c = tree.firstChild(dev); c != kNoDevInst; c = tree.nextSibling(c))
            if (holds(c))
                return true;
        return false;
    };
    for (const DeviceInterface& u : usb)
        if (holds(u.instance))
        {
            const std::string own = tree.deviceId(u.instance);
            // The serial is what follows the last backslash: "USB\VID_1E1D&PID_6000\TB0000000001"
            // gives "TB0000000001".
            return own.substr(own.rfind('\\') + 1);
        }
    return {};
}

class DeviceTreeTest : public tbmtest::SimWorldTest
{
};

TEST_F(DeviceTreeTest, OneUsbDevicePerPluggedDriveWithItsDiskAndCdUnit)
{
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001")));
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000002")));
    // This drive is added but not plugged in, so it must appear neither in the enumeration nor in
    // the serial lookup at the end.
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000003"), false));
    ASSERT_TRUE(sim::host::addHidDecoy(0x046D, 0xC52B));
    // Carries the same ids as the real drives, which shows that pruning goes by disks and not by
    // vendor or product id.
    ASSERT_TRUE(sim::host::addHidDecoy(0x1E1D, 0x6000));

    Watcher watcher;
    ASSERT_TRUE(watcher.enumerate());
    ASSERT_EQ(watcher.usb.size(), 2u); // decoys carry no disk and are pruned
    const char* serials[] = {"TB0000000001", "TB0000000002"};
    for (std::size_t i = 0; i < 2; ++i)
    {
        const UsbRecord& u = watcher.usb[i];
        EXPECT_EQ(u.vid, 0x1E1Du);
        EXPECT_EQ(u.pid, 0x6000u);
        EXPECT_EQ(u.serial, serials[i]);
        ASSERT_EQ(u.disks.size(), 2u);
        const auto status = sim::drive::status(serials[i]);
        // The secure partition's disk first (removable, locked: no volume),
        // then the CD-ROM unit with its volume.
        EXPECT_EQ(u.disks[0].cls, InterfaceClass::Disk);
        EXPECT_EQ(u.disks[0].entry.type, 2u);
        EXPECT_TRUE(u.disks[0].volumes.empty());
        EXPECT_EQ(u.disks[1].cls, InterfaceClass::CdRom);
        ASSERT_EQ(u.disks[1].volumes.size(), 1u);
        EXPECT_EQ(u.disks[1].volumes[0].entry.type, 5u);
        // The secure letter comes first because disks are enumerated before CD units.
        EXPECT_EQ(Watcher::letters(u), std::string() + status->secureLetter + status->cdLetter);
        EXPECT_EQ(serialOfHidPath(sim::drive::hidPath(serials[i])), serials[i]);
    }
    // The host's own disk is on the SCSI bus and belongs to no USB device.
    EXPECT_EQ(watcher.scsiFailures.size(), 1u);
    EXPECT_EQ(serialOfHidPath(sim::drive::hidPath("TB0000000003")), "");
}

TEST_F(DeviceTreeTest, AnUnlockedDriveShowsItsSecureVolumeOnTheDisk)
{
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001")));
    ASSERT_TRUE(tbmtest::setDriveUnlocked("TB0000000001", true));
    Watcher watcher;
    ASSERT_TRUE(watcher.enumerate());
    ASSERT_EQ(watcher.usb.size(), 1u);
    const UsbRecord& u = watcher.usb[0];
    ASSERT_EQ(u.disks.size(), 2u);
    // Once unlocked, the disk has a volume of its own, so the letter now comes from there and not
    // from the disk's entry.
    ASSERT_EQ(u.disks[0].volumes.size(), 1u);
    EXPECT_EQ(u.disks[0].volumes[0].entry.type, 2u);
    EXPECT_EQ(u.disks[0].volumes[0].entry.letter, 'E');
    EXPECT_EQ(Watcher::letters(u), "ED");

    ASSERT_TRUE(sim::host::unplug("TB0000000001"));
    // The same watcher is used again, so this also checks that enumerate() drops the devices of
    // the previous run.
    ASSERT_TRUE(watcher.enumerate());
    EXPECT_TRUE(watcher.usb.empty());
}

TEST_F(DeviceTreeTest, StorageQueriesOnLettersAndInterfacePaths)
{
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001")));
    DeviceTree& tree = DeviceTree::instance();
    StorageDeviceNumber byLetter, byPath;
    ASSERT_TRUE(tree.storageDeviceNumber("\\\\.\\D:", byLetter));
    EXPECT_EQ(byLetter.deviceType, storage::kCdRomType);
    std::vector<DeviceInterface> cds;
    ASSERT_TRUE(tree.listInterfaces(InterfaceClass::CdRom, cds));
    ASSERT_EQ(cds.size(), 1u);
    ASSERT_TRUE(tree.storageDeviceNumber(cds[0].path, byPath));
    EXPECT_EQ(byPath.deviceType, byLetter.deviceType);
    // Letter and interface path must give the same number; addDisk() depends on it to join a disk
    // to its table entry.
    EXPECT_EQ(byPath.deviceNumber, byLetter.deviceNumber);
    std::string dos;
    ASSERT_TRUE(Volumes::instance().queryDosDevice("D:", dos));
    EXPECT_EQ(dos, "\\Device\\CdRom" + std::to_string(byLetter.deviceNumber));

    StorageDeviceNumber secure;
    ASSERT_TRUE(tree.storageDeviceNumber("\\\\.\\E:", secure)); // no media, but the unit answers
    EXPECT_EQ(secure.deviceType, storage::kDiskType);

    StorageDescriptor descriptor;
    ASSERT_TRUE(tree.storageDescriptor("\\\\.\\E:", descriptor));
    EXPECT_EQ(descriptor.vendor, "Tovarel");
    EXPECT_EQ(descriptor.serial, "TB0000000001");
    EXPECT_FALSE(tree.storageDeviceNumber("\\\\.\\Q:", byLetter));
    // Must follow the failed query directly, before another call can change the last error.
    EXPECT_EQ(lastError(), error::kFileNotFound);
    EXPECT_FALSE(
        tree.storageDeviceNumber("\\\\?\\usbstor#nothing#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}", byPath));

    std::vector<DeviceInterface> usb;
    ASSERT_TRUE(tree.listInterfaces(InterfaceClass::UsbDevice, usb));
    ASSERT_EQ(usb.size(), 1u);
    EXPECT_EQ(tree.deviceId(usb[0].instance), "USB\\VID_1E1D&PID_6000\\TB0000000001");
    std::string pdo, guid;
    EXPECT_TRUE(tree.property(usb[0].instance, DeviceProperty::PhysicalDeviceObjectName, pdo));
    EXPECT_EQ(pdo.rfind("\\Device\\", 0), 0u);
    EXPECT_TRUE(tree.property(usb[0].instance, DeviceProperty::SetupClassGuid, guid));
    EXPECT_EQ(interfaceClassGuid(InterfaceClass::Volume), "{53F5630D-B6BF-11D0-94F2-00A0C91EFB8B}");
}

TEST_F(DeviceTreeTest, ADecoyWithAWindowsMadeIdHasNoSerial)
{
    ASSERT_TRUE(sim::host::addHidDecoy(0x1E1D, 0x6000));
    std::vector<DeviceInterface> hid, usb;
    ASSERT_TRUE(DeviceTree::instance().listInterfaces(InterfaceClass::Hid, hid));
    ASSERT_TRUE(DeviceTree::instance().listInterfaces(InterfaceClass::UsbDevice, usb));
    ASSERT_EQ(hid.size(), 1u);
    ASSERT_EQ(usb.size(), 1u);
    EXPECT_EQ(hid[0].path, sim::host::hidDecoys()[0].path);
    EXPECT_EQ(DeviceTree::instance().parent(hid[0].instance), usb[0].instance);
    // The part behind the ids holds '&': a Windows-made id, not a serial.
    const std::string p = usb[0].path;
    // Finds the second '#', the same cut addUsb() makes, so the text checked next is what it would
    // examine as a serial.
    const auto second = p.find('#', p.find('#') + 1);
    EXPECT_NE(p.substr(second + 1, p.find('#', second + 1) - second - 1).find('&'), std::string::npos);
}

} // namespace

// A walk reads the host once: a drive plugged by another thread meanwhile
// shows only after it, while the walking thread's own changes show at once.
TEST_F(DeviceTreeTest, AWalkSeesTheHostAsItWasWhenItBegan)
{
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001")));
    DeviceTree& tree = DeviceTree::instance();
    // Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and would not compile in a
    // lambda that returns a count.
    auto usbCount = [&tree]
    {
        std::vector<DeviceInterface> usb;
        EXPECT_TRUE(tree.listInterfaces(InterfaceClass::UsbDevice, usb));
        return usb.size();
    };
    auto letters = [] { return Volumes::instance().logicalDrives(); };
    const std::uint32_t oneDrive = letters();
    {
        // The view of the host is held until this object goes out of scope, so the block's braces
        // mark the length of the walk.
        const DeviceTree::Walk walk(tree);
        EXPECT_EQ(usbCount(), 1u);
        bool plugged = false;
        // The plug must come from another thread, since a change by the walking thread would show
        // at once. Joining before the checks makes sure the drive is already there and that
        // plugged can be read without a race.
        std::thread other([&] { plugged = world.addDrive(tbmtest::testDrive("TB0000000002")); });
        other.join();
        ASSERT_TRUE(plugged);
        {
            // A nested walk keeps the outer view and does not read the host anew; its end does not
            // end the outer walk either, as the count after it shows.
            const DeviceTree::Walk inner(tree);
            EXPECT_EQ(usbCount(), 1u);
        }
        EXPECT_EQ(usbCount(), 1u);
        // The letters follow the same view as the device tree, though they come from Volumes.
        EXPECT_EQ(letters(), oneDrive);
        std::string volume;
        EXPECT_FALSE(Volumes::instance().volumeNameForMountPoint("E:\\", volume)); // locked: no media

        // Unlocking over the bus from this thread changes the host under the walk.
        ASSERT_TRUE(tbmtest::setDriveUnlocked("TB0000000001", true));
        EXPECT_TRUE(Volumes::instance().volumeNameForMountPoint("E:\\", volume));
        // This thread's own change renewed the whole view, so the drive plugged by the other
        // thread now shows as well.
        EXPECT_EQ(usbCount(), 2u);
        ASSERT_TRUE(sim::host::unplug("TB0000000002"));
        EXPECT_EQ(usbCount(), 1u);
    }
    // With the walk over, calls read the host as it is, so the drive plugged back in shows in both
    // the count and the letters.
    ASSERT_TRUE(sim::host::plug("TB0000000002"));
    EXPECT_EQ(usbCount(), 2u);
    EXPECT_NE(letters(), oneDrive);
}
