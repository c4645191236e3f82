// The HID transport against a scripted bus: the exact reports of write and
// read commands, the status report's verdict, reply sizes, time limits,
// sessions and the enumeration's filter and passes.
#include "FakeHidBus.h"

#include "hid/HidTransport.h"
#include "sdk/SdkResult.h"

#include <cryptopp/sha.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>

using namespace devlibtest;

namespace
{

// The fake bus opens a device by comparing the whole path, so the listing and openSession() have
// to use the same string.
const char* const kDrivePath = "\\\\?\\hid#vid_1e1d&pid_6000#A1&0#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// Reads four bytes, lowest first: 24 00 00 00 in hex gives 36. The top byte is widened before its
// shift because a value of 0x80 or more, moved up by 24 bits, would overflow a signed int.
std::uint32_t le32(const Report& r, std::size_t at)
{
    return r[at] | r[at + 1] << 8 | r[at + 2] << 16 | std::uint32_t(r[at + 3]) << 24;
}

class HidTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scope.bus->devices.push_back({kDrivePath});
        session = transport.openSession(kDrivePath);
        ASSERT_GE(session, 0);
    }
    // The session table is shared by the whole process, as the static sessionHandle() shows. An
    // entry left open here would give the next test's SetUp another number than 0. Closing entries
    // that are already free does no harm.
    void TearDown() override
    {
        for (int s = 0; s < HidTransport::kSessionCount; ++s)
            transport.closeSession(s);
    }

    // Declared before the transport so that it is destroyed after it: the fake bus and clock stay
    // installed for as long as the transport exists.
    FakeBusScope scope;
    HidTransport transport;
    int session = -1;
};

TEST_F(HidTransportTest, AddressWriteIsOneCommandReportAndOneDataReport)
{
    ASSERT_EQ(transport.sendStoreOffset(session, 0x1200, 0xA4), TOV_OK);
    const auto& w = scope.bus->written;
    ASSERT_EQ(w.size(), 2u);
    const Report& cmd = w[0];
    EXPECT_EQ(cmd[0], 0);
    EXPECT_EQ(std::memcmp(cmd.data() + 1, "USBC", 4), 0);
    EXPECT_EQ(cmd[5], 0x10);
    EXPECT_EQ(cmd[6], 0x10);
    EXPECT_EQ(cmd[7], 0x9E);
    EXPECT_EQ(cmd[8], 0x93);
    // The length counts 16 header bytes, the 4-byte offset and 16 trailing bytes. The command
    // block further down carries 20 instead, which leaves the trailing bytes out.
    EXPECT_EQ(le32(cmd, 9), 36u);
    EXPECT_EQ(cmd[13], 0x00);
    EXPECT_EQ(cmd[14], 0);
    EXPECT_EQ(cmd[15], 10);
    // The block starts at byte 16 of the report, so its bytes 2 and 3 are the client and index the
    // fake bus picks up at 18 and 19, and its bytes 7 and 8 are the length at 23 and 24.
    const std::array<std::uint8_t, 10> block = {0xE5, 0, 0x40, 0xA4, 0, 0, 0, 0x00, 20, 0};
    EXPECT_EQ(std::memcmp(cmd.data() + 16, block.data(), 10), 0);
    for (std::size_t i = 26; i < 65; ++i)
        EXPECT_EQ(cmd[i], 0) << i;

    const Report& data = w[1];
    const std::uint8_t header[16] = {'e', 'S', 'A',  'T', 'A',  '-', 'A', 'A',
                                     'U', 'P', 0x40, 0,   0xA4, 0,   0,   20};
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(std::memcmp(data.data() + 1, header, 16), 0);
    // The offset travels with its high byte first, 0x1200 as 00 00 12 00, unlike the length at
    // byte 9 of the command, which has its low byte first.
    const std::uint8_t offset[4] = {0x00, 0x00, 0x12, 0x00};
    EXPECT_EQ(std::memcmp(data.data() + 17, offset, 4), 0);
    for (std::size_t i = 21; i < 65; ++i)
        EXPECT_EQ(data[i], 0) << i;
}

TEST_F(HidTransportTest, ChunkWriteIsFiveDataReportsOfHeaderChunkAndTrailer)
{
    std::uint8_t chunk[256];
    // The XOR gives 256 different byte values, so a byte that is lost, shifted or swapped shows up
    // in the compare.
    for (int i = 0; i < 256; ++i)
        chunk[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    std::vector<std::uint8_t> seen;
    scope.bus->controller = [&](std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>& data)
    {
        if (!data.empty())
            seen = data;
        return Answer{};
    };
    ASSERT_EQ(transport.writeChunk(session, chunk), TOV_OK);
    const auto& w = scope.bus->written;
    ASSERT_EQ(w.size(), 6u);
    // 0x120 is 288: 16 header bytes, 256 of the chunk and 16 trailing bytes. At 64 bytes a report
    // that takes five. The 0x0110 in bytes 23 and 24 is 272, without the trailing bytes.
    EXPECT_EQ(le32(w[0], 9), 0x120u);
    EXPECT_EQ(w[0][23], 0x01);
    EXPECT_EQ(w[0][24], 0x10);
    std::vector<std::uint8_t> stream;
    // Drops the leading zero byte of each report, so that stream offsets count from the header.
    // Five times 64 gives 320, of which the header and chunk fill the first 272.
    for (int i = 1; i <= 5; ++i)
        stream.insert(stream.end(), w[i].begin() + 1, w[i].end());
    ASSERT_EQ(stream.size(), 320u);
    EXPECT_EQ(stream[14], 0x01);
    EXPECT_EQ(stream[15], 0x10);
    EXPECT_EQ(std::memcmp(stream.data() + 16, chunk, 256), 0);
    for (std::size_t i = 272; i < 320; ++i)
        EXPECT_EQ(stream[i], 0) << i;
    EXPECT_EQ(seen, std::vector<std::uint8_t>(chunk, chunk + 256));
}

TEST_F(HidTransportTest, ChunkReadTakesTheChunkFromOffsetSixteenOfTheReply)
{
    // 16 bytes before the chunk plus its 256, which the fake bus spreads over five reports.
    // Multiplying by 7 makes neighbouring bytes differ, so a chunk taken from the wrong offset
    // cannot match.
    std::vector<std::uint8_t> reply(272);
    for (int i = 0; i < 272; ++i)
        reply[i] = static_cast<std::uint8_t>(i * 7);
    scope.bus->controller = [&](std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>&)
    {
        Answer a;
        a.reply = reply;
        return a;
    };
    std::uint8_t chunk[256] = {};
    ASSERT_EQ(transport.readChunk(session, chunk), TOV_OK);
    EXPECT_EQ(std::memcmp(chunk, reply.data() + 16, 256), 0);
    const Report& cmd = scope.bus->written.at(0);
    EXPECT_EQ(scope.bus->written.size(), 1u);
    EXPECT_EQ(le32(cmd, 5), 0x1B1B1B1Bu);
    EXPECT_EQ(le32(cmd, 9), 512u);
    // This byte tells the directions apart: 0x80 for a read, 0x00 for a write. The fake bus waits
    // for data reports after a 0x00 and answers at once otherwise.
    EXPECT_EQ(cmd[13], 0x80);
    EXPECT_EQ(cmd[18], 0x40);
    EXPECT_EQ(cmd[19], 0xA1);
    EXPECT_EQ(cmd[23], 0x01);
    EXPECT_EQ(cmd[24], 0x10);
}

TEST_F(HidTransportTest, PasswordIsSentAsItsSha256)
{
    const std::string password = "secret";
    std::vector<std::uint8_t> seen;
    scope.bus->controller = [&](std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>& data)
    {
        if (!data.empty())
            seen = data;
        return Answer{};
    };
    ASSERT_EQ(transport.sendPasswordHash(session, reinterpret_cast<const std::uint8_t*>(password.data()),
                                         static_cast<int>(password.size()), 0x55),
              TOV_OK);
    std::uint8_t digest[32];
    CryptoPP::SHA256().CalculateDigest(digest, reinterpret_cast<const std::uint8_t*>(password.data()),
                                       password.size());
    // The payload must be the 32 digest bytes and nothing else. With 16 bytes before and 16 after,
    // it fills one data report exactly.
    EXPECT_EQ(seen, std::vector<std::uint8_t>(digest, digest + 32));
    // Looks through the command report as well as the data, since the plain password must not
    // appear in either.
    for (const Report& r : scope.bus->written)
        EXPECT_EQ(std::search(r.begin(), r.end(), password.begin(), password.end()), r.end());
}

struct ReplyCase
{
    const char* name;
    Answer answer;
    bool write;
    int expected;
};

TEST_F(HidTransportTest, TheStatusReportDecidesEveryCommand)
{
    Answer refused;
    refused.status = 1;
    Answer phaseError;
    phaseError.status = 2;
    Answer marker;
    marker.badStatusMarker = true;
    Answer silent;
    // With nothing queued, the fake bus reports a time-out at once, so this case costs no real
    // waiting.
    silent.sendStatus = false;
    Answer sixReports;
    // Forces the number of data reports whatever the reply holds. A chunk reply of 272 bytes needs
    // five, so five pass and the sixth is already one too many.
    sixReports.dataReports = 6;
    Answer flood;
    flood.dataReports = 17;
    Answer fiveReports;
    fiveReports.dataReports = 5;
    const ReplyCase cases[] = {
        {"write refused", refused, true, TOV_REFUSED},
        {"write phase error", phaseError, true, TOV_REFUSED},
        {"write marker byte", marker, true, TOV_ERROR},
        {"write no status", silent, true, TOV_ERROR},
        {"read refused", refused, false, TOV_REFUSED},
        {"read no status", silent, false, TOV_ERROR},
        {"read five reports", fiveReports, false, TOV_OK},
        {"read six reports", sixReports, false, TOV_INSUFFICIENT_SPACE},
        {"read flood", flood, false, TOV_INSUFFICIENT_SPACE},
    };
    // The cases share one session, so each also shows that the failure before it left the session
    // usable. The fake bus empties its queue on a new command, and the leftovers of a flood cannot
    // reach the next case.
    for (const ReplyCase& c : cases)
    {
        scope.bus->controller = [&](std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>&)
        { return c.answer; };
        // The bus counts cancels over the whole test, so the silent cases have to compare with the
        // count before their own command.
        const int cancelsBefore = scope.bus->cancels;
        std::uint8_t chunk[256] = {};
        const int result =
            c.write ? transport.sendStoreOffset(session, 0, 0xA4) : transport.readChunk(session, chunk);
        EXPECT_EQ(result, c.expected) << c.name;
        if (!c.answer.sendStatus)
        {
            EXPECT_GT(scope.bus->cancels, cancelsBefore) << c.name << ": the pending read is cancelled";
        }
    }
}

TEST_F(HidTransportTest, ShortChunkReplyIsAnErrorAndShowsNoStaleBytes)
{
    Answer shortReply;
    // One report of 64 bytes with a passing status: the command succeeds, but 272 bytes were
    // needed, so the chunk counts as failed.
    shortReply.reply.assign(64, 0xAB);
    scope.bus->controller = [&](std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>&)
    { return shortReply; };
    std::uint8_t chunk[256] = {};
    EXPECT_EQ(transport.readChunk(session, chunk), TOV_ERROR);

    // A short lock-state reply leaves the unanswered bytes as filler, so the
    // state reads as unknown rather than as leftovers.
    Answer oneByte;
    // A 3 means unlocked when it stands at byte 20, but here it is byte 0. The fake bus fills the
    // rest of the report with zeros, and a 0 at byte 20 gives -1.
    oneByte.reply.assign(1, 0x03);
    scope.bus->controller = [&](std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>&)
    { return oneByte; };
    EXPECT_EQ(transport.isUnlocked(session), -1);
}

TEST_F(HidTransportTest, ReadOfNoBytesNeedsNoBuffer)
{
    // The drive answers with data anyway; none of it has anywhere to go.
    scope.bus->controller = [](std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>&)
    {
        Answer a;
        a.reply.assign(64, 0xAB);
        return a;
    };
    int readLen = 0;
    // No length, no buffer and a report of 64 bytes on its way: the call has to take the data off
    // the bus and still succeed.
    EXPECT_EQ(transport.transact(session, 0x30, 0x20, 0, nullptr, &readLen, nullptr), TOV_OK);
    EXPECT_EQ(transport.readAndDrop(session, 0x30, 0x20, 0), TOV_OK);
    EXPECT_EQ(scope.bus->written.size(), 2u);
}

TEST_F(HidTransportTest, LockStateIsByteTwentyOfTheReply)
{
    const std::pair<std::uint8_t, int> cases[] = {{3, 1},  {4, 0},  {0, -1},   {1, -1},
                                                  {2, -1}, {5, -1}, {0xFF, -1}};
    // Just 3 and 4 are known states. Their neighbours 2 and 5 and the extremes 0 and 0xFF must
    // give -1, so that an odd reply is not taken for locked or unlocked.
    for (const auto& [byte, expected] : cases)
    {
        // The byte is captured under its own name because C++17 does not let a lambda capture a
        // structured binding directly.
        scope.bus->controller = [&, byte = byte](std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>&)
        {
            Answer a;
            a.reply.assign(64, 0);
            a.reply[20] = byte;
            return a;
        };
        EXPECT_EQ(transport.isUnlocked(session), expected) << int(byte);
    }
}

TEST_F(HidTransportTest, StoreOffsetRangeIsCheckedBeforeAnythingIsSent)
{
    // The highest offset accepted: a 256-byte chunk placed there ends at 0x3000.
    EXPECT_EQ(transport.sendStoreOffset(session, 0x2F00, 0xA4), TOV_OK);
    const std::size_t sent = scope.bus->written.size();
    // The next chunk position, one byte past the highest offset, and a negative multiple of 256
    // that an alignment check alone would let through.
    for (int bad : {0x3000, 0x2F01, -256})
        EXPECT_EQ(transport.sendStoreOffset(session, bad, 0xA4), TOV_INVALID_ARG) << bad;
    EXPECT_EQ(scope.bus->written.size(), sent);
}

TEST_F(HidTransportTest, DriveThatStopsTakingReportsDoesNotHangTheWrite)
{
    // The command report is taken, then the data report blocks while the fake bus moves the manual
    // clock on by an hour. The time limit passes without real waiting, but a cancel must follow,
    // or the write would not return.
    scope.bus->stallDataReports = true;
    EXPECT_EQ(transport.sendStoreOffset(session, 0x100, 0xA4), TOV_ERROR);
    EXPECT_GE(scope.bus->cancels, 1);
    scope.bus->stallDataReports = false;
    EXPECT_EQ(transport.sendStoreOffset(session, 0x100, 0xA4), TOV_OK) << "the next command starts afresh";
}

TEST_F(HidTransportTest, SessionTableHoldsThreeAndClosingIsForgiving)
{
    // SetUp already holds entry 0, so two more sessions fill the table.
    EXPECT_EQ(transport.openSession(kDrivePath), 1);
    EXPECT_EQ(transport.openSession(kDrivePath), 2);
    EXPECT_EQ(transport.openSession(kDrivePath), TOV_INSUFFICIENT_SPACE);
    EXPECT_EQ(transport.closeSession(5), TOV_OK);
    EXPECT_EQ(transport.closeSession(1), TOV_OK);
    EXPECT_EQ(transport.closeSession(1), TOV_OK);
    EXPECT_EQ(transport.openSession(kDrivePath), 1) << "the lowest free entry";
    // A full table is reported before the path is tried. Once entry 2 is free again, the same path
    // gives TOV_ERROR.
    EXPECT_EQ(transport.openSession("\\\\?\\hid#nothing"), TOV_INSUFFICIENT_SPACE);
    transport.closeSession(2);
    EXPECT_EQ(transport.openSession("\\\\?\\hid#nothing"), TOV_ERROR);
    EXPECT_EQ(HidTransport::sessionHandle(2), platform::kInvalidHidHandle)
        << "a failed open keeps the entry free";
    std::uint8_t chunk[256];
    // Unlike closeSession(), which accepts a number outside the table, a command refuses it.
    EXPECT_EQ(transport.readChunk(7, chunk), TOV_INVALID_ARG);
}

TEST_F(HidTransportTest, EnumerationListsOnlyTheFamilyInBothPasses)
{
    const std::string second = "\\\\?\\hid#vid_1e1d&pid_6000#B2&0#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    scope.bus->devices.push_back({"\\\\?\\hid#vid_1e1d&pid_6001#decoy", 0x1E1D, 0x6001});
    scope.bus->devices.push_back({"\\\\?\\hid#vid_046d&pid_c52b#mouse", 0x046D, 0xC52B});
    scope.bus->devices.push_back({second});
    // Matches the family by its ids but cannot be opened, so it is left out of the count.
    scope.bus->devices.push_back({"\\\\?\\hid#vid_1e1d&pid_6000#C3", 0x1E1D, 0x6000, false});

    unsigned size = 0;
    EXPECT_EQ(transport.TOV_FL_enumerateDevices(nullptr, &size), 2);
    // Two bytes for each UTF-16 unit: both paths with their terminators and one more zero for the
    // end of the list. At 69 characters a path, that is 2 * (1 + 70 + 70) = 282.
    const unsigned expected =
        2 * (1 + static_cast<unsigned>(std::strlen(kDrivePath) + 1 + second.size() + 1));
    EXPECT_EQ(size, expected);

    // Filled with 0xFFFF so that the zeros checked below must have been written by the call.
    std::vector<char16_t> list(4096, 0xFFFF);
    unsigned capacity = 8192;
    EXPECT_EQ(transport.listDevicePaths(list.data(), &capacity), 0);
    EXPECT_EQ(capacity, expected);
    std::u16string first(list.data());
    EXPECT_EQ(first.size(), std::strlen(kDrivePath));
    std::u16string next(list.data() + first.size() + 1);
    EXPECT_EQ(next.size(), second.size());
    EXPECT_EQ(list[first.size() + 1 + next.size() + 1], 0) << "an empty string ends the list";
    // The one handle still open is the session from SetUp.
    EXPECT_EQ(scope.bus->opens, scope.bus->closes + 1) << "every handle opened by the walk is closed";

    unsigned small = 10;
    EXPECT_EQ(transport.listDevicePaths(list.data(), &small), 2) << "too small: the count, capacity 0";
    EXPECT_EQ(small, 0u);

    // Buffer and size have to agree: a buffer with size 0 is refused, and so is a size without a
    // buffer.
    unsigned none = 0;
    EXPECT_EQ(transport.TOV_FL_enumerateDevices(list.data(), &none), TOV_INVALID_ARG);
    unsigned some = 4;
    EXPECT_EQ(transport.TOV_FL_enumerateDevices(nullptr, &some), TOV_INVALID_ARG);
    scope.bus->enumStatus = platform::EnumStatus::SetUnavailable;
    unsigned count = 0;
    EXPECT_EQ(transport.TOV_FL_enumerateDevices(nullptr, &count), TOV_NO_DEVICE_SET);
}

// A count pass that needs more than the fill buffer, then drives that leave
// before the fill pass: the list handed out is the fill's, and nothing past
// the fill buffer reaches the caller.
TEST(HidTransportDrivesLeaving, ListNeverReachesPastTheFillBuffer)
{
    FakeBusScope scope;
    HidTransport transport;
    for (int i = 0; i < 64; ++i)
    {
        char path[96];
        std::snprintf(path, sizeof path,
                      "\\\\?\\hid#vid_1e1d&pid_6000#SERIAL%02d&0#{4d1e55b2-f16f-11cf-88cb-001111000030}", i);
        scope.bus->devices.push_back({path});
    }
    unsigned size = 0;
    ASSERT_EQ(transport.TOV_FL_enumerateDevices(nullptr, &size), 64);
    // Each path has 75 characters and a terminator, so 64 of them and the final zero make 4865
    // units or 9730 bytes. The caller's 10000 bytes below are enough for that count.
    ASSERT_GT(size, 8200u) << "the count outgrows the fill buffer";
    int lists = 0;
    // Once the fill pass has its listing, all but four of them go.
    scope.bus->afterList = [&]
    {
        // The counter starts after the size query above, so 0 is the count pass and 1 the fill
        // pass. The hook runs once the 64 paths are copied out but before they are opened, and the
        // opens of 60 of them then fail.
        if (lists++ == 1)
            scope.bus->devices.resize(4);
    };

    std::vector<char16_t> list(5000, 0xABAB);
    unsigned capacity = 10000;
    EXPECT_EQ(transport.listDevicePaths(list.data(), &capacity), 0);
    EXPECT_LE(capacity, 8200u);
    // The limit is in bytes and the list in 16-bit units, so the first unit past it is 4100. The
    // fill pattern must still stand from there on.
    for (std::size_t i = 8200 / 2; i < list.size(); ++i)
        ASSERT_EQ(list[i], 0xABAB) << "unit " << i << " lies past the fill buffer";
    std::size_t at = 0;
    int paths = 0;
    while (list[at] != 0)
    {
        at += std::u16string(list.data() + at).size() + 1;
        ++paths;
    }
    EXPECT_EQ(paths, 4);
}

TEST(HidTransportNoDrive, EmptyBusGivesTheEmptyList)
{
    FakeBusScope scope;
    HidTransport transport;
    unsigned size = 0;
    EXPECT_EQ(transport.TOV_FL_enumerateDevices(nullptr, &size), 0);
    // An empty list is still one terminating zero, two bytes long.
    EXPECT_EQ(size, 2u);
    char16_t list[16];
    unsigned capacity = sizeof list;
    // Result 0 with capacity 0 means that nothing was found. A buffer that is too small also sets
    // capacity 0, but returns the number of drives.
    EXPECT_EQ(transport.listDevicePaths(list, &capacity), 0);
    EXPECT_EQ(capacity, 0u);
}

} // namespace
