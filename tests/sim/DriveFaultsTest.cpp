// Injected faults of the simulated drive and what each does on the wire.
#include "HidWire.h"
#include "SimWorld.h"

#include "platform/SystemErrors.h"

#include "DeviceDefaults.h"

#include <algorithm>

using namespace tbmtest;

namespace
{

// Gives a simulated drive fault words such as refuse=2 and checks, report by report, what the host
// then sees on the HID bus. The fixture adds the drive F1 to the world and then opens the handle
// that the tests send on. Its two helper commands go through readCommand or writeCommand and come
// back as an Exchange, which tells a missing status, surplus data and a failed transfer apart. A
// number such as the 2 in refuse=2 makes the fault wait for that command, so the count and order
// of the commands a test sends matter.
class DriveFaultsTest : public SimWorldTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.addDrive("F1"));
        handle = bus().open(sim::drive::hidPath("F1"));
        ASSERT_NE(handle, platform::kInvalidHidHandle);
    }
    void TearDown() override { bus().close(handle); }
    static platform::HidBus& bus() { return platform::HidBus::instance(); }

    // Without a fault this brings one data report and a status, so a second data report can only
    // come from the fault.
    Exchange isUnlocked() { return readCommand(handle, kAuth, 0x40, 64); }
    Exchange setAddress() { return writeCommand(handle, kStorage, 0xA4, offsetBytes(0)); }

    platform::HidHandle handle = platform::kInvalidHidHandle;
};

TEST_F(DriveFaultsTest, WordsAreCheckedAndReplaceTheFaultsBefore)
{
    // One bad word refuses the whole string: refuse=1 is well formed, yet bogus=2 after it makes
    // the call fail.
    EXPECT_FALSE(sim::drive::setFaults("F1", "refuse=1 bogus=2"));
    EXPECT_FALSE(sim::drive::setFaults("F1", "refuse=x"));
    EXPECT_FALSE(sim::drive::setFaults("F1", "cdidentify=loud"));
    EXPECT_FALSE(sim::drive::setFaults("NOPE", "refuse=1"));
    EXPECT_EQ(*sim::drive::faults("F1"), "");
    ASSERT_TRUE(sim::drive::setFaults("F1", "refuse=3 openfail=2 cdidentify=tags"));
    EXPECT_EQ(*sim::drive::faults("F1"), "refuse=3 openfail=2 cdidentify=tags");
    ASSERT_TRUE(sim::drive::setFaults("F1", "nostatus=1"));
    EXPECT_EQ(*sim::drive::faults("F1"), "nostatus=1");
    ASSERT_TRUE(sim::drive::setFaults("F1", ""));
    EXPECT_EQ(*sim::drive::faults("F1"), "");
}

TEST_F(DriveFaultsTest, RefuseFailsTheNthCommandOnly)
{
    ASSERT_TRUE(sim::drive::setFaults("F1", "refuse=2"));
    EXPECT_TRUE(isUnlocked().passed());
    // Counting starts when the fault is set: the first command passes, this second one is refused
    // and the third passes again.
    const Exchange refused = isUnlocked();
    ASSERT_TRUE(refused.gotStatus);
    EXPECT_EQ(statusCode(refused.status), 1);
    EXPECT_TRUE(refused.data.empty());
    EXPECT_TRUE(isUnlocked().passed());
    EXPECT_EQ(*sim::drive::faults("F1"), "");

    // A refused password command changes nothing.
    ASSERT_TRUE(sim::drive::setFaults("F1", "refuse=1"));
    EXPECT_FALSE(DriveCommands{handle}.authUser(DeviceDefaults::kDefaultUserPassword));
    // Asks the simulator itself, not the drive over HID, so the check needs no further command.
    EXPECT_FALSE(sim::drive::status("F1")->unlocked);
}

TEST_F(DriveFaultsTest, NoStatusLeavesTheHostWaiting)
{
    const std::string trace = world.startTrace();
    ASSERT_TRUE(sim::drive::setFaults("F1", "nostatus=1"));
    const Exchange ex = isUnlocked();
    // A read that times out is no failed transfer to collect(), so carried stays true and only the
    // status is missing.
    EXPECT_TRUE(ex.carried);
    EXPECT_FALSE(ex.gotStatus);
    EXPECT_EQ(ex.data.size(), 1u);
    const auto lines = world.traceLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("hid F1 out 0055534243", 0), 0u);
    EXPECT_EQ(lines[1].rfind("hid F1 in 00", 0), 0u);
    // The write side: the data phase is taken, no status follows.
    ASSERT_TRUE(sim::drive::setFaults("F1", "nostatus=1"));
    EXPECT_FALSE(setAddress().gotStatus);
    EXPECT_TRUE(setAddress().passed());
}

TEST_F(DriveFaultsTest, FloodSendsTooManyDataReports)
{
    struct Case
    {
        const char* words;
        std::size_t reports;
    };
    // A plain flood sends 17 data reports where one is due; floodreports=6 makes it 6. Both stay
    // below the 64 that collect() allows for, so it still reaches the status.
    for (const Case& c : {Case{"flood=1", 17}, Case{"flood=1 floodreports=6", 6}})
    {
        ASSERT_TRUE(sim::drive::setFaults("F1", c.words));
        const Exchange ex = isUnlocked();
        EXPECT_TRUE(ex.gotStatus) << c.words;
        EXPECT_EQ(ex.data.size(), c.reports) << c.words;
    }
    // After a write, the host expects the status and gets a data report.
    ASSERT_TRUE(sim::drive::setFaults("F1", "flood=1"));
    const Exchange ex = setAddress();
    EXPECT_EQ(ex.data.size(), 17u);
}

TEST_F(DriveFaultsTest, BadStatusSendsAStatusWhoseByteFiveIsNotZero)
{
    ASSERT_TRUE(sim::drive::setFaults("F1", "badstatus=1"));
    const Exchange ex = isUnlocked();
    EXPECT_FALSE(ex.gotStatus);
    // isStatus() compares five bytes, the last a zero, so collect() files the spoiled status as
    // data: one real answer plus this one makes two.
    ASSERT_EQ(ex.data.size(), 2u);
    EXPECT_EQ(std::string(ex.data[1].begin() + 1, ex.data[1].begin() + 5), "USBS");
    EXPECT_NE(ex.data[1][5], 0);
}

TEST_F(DriveFaultsTest, UnplugMidCommandLeavesTheBus)
{
    ASSERT_TRUE(sim::drive::setFaults("F1", "unplug=2"));
    EXPECT_TRUE(isUnlocked().passed());
    // Written by hand, since writeCommand() would not tell which report failed: the command is
    // still taken, and its data report finds the drive gone.
    ASSERT_EQ(bus().write(handle, commandReport(true, kStorage, 0xA4, 4)), platform::IoStatus::Ok);
    EXPECT_EQ(bus().write(handle, dataReports(kStorage, 0xA4, offsetBytes(0))[0]),
              platform::IoStatus::Failed);
    EXPECT_EQ(platform::lastError(), platform::error::kDeviceNotConnected);
    Report r{};
    EXPECT_EQ(bus().read(handle, r, 30000), platform::IoStatus::Failed);
    EXPECT_FALSE(sim::drive::status("F1")->plugged);
    std::vector<std::string> paths;
    ASSERT_EQ(bus().listInterfaces(paths), platform::EnumStatus::Ok);
    EXPECT_TRUE(std::find(paths.begin(), paths.end(), sim::drive::hidPath("F1")) == paths.end());
}

TEST_F(DriveFaultsTest, OpenAndEnumerationFailuresAreUsedUp)
{
    ASSERT_TRUE(sim::drive::setFaults("F1", "openfail=2 enumfail=1"));
    std::vector<std::string> paths;
    // Each word has its own count: this call uses up enumfail, and the two opens in the loop use
    // up openfail.
    EXPECT_EQ(bus().listInterfaces(paths), platform::EnumStatus::SetUnavailable);
    EXPECT_EQ(bus().listInterfaces(paths), platform::EnumStatus::Ok);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(bus().open(sim::drive::hidPath("F1")), platform::kInvalidHidHandle);
        EXPECT_EQ(platform::lastError(), platform::error::kGenFailure);
    }
    const auto h = bus().open(sim::drive::hidPath("F1"));
    EXPECT_NE(h, platform::kInvalidHidHandle);
    bus().close(h);
}

} // namespace
