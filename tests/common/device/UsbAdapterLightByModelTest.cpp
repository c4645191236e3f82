// The device library's build of the drive watcher: selection by vendor id,
// product id and serial number.
#include "UsbAdapterLight.h"
#include "UsbAdapterLightFakes.h"
#include "UsbAdapterLightPrivate.h"

#include <gtest/gtest.h>

using namespace watchertest;

namespace
{

class ByModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UsbAdapterLightPrivate::AddRef();
        watcher = UsbAdapterLight::Instance();
        host.plug({"AAA111", 'F', 'E'});
        DriveSpec other{"BBB222", 'H', 'G'};
        other.productId = 0x6001;
        host.plug(other);
        host.plug({"CCC333", 'J', 'I'});
        EXPECT_TRUE(watcher->Refresh(true, nullptr));
    }
    void TearDown() override
    {
        UsbAdapterLight::ReleaseInstance();
        while (UsbAdapterLightPrivate::Release() > 0)
        {
        }
    }

    std::wstring letters()
    {
        wchar_t buffer[50] = {};
        return std::wstring(buffer, watcher->GetSelectedDeviceLetters(buffer, 50));
    }

    FakeHost host;
    UsbAdapterLight* watcher = nullptr;
};

TEST_F(ByModelTest, FirstDriveThatMatchesEveryGivenIdIsSelected)
{
    struct Case
    {
        std::uint16_t vid;
        std::uint16_t pid;
        const wchar_t* serial;
        bool ok;
        const wchar_t* selected; // serial of the selected drive
        const wchar_t* letters;
    } cases[] = {
        {0x1E1D, 0x6000, L"ccc333", true, L"CCC333", L"JI"},
        {0x1E1D, 0x6000, L"", true, L"AAA111", L"FE"},
        {0, 0x6001, L"", true, L"BBB222", L"HG"},
        {0x1E1D, 0x6000, L"BBB222", false, L"", L""},
        {0x1E1E, 0, L"", false, L"", L""},
        {0, 0, L"", true, L"AAA111", L"FE"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(watcher->SelectDeviceByModel(c.vid, c.pid, c.serial), c.ok) << c.vid << " " << c.pid;
        EXPECT_EQ(watcher->GetSelectedDeviceSerial(), c.selected) << c.vid << " " << c.pid;
        EXPECT_EQ(letters(), c.letters) << c.vid << " " << c.pid;
    }
}

TEST_F(ByModelTest, SelectionByModelKeepsTheVolumeLetterForLaterRescans)
{
    ASSERT_TRUE(watcher->SelectDeviceByModel(0x1E1D, 0x6000, L"CCC333"));
    // With two drives left no guess is made: only the kept letter selects.
    host.unplug("AAA111");
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    EXPECT_EQ(watcher->GetSelectedDeviceSerial(), L"CCC333");
}

TEST_F(ByModelTest, DriveWhoseUnitHasNoVolumeIsSelectedButAnswersFalse)
{
    DriveSpec cdFirst{"DDD444", 0, 'K'};
    host.plug(cdFirst);
    // A drive with only a CD unit is pruned, so it cannot be found at all.
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    EXPECT_FALSE(watcher->SelectDeviceByModel(0, 0, L"DDD444"));
    EXPECT_EQ(watcher->GetSelectedDeviceSerial(), L"");

    // A locked drive: its disk unit has no volume.
    host.tree->interfaces[InterfaceClass::Volume].clear();
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    EXPECT_FALSE(watcher->SelectDeviceByModel(0x1E1D, 0x6000, L"AAA111"));
    EXPECT_EQ(watcher->GetSelectedDeviceSerial(), L"AAA111");
}

} // namespace
