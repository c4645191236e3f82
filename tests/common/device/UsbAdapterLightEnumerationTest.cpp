// How the drive watcher's model is built from the host's device tree: which
// unit a volume belongs to, which failures end a rebuild and which are
// passed over.
#include "UsbAdapterLightFakes.h"
#include "UsbDeviceEnumerator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace watchertest;

namespace
{

// Builds small device trees in the fakes, runs the enumerator over them and compares the resulting
// model of devices, disks and volumes with what each layout should give. SetUp lays out one good
// USB disk, a test or table row alters it, and Enumerate then reads it all back through the
// installed fakes. The table tests run SetUp again before each row, because a row would otherwise
// inherit the changes of the one before. The enumerator takes two flags for the host's age, so
// some layouts appear twice with different flags and different answers.
const std::string kDiskPath = std::string("\\\\?\\usbstor#disk&ven_tovarel&prod_bastyn#s1&0#") + kDiskGuid;

// One USB device with one disk unit (number 1) and letter F on disk 1; each
// case adds its volume or breaks something.
class EnumerationTest : public ::testing::Test
{
public:
    // Called by the framework before the test body and again by the table loops, so it starts from
    // an empty host. Clearing also drops the internal disk and C: that FakeHost lays out in its
    // constructor.
    void SetUp() override
    {
        host.tree->clear();
        host.volumes->clear();
        root = host.tree->add("ROOT\\HUB", platform::kNoDevInst);
        usb = host.tree->add("USB\\VID_1E1D&PID_6000\\S1", root);
        host.tree->addInterface(InterfaceClass::UsbDevice,
                                std::string("\\\\?\\usb#vid_1e1d&pid_6000#s1#") + kUsbGuid, usb);
        disk = host.tree->add("USBSTOR\\DISK&VEN_TOVAREL&PROD_BASTYN\\S1&0", usb);
        host.tree->addInterface(InterfaceClass::Disk, kDiskPath, disk);
        host.tree->setNumber(kDiskPath, platform::storage::kDiskType, 1);
        host.volumes->letters['F'] = {DriveType::Fixed, "\\\\?\\Volume{f}\\", "\\Device\\HarddiskVolume2"};
        // F: and the disk unit answer with the same class and number. That pair is their only link
        // here, because no volume interface exists yet.
        host.tree->setNumber("\\\\.\\F:", platform::storage::kDiskType, 1);
    }

    // A volume interface whose mount point reads as the given volume name.
    DevInst addVolume(const std::string& path, DevInst parent, const std::string& volumeName)
    {
        // Takes the twelve characters after the leading \\?\, so "\\?\storage#volume#a#..." gives
        // "storage#volu". Two storage volumes therefore share one id text and differ only by
        // handle and interface path.
        const DevInst volume = host.tree->add("STORAGE\\VOLUME\\" + path.substr(4, 12), parent);
        host.tree->addInterface(InterfaceClass::Volume, path, volume);
        // Without an entry the name lookup fails with file-not-found, which is how a case gets a
        // volume whose mount point cannot be read.
        if (!volumeName.empty())
            host.volumes->mountPoints[path + "\\"] = volumeName;
        return volume;
    }

    // Rebuilds the model and counts the volumes of its first disk. The largest size_t means there
    // was no device or disk at all, so a missing unit cannot pass for a unit with 0 volumes.
    std::size_t volumesOfDisk(bool vista = false, bool windows8 = false)
    {
        usbadapter::UsbDeviceEnumerator enumerator(vista, windows8);
        EXPECT_TRUE(enumerator.Enumerate(model));
        if (model.devices.empty() || model.devices[0].disks.empty())
            return static_cast<std::size_t>(-1);
        return model.devices[0].disks[0].volumes.size();
    }

    // The fixture's members are public because the table lambdas reach them through an
    // EnumerationTest reference, which protected access would not allow from the derived test
    // classes.
    FakeHost host;
    // Kept between rows of a table, so each Enumerate call starts with the result of the previous
    // one.
    usbadapter::UsbDeviceModel model;
    DevInst root = 0, usb = 0, disk = 0;
};

// With no volume interface, the unit's letter can come only from comparing device numbers. E: and
// F: both answer number 1, so the storage class has to decide.
TEST_F(EnumerationTest, DiskTakesTheLetterWithItsNumberAndClass)
{
    host.volumes->letters['E'] = {DriveType::CdRom, "\\\\?\\Volume{e}\\", "\\Device\\CdRom1"};
    host.tree->setNumber("\\\\.\\E:", platform::storage::kCdRomType, 1); // same number, other class
    // Must stop the test on failure: the lines below index the first device and disk, which may
    // not exist.
    ASSERT_EQ(volumesOfDisk(), 0u);
    const usbadapter::DiskRecord& d = model.devices[0].disks[0];
    EXPECT_EQ(d.entry.letter, L'F');
    EXPECT_EQ(d.deviceNumber, 1);
    EXPECT_EQ(d.vendor, "Tovarel");
    // The interface path spells the serial "s1" and the device id "S1"; the model has to show the
    // upper-case form.
    EXPECT_EQ(model.devices[0].serial, L"S1");
}

// Each row leaves one route from volume to unit, or none, and expects 1 or 0 volumes on the disk.
TEST_F(EnumerationTest, VolumeFindsItsUnit)
{
    const std::string unitPart = kDiskPath.substr(4);
    struct Case
    {
        const char* name;
        std::function<void(EnumerationTest&)> build;
        bool vista;
        bool windows8;
        std::size_t expected;
    } cases[] = {
        {"child of the unit",
         [](EnumerationTest& t) {
             t.addVolume(std::string("\\\\?\\storage#volume#a#") + kVolumeGuid, t.disk, "\\\\?\\Volume{f}\\");
         },
         false, false, 1},
        {"child of a child of the unit",
         [](EnumerationTest& t)
         {
             // The partition node sits between disk and volume, so looking at the direct parent
             // alone would miss the unit.
             const DevInst partition = t.host.tree->add("STORAGE\\PARTITION\\S1&0&1", t.disk);
             t.addVolume(std::string("\\\\?\\storage#volume#b#") + kVolumeGuid, partition, "");
         },
         false, false, 1},
        {"same number and class",
         [](EnumerationTest& t) {
             // The volume hangs under the root, so ancestry does not help. Its name leads to F:,
             // and F: answers disk number 1 like the unit.
             t.addVolume(std::string("\\\\?\\storage#volume#c#") + kVolumeGuid, t.root, "\\\\?\\Volume{f}\\");
         },
         false, false, 1},
        {"unit path inside the volume path, newer host",
         [unitPart](EnumerationTest& t)
         { t.addVolume("\\\\?\\storage#volume#_??_" + unitPart + "#" + kVolumeGuid, t.root, ""); },
         true, false, 1},
        {"unit path inside the volume path, older host",
         [unitPart](EnumerationTest& t)
         { t.addVolume("\\\\?\\storage#volume#_??_" + unitPart + "#" + kVolumeGuid, t.root, ""); },
         false, true, 0},
        {"scsi volume beside the unit, newest host",
         [](EnumerationTest& t)
         {
             // A second node with the USB device's id in lower case. The volume is under this
             // twin, not under the real device, so the match must compare ids without regard to
             // case.
             const DevInst twin = t.host.tree->add("usb\\vid_1e1d&pid_6000\\s1", t.root);
             t.addVolume(std::string("\\\\?\\scsi#volume#d#") + kVolumeGuid, twin, "");
         },
         false, true, 1},
        {"scsi volume beside the unit, older host",
         [](EnumerationTest& t)
         {
             const DevInst twin = t.host.tree->add("usb\\vid_1e1d&pid_6000\\s1", t.root);
             t.addVolume(std::string("\\\\?\\scsi#volume#d#") + kVolumeGuid, twin, "");
         },
         true, false, 0},
        {"unknown numbers on both sides",
         [](EnumerationTest& t)
         {
             // Now neither the unit nor G: yields a number. Two unknown numbers must not count as
             // equal, or the volume would land on a stranger's disk. Both flags are on to show
             // that no newer rule matches it either.
             t.host.tree->numberErrors[kDiskPath] = platform::error::kAccessDenied;
             t.host.volumes->letters['G'] = {DriveType::Removable, "\\\\?\\Volume{g}\\",
                                             "\\Device\\HarddiskVolume9"};
             t.addVolume(std::string("\\\\?\\storage#volume#e#") + kVolumeGuid, t.root, "\\\\?\\Volume{g}\\");
         },
         true, true, 0},
    };
    for (const Case& c : cases)
    {
        SetUp();
        c.build(*this);
        EXPECT_EQ(volumesOfDisk(c.vista, c.windows8), c.expected) << c.name;
    }
}

// A rebuild either completes or fails as a whole. Rows with ok set to true show troubles it
// tolerates, the others those that must end it.
TEST_F(EnumerationTest, FailuresThatEndTheRebuildAndThoseThatDoNot)
{
    struct Case
    {
        const char* name;
        std::function<void(EnumerationTest&)> breakIt;
        bool ok;
    } cases[] = {
        {"unit number access denied",
         [](EnumerationTest& t) { t.host.tree->numberErrors[kDiskPath] = platform::error::kAccessDenied; },
         true},
        {"unit cannot be opened",
         [](EnumerationTest& t) { t.host.tree->numberErrors[kDiskPath] = platform::error::kFileNotFound; },
         false},
        {"internal unit cannot be opened",
         [](EnumerationTest& t)
         {
             // This path has no number set, so it fails with file-not-found just like the row
             // above. The different outcome comes from the unit not being a USB one.
             const std::string path = std::string("\\\\?\\SCSI#disk&ven_ata#1#") + kDiskGuid;
             t.host.tree->addInterface(InterfaceClass::Disk, path, t.host.tree->add("SCSI\\DISK\\1", t.root));
         },
         true},
        {"USB unit of no USB device",
         [](EnumerationTest& t)
         {
             const std::string path = std::string("\\\\?\\usbstor#disk&x#2#") + kDiskGuid;
             // The number is readable, so the missing USB ancestor is the only thing left that can
             // end the rebuild.
             t.host.tree->setNumber(path, platform::storage::kDiskType, 2);
             t.host.tree->addInterface(InterfaceClass::Disk, path,
                                       t.host.tree->add("USBSTOR\\DISK\\2", t.root));
         },
         false},
        {"USB device without object name",
         [](EnumerationTest& t) { t.host.tree->nodes[t.usb].hasPdo = false; }, false},
        {"volume without object name",
         [](EnumerationTest& t)
         {
             const DevInst v = t.addVolume(std::string("\\\\?\\storage#volume#a#") + kVolumeGuid, t.disk, "");
             t.host.tree->nodes[v].hasPdo = false;
         },
         false},
        {"USB device path without '#'",
         [](EnumerationTest& t)
         { t.host.tree->interfaces[InterfaceClass::UsbDevice][0].path = "usb-device"; },
         false},
        {"interface class cannot be listed", [](EnumerationTest& t) { t.host.tree->failListings = 1; },
         false},
    };
    for (const Case& c : cases)
    {
        SetUp();
        c.breakIt(*this);
        usbadapter::UsbDeviceEnumerator enumerator(false, false);
        EXPECT_EQ(enumerator.Enumerate(model), c.ok) << c.name;
        if (!c.ok)
        {
            // Rows that succeed leave devices in the shared model, so this also shows that a
            // failed rebuild drops the earlier content.
            EXPECT_TRUE(model.devices.empty()) << c.name;
        }
    }
}

// Both volumes are children of the disk and so belong to it, but no letter can be found for them.
// They stay in the model with the letter '_' and a text saying which step failed.
TEST_F(EnumerationTest, UnmappableVolumesKeepTheirReason)
{
    addVolume(std::string("\\\\?\\storage#volume#a\\#") + kVolumeGuid, disk, "");
    addVolume(std::string("\\\\?\\storage#volume#b#") + kVolumeGuid, disk, "\\\\?\\Volume{nowhere}\\");
    ASSERT_EQ(volumesOfDisk(), 2u);
    const auto& volumes = model.devices[0].disks[0].volumes;
    EXPECT_EQ(volumes[0].entry.letter, L'_');
    // A search with rfind from position 0 is a prefix test, so whatever follows the mount point in
    // the text is left open.
    EXPECT_EQ(volumes[0].error.rfind("<unknown> winErr=2 Mountpoint=\\\\?\\storage#volume#a\\#", 0), 0u)
        << volumes[0].error;
    EXPECT_EQ(volumes[1].entry.letter, L'_');
    EXPECT_EQ(volumes[1].error.rfind(
                  "<failed to map VolInfo for VolName=\\\\?\\Volume{nowhere}\\!!!> Mountpoint=", 0),
              0u)
        << volumes[1].error;
    // The unit's letters are its volumes', blank ones included.
    EXPECT_EQ(model.devices[0].disks[0].letters(), (std::vector<wchar_t>{L'_', L'_'}));
}

// G: and H: have no readable volume name, yet both need an entry in the table. A single shared
// placeholder would make them collide, hence the index in the text.
TEST_F(EnumerationTest, LettersWithoutVolumeNamesGetDistinctPlaceholders)
{
    host.volumes->letters['G'] = {DriveType::Removable, "", "\\Device\\Floppy0"};
    host.volumes->letters['H'] = {DriveType::Fixed, "", "\\Device\\HarddiskVolume7"};
    host.volumes->letters['Z'] = {DriveType::Remote, "", "\\Device\\LanmanRedirector"};
    ASSERT_EQ(volumesOfDisk(), 0u);
    int placeholders = 0;
    for (const auto& named : model.volumeTable)
    {
        if (named.first.rfind("<unknown vol name> uniqueIdx=", 0) == 0)
        {
            ++placeholders;
            EXPECT_NE(named.first.find(" winErr=2"), std::string::npos) << named.first;
        }
        // G: is of removable type; its DOS device name, \Device\Floppy0, is what tells it from
        // other removable drives.
        if (named.second.letter == L'G')
        {
            EXPECT_EQ(named.second.storageClass, usbadapter::StorageClass::Floppy);
        }
    }
    // Two, not three: the remote drive Z: has no readable name either but gets no placeholder.
    EXPECT_EQ(placeholders, 2);
    EXPECT_EQ(model.volumeTable.size(), 4u) << "F, G and H by name, Z without one";
}

} // namespace
