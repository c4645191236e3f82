// The SDK layer against the simulated drive: the exact reports on its wire
// trace, enumeration among decoys, a login and the hidden area, and every
// injected fault reaching the caller as its result code, without a hang.
#include "DeviceDefaults.h"
#include "DWVegaExports.h"
#include "FakeHidBus.h"
#include "SimWorld.h"
#include "sdk/SdkResult.h"
#include "sdk/VegaMultithread.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace devlibtest;

namespace
{

const char* const kSerial = "SIM0001";

// Each test starts with one simulated drive, a manual clock in place of the real one, an open
// session and an emptied log, so a test counts just its own reports, sleeps and log lines. A test
// that needs the drive unlocked must log in itself.
class SimDriveTest : public tbmtest::SimWorldTest
{
protected:
    void SetUp() override
    {
        // Addresses are remembered outside the sdk object, so they are cleared here; otherwise a
        // retry could go by an address left from an earlier test.
        VegaMultithread::ForgetAddresses();
        // install returns the clock it replaces. TearDown puts that one back, so later tests do
        // not run on this fixture's clock.
        previousClock = platform::Clock::install(clock);
        ASSERT_TRUE(world.addDrive(kSerial));
        SetDWLogger(&LogCapture::callback, nullptr);
        char list[4096] = {};
        unsigned length = 4095;
        ASSERT_EQ(sdk.Tov_enumerateDevices(list, &length), 0);
        // The list is a run of zero-terminated strings, so assigning it to a std::string keeps
        // just the first path, which is the single drive added above.
        path = list;
        session = sdk.Tov_openSession(path.c_str());
        // Handle 0 is a valid session, the first one given out; a check that treats zero as
        // failure would be wrong here.
        ASSERT_EQ(session, 0);
        // Setup logs through the same callback. Taking the lines now leaves the log empty for the
        // test body.
        LogCapture::take();
    }
    void TearDown() override
    {
        // The session is closed while the log callback and the manual clock are still in place, so
        // whatever the close logs or waits for stays inside the test.
        sdk.Tov_closeSession(session);
        SetDWLogger(nullptr, nullptr);
        platform::Clock::install(previousClock);
    }

    // One or more name=value words, separated by spaces. A failed ASSERT in this helper returns
    // from the helper alone; the calling test runs on and is marked failed.
    void faults(const std::string& words) { ASSERT_TRUE(sim::drive::setFaults(kSerial, words)); }

    // The hex of the reports the host wrote, from the wire trace.
    std::vector<std::string> hostReports()
    {
        // Returns everything in the trace so far, not just the newest reports, so a test that
        // wants one call's reports must start or clear the trace right before it. Each string
        // keeps the leading 00 byte, and two characters make one byte, so byte n begins at
        // character 2n.
        std::vector<std::string> out;
        const std::string prefix = std::string("hid ") + kSerial + " out ";
        for (const auto& line : world.traceLines())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line.substr(prefix.size()));
        return out;
    }

    // The length goes with the bytes, so no terminator is counted in the password. The result says
    // that the command was carried out; whether the drive opened has to be asked with
    // Tov_isUnlocked.
    int login()
    {
        const std::string password = DeviceDefaults::kDefaultUserPassword;
        return sdk.Tov_doAuthUser(session, reinterpret_cast<const std::uint8_t*>(password.data()),
                                  static_cast<int>(password.size()));
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(2000);
    std::shared_ptr<platform::Clock> previousClock;
    VegaMultithread sdk;
    std::string path;
    int session = -1;
};

// Takes a count of bytes, not characters: zeros(39) is 78 digits.
std::string zeros(std::size_t bytes)
{
    return std::string(bytes * 2, '0');
}

TEST_F(SimDriveTest, AddressCommandOnTheWire)
{
    world.startTrace();
    ASSERT_EQ(sdk.Tov_setReadAddress(session, 0x1200), 0);
    const auto reports = hostReports();
    ASSERT_EQ(reports.size(), 2u);
    // After the leading 00 byte the report is always filled up to 64 bytes: here 4 + 4 + 4 + 3 +
    // 10 bytes of command, then 39 zeros. The 0014 near the end of the command is 20, the 16-byte
    // header plus the 4-byte offset in the second report.
    EXPECT_EQ(reports[0], "00"
                          "55534243"
                          "10109e93"
                          "24000000"
                          "00"
                          "00"
                          "0a"
                          "e50040a4000000001400" +
                              zeros(39));
    // Header, the offset big-endian, 44 zero bytes.
    EXPECT_EQ(reports[1], "00"
                          "65534154412d4141"
                          "5550"
                          "40"
                          "00"
                          "a4"
                          "00"
                          "0014"
                          "00001200" +
                              zeros(44));
}

TEST_F(SimDriveTest, ChunkWriteAndReadOnTheWire)
{
    // The sector is erased and the write address set before the trace starts, so the six reports
    // counted below belong to the chunk write alone.
    ASSERT_EQ(sdk.Tov_eraseSector(session, 0), 0);
    ASSERT_EQ(sdk.Tov_setWriteAddress(session, 0x100), 0);
    std::uint8_t chunk[256];
    // Descending values differ at every position, so a shifted, swapped or repeated byte makes the
    // comparison after the read fail.
    for (int i = 0; i < 256; ++i)
        chunk[i] = static_cast<std::uint8_t>(255 - i);
    const std::string trace = world.startTrace();
    ASSERT_EQ(sdk.Tov_writeChunk(session, chunk), 0);
    auto reports = hostReports();
    // A 16-byte header and 256 chunk bytes make 272, which is the 0110 in both the command and the
    // header. At 64 bytes a report, four reports carry 256 of them and the fifth carries the last
    // 16.
    ASSERT_EQ(reports.size(), 6u) << "command report and five data reports";
    EXPECT_EQ(reports[0].substr(0, 26), "0055534243"
                                        "10109e93"
                                        "20010000");
    // Character 32 is byte 16: the leading 00, twelve bytes checked above and three more come
    // before it.
    EXPECT_EQ(reports[0].substr(32, 20), "e50040a3000000011000");
    EXPECT_EQ(reports[1].substr(0, 34), "00"
                                        "65534154412d4141"
                                        "5550"
                                        "40"
                                        "00"
                                        "a3"
                                        "00"
                                        "0110");
    // The offset skips the leading 00 byte and the 16 remaining chunk bytes, which leaves 48 bytes
    // of the report.
    EXPECT_EQ(reports[5].substr(2 + 2 * 16), zeros(48)) << "the chunk's last 16 bytes, then the zero trailer";

    ASSERT_EQ(sdk.Tov_setReadAddress(session, 0x100), 0);
    // Deleting the trace file after the address command, and before the read, drops the write and
    // address reports, so the counts below cover the read alone.
    std::remove(trace.c_str());
    std::uint8_t back[256] = {};
    ASSERT_EQ(sdk.Tov_readChunk(session, back), 0);
    EXPECT_EQ(std::memcmp(back, chunk, 256), 0);
    reports = hostReports();
    ASSERT_EQ(reports.size(), 1u) << "a read sends its command report only";
    EXPECT_EQ(reports[0].substr(0, 52), "0055534243"
                                        "1b1b1b1b"
                                        "00020000"
                                        "80"
                                        "00"
                                        "0a"
                                        "e50040a1000000011000");
    std::vector<std::string> in;
    const std::string prefix = std::string("hid ") + kSerial + " in ";
    for (const auto& line : world.traceLines())
        if (line.rfind(prefix, 0) == 0)
            in.push_back(line.substr(prefix.size()));
    ASSERT_EQ(in.size(), 6u) << "five data reports and the status report";
    EXPECT_EQ(in[5].substr(0, 12), "0055534253"
                                   "00")
        << "USBS and a zero";
    // Character 28 is byte 14, counting the leading 00 as byte 0.
    EXPECT_EQ(in[5].substr(28, 2), "00") << "status passed";
}

TEST_F(SimDriveTest, EnumerationPassesOverDecoys)
{
    // This decoy shares the drive's vendor id and differs in the product id by one, so matching on
    // the vendor alone would list it. The next decoy differs in both.
    ASSERT_TRUE(sim::host::addHidDecoy(0x1E1D, 0x6001));
    ASSERT_TRUE(sim::host::addHidDecoy(0x046D, 0xC52B));
    char list[4096] = {};
    unsigned length = 4095;
    ASSERT_EQ(sdk.Tov_enumerateDevices(list, &length), 0);
    EXPECT_EQ(std::string(list), path);
    // Index path.size() holds the path's own terminator, and the zero after it is the empty string
    // that ends the list.
    EXPECT_EQ(list[path.size() + 1], 0) << "one drive, then the empty string";
    // The returned length counts the path and both terminators, then doubles: a path of 30
    // characters gives 2 * 32 = 64.
    EXPECT_EQ(length, 2 * (path.size() + 2));
}

TEST_F(SimDriveTest, LoginUnlocksAndTheHiddenAreaReadsBack)
{
    EXPECT_FALSE(sdk.Tov_isUnlocked(session));
    ASSERT_EQ(login(), 0);
    EXPECT_TRUE(sdk.Tov_isUnlocked(session));
    const auto hidden = sim::drive::readHidden(kSerial);
    ASSERT_TRUE(hidden);
    // 12288 bytes are 48 chunks of 256. The loop sets the address before each read, the last one
    // being 256 * 47 = 12032.
    std::string read(12288, '\0');
    for (int k = 0; k < 48; ++k)
    {
        ASSERT_EQ(sdk.Tov_setReadAddress(session, 256 * k), 0);
        ASSERT_EQ(sdk.Tov_readChunk(session, reinterpret_cast<std::uint8_t*>(&read[256 * k])), 0);
    }
    EXPECT_EQ(read, *hidden);
    ASSERT_EQ(sdk.Tov_doUnAuth(session), 0);
    EXPECT_FALSE(sdk.Tov_isUnlocked(session));
}

TEST_F(SimDriveTest, WrongPasswordIsCarriedOutOnceAndLeavesTheDriveLocked)
{
    // The drive takes a wrong password as a command and stays locked: the
    // lock state, not the transfer, tells the caller the password was wrong.
    const std::string wrong = "not-the-password";
    EXPECT_EQ(sdk.Tov_doAuthUser(session, reinterpret_cast<const std::uint8_t*>(wrong.data()),
                                 static_cast<int>(wrong.size())),
              0);
    EXPECT_FALSE(sdk.Tov_isUnlocked(session));
    // The count covers the whole life of the drive: one command for the login and one for the lock
    // query above, and none from the setup. Another query placed before this line would change it.
    EXPECT_EQ(sim::drive::status(kSerial)->commands, 2u) << "one command each, nothing retried";
}

// The logged code and the returned code are kept apart because a retry can hide the first:
// nostatus=1 logs TOV_ERROR for the first attempt, yet the caller gets 0. A refusal is not retried
// away and comes back as it is.
struct FaultCase
{
    const char* words;
    int firstAttempt; // the code of the failure line of the first attempt
    int result;       // what the caller gets (a one-shot fault is retried away)
};

TEST_F(SimDriveTest, EveryInjectedFaultReachesTheCaller)
{
    const FaultCase cases[] = {
        {"refuse=1", TOV_REFUSED, TOV_REFUSED},
        {"nostatus=1", TOV_ERROR, 0},
        {"badstatus=1", TOV_ERROR, 0},
        {"flood=1", TOV_ERROR, 0},
    };
    for (const FaultCase& c : cases)
    {
        faults(c.words);
        // Drops older lines, so a failure line left by the previous case cannot satisfy this one.
        LogCapture::take();
        EXPECT_EQ(sdk.Tov_setReadAddress(session, 0x200), c.result) << c.words;
        const auto lines = LogCapture::take();
        // TOV_REFUSED has no name in the log's table, so its line shows the number -6 in place of
        // a name.
        const std::string expected =
            c.firstAttempt == TOV_REFUSED ? "sdkErrCode: undocumented: -6" : "sdkErrCode: TOV_ERROR";
        bool seen = false;
        for (const auto& line : lines)
            seen = seen || (line.find("Vega SDK function Tov_setReadAddress failed.") == 0 &&
                            line.find(expected) != std::string::npos);
        EXPECT_TRUE(seen) << c.words;
    }

    // A flood on a read: more data reports than the reply may hold.
    faults("flood=1 floodreports=6");
    std::uint8_t chunk[256];
    ASSERT_EQ(sdk.Tov_setReadAddress(session, 0), 0);
    LogCapture::take();
    // The fault is armed again because it fires once and the address command above has used it up.
    // A normal read brings five data reports, so six overrun the reply.
    faults("flood=1 floodreports=6");
    EXPECT_EQ(sdk.Tov_readChunk(session, chunk), 0) << "retried at its own address";
    bool space = false;
    for (const auto& line : LogCapture::take())
        space = space ||
                line.find("Tov_readChunk failed. sdkErrCode: TOV_INSUFFICIENT_SPACE") != std::string::npos;
    EXPECT_TRUE(space);
    // Matching the first 256 bytes of the hidden area shows that the retry read from address 0
    // again and did not move on to the next chunk.
    EXPECT_EQ(std::memcmp(chunk, sim::drive::readHidden(kSerial)->data(), 256), 0);
}

TEST_F(SimDriveTest, OneAttemptCallsShowTheFaultItself)
{
    faults("nostatus=1");
    // A bool has no room for an error code, so a failed query reads as locked.
    EXPECT_FALSE(sdk.Tov_isUnlocked(session));
    faults("flood=1");
    EXPECT_FALSE(sdk.Tov_isUnlocked(session));
    faults("enumfail=1");
    char list[256] = {};
    unsigned length = 255;
    EXPECT_EQ(sdk.Tov_enumerateDevices(list, &length), TOV_NO_DEVICE_SET);
}

TEST_F(SimDriveTest, OpenFailuresAndAPulledDriveFailWithoutHanging)
{
    faults("openfail=5");
    // sleptMs is a running total, so the wait for this open is the difference between two
    // readings.
    const std::uint64_t slept = clock->sleptMs();
    EXPECT_EQ(sdk.Tov_openSession(path.c_str()), TOV_FAILED);
    EXPECT_EQ(clock->sleptMs() - slept, 1500u);

    faults("unplug=1");
    EXPECT_EQ(sdk.Tov_setReadAddress(session, 0), TOV_FAILED);
    const auto lines = LogCapture::take();
    bool gone = false;
    // 1167 is the Windows code for a device that is not connected. The log line keeps TOV_ERROR
    // and this system code, while the caller gets TOV_FAILED.
    for (const auto& line : lines)
        gone = gone || line.find("Tov_setReadAddress failed. sdkErrCode: TOV_ERROR; osErrCode: 1167") !=
                           std::string::npos;
    EXPECT_TRUE(gone);
}

} // namespace
