// The tool's format command, run as the device library's fallback runs it: a
// process of its own on the same simulated world, judged by its exit code.
#include "DeviceDefaults.h"
#include "HidWire.h"
#include "SimTool.h"
#include "SimWorld.h"

#include "platform/HidBus.h"

#include <filesystem>
#include <fstream>

using namespace tbmtest;

namespace
{

// Drives the format command against one simulated drive and judges each run by exit code, output,
// the partition's label and whether a file in the secure folder survived. Setup plugs the drive
// in, records its letters and plants that file, leaving the partition locked. The first test
// unlocks it through the HID commands and expects formats to succeed; the second leaves it locked
// and expects refusals that change nothing. The drive's simulated state is what the two sides
// share: the command changes it and the checks read it back.
class ToolFormatTest : public SimWorldTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.addDrive("FMT1"));
        const auto status = sim::drive::status("FMT1");
        // A letter of zero would give a drive name no command could use, so setup stops here
        // before the test body runs.
        ASSERT_TRUE(status && status->secureLetter && status->cdLetter);
        secure = std::string(1, status->secureLetter) + ":";
        cd = std::string(1, status->cdLetter) + ":";
        keptFile = sim::driveFolder("FMT1") + "/secure/kept.txt";
        std::ofstream(keptFile) << "kept";
    }

    static bool unlock()
    {
        auto& bus = platform::HidBus::instance();
        const auto h = bus.open(sim::drive::hidPath("FMT1"));
        DriveCommands drive{h};
        // The result is stored first, so the handle is closed whether or not the password was
        // accepted.
        const bool unlocked = drive.authUser(DeviceDefaults::kDefaultUserPassword) && drive.isUnlocked() == 1;
        bus.close(h);
        return unlocked;
    }

    std::string secure;
    std::string cd;
    std::string keptFile;
};

TEST_F(ToolFormatTest, FormatsTheUnlockedSecurePartitionWithTheLibrarysSwitches)
{
    ASSERT_TRUE(unlock());
    // Gives the partition a label other than the expected one, so that "SecureUSB" below can only
    // come from the tool's run.
    ASSERT_TRUE(sim::drive::formatSecure("FMT1", "Earlier"));
    std::ofstream(keptFile) << "old";
    ToolRun run = tool("format /q /x /FS:exFAT " + secure);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(std::filesystem::exists(keptFile));
    EXPECT_EQ(sim::drive::secureLabel("FMT1").value_or(""), "SecureUSB");

    // A label of its own; switches in any case; the drive with its backslash.
    std::ofstream(keptFile) << "old";
    std::string lower = secure;
    // With the secure partition at E: the argument becomes 'e:\', quoted so that a shell leaves
    // the backslash alone.
    lower[0] = char(std::tolower(static_cast<unsigned char>(lower[0])));
    run = tool("format /V:Backup /fs:ntfs '" + lower + "\\'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(keptFile));
    EXPECT_EQ(sim::drive::secureLabel("FMT1").value_or(""), "Backup");

    // A file system the host does not format: nothing changes.
    std::ofstream(keptFile) << "kept";
    run = tool("format /q /FS:ext4 " + secure);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("exFAT, FAT32 or NTFS"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(keptFile));
}

TEST_F(ToolFormatTest, RefusesWhatItCannotFormatAndChangesNothing)
{
    struct Case
    {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    // Exit code 1 goes with a volume that cannot be formatted, 2 with arguments that are wrong in
    // themselves. The label of 33 letters is one over the limit.
    const Case cases[] = {
        {"format /q /x /FS:exFAT " + secure, 1, "has no media"},
        {"format /q /x /FS:exFAT Q:", 1, "no volume Q:"},
        {"format /q /FS:exFAT " + cd, 1, "is a CD volume"},
        {"format", 2, "needs a drive"},
        {"format /q /z " + secure, 2, "unknown format switch /z"},
        {"format " + secure + " " + cd, 2, "one drive"},
        {"format /q EE:", 2, "not a drive: EE:"},
        {"format \"/V:a$(printf '\\nunlocked=true')\" " + secure, 2, "no control characters"},
        {"format /V:" + std::string(33, 'L') + " " + secure, 2, "at most 32 characters"},
    };
    const std::string labelBefore = sim::drive::secureLabel("FMT1").value_or("?");
    for (const Case& c : cases)
    {
        const ToolRun run = tool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    }
    EXPECT_TRUE(std::filesystem::exists(keptFile));
    EXPECT_EQ(sim::drive::secureLabel("FMT1").value_or("?"), labelBefore);
    // One case passes a label with a line break followed by "unlocked=true"; the drive must still
    // be locked after it.
    EXPECT_FALSE(sim::drive::status("FMT1")->unlocked);
}

} // namespace
