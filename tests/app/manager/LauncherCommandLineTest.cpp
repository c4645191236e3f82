// What the entry point and the launcher read from the command line, the
// chunks of pushed archives and the entry names the launcher accepts.
#include "CTBMApp.h"

#include <gtest/gtest.h>

namespace
{

// The expected ids spell out the rule: "-m=" is taken out wherever it stands in the argument, "_"
// becomes "x", and of the rest only ASCII letters and digits stay, in their own case. So "x-m=1"
// gives "x1" and "-m=a-m=b" gives "ab".
TEST(InstanceId, ComesFromTheFirstArgumentHoldingTheSwitch)
{
    const struct
    {
        QStringList arguments;
        QString id;
    } cases[] = {
        {{"TBMH", "-m=E:\\tbmh.exe"}, "Etbmhexe"},
        {{"TBMH", "-m=a_b"}, "axb"},
        {{"TBMH"}, ""},
        {{"TBMH", "-log"}, ""},
        {{"TBMH", "x-m=1"}, "x1"},
        {{"TBMH", "-m=first", "-m=second"}, "first"},
        {{"TBMH", "-m=a-m=b"}, "ab"},
        {{"TBMH", "-m=/home/u/.local/share/tbm-sim/drives/tb1/cd/tbmh"},
         "homeulocalsharetbmsimdrivestb1cdtbmh"},
        // The program path itself is never the id.
        {{"-m=program"}, ""},
        {{"TBMH", "-m=\xC3\xA9t\xC3\xA9"}, "t"},
        // Text that is not valid UTF-16 keeps only its letters and digits too.
        {{"TBMH", QString("-m=a") + QChar(0xD800) + "b/" + QChar(0xDC00)}, "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTBMApp::InstanceIdOf(c.arguments), c.id) << c.arguments.join(' ').toStdString();
}

struct ScanCase
{
    QStringList arguments;
    bool relaunched;
    bool logging;
    bool unmount;
    // Empty when no "-p=" was given.
    QString launchPathOverride;
};

// A plain argument is joined by a space to what stands before it, and one beginning with a dash
// starts anew: "-p=E:\my" and "folder" make one path, while "-p=E:" and "-u" stay two switches.
// "-log" and "-u" must match exactly, but "-l=" counts anywhere in the text. Unlike for the id,
// the first argument is read too.
TEST(ScanCommandLine, ReadsSwitchesWithTheirJoinedArguments)
{
    const ScanCase cases[] = {
        {{"TBMH"}, false, false, false, ""},
        {{"TBMH", "-log"}, false, true, false, ""},
        // A plain argument after "-log" makes the switch "-log extra": no longer exactly "-log".
        {{"TBMH", "-log", "extra"}, false, false, false, ""},
        {{"TBMH", "-logging"}, false, false, false, ""},
        {{"TBMH", "x-log"}, false, false, false, ""},
        {{"TBMH", "-u"}, false, false, true, ""},
        {{"TBMH", "-u", "now"}, false, false, false, ""},
        {{"TBMH", "--l=x"}, true, false, false, ""},
        {{"TBMH", "-l=\"D:\"", "-log", "-m=dtbmh"}, true, true, false, ""},
        {{"TBMH", "-l=D:\\my", "folder", "-log"}, true, true, false, ""},
        {{"TBMH", "-p=E:\\my", "folder"}, false, false, false, "E:\\my folder"},
        {{"TBMH", "-p=E:", "-u"}, false, false, true, "E:"},
        {{"TBMH", "a", "b-l=c"}, true, false, false, ""},
        {{"-log"}, false, true, false, ""},
    };
    for (const ScanCase& c : cases)
    {
        // Only the scan is called, not Run(), so the program path need not exist.
        CTBMApp launcher(c.arguments, "/nowhere/TBMH");
        launcher.ScanCommandLine();
        const std::string line = c.arguments.join(' ').toStdString();
        EXPECT_EQ(launcher.IsRelaunched(), c.relaunched) << line;
        EXPECT_EQ(launcher.IsLogging(), c.logging) << line;
        EXPECT_EQ(launcher.IsUnmountRequest(), c.unmount) << line;
        EXPECT_EQ(launcher.GetLaunchPathOverride(), c.launchPathOverride) << line;
    }
}

TEST(InflateChunkSize, GrowsWithTheArchive)
{
    // The pairs sit on both sides of each step: 10 KiB chunks below 1 MiB, 100 KiB from 1 MiB, 1
    // MiB from 10 MiB and 10 MiB from 100 MiB on. The largest 64-bit total checks that nothing
    // overflows.
    const struct
    {
        std::uint64_t total;
        std::uint32_t chunk;
    } cases[] = {
        {0, 10240},           {0xFFFFF, 10240},      {0x100000, 102400},
        {5ull << 20, 102400}, {0x9FFFFF, 102400},    {0xA00000, 1048576},
        {0x63FFFFF, 1048576}, {0x6400000, 10485760}, {200ull << 20, 10485760},
        {~0ull, 10485760},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTBMApp::InflateChunkSize(c.total), c.chunk) << c.total;
}

// ".." is refused only as a whole part of the path, so "a..b" and "..file" pass. Backslashes
// separate parts here as well, although this system allows them in a file name. Names starting at
// a root or a drive letter and the empty name are refused, and a broken UTF-16 character in front
// does not hide a later "..".
TEST(ZipEntryNames, ThoseThatLeaveTheFolderAreRefused)
{
    const struct
    {
        QString name;
        bool safe;
    } cases[] = {
        {"TBMH_en.qm", true},
        {"sub/file.txt", true},
        {"a..b", true},
        {"..file", true},
        {"..", false},
        {"../evil", false},
        {"sub/../../evil", false},
        {"..\\evil", false},
        {"sub\\..\\..\\evil", false},
        {"/etc/passwd", false},
        {"\\windows\\evil", false},
        {"C:evil", false},
        {"c:\\evil", false},
        {"", false},
        {QString("x") + QChar(0xD800) + "/../../evil", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTBMApp::IsSafeEntryName(c.name), c.safe) << c.name.toStdString();
}

} // namespace
