// Without the logging switch nothing is created and no folder is touched.
#include "ErrorLogging.h"

#include "CoreFakes.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Checks that with logging off GetInstance gives null, and that the static calls accept this null
// and leave no file behind.
TEST(ErrorLoggingOff, WritesNothing)
{
    QTemporaryDir home;
    auto folders = std::make_shared<tbmtest::FakeKnownFolders>();
    // All four folders lead to one empty directory, so anything created in one of them would
    // appear in the listing at the end.
    for (auto f : {platform::KnownFolder::RoamingAppData, platform::KnownFolder::Documents,
                   platform::KnownFolder::Desktop, platform::KnownFolder::Temp})
        folders->folders[f] = home.path().toStdString();
    tbmtest::Installed<platform::KnownFolders> installed(folders);

    EXPECT_EQ(ErrorLogging::GetInstance(), nullptr);
    ErrorLogging::Log(ErrorLogging::GetInstance(), L"line %d", 1);
    ErrorLogging::WriteBool(ErrorLogging::GetInstance(), L"flag", true);
    ErrorLogging::Stop(ErrorLogging::GetInstance());
    ErrorLogging::StopAndDelete(ErrorLogging::GetInstance());
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
