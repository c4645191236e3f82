// The settings store on a simulated drive through the real device library:
// written through DeviceWrapper and libDWVega_ms.so, read back by a fresh
// process of this binary.
#include "DeviceWrapper.h"
#include "PropertyBagHddV2.h"
#include "SimWorld.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

const char* const kSerial = "SIMSTORE01";
const char* const kExpectVariable = "TBM_STORE_EXPECT_EMAIL";

std::wstring libraryFolder()
{
    return QString::fromUtf8(TBM_DWVEGA_MS_DIR).toStdWString();
}

// Opens the store of the drive through a proxy bound to the loaded library.
struct LibraryStore
{
    bool open()
    {
        const std::wstring folder = libraryFolder();
        if (!proxy.Initialize(folder.c_str(), nullptr))
            return false;
        return bag.Init(&proxy, nullptr) == S_OK;
    }
    ~LibraryStore() { proxy.Unload(); }

    DeviceWrapper proxy;
    PropertyBagHddV2 bag;
};

TEST(StoreThroughLibraryTest, WrittenStoreIsReadBackByAnotherProcess)
{
    tbmtest::SimWorld world;
    ASSERT_TRUE(world.addDrive(kSerial));
    const std::wstring email = L"someone@example.org";
    {
        LibraryStore store;
        ASSERT_TRUE(store.open());
        ASSERT_EQ(store.bag.SetStringProperty(USER_EMAIL, email), S_OK);
        ASSERT_EQ(store.bag.SetIntProperty(PASSWORD_MIN_LENGTH, 9), S_OK);
    }

    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromUtf8(sim::kRootVariable), QString::fromStdString(world.root()));
    environment.insert(QString::fromUtf8(kExpectVariable), QString::fromStdWString(email));
    reader.setProcessEnvironment(environment);
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=StoreThroughLibraryTest.ReadBack"});
    ASSERT_TRUE(reader.waitForFinished(120000));
    const QString output = QString::fromUtf8(reader.readAll());
    EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(reader.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// The reading side, run only by the test above in a process of its own.
class ReadBack : public ::testing::Test
{
public:
    void TestBody() override
    {
        const char* expected = std::getenv(kExpectVariable);
        ASSERT_NE(expected, nullptr);
        LibraryStore store;
        ASSERT_TRUE(store.open());
        std::wstring email;
        ASSERT_EQ(store.bag.GetStringProperty(USER_EMAIL, email), S_OK);
        EXPECT_EQ(email, QString::fromUtf8(expected).toStdWString());
        int minimum = 0;
        ASSERT_EQ(store.bag.GetIntProperty(PASSWORD_MIN_LENGTH, minimum), S_OK);
        EXPECT_EQ(minimum, 9);
    }
};

// It exists only in the process the writer starts with the expected e-mail
// set, so that a normal run lists real tests only.
[[maybe_unused]] const bool readBackRegistered =
    std::getenv(kExpectVariable) != nullptr &&
    ::testing::RegisterTest("StoreThroughLibraryTest", "ReadBack", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new ReadBack; }) != nullptr;

} // namespace
