// The virtual CD unit of the simulated drive over the platform's SCSI
// pass-through: identify, write enable, block reads and writes, and the
// units outside the family.
#include "HidWire.h"
#include "SimWorld.h"

#include "platform/ScsiPassThrough.h"
#include "platform/SystemErrors.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tbmtest;

namespace
{

// Drives the CD unit of a simulated drive through the SCSI pass-through and checks both what the
// caller gets back and what lands in the drive's image file. A request is built by the static
// builders, handed to send, and answered in the same buffer, from which the accessors then read.
// Two kinds of failure are kept apart: a request that is not carried makes send return false,
// while one the unit refuses is carried and comes back with status 2. The fixture opens the CD
// unit before each test, and block writes succeed only after enable(true).
constexpr std::uint32_t kBlock = 4096;

// One buffered request laid out as a single byte block: the 44-byte header with the command at
// offset 28, 32 bytes of sense at 48, and data from offset 80 on. The offsets written by header()
// and those read by the accessors must stay in step.
struct ScsiRequest
{
    Bytes buffer;
    // Bytes of the buffer handed over as input. The header alone is enough when data comes from
    // the device; out() raises this to cover the data as well.
    std::uint32_t inputLength = 44;
    std::uint32_t outputLength = 80;

    // Data from the device: `area` bytes of answer room after the 80 bytes.
    static ScsiRequest in(std::initializer_list<std::pair<int, std::uint8_t>> cdb, std::uint32_t transfer,
                          std::uint32_t area, std::uint8_t cdbLength = 16)
    {
        // transfer is the length the header announces, area the room really present in the buffer.
        // They may differ: identify announces 128 bytes but by default leaves room for 116.
        ScsiRequest r = header(cdb, transfer, cdbLength);
        // Marks the data as coming from the device. out() leaves this byte zero, which makes its
        // requests data-out.
        r.buffer[8] = 1;
        r.buffer.resize(80 + area, 0);
        r.outputLength = 80 + area;
        return r;
    }
    // Data to the device.
    static ScsiRequest out(std::initializer_list<std::pair<int, std::uint8_t>> cdb, const Bytes& data)
    {
        ScsiRequest r = header(cdb, std::uint32_t(data.size()), 16);
        // The data has to start exactly at offset 80, the data offset header() stores in byte 20,
        // so it is appended to a buffer that is still 80 bytes long.
        r.buffer.insert(r.buffer.end(), data.begin(), data.end());
        r.inputLength = std::uint32_t(r.buffer.size());
        r.outputLength = std::uint32_t(r.buffer.size());
        return r;
    }
    // Fills the part common to both directions. cdb lists pairs of position and value, and
    // positions not listed stay zero; a position must be below 16 to stay within the command bytes
    // 28 to 43.
    static ScsiRequest header(std::initializer_list<std::pair<int, std::uint8_t>> cdb, std::uint32_t transfer,
                              std::uint8_t cdbLength)
    {
        ScsiRequest r;
        r.buffer.assign(80, 0);
        r.buffer[0] = 44;
        r.buffer[4] = 1;
        r.buffer[6] = cdbLength;
        r.buffer[7] = 32;
        // Copied in the host's byte order, unlike the block numbers inside the command, which are
        // stored high byte first.
        std::memcpy(&r.buffer[12], &transfer, 4);
        r.buffer[16] = 2;
        r.buffer[20] = 80;
        // The sense area starts here and is 32 bytes long (byte 7), so it ends at 80, where the
        // data begins.
        r.buffer[24] = 48;
        for (const auto& [at, value] : cdb)
            r.buffer[28 + at] = value;
        return r;
    }
    std::uint8_t scsiStatus() const { return buffer[2]; }
    // Byte 2 of the sense data, compared whole by the tests. It has a meaning only after a request
    // that came back with status 2.
    std::uint8_t senseKey() const { return buffer[48 + 2]; }
    const std::uint8_t* data() const { return buffer.data() + 80; }
};

// tag1 and tag2 are expected back in the answer. The default area of 116 makes the full reply 80 +
// 116 = 196 bytes, the least the tests accept for a good identify.
ScsiRequest identify(std::uint8_t tag1, std::uint8_t tag2, std::uint32_t area = 116)
{
    return ScsiRequest::in({{0, 0xE5}, {3, tag1}, {4, tag2}, {8, 0x80}}, 128, area, 10);
}

// The flag is inverted in the command: byte 1 is 0 to allow writing and 1 to forbid it. The
// request is built as data-in with 32 bytes of room, which matters to the direct form.
ScsiRequest enable(bool on)
{
    return ScsiRequest::in({{0, 0xE8}, {1, std::uint8_t(on ? 0 : 1)}}, 32, 32);
}

// The block number goes into bytes 2 to 5, high byte first: 179200 is 0x0002BC00 and becomes 00 02
// BC 00.
ScsiRequest readBlock(std::uint32_t block)
{
    return ScsiRequest::in({{0, 0xDD},
                            {1, 1},
                            {2, std::uint8_t(block >> 24)},
                            {3, std::uint8_t(block >> 16)},
                            {4, std::uint8_t(block >> 8)},
                            {5, std::uint8_t(block)},
                            {8, 1}},
                           kBlock, kBlock);
}

// The count sits in bytes 7 and 8, high byte first, and the data is count blocks of the fill byte.
// A count of 0 gives a request with no data at all, which the range test relies on.
ScsiRequest writeBlocks(std::uint32_t first, std::uint16_t count, std::uint8_t fill)
{
    return ScsiRequest::out({{0, 0xDD},
                             {1, 2},
                             {2, std::uint8_t(first >> 24)},
                             {3, std::uint8_t(first >> 16)},
                             {4, std::uint8_t(first >> 8)},
                             {5, std::uint8_t(first)},
                             {7, std::uint8_t(count >> 8)},
                             {8, std::uint8_t(count)}},
                            Bytes(std::size_t(count) * kBlock, fill));
}

// A block of the drive's image as any other reader of its folder finds it.
Bytes imageBlock(const std::string& serial, std::uint32_t block)
{
    std::ifstream in(sim::driveFolder(serial) + "/cd.img", std::ios::binary);
    // Starts zeroed, so whatever the image file does not supply, such as a block past its end,
    // compares as zeros.
    Bytes bytes(kBlock, 0);
    in.seekg(std::streamoff(block) * kBlock);
    in.read(reinterpret_cast<char*>(bytes.data()), kBlock);
    return bytes;
}

class SimScsiPassThroughTest : public SimWorldTest
{
protected:
    // The handle stays open for the whole test, so tests that unplug or replace the drive exercise
    // a handle opened before the change.
    void SetUp() override
    {
        ASSERT_TRUE(world.addDrive("CD1"));
        const std::string path = unitPath("CD1", true);
        ASSERT_FALSE(path.empty());
        cd = scsi().open(path);
        ASSERT_NE(cd, platform::kInvalidScsiHandle);
    }
    void TearDown() override { scsi().close(cd); }

    static platform::ScsiPassThrough& scsi() { return platform::ScsiPassThrough::instance(); }

    // "\\.\CdRom1" for the drive's CD unit, or the path of another of its volumes.
    static std::string unitPath(const std::string& serial, bool cdUnit)
    {
        for (const auto& v : sim::host::volumes())
        {
            // The CD unit is told from the drive's other volumes by its device name alone.
            const bool isCd = v.dosDevice.rfind("\\Device\\CdRom", 0) == 0;
            // Dropping the 8 characters of "\Device\" turns "\Device\CdRom1" into "CdRom1", which
            // then gets the "\\.\" prefix. With no match the result is empty, so callers check for
            // that before opening.
            if (v.serial == serial && isCd == cdUnit && v.dosDevice.rfind("\\Device\\", 0) == 0)
                return "\\\\.\\" + v.dosDevice.substr(8);
        }
        return {};
    }

    // Returns whether the request was carried, not whether the command succeeded; tests that
    // expect a refusal use this form and look at the status afterwards.
    bool send(platform::ScsiHandle h, ScsiRequest& r, std::uint32_t& returned)
    {
        return scsi().send(h, r.buffer, r.inputLength, r.outputLength, returned);
    }
    // For requests that must succeed: true only if the request was carried and the unit answered
    // with status 0.
    bool send(ScsiRequest& r)
    {
        std::uint32_t returned = 0;
        return send(cd, r, returned) && r.scsiStatus() == 0;
    }

    // Invalid until SetUp opens it, because TearDown also runs when SetUp stops at a failed
    // assertion.
    platform::ScsiHandle cd = platform::kInvalidScsiHandle;
};

TEST_F(SimScsiPassThroughTest, IdentifyAnswersWithTheSignatureTheTagsAndASize)
{
    world.startTrace();
    // Areas smaller than, equal to and larger than the 128-byte answer: the returned counts are
    // 196, 208 and 208.
    for (std::uint32_t area : {116u, 128u, 200u})
    {
        ScsiRequest r = identify(0x81, 0xC2, area);
        std::uint32_t returned = 0;
        ASSERT_TRUE(send(cd, r, returned));
        EXPECT_EQ(r.scsiStatus(), 0);
        // 80 bytes of header and sense, then as much of the 128-byte answer as fits.
        EXPECT_EQ(returned, 80 + std::min(area, 128u)) << area;
        EXPECT_GE(returned, 196u);
        // Eleven bytes, so the zero after the ten characters of the signature is checked too.
        EXPECT_EQ(std::memcmp(r.data(), "eSATA-AAPT\0", 11), 0);
        EXPECT_EQ(r.data()[12], 0x81);
        EXPECT_EQ(r.data()[13], 0xC2);
        // The size is stored low byte first.
        const unsigned size = r.data()[14] | r.data()[15] << 8;
        EXPECT_GE(size, 100u);
        EXPECT_LE(size, 4096u);
        // Nothing is written past the answer area.
        EXPECT_EQ(r.buffer.size(), 80 + area);
    }
    // Each request appears twice in the trace: as sent (its 44 input bytes)
    // and as answered (the bytes returned).
    const auto lines = world.traceLines();
    // Three requests with two lines each. The trace is in hex, two characters per byte, hence the
    // doubled lengths below.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("scsi CD1 out 2c00", 0), 0u);
    EXPECT_EQ(lines[0].size(), std::string("scsi CD1 out ").size() + 44 * 2);
    // The third byte, 00, is the SCSI status; 2c00 before it is the header length 44, low byte
    // first.
    EXPECT_EQ(lines[1].rfind("scsi CD1 in 2c0000", 0), 0u);
    EXPECT_EQ(lines[1].size(), std::string("scsi CD1 in ").size() + 196 * 2);
}

TEST_F(SimScsiPassThroughTest, InjectedFaultsSpoilTheIdentifyAnswer)
{
    struct Case
    {
        const char* fault;
        // Called with the answered request and the returned count; true when the answer shows the
        // damage its fault should cause.
        std::function<bool(const ScsiRequest&, std::uint32_t)> spoilt;
    };
    const Case cases[] = {
        {"signature",
         [](const ScsiRequest& r, auto) { return std::memcmp(r.data(), "eSATA-AAPT", 10) != 0; }},
        {"tags", [](const ScsiRequest& r, auto) { return r.data()[12] != 0x81 || r.data()[13] != 0xC2; }},
        {"size", [](const ScsiRequest& r, auto) { return (r.data()[14] | r.data()[15] << 8) < 100; }},
        {"short", [](const ScsiRequest&, std::uint32_t returned) { return returned < 196; }},
        {"check", [](const ScsiRequest& r, auto) { return r.scsiStatus() == 2; }},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(sim::drive::setFaults("CD1", std::string("cdidentify=") + c.fault));
        ScsiRequest r = identify(0x81, 0xC2);
        std::uint32_t returned = 0;
        // Even a spoilt answer is carried, the one with a check condition included, so the caller
        // has to detect the damage from the answer itself.
        ASSERT_TRUE(send(cd, r, returned)) << c.fault;
        EXPECT_TRUE(c.spoilt(r, returned)) << c.fault;
    }
    ASSERT_TRUE(sim::drive::setFaults("CD1", ""));
    // The same handle must give a good answer again, so the faults leave nothing behind in the
    // unit.
    ScsiRequest r = identify(0x81, 0xC2);
    EXPECT_TRUE(send(r));
    EXPECT_EQ(std::memcmp(r.data(), "eSATA-AAPT", 10), 0);
}

TEST_F(SimScsiPassThroughTest, BlocksAreWrittenOnlyWhileEnabled)
{
    // Sent before any enable: a freshly added drive starts with writing off. The refusal carries
    // sense key 7, data protect in SCSI.
    ScsiRequest refused = writeBlocks(0, 1, 0xAB);
    std::uint32_t returned = 0;
    ASSERT_TRUE(send(cd, refused, returned));
    EXPECT_EQ(refused.scsiStatus(), 2);
    EXPECT_EQ(refused.senseKey(), 0x07);

    ScsiRequest on = enable(true);
    ASSERT_TRUE(send(on));
    // Covers blocks 10 to 21. Both ends are read back below, and block 22 shows that the write
    // stopped where it should.
    ScsiRequest write = writeBlocks(10, 12, 0xAB);
    ASSERT_TRUE(send(write));
    ScsiRequest off = enable(false);
    ASSERT_TRUE(send(off));
    ScsiRequest after = writeBlocks(0, 1, 0xCD);
    ASSERT_TRUE(send(cd, after, returned));
    EXPECT_EQ(after.scsiStatus(), 2);

    for (std::uint32_t block : {10u, 21u})
    {
        ScsiRequest read = readBlock(block);
        ASSERT_TRUE(send(read));
        EXPECT_EQ(Bytes(read.data(), read.data() + kBlock), Bytes(kBlock, 0xAB)) << block;
    }
    ScsiRequest untouched = readBlock(22);
    ASSERT_TRUE(send(untouched));
    EXPECT_EQ(Bytes(untouched.data(), untouched.data() + kBlock), Bytes(kBlock, 0));
}

TEST_F(SimScsiPassThroughTest, OutOfRangeAndOversizedRequestsAreRefused)
{
    // Writing is enabled first so that a refusal below comes from the range or the command, not
    // from write protection.
    ScsiRequest on = enable(true);
    ASSERT_TRUE(send(on));
    struct Case
    {
        const char* what;
        ScsiRequest request;
    };
    // The unit has 179200 blocks, so 179199 is the last. Six blocks from 179195 would end at
    // 179200, one too far. Thirteen blocks is one more than the largest write accepted elsewhere
    // in these tests.
    Case cases[] = {
        {"ends at the last block", writeBlocks(179199, 1, 1)},
        {"runs past the end", writeBlocks(179195, 6, 1)},
        {"starts past the end", writeBlocks(179200, 1, 1)},
        {"13 blocks", writeBlocks(0, 13, 1)},
        {"no blocks", writeBlocks(0, 0, 1)},
        {"read past the end", readBlock(179200)},
        {"unknown command", ScsiRequest::in({{0, 0x12}}, 36, 36)},
    };
    // Matched to cases by index, so a case added or moved there needs the same change here.
    const bool expected[] = {true, false, false, false, false, false, false};
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        std::uint32_t returned = 0;
        ASSERT_TRUE(send(cd, cases[i].request, returned)) << cases[i].what;
        EXPECT_EQ(cases[i].request.scsiStatus() == 0, expected[i]) << cases[i].what;
    }
}

TEST_F(SimScsiPassThroughTest, MalformedRequestsAreNotCarried)
{
    ScsiRequest r = identify(0x81, 0x82);
    // A header length other than 44 stops the request before the unit sees it, so there is no
    // status to look at, only the last error.
    r.buffer[0] = 40;
    std::uint32_t returned = 0;
    EXPECT_FALSE(send(cd, r, returned));
    EXPECT_EQ(platform::lastError(), platform::error::kInvalidParameter);
    // A block write whose data was not handed over.
    ScsiRequest w = writeBlocks(0, 2, 1);
    // The header still announces two blocks, 8192 bytes, but the input ends after the first.
    w.inputLength = 80 + kBlock;
    EXPECT_FALSE(send(cd, w, returned));
}

TEST_F(SimScsiPassThroughTest, OtherUnitsRefuseTheVendorCommands)
{
    const std::string secure = unitPath("CD1", false);
    std::vector<std::string> paths = {"\\\\.\\C:"};
    // The drive may have no second volume to try; the host's own C: is tested in either case.
    if (!secure.empty())
        paths.push_back(secure);
    for (const auto& path : paths)
    {
        const auto h = scsi().open(path);
        ASSERT_NE(h, platform::kInvalidScsiHandle) << path;
        ScsiRequest r = identify(0x81, 0x82);
        std::uint32_t returned = 0;
        ASSERT_TRUE(send(h, r, returned)) << path;
        EXPECT_EQ(r.scsiStatus(), 2) << path;
        // Sense key 5 is illegal request: these units are reachable but do not know the command.
        EXPECT_EQ(r.senseKey(), 0x05) << path;
        EXPECT_LT(returned, 196u);
        scsi().close(h);
    }
    EXPECT_EQ(scsi().open("\\\\.\\CdRom99"), platform::kInvalidScsiHandle);
}

TEST_F(SimScsiPassThroughTest, TheCdUnitOpensByVolumeNameAndLetterToo)
{
    std::vector<std::string> paths;
    for (const auto& v : sim::host::volumes())
        if (v.serial == "CD1" && v.dosDevice.rfind("\\Device\\CdRom", 0) == 0)
        {
            ASSERT_FALSE(v.volumeName.empty());
            ASSERT_EQ(v.volumeName.back(), '\\');
            // The trailing backslash has to go, since with it the name means the volume's root
            // folder rather than the device.
            paths.push_back(v.volumeName.substr(0, v.volumeName.size() - 1));
            paths.push_back(std::string("\\\\.\\") + v.letter + ":");
        }
    // One CD volume giving two names; this also fails if no CD volume was found, when the loop
    // below would check nothing.
    ASSERT_EQ(paths.size(), 2u);
    for (const auto& path : paths)
    {
        const auto h = scsi().open(path);
        ASSERT_NE(h, platform::kInvalidScsiHandle) << path;
        ScsiRequest r = identify(0x81, 0x82);
        std::uint32_t returned = 0;
        ASSERT_TRUE(send(h, r, returned)) << path;
        EXPECT_EQ(r.scsiStatus(), 0) << path;
        scsi().close(h);
    }
}

TEST_F(SimScsiPassThroughTest, AnUnpluggedDriveCarriesNoRequest)
{
    ASSERT_TRUE(sim::host::unplug("CD1"));
    // Uses the handle opened before the drive was pulled out.
    ScsiRequest r = identify(0x81, 0x82);
    std::uint32_t returned = 0;
    EXPECT_FALSE(send(cd, r, returned));
    EXPECT_EQ(platform::lastError(), platform::error::kDeviceNotConnected);
}

TEST_F(SimScsiPassThroughTest, BlockWritesLandInTheImageAtOnceAndAreTraced)
{
    ScsiRequest on = enable(true);
    ASSERT_TRUE(send(on));
    // Started after the enable, so the block write is the only request in the trace.
    const std::string trace = world.startTrace();
    ScsiRequest write = writeBlocks(5, 2, 0x11);
    ASSERT_TRUE(send(write));
    EXPECT_EQ(imageBlock("CD1", 5), Bytes(kBlock, 0x11));
    EXPECT_EQ(imageBlock("CD1", 6), Bytes(kBlock, 0x11));
    EXPECT_EQ(imageBlock("CD1", 7), Bytes(kBlock, 0));
    auto lines = world.traceLines();
    ASSERT_EQ(lines.size(), 2u);
    // The header and both blocks, 80 + 8192 bytes, make 16544 hex characters; the answer has only
    // the 80 bytes, as a write returns no data.
    EXPECT_EQ(lines[0].size(), std::string("scsi CD1 out ").size() + (80 + 2 * kBlock) * 2);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), "1111");
    EXPECT_EQ(lines[1].size(), std::string("scsi CD1 in ").size() + 80 * 2);

    // Tracing stopped: no line, the block lands all the same.
    ::unsetenv(sim::kTraceVariable);
    ScsiRequest quiet = writeBlocks(7, 1, 0x22);
    ASSERT_TRUE(send(quiet));
    EXPECT_EQ(imageBlock("CD1", 7), Bytes(kBlock, 0x22));
    ::setenv(sim::kTraceVariable, trace.c_str(), 1);
    EXPECT_EQ(world.traceLines().size(), 2u);
}

// The port driver's direct form: the data stays in the caller's memory and
// lands as the buffered form's does; only block writes take data that way.
TEST_F(SimScsiPassThroughTest, TheDirectFormWritesBlocksFromTheCallersData)
{
    ScsiRequest on = enable(true);
    ASSERT_TRUE(send(on));
    const std::string trace = world.startTrace();
    ScsiRequest write = writeBlocks(9, 2, 0x33);
    // Splits a buffered request in two: the data is copied out before the buffer is cut back to
    // its 80 bytes of header and sense.
    const Bytes data(write.buffer.begin() + 80, write.buffer.end());
    write.buffer.resize(80);
    std::uint32_t returned = 0;
    ASSERT_TRUE(scsi().sendDataOut(cd, write.buffer, 80, data.data(), returned));
    EXPECT_EQ(write.scsiStatus(), 0);
    EXPECT_EQ(returned, 80u);
    EXPECT_EQ(imageBlock("CD1", 9), Bytes(kBlock, 0x33));
    EXPECT_EQ(imageBlock("CD1", 10), Bytes(kBlock, 0x33));
    EXPECT_EQ(imageBlock("CD1", 11), Bytes(kBlock, 0));
    const auto lines = world.traceLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), std::string("scsi CD1 out ").size() + (80 + 2 * kBlock) * 2);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), "3333");

    // A request for data from the unit has no place for it in this form, and
    // a write without its data is no request: neither is carried.
    ScsiRequest off = enable(false);
    off.buffer.resize(80);
    const Bytes none(32, 0);
    EXPECT_FALSE(scsi().sendDataOut(cd, off.buffer, 80, none.data(), returned));
    EXPECT_FALSE(scsi().sendDataOut(cd, write.buffer, 80, nullptr, returned));
    // A data-out request of another command is answered with a check condition.
    ScsiRequest other = ScsiRequest::out({{0, 0xE8}, {1, 1}}, Bytes(32, 0));
    other.buffer.resize(80);
    ASSERT_TRUE(scsi().sendDataOut(cd, other.buffer, 80, none.data(), returned));
    EXPECT_EQ(other.scsiStatus(), 2);
    EXPECT_EQ(other.senseKey(), 0x05);
}

TEST_F(SimScsiPassThroughTest, BlockRequestsFollowTheDriveAsItChangesBetweenThem)
{
    // The handle from SetUp is used to the end of this test and never reopened, through the
    // unplugging and the replacement of the drive.
    ScsiRequest on = enable(true);
    ASSERT_TRUE(send(on));
    ScsiRequest first = writeBlocks(5, 1, 0x11);
    ASSERT_TRUE(send(first));

    // Pulled out: nothing is carried; back in: writing is off again.
    ASSERT_TRUE(sim::host::unplug("CD1"));
    std::uint32_t returned = 0;
    ScsiRequest whileOut = writeBlocks(6, 1, 0x22);
    EXPECT_FALSE(send(cd, whileOut, returned));
    EXPECT_EQ(platform::lastError(), platform::error::kDeviceNotConnected);
    ASSERT_TRUE(sim::host::plug("CD1"));
    ScsiRequest refused = writeBlocks(6, 1, 0x22);
    ASSERT_TRUE(send(cd, refused, returned));
    EXPECT_EQ(refused.scsiStatus(), 2);
    EXPECT_EQ(refused.senseKey(), 0x07);
    // Neither attempt with 0x22 left anything behind, the one while unplugged nor the refused one.
    EXPECT_EQ(imageBlock("CD1", 6), Bytes(kBlock, 0));

    // Removed: nothing is carried. Made anew under the same name: the blocks
    // go to the new drive's image, never to the old one's.
    std::filesystem::remove_all(sim::driveFolder("CD1"));
    ScsiRequest gone = readBlock(5);
    EXPECT_FALSE(send(cd, gone, returned));
    EXPECT_EQ(platform::lastError(), platform::error::kDeviceNotConnected);
    ASSERT_TRUE(world.addDrive("CD1", false));
    ASSERT_TRUE(sim::drive::setPlugged("CD1", true));
    ScsiRequest again = enable(true);
    ASSERT_TRUE(send(again));
    ScsiRequest fresh = writeBlocks(6, 1, 0x33);
    ASSERT_TRUE(send(fresh));
    EXPECT_EQ(imageBlock("CD1", 6), Bytes(kBlock, 0x33));
    // Block 5 held 0x11 in the old image, so zeros here show that reads come from the new one.
    ScsiRequest old = readBlock(5);
    ASSERT_TRUE(send(old));
    EXPECT_EQ(Bytes(old.data(), old.data() + kBlock), Bytes(kBlock, 0));
}

TEST_F(SimScsiPassThroughTest, ThreadsAndProcessesWritingBlocksLoseNothing)
{
    ScsiRequest on = enable(true);
    ASSERT_TRUE(send(on));
    // Written before the fork, so the child starts from this process's open files.
    ScsiRequest before = writeBlocks(0, 1, 0xEE);
    ASSERT_TRUE(send(before));
    const std::string path = unitPath("CD1", true);
    // Blocks 1 + 12 x k .. of one writer, each block filled with its writer's number.
    const auto writeRange = [&path](std::uint8_t writer) -> int
    {
        const platform::ScsiHandle h = scsi().open(path);
        if (h == platform::kInvalidScsiHandle)
            return 1000;
        int failures = 0;
        for (std::uint32_t k = 0; k < 20; ++k)
        {
            ScsiRequest r = writeBlocks(1 + 12 * (20 * writer + k), 12, writer);
            std::uint32_t returned = 0;
            failures +=
                scsi().send(h, r.buffer, r.inputLength, r.outputLength, returned) && r.scsiStatus() == 0 ? 0
                                                                                                         : 1;
        }
        scsi().close(h);
        return failures;
    };
    // Forked before the threads are started, since a child gets only the forking thread and could
    // inherit locks held by others.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once, without running the rest of the test or the parent's exit
    // handlers a second time.
    if (child == 0)
        ::_exit(writeRange(4) == 0 ? 0 : 1);
    // One slot per thread, read only after the joins, so no lock is needed.
    int failures[4] = {};
    std::vector<std::thread> threads;
    for (std::uint8_t t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures, &writeRange] { failures[t] = writeRange(t); });
    for (auto& thread : threads)
        thread.join();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int f : failures)
        EXPECT_EQ(f, 0);
    EXPECT_EQ(imageBlock("CD1", 0), Bytes(kBlock, 0xEE));
    for (std::uint8_t writer = 0; writer < 5; ++writer)
        for (std::uint32_t block = 1 + 240 * writer; block < 1 + 240u * (writer + 1u); block += 37)
            EXPECT_EQ(imageBlock("CD1", block), Bytes(kBlock, writer)) << "block " << block;

    // The child's change of the drive's state reaches this process's next request.
    const pid_t disabler = ::fork();
    ASSERT_GE(disabler, 0);
    if (disabler == 0)
    {
        const platform::ScsiHandle h = scsi().open(path);
        ScsiRequest off = enable(false);
        std::uint32_t returned = 0;
        ::_exit(scsi().send(h, off.buffer, off.inputLength, off.outputLength, returned) &&
                        off.scsiStatus() == 0
                    ? 0
                    : 1);
    }
    ASSERT_EQ(::waitpid(disabler, &status, 0), disabler);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ScsiRequest refused = writeBlocks(0, 1, 0x55);
    std::uint32_t returned = 0;
    ASSERT_TRUE(send(cd, refused, returned));
    EXPECT_EQ(refused.senseKey(), 0x07);
    // Block 0 still has the fill written before the first fork, so neither the writers nor the
    // refused write touched it.
    EXPECT_EQ(imageBlock("CD1", 0), Bytes(kBlock, 0xEE));
}

} // namespace
