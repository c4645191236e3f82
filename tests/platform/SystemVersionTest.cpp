// The simulated host's Windows version: 5.0 until the tool sets another,
// and what the platform answers in every process of the world.
#include "SimWorld.h"
#include "platform/SystemVersion.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using platform::SystemVersion;
using platform::WindowsVersion;

// The two helpers reach the version from opposite sides: tool() starts the simulator's
// command-line program as a separate process, and answer() asks the platform's singleton inside
// the test process. The tests set through the first and read through the second, so the value has
// to travel through the world's shared state and not through memory. Without an argument the tool
// prints the version; with one it stores it.
class SystemVersionTest : public tbmtest::SimWorldTest
{
protected:
    struct Run
    {
        int exitCode;
        std::string out;
    };

    static Run tool(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral(TBM_SIM_TOOL), QStringList{"windows-version"} + arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), process.readAllStandardOutput().toStdString()};
    }

    static std::pair<unsigned, unsigned> answer()
    {
        // No test expects 0.0, so an answer that was never filled in can't pass for a real
        // version.
        WindowsVersion version{0, 0};
        EXPECT_TRUE(SystemVersion::instance().windowsVersion(version));
        return {version.major, version.minor};
    }
};

TEST_F(SystemVersionTest, AFreshHostIs50UntilTheToolSetsAnother)
{
    EXPECT_EQ(answer(), std::make_pair(5u, 0u));
    EXPECT_EQ(tool({}).out, "5.0\n");

    EXPECT_EQ(tool({"6.2"}).exitCode, 0);
    EXPECT_EQ(answer(), std::make_pair(6u, 2u)) << "this process sees what another one set";
    EXPECT_EQ(tool({}).out, "6.2\n");
    EXPECT_EQ(tool({"10.0"}).exitCode, 0);
    EXPECT_EQ(answer(), std::make_pair(10u, 0u));
}

TEST_F(SystemVersionTest, TheToolRefusesWhatIsNoVersionAndKeepsTheOldOne)
{
    // 6.1 differs from the default, so a refusal that fell back to 5.0 would be noticed.
    ASSERT_EQ(tool({"6.1"}).exitCode, 0);
    for (const char* bad : {"6", "6.", ".1", "six.one", "6.1.2", "6,1", "-6.1", "12345.0", ""})
    {
        EXPECT_EQ(tool({bad}).exitCode, 2) << bad;
        EXPECT_EQ(answer(), std::make_pair(6u, 1u)) << bad;
    }
    EXPECT_EQ(tool({"6.1", "6.2"}).exitCode, 2);
}

TEST_F(SystemVersionTest, AnUnreadableSettingInTheRegistryCountsAsTheDefault)
{
    // The temporary stream closes at the end of the statement, so the setting is on disk before
    // answer() reads it.
    std::ofstream(world.root() + "/host.ini") << "[host]\nwindowsVersion=Vista\n";
    EXPECT_EQ(answer(), std::make_pair(5u, 0u));
}

} // namespace
