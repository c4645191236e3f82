// Processes, known folders and system messages of this machine.
#include "platform/KnownFolders.h"
#include "platform/Processes.h"
#include "platform/SystemErrors.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>

namespace
{

using platform::KnownFolder;
using platform::KnownFolders;
using platform::Processes;

TEST(ProcessesTest, StartWaitedRunsInTheWorkingFolderAndAnswersTheExitCode)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int exitCode = -1;
    ASSERT_TRUE(Processes::instance().startWaited("/bin/sh", {"-c", "pwd > here.txt; exit 7"},
                                                  folder.path().toStdString(), exitCode));
    EXPECT_EQ(exitCode, 7);
    std::ifstream here(folder.path().toStdString() + "/here.txt");
    std::string line;
    std::getline(here, line);
    EXPECT_EQ(std::filesystem::canonical(line), std::filesystem::canonical(folder.path().toStdString()));
}

TEST(ProcessesTest, AProgramThatCannotStartIsReported)
{
    int exitCode = 0;
    EXPECT_FALSE(Processes::instance().startWaited("/no/such/program", {}, "", exitCode));
    EXPECT_EQ(platform::lastError(), platform::error::kFileNotFound);
    EXPECT_FALSE(Processes::instance().startWaited("/bin/sh", {"-c", "true"}, "/no/such/folder", exitCode));
    EXPECT_EQ(platform::lastError(), platform::error::kPathNotFound);
    EXPECT_FALSE(Processes::instance().startDetached("/no/such/program", {}, ""));
}

TEST(ProcessesTest, ADetachedProgramRunsOnAndIsListed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string marker = folder.path().toStdString() + "/done";
    std::int64_t pid = 0;
    ASSERT_TRUE(Processes::instance().startDetached("sleep", {"30"}, folder.path().toStdString(), &pid));
    ASSERT_GT(pid, 0);
    bool listed = false;
    for (const platform::ProcessInfo& p : Processes::instance().list())
        if (p.pid == pid)
            listed = p.name == "sleep";
    EXPECT_TRUE(listed);
    ::kill(pid_t(pid), SIGKILL);

    ASSERT_TRUE(
        Processes::instance().startDetached("/bin/sh", {"-c", "touch done"}, folder.path().toStdString()));
    EXPECT_TRUE(QTest::qWaitFor([&marker] { return std::filesystem::exists(marker); }, 10000));
}

TEST(ProcessesTest, ADetachedProgramCanBeStartedWithoutNamedVariables)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string result = folder.path().toStdString() + "/environment";
    ::setenv("TBM_TEST_DROPPED", "dropped", 1);
    ::setenv("TBM_TEST_DROPPED_NOT", "kept", 1);
    const bool started = Processes::instance().startDetachedWithout(
        "/bin/sh",
        {"-c", "echo \"${TBM_TEST_DROPPED-unset} ${TBM_TEST_DROPPED_NOT-unset}\" > environment.part && "
               "mv environment.part environment"},
        folder.path().toStdString(), {"TBM_TEST_DROPPED"});
    ::unsetenv("TBM_TEST_DROPPED");
    ::unsetenv("TBM_TEST_DROPPED_NOT");
    ASSERT_TRUE(started);
    ASSERT_TRUE(QTest::qWaitFor([&result] { return std::filesystem::exists(result); }, 10000));
    std::ifstream in(result);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "unset kept");
}

TEST(ProcessesTest, TheCurrentProcessIsListedUnderItsProgramName)
{
    const auto self = Processes::instance().currentPid();
    EXPECT_EQ(self, ::getpid());
    bool found = false;
    for (const platform::ProcessInfo& p : Processes::instance().list())
        if (p.pid == self)
            found = p.name == "tbm_platform_host_tests";
    EXPECT_TRUE(found);
}

class KnownFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"TMPDIR", "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            if (const char* v = std::getenv(name))
                saved_.emplace_back(name, v);
            else
                saved_.emplace_back(name, std::nullopt);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(KnownFoldersTest, FoldersFollowTheEnvironment)
{
    ::setenv("TMPDIR", "/var/tmp/", 1);
    ::setenv("HOME", "/home/tester", 1);
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_CONFIG_HOME", "/etc/tester-config", 1);
    KnownFolders& folders = KnownFolders::instance();
    EXPECT_EQ(folders.path(KnownFolder::Temp), "/var/tmp");
    EXPECT_EQ(folders.path(KnownFolder::Home), "/home/tester");
    EXPECT_EQ(folders.path(KnownFolder::LocalAppData), "/home/tester/.local/share");
    EXPECT_EQ(folders.path(KnownFolder::RoamingAppData), "/etc/tester-config");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(folders.path(KnownFolder::Temp), "/tmp");
    // The suite's command programs sit beside the running program.
    EXPECT_TRUE(std::filesystem::exists(folders.path(KnownFolder::System) + "/tbm_platform_host_tests"));
    EXPECT_FALSE(folders.path(KnownFolder::Documents).empty());
}

TEST(SystemMessagesTest, EnglishTextsForKnownCodesAndNothingElse)
{
    auto& messages = platform::SystemMessages::instance();
    EXPECT_EQ(messages.message(platform::error::kAccessDenied), "Access is denied.\r\n");
    EXPECT_EQ(messages.message(0x80070005u, 0x0409), "Access is denied.\r\n");
    EXPECT_EQ(messages.message(platform::error::kAccessDenied, 0x0407), ""); // no German texts here
    EXPECT_EQ(messages.message(0x12345u), "");

    platform::setLastError(platform::error::kNotReady);
    std::uint32_t other = 1;
    std::thread([&other] { other = platform::lastError(); }).join();
    EXPECT_EQ(other, platform::error::kSuccess);
    EXPECT_EQ(platform::lastError(), platform::error::kNotReady);
}

} // namespace
