// The platform library on its own: the machine's own services work without a
// host backend, and a host service stops the program with a clear message
// instead of answering from nowhere.
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

TEST(HostBackendTest, WithoutABackendAHostServiceEndsTheProgramSayingWhy)
{
    QProcess program;
    program.start(QStringLiteral(TBM_PLATFORM_ALONE), QStringList());
    ASSERT_TRUE(program.waitForFinished(30000));
    const std::string out = program.readAllStandardOutput().toStdString();
    const std::string err = program.readAllStandardError().toStdString();
    const std::string folder = std::filesystem::path(TBM_PLATFORM_ALONE).parent_path().string();
    EXPECT_EQ(out, "system folder: " + folder + "\n");
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    EXPECT_NE(err.find("no host backend provides the HidBus service"), std::string::npos) << err;
}

} // namespace
