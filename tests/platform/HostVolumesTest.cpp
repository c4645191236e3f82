// The simulated host's registry, letters and volumes, seen through the
// platform's volume service.
#include "CaseName.h"
#include "HostTestSupport.h"
#include "SimWorld.h"
#include "platform/SystemErrors.h"
#include "platform/Volumes.h"
#include "sim/Drive.h"
#include "sim/Host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

using platform::DriveType;
using platform::Volumes;

// The tests drive the simulated host from one side (adding, plugging, unplugging and unlocking
// drives) and check from the other what the volume service reports about letters, volumes, folders
// and space. The fixture supplies a world with C: already present, so a drive added without wishes
// lands on D: for its CD and E: for its secure partition, and many literals below rest on that.
// Calls that fail are checked together with the last error they leave. The parameterized suite and
// the table of host paths cover the two directions of path mapping, which must stay inverses of
// each other.
class HostVolumesTest : public tbmtest::SimWorldTest
{
protected:
    // Gives the letter's place in the logical drives mask: C is 1 << 2, which is 4. Letters must
    // be upper case, since a lower-case one would shift by 32 or more.
    static std::uint32_t bit(char letter) { return 1u << (letter - 'A'); }

    // A letter of 0 means no wish, so the host picks one. No user password is set here; tests that
    // unlock the drive start from tbmtest::testDrive instead.
    static sim::DriveSettings drive(const std::string& serial, char cd = 0, char secure = 0)
    {
        sim::DriveSettings s;
        s.serial = serial;
        s.cdLetter = cd;
        s.secureLetter = secure;
        return s;
    }
};

TEST_F(HostVolumesTest, PluggedDrivesGetTheLowestFreeLettersOrTheirOwn)
{
    ASSERT_TRUE(world.addDrive("TB0000000001"));
    ASSERT_TRUE(world.addDrive(drive("TB0000000002", 'G', 'H')));
    ASSERT_TRUE(world.addDrive("TB0000000003"));

    Volumes& volumes = Volumes::instance();
    EXPECT_EQ(volumes.logicalDrives(),
              bit('C') | bit('D') | bit('E') | bit('F') | bit('G') | bit('H') | bit('I'));
    EXPECT_EQ(volumes.driveType("C:\\"), DriveType::Fixed);
    EXPECT_EQ(volumes.driveType("D:\\"), DriveType::CdRom);
    EXPECT_EQ(volumes.driveType("E:\\"), DriveType::Removable);
    // This query and the next also vary the spelling: a letter without a separator, and a
    // lower-case letter with a forward slash, must name the same drives as the full root form.
    EXPECT_EQ(volumes.driveType("G:"), DriveType::CdRom);
    EXPECT_EQ(volumes.driveType("h:/"), DriveType::Removable);
    EXPECT_EQ(volumes.driveType("F:\\"), DriveType::CdRom);
    EXPECT_EQ(volumes.driveType("I:\\"), DriveType::Removable);
    EXPECT_EQ(volumes.driveType("Q:\\"), DriveType::NoRootDir);

    const auto status = sim::drive::status("TB0000000002");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->cdLetter, 'G');
    EXPECT_EQ(status->secureLetter, 'H');
    EXPECT_TRUE(status->plugged);
}

TEST_F(HostVolumesTest, AReplugKeepsTheLettersAndAWantedLetterInUseIsNotTaken)
{
    ASSERT_TRUE(world.addDrive("TB0000000001"));
    ASSERT_TRUE(world.addDrive(drive("TB0000000002", 'D', 'K')));
    // D: was taken: the second drive's CD goes to the lowest free letter.
    auto second = sim::drive::status("TB0000000002");
    EXPECT_EQ(second->cdLetter, 'F');
    // The two wishes are settled one by one: losing D for the CD does not cost the drive its free
    // K.
    EXPECT_EQ(second->secureLetter, 'K');

    ASSERT_TRUE(sim::host::unplug("TB0000000001"));
    // A second unplug reports failure, because the drive is no longer plugged.
    EXPECT_FALSE(sim::host::unplug("TB0000000001"));
    EXPECT_EQ(Volumes::instance().driveType("D:\\"), DriveType::NoRootDir);
    ASSERT_TRUE(sim::host::plug("TB0000000001"));
    const auto first = sim::drive::status("TB0000000001");
    EXPECT_EQ(first->cdLetter, 'D');
    EXPECT_EQ(first->secureLetter, 'E');
}

TEST_F(HostVolumesTest, UnknownDrivesCannotBePlugged)
{
    EXPECT_FALSE(sim::host::plug("NOSUCHDRIVE"));
    EXPECT_FALSE(sim::host::eject("NOSUCHDRIVE"));
    // The false adds the drive without plugging it in. The host then lists it among its drives,
    // yet it holds no letter, so the mask still shows C alone.
    ASSERT_TRUE(world.addDrive("TB0000000001", false));
    EXPECT_EQ(sim::host::drives(), std::vector<std::string>{"TB0000000001"});
    EXPECT_EQ(Volumes::instance().logicalDrives(), bit('C'));
}

TEST_F(HostVolumesTest, ALockedSecureLetterHasNoMedia)
{
    ASSERT_TRUE(world.addDrive("TB0000000001"));
    Volumes& volumes = Volumes::instance();
    std::string name;
    // Clearing the error first shows that the code checked below was set by the failing call and
    // not left over from earlier.
    platform::setLastError(0);
    EXPECT_FALSE(volumes.volumeNameForMountPoint("E:\\", name));
    EXPECT_EQ(platform::lastError(), platform::error::kNotReady);
    platform::VolumeInformation info;
    EXPECT_FALSE(volumes.volumeInformation("E:\\", info));
    EXPECT_EQ(platform::lastError(), platform::error::kNotReady);
    EXPECT_EQ(volumes.hostPath("E:\\file.txt"), "");
    std::string device;
    // The letter itself is assigned even while the partition is locked, so its device name
    // resolves although its volume name and its host path do not.
    ASSERT_TRUE(volumes.queryDosDevice("E:", device));
    EXPECT_EQ(device.rfind("\\Device\\HarddiskVolume", 0), 0u);

    std::vector<std::string> all;
    ASSERT_TRUE(volumes.listVolumes(all));
    EXPECT_EQ(all.size(), 2u); // C: and the CD
}

TEST_F(HostVolumesTest, VolumeNamesDosDevicesAndMountPathsAgree)
{
    ASSERT_TRUE(world.addDrive("TB0000000001"));
    ASSERT_TRUE(world.addDrive("TB0000000002"));
    Volumes& volumes = Volumes::instance();

    std::vector<std::string> names;
    ASSERT_TRUE(volumes.listVolumes(names));
    // C: and the two CDs. The secure partitions are still locked and so contribute no volume.
    ASSERT_EQ(names.size(), 3u);
    std::vector<std::string> cdDevices;
    for (const std::string& name : names)
    {
        ASSERT_EQ(name.rfind("\\\\?\\Volume{", 0), 0u) << name;
        ASSERT_EQ(name.back(), '\\');
        std::vector<std::string> paths;
        ASSERT_TRUE(volumes.mountPaths(name, paths));
        ASSERT_EQ(paths.size(), 1u);
        std::string back;
        ASSERT_TRUE(volumes.volumeNameForMountPoint(paths[0], back));
        EXPECT_EQ(back, name);
        // Identify-scan form: the name between the prefix and the backslash.
        std::string byName, byLetter;
        ASSERT_TRUE(volumes.queryDosDevice(name.substr(4, name.size() - 5), byName));
        ASSERT_TRUE(volumes.queryDosDevice(paths[0].substr(0, 2), byLetter));
        EXPECT_EQ(byName, byLetter);
        if (volumes.driveType(paths[0]) == DriveType::CdRom)
            cdDevices.push_back(byName);
    }
    // The comparison is ordered, so it also requires the volumes to be listed with the first
    // drive's CD ahead of the second's.
    EXPECT_EQ(cdDevices, (std::vector<std::string>{"\\Device\\CdRom0", "\\Device\\CdRom1"}));

    // The same drive keeps the same volume name in every process and run.
    std::string before;
    ASSERT_TRUE(volumes.volumeNameForMountPoint("D:\\", before));
    ASSERT_TRUE(sim::host::unplug("TB0000000001"));
    ASSERT_TRUE(sim::host::plug("TB0000000001"));
    std::string after;
    ASSERT_TRUE(volumes.volumeNameForMountPoint("D:\\", after));
    EXPECT_EQ(before, after);
}

TEST_F(HostVolumesTest, CdVolumeShowsTheDriveCdFolder)
{
    const std::string source = world.root() + "/cd-source";
    std::filesystem::create_directories(source + "/sub");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the drive is made from the folder.
    std::ofstream(source + "/sub/autorun.inf") << "[autorun]\n";
    sim::DriveSettings settings = drive("TB0000000001");
    settings.cdSource = source;
    ASSERT_TRUE(world.addDrive(settings));

    Volumes& volumes = Volumes::instance();
    const std::string mapped = volumes.hostPath("D:\\sub\\autorun.inf");
    ASSERT_FALSE(mapped.empty());
    EXPECT_TRUE(std::filesystem::exists(mapped)) << mapped;
    platform::VolumeInformation info;
    ASSERT_TRUE(volumes.volumeInformation("D:\\", info));
    EXPECT_EQ(info.fileSystem, "CDFS");
    // The starting values are the opposite of what is expected, so the checks fail if the call
    // succeeds without writing its results. A CD has no free space but does have a size.
    std::uint64_t freeBytes = 1, total = 0;
    ASSERT_TRUE(volumes.freeSpace("D:\\sub\\", freeBytes, total));
    EXPECT_EQ(freeBytes, 0u);
    EXPECT_GT(total, 0u);
}

struct HostPathCase
{
    const char* name;
    const char* drivePath;
    // An empty string and null differ: "" expects the volume's folder itself, while null expects
    // hostPath to return an empty string.
    const char* expected; // relative to C:'s folder; null: refused
};

class HostPathTest : public tbmtest::SimWorldTest, public ::testing::WithParamInterface<HostPathCase>
{
};

TEST_P(HostPathTest, MapsInsideTheVolumeOnly)
{
    // The root must not be empty, or a refused path could not be told from one that maps to the
    // root.
    const std::string root = Volumes::instance().hostPath("C:");
    ASSERT_FALSE(root.empty());
    const HostPathCase& c = GetParam();
    const std::string mapped = Volumes::instance().hostPath(c.drivePath);
    if (!c.expected)
        EXPECT_EQ(mapped, "") << c.drivePath;
    else
        EXPECT_EQ(mapped, root + c.expected) << c.drivePath;
}

// Dot-dot is resolved step by step within the volume. C:\a\.\b\..\c enters a and b, leaves b and
// enters c, giving /a/c. C:\a\..\..\etc\passwd is back at the root after the first dot-dot, so the
// second would climb out and the whole path is refused, whatever follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostPathTest,
    ::testing::Values(HostPathCase{"DriveOnly", "C:", ""}, HostPathCase{"LowerCaseDrive", "c:", ""},
                      HostPathCase{"DriveRoot", "C:\\", ""},
                      HostPathCase{"Backslashes", "C:\\dir\\file.txt", "/dir/file.txt"},
                      HostPathCase{"Slashes", "C:/dir/file.txt", "/dir/file.txt"},
                      HostPathCase{"NoSeparatorAfterTheDrive", "c:dir", "/dir"},
                      HostPathCase{"DotAndDotDotInside", "C:\\a\\.\\b\\..\\c", "/a/c"},
                      HostPathCase{"DoubledAndTrailingSeparators", "C:\\a\\\\b\\", "/a/b"},
                      HostPathCase{"BackToTheRoot", "C:\\a\\..", ""},
                      HostPathCase{"AboveTheRoot", "C:\\..", nullptr},
                      HostPathCase{"EscapeToEtc", "C:\\a\\..\\..\\etc\\passwd", nullptr},
                      HostPathCase{"AboveTheRootWithSlashes", "C:/../x", nullptr},
                      HostPathCase{"StreamName", "C:\\file:stream", nullptr},
                      HostPathCase{"UnknownDrive", "Q:\\file", nullptr},
                      HostPathCase{"DeviceNamespacePrefix", "\\\\.\\C:\\x", "/x"},
                      HostPathCase{"Relative", "relative\\file", nullptr},
                      HostPathCase{"Empty", "", nullptr}),
    tbmtest::CaseName());

TEST_F(HostVolumesTest, DrivePathsAreTheReverseOfHostPaths)
{
    // The letters are fixed here because the expected drive paths below spell out D:.
    ASSERT_TRUE(world.addDrive(drive("TB0000000001", 'D', 'E')));
    Volumes& volumes = Volumes::instance();
    const std::string c = volumes.hostPath("C:");
    const std::string cd = volumes.hostPath("D:");
    ASSERT_FALSE(c.empty());
    ASSERT_FALSE(cd.empty());

    // Each row gives a host path and the drive path it must map to; an empty drive path means it
    // lies in no mounted volume. Dot segments are resolved before the folder is compared, so
    // cd/./sub/../TBMH is inside the CD while cd/../secure/file is not.
    const struct
    {
        std::string hostPath;
        std::string drivePath;
    } cases[] = {
        {cd, "D:\\"},
        {cd + "/", "D:\\"},
        {cd + "/TBMH", "D:\\TBMH"},
        {cd + "/sub/autorun.inf", "D:\\sub\\autorun.inf"},
        {cd + "/./sub/../TBMH", "D:\\TBMH"},
        {c + "/dir/file.txt", "C:\\dir\\file.txt"},
        // A folder whose name only begins like the volume's is outside it.
        {cd + "x/TBMH", ""},
        {cd + "/../secure/file", ""},
        {world.root(), ""},
        {"/", ""},
        {"", ""},
    };
    for (const auto& row : cases)
    {
        EXPECT_EQ(volumes.drivePath(row.hostPath), row.drivePath) << row.hostPath;
        // And back again.
        if (!row.drivePath.empty())
        {
            // Starts from the drive path, not the host path, because several host spellings share
            // one drive path: the CD folder with and without its trailing slash both give D:\.
            EXPECT_EQ(volumes.drivePath(volumes.hostPath(row.drivePath)), row.drivePath) << row.hostPath;
        }
    }

    // A locked drive's secure partition has no folder to be inside of.
    const std::string secure = world.root() + "/drives/TB0000000001/secure/file";
    EXPECT_EQ(volumes.drivePath(secure), "");

    // Reached through a link to the world's folder, the path still maps.
    const std::string link = world.root() + "-link";
    // The link sits beside the world's folder, not in it, so the test removes it itself. Removing
    // it deletes the link and leaves the folder it points to.
    std::filesystem::create_directory_symlink(world.root(), link);
    EXPECT_EQ(volumes.drivePath(link + "/drives/TB0000000001/cd/TBMH"), "D:\\TBMH");
    std::filesystem::remove(link);
}

TEST_F(HostVolumesTest, FreeSpaceOfTheHostVolumeAndErrors)
{
    Volumes& volumes = Volumes::instance();
    std::uint64_t freeBytes = 0, total = 0;
    ASSERT_TRUE(volumes.freeSpace("C:\\", freeBytes, total));
    EXPECT_GT(total, 0u);
    EXPECT_LE(freeBytes, total);
    // A missing folder on a known drive and an unknown drive must fail with the same error.
    EXPECT_FALSE(volumes.freeSpace("C:\\missing\\", freeBytes, total));
    EXPECT_EQ(platform::lastError(), platform::error::kPathNotFound);
    EXPECT_FALSE(volumes.freeSpace("Q:\\", freeBytes, total));
    EXPECT_EQ(platform::lastError(), platform::error::kPathNotFound);
}

// A secure partition of a set size reports it as its total, and what the
// files in its folder (links not followed) leave of it as free.
TEST_F(HostVolumesTest, ASecurePartitionOfASetCapacityReportsWhatItsFilesLeave)
{
    sim::DriveSettings settings = tbmtest::testDrive("TB0000000001");
    // 1 << 20 is 1048576 bytes, the total that every freeSpace call on E: in this test is measured
    // against.
    settings.secureCapacity = 1 << 20;
    ASSERT_TRUE(world.addDrive(settings));
    // Must come before the first use of E:, since a locked partition has no media and no host
    // folder to put files in.
    ASSERT_TRUE(tbmtest::setDriveUnlocked("TB0000000001", true));
    Volumes& volumes = Volumes::instance();
    std::uint64_t freeBytes = 0, total = 0;
    ASSERT_TRUE(volumes.freeSpace("E:\\", freeBytes, total));
    EXPECT_EQ(total, 1u << 20);
    EXPECT_EQ(freeBytes, 1u << 20);

    const std::string folder = volumes.hostPath("E:\\");
    std::filesystem::create_directories(folder + "/sub");
    std::ofstream(folder + "/a.bin", std::ios::binary) << std::string(300000, 'a');
    std::ofstream(folder + "/sub/b.txt", std::ios::binary) << std::string(100, 'b');
    const std::string big = world.root() + "/big-outside.bin";
    // At 2 MiB the target is larger than the whole partition, so counting it through the link
    // would leave nothing free.
    std::ofstream(big, std::ios::binary) << std::string(2 << 20, 'c');
    std::filesystem::create_symlink(big, folder + "/link-to-big");
    ASSERT_TRUE(volumes.freeSpace("E:\\sub\\", freeBytes, total));
    EXPECT_EQ(total, 1u << 20);
    // The files take 300000 + 100 bytes, leaving 748476. The query names a subfolder, yet the
    // files of the whole partition count.
    EXPECT_EQ(freeBytes, (1u << 20) - 300100u);

    // Fuller than its size (written behind the drive's back): nothing free.
    std::ofstream(folder + "/c.bin", std::ios::binary) << std::string(800000, 'c');
    ASSERT_TRUE(volumes.freeSpace("E:\\", freeBytes, total));
    // The files now add up to 1100100 bytes, more than the capacity. The result has to stop at
    // zero, as an unsigned subtraction would wrap to a huge number.
    EXPECT_EQ(freeBytes, 0u);
    // A free space set for the letter still wins.
    ASSERT_TRUE(sim::host::setFreeSpace('E', 12345));
    ASSERT_TRUE(volumes.freeSpace("E:\\", freeBytes, total));
    EXPECT_EQ(freeBytes, 12345u);
}

} // namespace
