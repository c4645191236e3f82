// The simulated drive's HID transport as the platform bus carries it: exact
// framing on the wire, status reports, malformed commands, enumeration and a
// drive that leaves the bus.
#include "HidWire.h"
#include "SimWorld.h"

#include "platform/SystemErrors.h"

#include <algorithm>

using namespace tbmtest;

namespace
{

// Talks to a simulated drive through the platform's HID bus and checks the bytes that pass in both
// directions. The fixture adds SER0001 and opens it; tests then either write raw reports, to see
// or spoil single bytes, or use the whole commands from HidWire.h. Written reports are answered by
// what the next reads return, so each test must read a command's answer to its end before it sends
// another. Printing a report as lower-case hex lets it be compared with a line of the trace, and
// the simulator's own calls confirm what reached the drive.
std::string hexOf(const Report& r)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : r)
    {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

class SimHidBusTest : public SimWorldTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.addDrive("SER0001"));
        handle = bus().open(sim::drive::hidPath("SER0001"));
        ASSERT_NE(handle, platform::kInvalidHidHandle);
    }
    void TearDown() override
    {
        // TearDown() runs even when an assertion ended SetUp() early, before a handle was there to
        // close.
        if (handle != platform::kInvalidHidHandle)
            bus().close(handle);
    }
    static platform::HidBus& bus() { return platform::HidBus::instance(); }

    platform::HidHandle handle = platform::kInvalidHidHandle;
};

TEST_F(SimHidBusTest, AddressWriteIsOneDataReportAndTheTraceShowsEveryByte)
{
    const std::string trace = world.startTrace();
    const Report command = commandReport(true, kStorage, 0xA6, 4);
    // Transfer length 36, command block length field 20.
    EXPECT_EQ(command[9], 36);
    EXPECT_EQ(command[23], 0);
    EXPECT_EQ(command[24], 20);
    const auto data = dataReports(kStorage, 0xA6, offsetBytes(0x0100));
    // Header, offset and zero bytes make 16 + 4 + 16 = 36 bytes, which fit in one report of 64.
    ASSERT_EQ(data.size(), 1u);
    ASSERT_EQ(bus().write(handle, command), platform::IoStatus::Ok);
    ASSERT_EQ(bus().write(handle, data[0]), platform::IoStatus::Ok);
    Report status{};
    ASSERT_EQ(bus().read(handle, status, 30000), platform::IoStatus::Ok);
    EXPECT_TRUE(isStatus(status));
    EXPECT_EQ(statusCode(status), 0);
    // Nothing more comes: the read answers at once.
    Report extra{};
    EXPECT_EQ(bus().read(handle, extra, 30000), platform::IoStatus::TimedOut);

    const auto lines = world.traceLines();
    // Two reports out and one in: the read that timed out leaves no line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "hid SER0001 out " + hexOf(command));
    // After the leading 00 come 64 bytes: 16 of header and 4 of offset leave 44 zeros, 16 that
    // belong to the stream and 28 of fill.
    EXPECT_EQ(lines[1],
              "hid SER0001 out 00"
              "65534154412d4141"
              "5550"
              "4000"
              "a6"
              "00"
              "0014"                           // header: client 0x40, index 0xA6, n + 16 = 20
              "00000100"                       // the offset, big-endian
                  + std::string(44 * 2, '0')); // 16 zero bytes and the zero fill
    EXPECT_EQ(lines[2], "hid SER0001 in " + hexOf(status));
}

TEST_F(SimHidBusTest, ChunkWriteIsFiveDataReportsAndLandsInTheHiddenArea)
{
    // Every byte of the chunk is different, so a lost, doubled or shifted report would show in the
    // comparison below.
    Bytes chunk(256);
    for (int i = 0; i < 256; ++i)
        chunk[i] = std::uint8_t(i);
    const Report command = commandReport(true, kStorage, 0xA3, 256);
    // The two lengths differ in value and byte order: 256 + 32 = 0x120 with the low byte first,
    // and 256 + 16 = 0x110 with the high byte first.
    EXPECT_EQ(command[9] | command[10] << 8, 0x120);
    EXPECT_EQ(command[23] << 8 | command[24], 0x0110);
    const auto data = dataReports(kStorage, 0xA3, chunk);
    ASSERT_EQ(data.size(), 5u);
    // The last report ends the 16 zero bytes and is zero-filled.
    EXPECT_TRUE(std::all_of(data[4].begin() + 1 + 32, data[4].end(), [](std::uint8_t b) { return b == 0; }));

    DriveCommands drive{handle};
    // Must come before the chunk's command report, since it is a whole command of its own and
    // cannot fall between a command and its data.
    ASSERT_TRUE(drive.setWriteAddress(0x0200));
    ASSERT_EQ(bus().write(handle, command), platform::IoStatus::Ok);
    for (const auto& r : data)
    {
        // No answer before the data phase is whole.
        Report early{};
        EXPECT_EQ(bus().read(handle, early, 30000), platform::IoStatus::TimedOut);
        ASSERT_EQ(bus().write(handle, r), platform::IoStatus::Ok);
    }
    const Exchange ex = collect(handle);
    EXPECT_TRUE(ex.passed());
    EXPECT_TRUE(ex.data.empty());

    const auto area = sim::drive::readHidden("SER0001");
    ASSERT_TRUE(area);
    // The chunk fills 0x200 to 0x2FF. The bytes just before and after still hold the 0xFF of an
    // empty area, so nothing was written beyond it.
    EXPECT_EQ(Bytes(area->begin() + 0x200, area->begin() + 0x300), chunk);
    EXPECT_EQ(std::uint8_t((*area)[0x1FF]), 0xFF);
    EXPECT_EQ(std::uint8_t((*area)[0x300]), 0xFF);
}

TEST_F(SimHidBusTest, ChunkReadIsFiveDataReportsThenTheStatus)
{
    DriveCommands drive{handle};
    ASSERT_TRUE(drive.setWriteAddress(0));
    ASSERT_TRUE(drive.writeChunk(Bytes(256, 0x5A)));
    // Reading has its own address, set apart from the write address above.
    ASSERT_TRUE(drive.setReadAddress(0));

    const Exchange ex = readCommand(handle, kStorage, 0xA1, 256);
    ASSERT_TRUE(ex.passed());
    ASSERT_EQ(ex.data.size(), 5u);
    const Bytes payload = ex.payload();
    // The answer's header ends its signature in "DN" where the host's has "UP". Client and index
    // are repeated, and 0x0110 is the 256 bytes of data plus 16.
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 16),
              (Bytes{'e', 'S', 'A', 'T', 'A', '-', 'A', 'A', 'D', 'N', 0x40, 0, 0xA1, 0, 0x01, 0x10}));
    EXPECT_EQ(Bytes(payload.begin() + 16, payload.begin() + 272), Bytes(256, 0x5A));
    // Five reports carry 320 bytes; header and data use 272, and the other 48 are zero.
    EXPECT_EQ(Bytes(payload.begin() + 272, payload.end()), Bytes(48, 0));
}

TEST_F(SimHidBusTest, StatusReportLayout)
{
    const Exchange ex = readCommand(handle, kAuth, 0x40, 64);
    ASSERT_TRUE(ex.gotStatus);
    ASSERT_EQ(ex.data.size(), 1u);
    const Report& s = ex.status;
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(std::string(s.begin() + 1, s.begin() + 5), "USBS");
    EXPECT_EQ(s[5], 0); // "USBS" and its terminating zero
    // The drive returns the tag of the command it answers, low byte first. The top byte is widened
    // before the shift to keep it out of an int's sign.
    EXPECT_EQ(s[6] | s[7] << 8 | s[8] << 16 | std::uint32_t(s[9]) << 24, kReadTag);
    // The host asked for 512 bytes and got one report of 64, so 448 are reported as not sent.
    EXPECT_EQ(statusResidue(s), 512u - 64u);
    EXPECT_EQ(statusCode(s), 0);
    EXPECT_TRUE(std::all_of(s.begin() + 15, s.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(SimHidBusTest, ReplySizesFitTheHostsFiveReports)
{
    struct Case
    {
        std::uint8_t client, index;
        std::uint16_t n;
        std::size_t reports;
    };
    // For most of these n is the size of the whole answer, so 64, 128 and 255 bytes round up to 1,
    // 2 and 4 reports. The chunk's 256 bytes have the 16-byte header on top, and 272 bytes need 5.
    const Case cases[] = {
        {kAuth, 0x40, 64, 1},     {kAuth, 0x20, 128, 2}, {kAuth, 0x53, 128, 2},
        {kStorage, 0xA1, 256, 5}, {0x00, 0x00, 255, 4},
    };
    DriveCommands drive{handle};
    for (const auto& c : cases)
    {
        // Set anew on each pass so that the chunk read starts at 0 whatever the commands before it
        // did.
        ASSERT_TRUE(drive.setReadAddress(0));
        const Exchange ex = readCommand(handle, c.client, c.index, c.n);
        EXPECT_TRUE(ex.passed()) << int(c.index);
        EXPECT_EQ(ex.data.size(), c.reports) << int(c.index);
    }
}

TEST_F(SimHidBusTest, IdentifyNamesTheDrive)
{
    const Exchange ex = readCommand(handle, 0x00, 0x00, 255);
    ASSERT_TRUE(ex.passed());
    const Bytes p = ex.payload();
    // The data begins behind the 16-byte header, with the two numbers low byte first. They are the
    // vendor and product numbers that the enumeration test finds in the drive's attributes.
    EXPECT_EQ(p[16] | p[17] << 8, 0x1E1D);
    EXPECT_EQ(p[18] | p[19] << 8, 0x6000);
    EXPECT_EQ(std::string(p.begin() + 32, p.begin() + 39), "SER0001");
}

TEST_F(SimHidBusTest, MalformedCommandsAreRefusedAndTheNextCommandWorks)
{
    struct Case
    {
        const char* what;
        // Gets both the command and its data reports, since some cases must change the two alike.
        std::function<void(Report&, std::vector<Report>&)> spoil;
        std::uint8_t expected;
    };
    // Code 2 answers a command whose form is broken, code 1 one that is well formed but asks for
    // something the drive does not do. Data reports are counted from byte 1, so byte 13 is the
    // header's index and byte 25 lies in the 16 zero bytes, which follow the 4-byte offset from
    // byte 21 on.
    const Case cases[] = {
        {"command block length 12", [](Report& c, auto&) { c[15] = 12; }, 2},
        {"opcode", [](Report& c, auto&) { c[16] = 0xE6; }, 2},
        {"logical unit", [](Report& c, auto&) { c[14] = 1; }, 2},
        {"padding", [](Report& c, auto&) { c[40] = 1; }, 2},
        {"header signature", [](Report&, auto& d) { d[0][1] = 'X'; }, 2},
        {"header index", [](Report&, auto& d) { d[0][13] = 0xA7; }, 2},
        {"non-zero trailer", [](Report&, auto& d) { d[0][25] = 1; }, 2},
        {"unknown index",
         [](Report& c, auto& d)
         {
             // The index is changed in the command and in the header. With just one of them
             // changed the two would disagree and the answer would be 2, as in the "header index"
             // case.
             c[19] = 0x99;
             d[0][13] = 0x99;
         },
         1},
        {"value byte",
         [](Report& c, auto& d)
         {
             c[20] = 1;
             d[0][14] = 1;
         },
         1},
    };
    DriveCommands drive{handle};
    for (const auto& c : cases)
    {
        // Built anew for each case, because spoil changes both in place.
        Report command = commandReport(true, kStorage, 0xA4, 4);
        auto data = dataReports(kStorage, 0xA4, offsetBytes(0x0100));
        c.spoil(command, data);
        // Even a broken command is taken by the bus, and so are its data reports; the refusal
        // shows only in the status.
        ASSERT_EQ(bus().write(handle, command), platform::IoStatus::Ok) << c.what;
        for (const auto& r : data)
            ASSERT_EQ(bus().write(handle, r), platform::IoStatus::Ok) << c.what;
        const Exchange ex = collect(handle);
        ASSERT_TRUE(ex.gotStatus) << c.what;
        EXPECT_EQ(statusCode(ex.status), c.expected) << c.what;
        // A plain command straight afterwards must get its own answer. Had the drive kept a
        // leftover report, this would give -1 and not 0.
        EXPECT_EQ(drive.isUnlocked(), 0) << c.what;
    }
    // A stray report that is no command is answered with a phase error.
    Report stray{};
    stray[1] = 0x42;
    ASSERT_EQ(bus().write(handle, stray), platform::IoStatus::Ok);
    const Exchange ex = collect(handle);
    ASSERT_TRUE(ex.gotStatus);
    EXPECT_EQ(statusCode(ex.status), 2);
    // A read command with the wrong n is refused without data.
    const Exchange wrongN = readCommand(handle, kAuth, 0x40, 32);
    ASSERT_TRUE(wrongN.gotStatus);
    EXPECT_TRUE(wrongN.data.empty());
    EXPECT_EQ(statusCode(wrongN.status), 1);
}

TEST_F(SimHidBusTest, EnumerationListsPluggedDrivesAndDecoysWithTheirAttributes)
{
    ASSERT_TRUE(world.addDrive("SER0002"));
    ASSERT_TRUE(world.addDrive("SER0003", false));
    // Shares the drive's vendor number and differs in the product number by one, so a host that
    // compares the vendor alone would take it for a drive.
    ASSERT_TRUE(sim::host::addHidDecoy(0x1E1D, 0x6001));
    ASSERT_TRUE(sim::host::addHidDecoy(0x046D, 0xC077));

    std::vector<std::string> paths;
    ASSERT_EQ(bus().listInterfaces(paths), platform::EnumStatus::Ok);
    // SER0001, SER0002 and the two decoys; SER0003 was added unplugged and must not be listed.
    ASSERT_EQ(paths.size(), 4u);
    std::vector<std::string> family;
    int decoys = 0;
    for (const auto& path : paths)
    {
        // SER0001 is opened a second time here while the fixture's handle is still open.
        const auto h = bus().open(path);
        ASSERT_NE(h, platform::kInvalidHidHandle) << path;
        platform::HidAttributes attributes;
        ASSERT_TRUE(bus().attributes(h, attributes));
        if (attributes.vendorId == 0x1E1D && attributes.productId == 0x6000)
            family.push_back(path);
        else
        {
            ++decoys;
            // A decoy takes reports and never answers.
            EXPECT_EQ(bus().write(h, commandReport(false, kAuth, 0x40, 64)), platform::IoStatus::Ok);
            Report r{};
            EXPECT_EQ(bus().read(h, r, 30000), platform::IoStatus::TimedOut);
        }
        EXPECT_TRUE(bus().close(h));
    }
    EXPECT_EQ(family,
              (std::vector<std::string>{sim::drive::hidPath("SER0001"), sim::drive::hidPath("SER0002")}));
    EXPECT_EQ(decoys, 2);
    // Spelled out rather than built with hidPath(), so a change in the path's form shows here:
    // both numbers in lower-case hex, then the serial.
    EXPECT_EQ(family[0], "\\\\?\\hid#vid_1e1d&pid_6000#SER0001&0#{4d1e55b2-f16f-11cf-88cb-001111000030}");
}

TEST_F(SimHidBusTest, UnknownPathsAndHandlesFail)
{
    // The path is well formed and only its serial is unknown.
    EXPECT_EQ(bus().open("\\\\?\\hid#vid_1e1d&pid_6000#NOPE&0#{4d1e55b2-f16f-11cf-88cb-001111000030}"),
              platform::kInvalidHidHandle);
    EXPECT_EQ(platform::lastError(), platform::error::kFileNotFound);
    EXPECT_EQ(bus().open(sim::drive::hidPath("SER0002")), platform::kInvalidHidHandle);
    Report r{};
    // No open returned this number, so the read fails at once with an invalid handle instead of
    // timing out.
    EXPECT_EQ(bus().read(12345, r, 0), platform::IoStatus::Failed);
    EXPECT_EQ(platform::lastError(), platform::error::kInvalidHandle);
    EXPECT_FALSE(bus().close(12345));
}

TEST_F(SimHidBusTest, ADriveThatLeftTheBusFailsEveryTransferOfItsOldHandles)
{
    // Leaves an answer waiting in the drive; after the unplugging the read must fail and not
    // deliver it.
    ASSERT_EQ(bus().write(handle, commandReport(false, kAuth, 0x40, 64)), platform::IoStatus::Ok);
    ASSERT_TRUE(sim::host::unplug("SER0001"));
    Report r{};
    EXPECT_EQ(bus().read(handle, r, 30000), platform::IoStatus::Failed);
    EXPECT_EQ(platform::lastError(), platform::error::kDeviceNotConnected);
    EXPECT_EQ(bus().write(handle, commandReport(false, kAuth, 0x40, 64)), platform::IoStatus::Failed);
    EXPECT_EQ(platform::lastError(), platform::error::kDeviceNotConnected);

    // Plugged back in, the drive needs a new handle; the old one stays dead.
    ASSERT_TRUE(sim::host::plug("SER0001"));
    // The old handle does not come back to life with the drive, so a host has to open the path
    // again.
    EXPECT_EQ(bus().write(handle, commandReport(false, kAuth, 0x40, 64)), platform::IoStatus::Failed);
    const auto fresh = bus().open(sim::drive::hidPath("SER0001"));
    ASSERT_NE(fresh, platform::kInvalidHidHandle);
    EXPECT_EQ(DriveCommands{fresh}.isUnlocked(), 0);
    // TearDown() closes only the fixture's handle, so this one is closed here.
    bus().close(fresh);
}

} // namespace
