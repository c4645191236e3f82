// The tool's cd-files command: a drive's CD shows the files of a folder and
// single files anew, as after its CD image was rewritten.
#include "SimTool.h"
#include "SimWorld.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace tbmtest;
namespace fs = std::filesystem;

namespace
{

// Runs the tool's cd-files command as a separate process and checks its exit code, its output and
// the files that end up in the drive's cd folder. SetUp prepares a source folder, a single program
// file and a leftover old.txt in the cd folder. That leftover is the probe for both tests: a
// successful run must remove it, and a refused one must leave it as it was.
class ToolCdFilesTest : public SimWorldTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.addDrive("CDF1"));
        cd = sim::driveFolder("CDF1") + "/cd";
        source = world.root() + "/source";
        fs::create_directories(source + "/docs");
        std::ofstream(source + "/AUTORUN.INF") << "[autorun]";
        std::ofstream(source + "/docs/guide.txt") << "guide";
        program = world.root() + "/TBMH";
        std::ofstream(program) << "new program";
        ::chmod(program.c_str(), 0755);
        std::ofstream(cd + "/old.txt") << "from the last image";
    }

    // A file that is missing reads as an empty string, so comparing with the expected text also
    // proves that the file exists.
    static std::string read(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string cd;
    std::string source;
    std::string program;
};

TEST_F(ToolCdFilesTest, TheCdShowsTheFolderAndTheFilesAndNothingElse)
{
    ToolRun run = tool("cd-files CDF1 --cd-from " + source + " " + program);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The output holds stdout and stderr together, so the folder's path must be all the tool
    // prints.
    EXPECT_EQ(run.output, cd + "\n");
    EXPECT_FALSE(fs::exists(cd + "/old.txt"));
    EXPECT_EQ(read(cd + "/AUTORUN.INF"), "[autorun]");
    EXPECT_EQ(read(cd + "/docs/guide.txt"), "guide");
    EXPECT_EQ(read(cd + "/TBMH"), "new program");
    EXPECT_TRUE(fs::status(cd + "/TBMH").permissions() == fs::status(program).permissions())
        << "still runnable";

    // Again with a newer program: it replaces the one there.
    std::ofstream(program) << "newer program";
    // Each run replaces the whole content: the folder's files from the first run must go as well.
    run = tool("cd-files CDF1 " + program);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(read(cd + "/TBMH"), "newer program");
    EXPECT_FALSE(fs::exists(cd + "/AUTORUN.INF")) << "without a folder only the files are shown";
}

TEST_F(ToolCdFilesTest, RefusalsChangeNothing)
{
    const struct
    {
        std::string arguments;
        // 1 when the drive, folder or file named is not usable, 2 when the command line itself is
        // wrong.
        int exitCode;
        std::string says;
    } cases[] = {
        {"cd-files NODRIVE " + program, 1, "no drive NODRIVE"},
        {"cd-files CDF1 --cd-from " + program, 1, "is not a folder"},
        {"cd-files CDF1 " + source, 1, "is not a file"},
        {"cd-files CDF1 " + world.root() + "/missing", 1, "is not a file"},
        {"cd-files", 2, "cd-files needs a serial"},
        {"cd-files CDF1 --cd-from", 2, "--cd-from needs a folder"},
        {"cd-files CDF1 --other x", 2, "unknown option --other"},
    };
    for (const auto& c : cases)
    {
        const ToolRun run = tool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << ": " << run.output;
        // Checked after each case, so a refusal that had already cleared the folder is pinned to
        // its arguments.
        EXPECT_EQ(read(cd + "/old.txt"), "from the last image") << c.arguments;
    }
}

} // namespace
