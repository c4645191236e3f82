// Lock, eject and quick format of the simulated host's volumes.
#include "CaseName.h"
#include "HostTestSupport.h"
#include "platform/KnownFolders.h"
#include "platform/SystemErrors.h"
#include "platform/VolumeControl.h"
#include "platform/Volumes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

using platform::VolumeControl;
using platform::Volumes;
namespace error = platform::error;

// Each test starts from an unlocked drive whose secure partition is E: and holds docs/a.txt, the
// witness that a format must remove and a refusal or cancellation must leave. Calls go to the
// VolumeControl singleton by drive letter, while their effect is checked past it, in the host
// folder that Volumes maps the letter to. The reason for a failure is read from
// platform::lastError() directly after the failed call.
class VolumeControlTest : public tbmtest::SimWorldTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.addDrive(tbmtest::testDrive("TB0000000001")));
        // Unlocking comes before hostPath(), because the secure partition is not ready while the
        // drive is locked and the files below need its folder.
        ASSERT_TRUE(tbmtest::setDriveUnlocked("TB0000000001", true));
        secure_ = Volumes::instance().hostPath("E:");
        ASSERT_FALSE(secure_.empty());
        std::filesystem::create_directories(secure_ + "/docs");
        std::ofstream(secure_ + "/docs/a.txt") << "data";
    }

    std::string secure_;
};

TEST_F(VolumeControlTest, FormatEmptiesTheSecurePartitionAndSetsTheLabel)
{
    std::vector<int> seen;
    // The name is given as "ExFAT" and reported below as "exFAT": case doesn't matter on the way
    // in, and the volume keeps one spelling. The callback's true means go on.
    ASSERT_TRUE(VolumeControl::instance().format("E:", "ExFAT", "SecureUSB",
                                                 [&seen](int percent)
                                                 {
                                                     seen.push_back(percent);
                                                     return true;
                                                 }));
    // The folder itself has to outlive the format; only its contents go.
    EXPECT_TRUE(std::filesystem::is_directory(secure_));
    EXPECT_TRUE(std::filesystem::is_empty(secure_));
    platform::VolumeInformation info;
    ASSERT_TRUE(Volumes::instance().volumeInformation("E:\\", info));
    EXPECT_EQ(info.label, "SecureUSB");
    EXPECT_EQ(info.fileSystem, "exFAT");
    ASSERT_FALSE(seen.empty());
    // Just the closing 100 is fixed; how many steps come before it is left open.
    EXPECT_EQ(seen.back(), 100);
}

TEST_F(VolumeControlTest, ACancelledFormatLeavesTheFiles)
{
    // The callback says no at its first call, so the files must not be touched before progress is
    // first reported.
    EXPECT_FALSE(VolumeControl::instance().format("E:", "exFAT", "SecureUSB", [](int) { return false; }));
    EXPECT_EQ(platform::lastError(), error::kOperationAborted);
    EXPECT_TRUE(std::filesystem::exists(secure_ + "/docs/a.txt"));
}

TEST_F(VolumeControlTest, FormatOfTheHostVolumeEmptiesItsFolder)
{
    const std::string c = Volumes::instance().hostPath("C:\\");
    std::ofstream(c + "/old.txt") << "x";
    // Called without a callback, which is optional.
    ASSERT_TRUE(VolumeControl::instance().format("C:", "NTFS", "Host"));
    EXPECT_TRUE(std::filesystem::is_empty(c));
    platform::VolumeInformation info;
    ASSERT_TRUE(Volumes::instance().volumeInformation("C:\\", info));
    EXPECT_EQ(info.label, "Host");
}

struct RefusedCase
{
    const char* name;
    const char* drive;
    const char* fileSystem;
    std::uint32_t error;
};

// A fixture of its own keeps the parameter away from the plain tests of VolumeControlTest, which
// need none.
class VolumeControlRefusalTest : public VolumeControlTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(VolumeControlRefusalTest, FormatRefusesAndKeepsTheFiles)
{
    const RefusedCase& c = GetParam();
    EXPECT_FALSE(VolumeControl::instance().format(c.drive, c.fileSystem, "SecureUSB"));
    EXPECT_EQ(platform::lastError(), c.error) << c.drive;
    EXPECT_TRUE(std::filesystem::exists(secure_ + "/docs/a.txt"));
}

// The error depends on how far the request makes sense. "Q:" is a well-formed drive with no volume
// behind it, hence kFileNotFound, while "E:\docs" exists but is no drive, hence kInvalidParameter.
// D: is a real volume that can't be formatted. In the HPFS row the drive is fine, so the refusal
// comes from the file system alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeControlRefusalTest,
    ::testing::Values(RefusedCase{"UnknownDrive", "Q:", "exFAT", error::kFileNotFound},
                      RefusedCase{"CdUnit", "D:", "exFAT", error::kAccessDenied},
                      RefusedCase{"UnknownFileSystem", "E:", "HPFS", error::kInvalidParameter},
                      RefusedCase{"FolderNotDrive", "E:\\docs", "exFAT", error::kInvalidParameter},
                      RefusedCase{"NoDrive", "", "exFAT", error::kInvalidParameter}),
    tbmtest::CaseName());

TEST_F(VolumeControlTest, ALockedDriveHasNothingToLockOrFormat)
{
    // Undoes the unlock of SetUp. The letter E: is still known afterwards, so the error is
    // kNotReady and not the kFileNotFound of an unknown drive.
    ASSERT_TRUE(tbmtest::setDriveUnlocked("TB0000000001", false));
    VolumeControl& control = VolumeControl::instance();
    EXPECT_FALSE(control.lock("E:"));
    EXPECT_EQ(platform::lastError(), error::kNotReady);
    EXPECT_FALSE(control.format("E:", "exFAT", "SecureUSB"));
    EXPECT_EQ(platform::lastError(), error::kNotReady);
    EXPECT_FALSE(control.flush("E:"));
    EXPECT_EQ(platform::lastError(), error::kNotReady);
}

TEST_F(VolumeControlTest, FlushSyncsTheVolumesFolder)
{
    VolumeControl& control = VolumeControl::instance();
    EXPECT_TRUE(control.flush("E:"));
    // Lower case and a trailing backslash name the same volume.
    EXPECT_TRUE(control.flush("e:\\"));
    EXPECT_FALSE(control.flush("Q:"));
    EXPECT_EQ(platform::lastError(), error::kFileNotFound);
    // This function takes a host folder instead of a drive letter, so a missing one is
    // kPathNotFound.
    EXPECT_FALSE(platform::syncFolderFileSystem(secure_ + "/missing"));
    EXPECT_EQ(platform::lastError(), error::kPathNotFound);
}

TEST_F(VolumeControlTest, TheFormatCommandIsTheToolAndAnswersItsExitCode)
{
    VolumeControl& control = VolumeControl::instance();
    // Two results have to be kept apart: the return value says whether the command ran at all,
    // exitCode what it answered. That is why the refusals below still expect true. Starting at -1
    // keeps an untouched variable from looking like the 0 of success.
    int exitCode = -1;
    ASSERT_TRUE(control.runFormatCommand({"/q", "/x", "/FS:exFAT", "/V:Fresh", "E:"}, exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_empty(secure_));
    platform::VolumeInformation info;
    ASSERT_TRUE(Volumes::instance().volumeInformation("E:\\", info));
    EXPECT_EQ(info.label, "Fresh");

    // The command refuses; the files stay and its exit code says so.
    std::ofstream(secure_ + "/kept.txt") << "kept";
    // An unknown file system is a format that failed, exit code 1; the malformed drive argument
    // after it is a usage error, exit code 2.
    ASSERT_TRUE(control.runFormatCommand({"/q", "/FS:HPFS", "E:"}, exitCode));
    EXPECT_EQ(exitCode, 1);
    ASSERT_TRUE(control.runFormatCommand({"/q", "E: F:"}, exitCode));
    EXPECT_EQ(exitCode, 2) << "one argument, not two drives";
    EXPECT_TRUE(std::filesystem::exists(secure_ + "/kept.txt"));
}

TEST_F(VolumeControlTest, TheFormatCommandIsFoundWhereverTheProgramRuns)
{
    // A program running from a folder of its own, as the manager's copy does.
    class ElsewhereFolders : public platform::KnownFolders
    {
    public:
        std::string path(platform::KnownFolder) override { return "/nonexistent-program-folder"; }
    };
    // install() hands back the folders it replaces, and they must be put back before the test
    // ends.
    auto previous = platform::KnownFolders::install(std::make_shared<ElsewhereFolders>());
    std::ofstream(secure_ + "/old.txt") << "old";
    int exitCode = -1;
    // The result is only stored here and asserted after the old folders are back: a failing ASSERT
    // leaves the test at once and would keep the replacement installed for the tests that follow.
    const bool ran = VolumeControl::instance().runFormatCommand({"/q", "/x", "/FS:exFAT", "E:"}, exitCode);
    platform::KnownFolders::install(previous);
    ASSERT_TRUE(ran);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(secure_ + "/old.txt"));
}

TEST_F(VolumeControlTest, LockDismountEjectOfTheSecureVolume)
{
    VolumeControl& control = VolumeControl::instance();
    // The lock is exclusive even towards its own holder, so the second lock() is refused. It
    // survives dismount and eject, which is why the first unlock() still succeeds, and the second
    // fails because nothing is held any more.
    ASSERT_TRUE(control.lock("E:"));
    EXPECT_FALSE(control.lock("E:"));
    EXPECT_EQ(platform::lastError(), error::kAccessDenied);
    EXPECT_TRUE(control.dismount("E:"));
    EXPECT_TRUE(control.eject("E:"));
    EXPECT_TRUE(control.unlock("E:"));
    EXPECT_FALSE(control.unlock("E:"));
    // C: is the host's own volume and can't be ejected, locked or not.
    EXPECT_FALSE(control.eject("C:"));
    EXPECT_EQ(platform::lastError(), error::kNotSupported);
}

} // namespace
