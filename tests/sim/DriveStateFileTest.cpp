// A drive whose state file (drive.ini) is damaged is refused whole, with the
// reason, and nothing is written over it; a drive that cannot be made leaves
// nothing behind and says why.
#include "CaseName.h"
#include "SimTool.h"
#include "SimWorld.h"

#include "sim/Drive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

using namespace tbmtest;

namespace
{

// Damages a drive's drive.ini one line at a time and checks that library calls and the
// command-line tool alike refuse the drive, give the reason and leave its files as they were. The
// fixture keeps the undamaged text in good; withLine() makes each variant from it, writeText()
// puts the variant in place, and writing good back mends the drive. Other tests cover values that
// must be accepted, a text changed under a reader, and creations that fail and must leave no drive
// folder. The tool's exit code is 0 when done, 1 when the drive or the creation is refused and 2
// for a bad capacity argument.
const char* const kSerial = "DMG1";

// Reads in binary so that texts and the hidden area can be compared byte for byte. A file that
// cannot be opened gives an empty string, not an error, which is why SetUp() checks what it read.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the next call reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The text with the line that starts with `start` replaced by `line` (null:
// removed). An empty `start` replaces the whole text.
std::string withLine(const std::string& text, const std::string& start, const char* line)
{
    // Without this, an empty start would match the first line and replace that line alone.
    if (start.empty())
        return line ? line : "";
    std::istringstream in(text);
    std::string out;
    bool found = false;
    for (std::string current; std::getline(in, current);)
    {
        // The match must be at the start of the line, so "adminHash=" does not hit
        // "factoryAdminHash=". Only the first matching line is changed.
        if (!found && current.rfind(start, 0) == 0)
        {
            found = true;
            if (line)
                out += std::string(line) + "\n";
            continue;
        }
        // getline() drops the newline, so it is put back; lines that are not replaced keep their
        // length, which the in-place test relies on.
        out += current + "\n";
    }
    // A start that matches nothing fails the test; otherwise a renamed key would leave the text
    // whole and the case would test no damage.
    EXPECT_TRUE(found) << start;
    return out;
}

class DriveStateFileTest : public SimWorldTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.addDrive(kSerial));
        ini = sim::driveFolder(kSerial) + "/drive.ini";
        hidden = sim::driveFolder(kSerial) + "/hidden.bin";
        good = readText(ini);
        ASSERT_NE(good.find("[emulator]"), std::string::npos);
        // Something in the hidden area that a reset would erase.
        std::string area = readText(hidden);
        ASSERT_EQ(area.size(), sim::kHiddenAreaSize);
        area.replace(0, 5, "store");
        writeText(hidden, area);
    }

    std::string ini;
    std::string hidden;
    // The text of the new drive: the base of every variant and the means to mend the drive.
    std::string good;
};

// One way to damage the file and the complaint it must cause. The problem is looked for inside the
// message, so it may be just the beginning of the reason, as in "userHash is not 64".
struct DamageCase
{
    const char* name;
    const char* lineStart; // "": the whole file
    const char* line;      // null: the line is gone
    const char* problem;
};

class DamagedStateTest : public DriveStateFileTest, public ::testing::WithParamInterface<DamageCase>
{
};

// Takes one damaged text through the library, then the tool, then the files on disk, and at last
// mends it. The order matters: the files are compared only after all the refused calls had their
// chance to write.
TEST_P(DamagedStateTest, IsRefusedWithItsReasonAndNeverWrittenOver)
{
    const DamageCase& c = GetParam();
    const std::string damaged = withLine(good, c.lineStart, c.line);
    writeText(ini, damaged);

    const auto damage = sim::drive::stateDamage(kSerial);
    ASSERT_TRUE(damage.has_value());
    EXPECT_NE(damage->find(ini + " is damaged: " + c.problem), std::string::npos) << *damage;

    // Reads, changes and a new connection are all tried. The reset counts most, since one that
    // went through would erase the hidden area and lose the marker set in SetUp().
    EXPECT_FALSE(sim::drive::status(kSerial));
    EXPECT_FALSE(sim::drive::reset(kSerial));
    EXPECT_FALSE(sim::drive::setPlugged(kSerial, false));
    EXPECT_FALSE(sim::drive::setLetters(kSerial, 'P', 'Q'));
    EXPECT_FALSE(sim::drive::readHidden(kSerial));
    EXPECT_FALSE(sim::drive::HidConnection::open(kSerial));

    for (const char* command : {"reset", "status", "plug", "unplug", "dump-hidden", "fault"})
    {
        const ToolRun run = tool(std::string(command) + " " + kSerial);
        EXPECT_EQ(run.exitCode, 1) << command << "\n" << run.output;
        EXPECT_NE(run.output.find("drive DMG1 cannot be used: " + ini + " is damaged: " + c.problem),
                  std::string::npos)
            << command << "\n"
            << run.output;
    }
    // Create stands apart from the loop because its message differs: it first says that the drive
    // exists already. It must not take the damaged folder as free and make a new drive over it.
    const ToolRun create = tool(std::string("create ") + kSerial);
    EXPECT_EQ(create.exitCode, 1);
    EXPECT_NE(create.output.find("exists already, and " + ini + " is damaged"), std::string::npos)
        << create.output;

    // Nothing was written: the file as it was damaged, the hidden area kept.
    EXPECT_EQ(readText(ini), damaged);
    EXPECT_EQ(readText(hidden).substr(0, 5), "store");

    // Mended, the drive is whole again and resets as ever.
    writeText(ini, good);
    // The refusal must not outlast the damage: once the good text is back, the next call accepts
    // the drive.
    ASSERT_TRUE(sim::drive::status(kSerial));
    EXPECT_FALSE(sim::drive::stateDamage(kSerial));
    const ToolRun reset = tool(std::string("reset ") + kSerial);
    EXPECT_EQ(reset.exitCode, 0) << reset.output;
    EXPECT_TRUE(sim::drive::status(kSerial)->adminIsFactory);
    // The same reset that was refused above now fills the hidden area with 0xFF, so the marker
    // survived earlier because of the refusal and not because a reset spares it.
    EXPECT_EQ(readText(hidden), std::string(sim::kHiddenAreaSize, '\xFF'));
}

// Each case breaks one rule. The upper-case hash has the full 64 digits, so its case alone is
// wrong; 4294967296 is one more than 32 bits hold; "DE" is two letters. Taking out a section's
// header line leaves its keys in the text, and the missing section is what gets named. An empty
// file lacks everything, and the [bus] section is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStateTest,
    ::testing::Values(
        DamageCase{"CutAdminHash", "adminHash=", "adminHash=905bdd2cc163c7c898e6",
                   "[controller] adminHash is not 64 lower-case hex digits"},
        DamageCase{"EmptyAdminHash",
                   "adminHash=", "adminHash=", "[controller] adminHash is not 64 lower-case hex digits"},
        DamageCase{"UpperCaseAdminHash",
                   "adminHash=", "adminHash=905BDD2CC163C7C898E618E21E15C947BE3609DC59857BD569F060AABD4D5B26",
                   "[controller] adminHash is not 64 lower-case hex digits"},
        DamageCase{"MissingAdminHash", "adminHash=", nullptr, "[controller] adminHash is missing"},
        DamageCase{"UserHashNotHex", "userHash=", "userHash=zz", "[controller] userHash is not 64"},
        DamageCase{"CutFactoryAdminHash", "factoryAdminHash=", "factoryAdminHash=905b",
                   "[emulator] factoryAdminHash is not 64 lower-case hex digits"},
        DamageCase{"MissingFactoryUserHash", "factoryUserHash=", nullptr,
                   "[emulator] factoryUserHash is missing"},
        DamageCase{"MissingLabelKey", "secureLabel=", nullptr, "[emulator] secureLabel is missing"},
        DamageCase{"MissingEmulatorSection", "[emulator]", nullptr, "the [emulator] section is missing"},
        DamageCase{"MissingBusSection", "[bus]", nullptr, "the [bus] section is missing"},
        DamageCase{"FlagNotTrueOrFalse", "unlocked=", "unlocked=yes",
                   "[controller] unlocked is neither true nor false"},
        DamageCase{"CountNotANumber", "commands=", "commands=12x", "[controller] commands is not a number"},
        DamageCase{"AddressOutOfRange", "readAddress=", "readAddress=4294967296",
                   "[controller] readAddress is not a number up to 4294967295"},
        DamageCase{"LetterNotALetter", "cdLetter=", "cdLetter=DE", "[bus] cdLetter is not a drive letter"},
        DamageCase{"EmptyFile", "", "", "the [bus] section is missing"}),
    CaseName());

TEST_F(DriveStateFileTest, ValuesAsTheDriveWritesThemAreAccepted)
{
    // No user password, a letter in lower case, no letter, a label of words.
    std::string variant = withLine(good, "userHash=", "userHash=");
    // Each call starts from the text the one before returned, so all four changes end up in one
    // file.
    variant = withLine(variant, "cdLetter=", "cdLetter=f");
    variant = withLine(variant, "secureLetter=", "secureLetter=");
    variant = withLine(variant, "secureLabel=", "secureLabel=My Label");
    writeText(ini, variant);
    EXPECT_FALSE(sim::drive::stateDamage(kSerial));
    const auto status = sim::drive::status(kSerial);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->userSet);
    // The letter is stored as 'f' and reported as 'F'; the empty letter below is reported as 0.
    EXPECT_EQ(status->cdLetter, 'F');
    EXPECT_EQ(status->secureLetter, 0);
    EXPECT_EQ(sim::drive::secureLabel(kSerial).value_or(""), "My Label");
}

// A reader keeps the state of the text it parsed last; a text of the same
// length written over it in place (as HID commands write) is read anew.
TEST_F(DriveStateFileTest, ATextWrittenOverInPlaceIsReadAnew)
{
    ASSERT_EQ(sim::drive::status(kSerial)->commands, 0u);
    // All the texts have the same length, so length alone cannot show the change, and the second 7
    // returns to a text already seen before the 8.
    for (const char* count : {"7", "8", "7"})
    {
        const std::string changed = withLine(good, "commands=", (std::string("commands=") + count).c_str());
        ASSERT_EQ(changed.size(), good.size()); // commands=0 on a new drive
        // Opening for both reading and writing keeps the file and its length and overwrites from
        // the first byte, where writeText() would cut it to nothing first.
        std::fstream out(ini, std::ios::binary | std::ios::in | std::ios::out);
        out.write(changed.data(), static_cast<std::streamsize>(changed.size()));
        out.close();
        const auto status = sim::drive::status(kSerial);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->commands, std::stoull(count));
    }
    // A state parsed from a good text must not hide later damage, nor the damage a later good
    // text.
    writeText(ini, withLine(good, "adminHash=", "adminHash=cut"));
    EXPECT_TRUE(sim::drive::stateDamage(kSerial));
    writeText(ini, good);
    EXPECT_FALSE(sim::drive::stateDamage(kSerial));
}

// A secure capacity is kept in drive.ini only when set; drives made before
// there were capacities have none.
TEST_F(DriveStateFileTest, ASecureCapacityComesFromTheToolAndDriveIni)
{
    EXPECT_EQ(sim::drive::secureCapacity(kSerial), 0u);
    EXPECT_EQ(good.find("secureCapacity"), std::string::npos);
    ASSERT_EQ(tool("create CAP1 --secure-capacity 4096").exitCode, 0);
    EXPECT_EQ(sim::drive::secureCapacity("CAP1"), 4096u);
    // The newline belongs to the match: without it, 40960 would pass as well.
    EXPECT_NE(readText(sim::driveFolder("CAP1") + "/drive.ini").find("secureCapacity=4096\n"),
              std::string::npos);
    // Zero, a sign, a unit and a number beyond 64 bits are each turned down as arguments, with
    // exit code 2 instead of 1, and no drive CAP2 comes of them.
    for (const char* bad : {"0", "-1", "12k", "99999999999999999999"})
    {
        const ToolRun run = tool(std::string("create CAP2 --secure-capacity ") + bad);
        EXPECT_EQ(run.exitCode, 2) << bad << ": " << run.output;
    }
    EXPECT_FALSE(sim::drive::status("CAP2"));

    // withLine() can only replace a line, so the label's own line is cut out and put back with the
    // capacity line behind it. That keeps the new key in the [emulator] section.
    const std::string label = good.substr(good.find("secureLabel="));
    const std::string labelLine = label.substr(0, label.find('\n'));
    writeText(ini, withLine(good, "secureLabel=", (labelLine + "\nsecureCapacity=12x").c_str()));
    EXPECT_EQ(sim::drive::stateDamage(kSerial).value_or(""),
              ini + " is damaged: [emulator] secureCapacity is not a number up to 18446744073709551615");
}

TEST_F(DriveStateFileTest, StatusOfAllDrivesShowsTheWholeOnesAndNamesTheDamagedOne)
{
    ASSERT_TRUE(world.addDrive("WHOLE1"));
    writeText(ini, withLine(good, "adminHash=", "adminHash=cut"));
    const ToolRun run = tool("status");
    // One damaged drive makes the whole run exit with 1, yet the others are still listed.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("WHOLE1\n  plugged:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("drive DMG1 cannot be used"), std::string::npos) << run.output;
}

// Starts without a drive of its own, so a folder found under drives/ after a failed create was
// left by that create.
class FailedCreateTest : public SimWorldTest
{
protected:
    bool leftSomething(const std::string& serial) const
    {
        return std::filesystem::exists(world.root() + "/drives/" + serial);
    }
};

TEST_F(FailedCreateTest, AMissingCdSourceIsNamedAndLeavesNothing)
{
    const std::string missing = world.root() + "/no-such-folder";
    const ToolRun run = tool("create NEW1 --cd-from " + missing);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("--cd-from " + missing + " is not a folder"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("serial"), std::string::npos) << run.output;
    EXPECT_FALSE(leftSomething("NEW1"));

    // The library call must fail for the same cause, but names it without the tool's option. A
    // second serial keeps the two attempts apart.
    sim::DriveSettings settings;
    settings.serial = "NEW2";
    settings.cdSource = missing;
    std::string problem;
    EXPECT_FALSE(sim::drive::create(settings, &problem));
    EXPECT_EQ(problem, "the CD source " + missing + " is not a folder");
    EXPECT_FALSE(leftSomething("NEW2"));
}

TEST_F(FailedCreateTest, ACdFileThatCannotBeCopiedUndoesTheHalfMadeDriveLockIncluded)
{
    // A named pipe is no file a CD can hold: the copy fails after the drive's
    // other files were made.
    const std::string source = world.root() + "/cd-source";
    std::filesystem::create_directories(source);
    std::ofstream(source + "/autorun.inf") << "[autorun]";
    // Opening a pipe to read waits for a writer, so a copy that tried it would hang rather than
    // fail.
    ASSERT_EQ(::mkfifo((source + "/pipe").c_str(), 0600), 0);
    const ToolRun run = tool("create NEW3 --cd-from " + source);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("cannot create drive NEW3: cannot copy the CD files from " + source),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(leftSomething("NEW3"));

    // The same serial is free for a drive that can be made.
    std::filesystem::remove(source + "/pipe");
    // A leftover of the first attempt would make this one fail, since a serial that exists already
    // is refused.
    const ToolRun again = tool("create NEW3 --cd-from " + source);
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(std::filesystem::exists(world.root() + "/drives/NEW3/cd/autorun.inf"));
}

TEST_F(FailedCreateTest, AWorldFolderThatCannotBeMadeIsNamed)
{
    const std::string notAFolder = world.root() + "/plain-file";
    std::ofstream(notAFolder) << "x";
    ::setenv(sim::kRootVariable, notAFolder.c_str(), 1);
    // Runs while the root variable names a plain file, where no folder can be made. The variable
    // is set back before the checks, so the rest of the test sees the real world again.
    const ToolRun run = tool("create NEW4");
    ::setenv(sim::kRootVariable, world.root().c_str(), 1);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("the world's folder " + notAFolder + " cannot be made"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("serial"), std::string::npos) << run.output;
}

TEST_F(FailedCreateTest, ABadSerialIsNamedAsTheCause)
{
    // The quotes keep the two words one argument; the space between them is what breaks the rule
    // for serials.
    const ToolRun run = tool("create 'two words'");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("a serial is 1 to 64 letters, digits, '-' or '_'"), std::string::npos)
        << run.output;
}

} // namespace
