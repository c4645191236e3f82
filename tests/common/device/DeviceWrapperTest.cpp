// The device proxy: loading the library by name from a folder, the order of
// the log callback and the object, forwarding and the local operations, the
// device names, and the device manager's message boxes.
#include "AppUtilMessageBox.h"
#include "CMessageBoxDlg.h"
#include "DWStatusCodes.h"
#include "DeviceWrapper.h"
#include "FakeHiddenDevice.h"

#include <QDir>
#include <QLibrary>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <locale>
#include <string>
#include <vector>

using namespace storetest;

namespace
{

std::wstring Wide(const QString& text)
{
    return text.toStdWString();
}

// The events the loaded stand-in library recorded.
std::string LibraryEvents(const QString& folder)
{
    QLibrary library(folder + QStringLiteral("/DWVega_ms"));
    auto events = reinterpret_cast<const char* (*)()>(library.resolve("FakeDeviceLibraryEvents"));
    return events ? events() : std::string("(not loaded)");
}

class DeviceWrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CMessageBoxDlg::ClearNextAnswers();
        CMessageBoxDlg::TakeAnsweredRequests();
        proxy.AttachObject(&device);
    }
    void TearDown() override
    {
        proxy.Unload();
        CMessageBoxDlg::ClearNextAnswers();
    }

    FakeHiddenDevice device;
    DeviceWrapper proxy;
};

} // namespace

TEST_F(DeviceWrapperTest, ForwardsInSlotOrderAndAnswersTheLocalOperationsItself)
{
    EXPECT_TRUE(proxy.Login("secret", 6)->IsOk());
    EXPECT_EQ(proxy.GetWrapperType(), 3);
    EXPECT_EQ(proxy.GetVendorId(), 0x1E1D);
    EXPECT_STREQ(proxy.GetProductName(), "Bastyn HDD");
    EXPECT_TRUE(proxy.ForceLogout()->IsOk());
    EXPECT_EQ(device.lastLogoutForce, 1);

    const int before = device.otherCalls;
    EXPECT_FALSE(proxy.Init("E:\\"));
    EXPECT_FALSE(proxy.Reserved33(0));
    EXPECT_FALSE(proxy.Reserved34(0));
    EXPECT_FALSE(proxy.Reserved36(0));
    EXPECT_EQ(device.otherCalls, before);

    std::uint8_t chunk[256] = {};
    EXPECT_TRUE(proxy.WriteHiddenChunks(chunk, 1, 3)->IsOk());
    EXPECT_TRUE(proxy.EraseHidden(1, 2)->IsOk());
    EXPECT_EQ(device.ops, (std::vector<std::string>{"W3+1", "E2+1"}));
}

// Each forwarded status operation must reach the library's operation of the
// same name: the arguments of neighbours look alike, so a crossed line would
// compile and pass every test that only checks for success.
TEST_F(DeviceWrapperTest, EachStatusOperationReachesItsOwnNamesake)
{
    char buffer[8] = {};
    int length = sizeof buffer;
    const std::vector<std::pair<std::string, std::function<DWStatusPtr()>>> calls = {
        {"WriteHidden", [&] { return proxy.WriteHidden(buffer, 0, 0); }},
        {"SetHiddenPassword", [&] { return proxy.SetHiddenPassword(1, 2, 3); }},
        {"CleanHiddenPassword", [&] { return proxy.CleanHiddenPassword(1, 2, 3); }},
        {"SetActiveDevice", [&] { return proxy.SetActiveDevice('E'); }},
        {"GetPublicMountPoint", [&] { return proxy.GetPublicMountPoint(buffer, &length); }},
        {"GetSecurityMountPoint", [&] { return proxy.GetSecurityMountPoint(buffer, &length); }},
        {"SetPassword", [&] { return proxy.SetPassword("a", 1); }},
        {"SetMasterPassword", [&] { return proxy.SetMasterPassword("a", 1); }},
        {"ChangePassword", [&] { return proxy.ChangePassword("a", 1, "b", 1); }},
        {"ChangeMasterPassword", [&] { return proxy.ChangeMasterPassword("a", 1, "b", 1); }},
        {"Login", [&] { return proxy.Login("a", 1); }},
        {"MPLogin", [&] { return proxy.MPLogin("a", 1); }},
        {"MPChangeUP", [&] { return proxy.MPChangeUP("a", 1, "b", 1); }},
        {"Logout", [&] { return proxy.Logout(0); }},
        {"Reserved22", [&] { return proxy.Reserved22(1, 2); }},
        {"Reserved23", [&] { return proxy.Reserved23(1); }},
        {"Reserved24", [&] { return proxy.Reserved24(1); }},
        {"Reset", [&] { return proxy.Reset(); }},
        {"CleanAndSetMasterPassword", [&] { return proxy.CleanAndSetMasterPassword("a", 1); }},
        {"BurnCdImage", [&] { return proxy.BurnCdImage(buffer, 0, 0, 0, nullptr, nullptr); }},
    };
    for (const auto& [name, call] : calls)
    {
        device.otherOps.clear();
        DWStatusPtr status = call();
        ASSERT_TRUE(status) << name << ": the library's status was lost";
        EXPECT_TRUE(status->IsOk()) << name;
        EXPECT_EQ(device.otherOps, std::vector<std::string>{name});
    }
    EXPECT_EQ(device.lastLogoutForce, 0);
}

TEST_F(DeviceWrapperTest, AnUnboundProxyFailsInsteadOfUsingAMissingObject)
{
    proxy.Unload();
    DWStatusPtr status = proxy.Login("x", 1);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->IsOk());
    EXPECT_EQ(status->GetCode(), UDW_E_UNINIT);
    EXPECT_FALSE(proxy.EraseHidden(1, 0)->IsOk());
    EXPECT_STREQ(proxy.GetSerial(), "");
    std::vector<std::string> names;
    EXPECT_FALSE(proxy.GetDeviceNames(names)->IsOk());
}

TEST_F(DeviceWrapperTest, DeviceNamesAppendOneStringOfLettersPerDevice)
{
    device.devices = {"EF", "GH"};
    std::vector<std::string> names = {"kept"};
    EXPECT_TRUE(proxy.GetDeviceNames(names)->IsOk());
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "EF", "GH"}));
    EXPECT_EQ(device.listReleases, 1);
}

TEST_F(DeviceWrapperTest, AFailedDeviceListIsNeitherReadNorReleased)
{
    device.failDeviceList = true;
    std::vector<std::string> names;
    DWStatusPtr status = proxy.GetDeviceNames(names);
    EXPECT_EQ(status->GetCode(), UDW_E_INIT);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(device.listReleases, 0);
}

TEST_F(DeviceWrapperTest, InitializeShowsTheStatusOfAFailedInit)
{
    device.failInit = true;
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_FALSE(proxy.Initialize(nullptr, "E:\\TBMH.exe"));
    EXPECT_EQ(device.lastInitPath, "E:\\TBMH.exe");
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Error"));
    EXPECT_EQ(boxes[0].detail, QStringLiteral("fake: enumeration failed"));
    EXPECT_EQ(boxes[0].icon, 3);

    device.failInit = false;
    EXPECT_TRUE(proxy.Initialize(nullptr, nullptr));
    EXPECT_EQ(device.lastInitPath, "(null)");
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
}

TEST_F(DeviceWrapperTest, LogCallbackNeverThrowsOnTextTheLocaleCannotConvert)
{
    const std::locale saved = std::locale::global(std::locale::classic());
    try
    {
        std::locale::global(std::locale("C.UTF-8"));
    }
    catch (const std::exception&)
    {
    }
    static_assert(noexcept(DeviceWrapper::LogCallback(nullptr, nullptr)), "runs on the library's threads");
    const char invalid[] = {'b', 'a', 'd', ' ', char(0xC3), char(0x28), char(0xFF), 0};
    DeviceWrapper::LogCallback(invalid, nullptr);
    DeviceWrapper::LogCallback(nullptr, nullptr);
    std::locale::global(saved);
}

TEST(DeviceWrapperLoadTest, LoadsByBaseNameRegistersTheLoggerFirstAndOnlyOnce)
{
    const QString folder = QStringLiteral(TBM_FAKE_DWVEGA_DIR);
    for (const QString& given :
         {folder, folder + QStringLiteral("/"), QDir::toNativeSeparators(folder).replace('/', '\\')})
    {
        SCOPED_TRACE(given.toStdString());
        DeviceWrapper proxy;
        const std::wstring path = Wide(given);
        ASSERT_TRUE(proxy.Load(path.c_str()));
        EXPECT_TRUE(proxy.Load(path.c_str())); // bound: nothing loaded again
        EXPECT_TRUE(proxy.IsBound());
        std::vector<std::string> names;
        EXPECT_TRUE(proxy.GetDeviceNames(names)->IsOk());
        proxy.Unload();
        EXPECT_FALSE(proxy.IsBound());
    }
    // Each load registered the logger, with the proxy as context, before it
    // created the object, and each unload destroyed it.
    const std::string once = "logger(context);create;destroy;";
    EXPECT_EQ(LibraryEvents(folder), once + once + once);
}

TEST(DeviceWrapperLoadTest, ALibraryWithoutLoggerStillLoads)
{
    DeviceWrapper proxy;
    const std::wstring path = Wide(QStringLiteral(TBM_FAKE_DWVEGA_NOLOGGER_DIR));
    ASSERT_TRUE(proxy.Load(path.c_str()));
    EXPECT_TRUE(proxy.Login("x", 1)->IsOk());
    proxy.Unload();
    EXPECT_EQ(LibraryEvents(QStringLiteral(TBM_FAKE_DWVEGA_NOLOGGER_DIR)), "create;destroy;");
}

TEST(DeviceWrapperLoadTest, AMissingLibraryShowsTheLoaderErrorThenTheBindingFailure)
{
    CMessageBoxDlg::ClearNextAnswers();
    CMessageBoxDlg::TakeAnsweredRequests();
    QTemporaryDir empty;
    const std::wstring path = Wide(empty.path());
    DeviceWrapper proxy;
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_FALSE(proxy.Initialize(path.c_str(), nullptr));
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("DWVega_ms"))) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[1].text, QStringLiteral("Failed to load DW library"));
    EXPECT_EQ(boxes[1].icon, 3);
}

TEST(DeviceWrapperLoadTest, TheProcessWideProxyIsOne)
{
    EXPECT_EQ(DeviceWrapper::Instance(), DeviceWrapper::Instance());
    EXPECT_FALSE(DeviceWrapper::Instance()->IsBound());
}
