// What the updater uses of the device library, in the updater's order,
// through the loaded libDWVega_ms.so on a simulated drive.
#include "DeviceDefaults.h"
#include "LibraryDrive.h"

#include "sim/Drive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

using namespace updatertest;

namespace
{

const char* const kSerial = "SIMUPDATE01";

struct BurnStop
{
    unsigned calls = 0;
    unsigned lastTotal = 0;
    static bool Callback(unsigned, unsigned total, void* user)
    {
        auto* self = static_cast<BurnStop*>(user);
        self->lastTotal = total;
        // The first piece is written, then the write is stopped.
        ++self->calls;
        return false;
    }
};

TEST(DeviceLibraryServicesTest, TheUpdatersCallsInItsOrder)
{
    tbmtest::SimWorld world;
    sim::DriveSettings settings;
    settings.serial = kSerial;
    settings.cdLetter = 'K';
    settings.secureLetter = 'L';
    ASSERT_TRUE(world.addDrive(settings));

    LibraryProxy library;
    ASSERT_TRUE(library.Open()) << "Init with no launch path";
    DeviceWrapper& proxy = library.proxy;

    std::vector<std::string> names;
    ASSERT_TRUE(StatusOk(proxy.GetDeviceNames(names)));
    ASSERT_EQ(names.size(), 1u);
    ASSERT_FALSE(names[0].empty());

    EXPECT_FALSE(StatusOk(proxy.SetActiveDevice('Q'))) << "no drive has that letter";
    ASSERT_TRUE(StatusOk(proxy.SetActiveDevice(names[0][0])));

    char mountPoint[3] = {'?', '?', '?'};
    int length = sizeof(mountPoint);
    ASSERT_TRUE(StatusOk(proxy.GetPublicMountPoint(mountPoint, &length)));
    EXPECT_EQ(std::string(mountPoint), "K:");

    EXPECT_EQ(proxy.GetVendorId(), sim::kVendorId);
    EXPECT_EQ(proxy.GetProductId(), sim::kProductId);
    ASSERT_NE(proxy.GetVendorName(), nullptr);
    ASSERT_NE(proxy.GetProductName(), nullptr);
    EXPECT_STRNE(proxy.GetVendorName(), "");
    EXPECT_STRNE(proxy.GetProductName(), "");

    // The whole hidden area in one read of 48 chunks.
    std::vector<std::uint8_t> area(48 * 256, 0);
    ASSERT_TRUE(StatusOk(proxy.ReadHidden(area.data(), 48, 0)));
    EXPECT_EQ(area, std::vector<std::uint8_t>(48 * 256, 0xFF)) << "a new drive's area is erased";

    // The hidden-password pair: this library has no hidden password. Setting
    // one succeeds and changes nothing; cleaning it erases the whole area.
    std::vector<std::uint8_t> written(256, 0x5A);
    ASSERT_TRUE(StatusOk(proxy.WriteHidden(written.data(), 1, 3)));
    DWStatusPtr set = proxy.SetHiddenPassword(0, 250, 1);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->IsOk());
    EXPECT_EQ(set->GetCode(), 0);
    std::string stored = sim::drive::readHidden(kSerial).value_or("");
    ASSERT_EQ(stored.size(), 12288u);
    EXPECT_EQ(stored.substr(3 * 256, 256), std::string(256, '\x5A'));
    DWStatusPtr clean = proxy.CleanHiddenPassword(0, 250, 0);
    ASSERT_TRUE(clean);
    EXPECT_TRUE(clean->IsOk());
    EXPECT_EQ(sim::drive::readHidden(kSerial).value_or(""), std::string(12288, '\xFF'));

    // The user password, set (after a login) with the old one the library
    // supplies itself, and the drive back at its factory passwords.
    ASSERT_TRUE(StatusOk(proxy.Login(DeviceDefaults::kDefaultUserPassword,
                                     static_cast<int>(std::strlen(DeviceDefaults::kDefaultUserPassword)))));
    ASSERT_TRUE(StatusOk(proxy.SetPassword("Upd4ted-pass", 12)));
    std::optional<sim::DriveStatus> status = sim::drive::status(kSerial);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->userSet);
    EXPECT_FALSE(status->userIsFactory);
    ASSERT_TRUE(StatusOk(proxy.Reset()));
    status = sim::drive::status(kSerial);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->adminIsFactory);
    EXPECT_TRUE(!status->userSet || status->userIsFactory);

    // A CD image whose write the callback stops: cancelled, code 27.
    std::vector<std::uint8_t> image(30 * 4096, 0x11);
    BurnStop stop;
    DWStatusPtr burn = proxy.BurnCdImage(image.data(), static_cast<unsigned>(image.size()), 0, 0,
                                         &BurnStop::Callback, &stop);
    ASSERT_TRUE(burn);
    EXPECT_FALSE(burn->IsOk());
    EXPECT_EQ(burn->GetCode(), 27);
    EXPECT_EQ(stop.calls, 1u);
    EXPECT_EQ(stop.lastTotal, image.size());
}

} // namespace
