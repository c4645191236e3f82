// The CD unit's pass-through requests against a scripted port: request
// layout, the split of block writes, the range rule, the table of three
// units and the identify request's answer area.
#include "scsi/ScsiTransport.h"
#include "sdk/SdkResult.h"

#include "platform/SystemErrors.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

namespace scsi = platform::scsi;

// One recorded call of FakePort::send, with the buffer as the transport built it.
struct Sent
{
    std::vector<std::uint8_t> request;
    std::uint32_t inputLength;
    std::uint32_t outputLength;
};

class FakePort : public platform::ScsiPassThrough
{
public:
    std::vector<Sent> sent;
    // This goes into the status byte of every answer. A value other than 0 stands for a command
    // the unit refused although the port delivered it.
    std::uint8_t scsiStatus = 0;
    bool identifyWell = true;

    platform::ScsiHandle open(const std::string& path) override
    {
        return path.empty() ? platform::kInvalidScsiHandle : next_++;
    }
    bool close(platform::ScsiHandle) override { return true; }
    bool send(platform::ScsiHandle, std::vector<std::uint8_t>& buffer, std::uint32_t inputLength,
              std::uint32_t outputLength, std::uint32_t& bytesReturned) override
    {
        // The copy is taken before the answer is written into the same buffer, so the tests see
        // the request's own bytes.
        sent.push_back({buffer, inputLength, outputLength});
        // A port writes back the whole answer the request names.
        if (buffer.size() < outputLength)
            return false;
        buffer[scsi::kScsiStatus] = scsiStatus;
        if (buffer[scsi::kCdb] == 0xE5 && identifyWell)
        {
            // The answer's data starts at offset 80, behind the header and the sense area. The 11
            // bytes copied are ten characters and their terminator; bytes 12 and 13 echo the two
            // tags from the command, and 14 and 15 hold the block size, low byte first.
            std::uint8_t* data = buffer.data() + 80;
            std::memcpy(data, "eSATA-AAPT", 11);
            data[12] = buffer[scsi::kCdb + 3];
            data[13] = buffer[scsi::kCdb + 4];
            data[14] = 0x00;
            data[15] = 0x02; // 512
        }
        bytesReturned = outputLength;
        return true;
    }

private:
    platform::ScsiHandle next_ = 7;
};

class ScsiTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The port must be in place before open, which takes its handle from the installed one.
        previous = platform::ScsiPassThrough::install(port);
        index = ScsiTransport::open("\\\\.\\CdRom1");
        ASSERT_GE(index, 0);
    }
    void TearDown() override
    {
        // The table of units outlives a test, so every entry is closed, also those a test opened
        // itself. This happens before the old port returns, so that the handles go back to the
        // port that gave them out.
        for (int i = 0; i < ScsiTransport::kHandleCount; ++i)
            ScsiTransport::close(i);
        platform::ScsiPassThrough::install(previous);
    }

    std::shared_ptr<FakePort> port = std::make_shared<FakePort>();
    std::shared_ptr<platform::ScsiPassThrough> previous;
    int index = -1;
};

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // The low byte comes first: 00 C0 00 00 reads as 0xC000, which is 49152 or 12 * 4096. The top
    // byte is made unsigned before its shift, because it could reach the sign bit of an int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

TEST_F(ScsiTransportTest, FiftyBlocksGoAsTwelveTwelveTwelveTwelveTwo)
{
    std::vector<std::uint8_t> image(50 * 4096);
    // Each block is filled with its own number, so a single byte of a request tells which block it
    // carries. Fifty blocks stay below 256 and no number repeats.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i / 4096);
    ASSERT_EQ(ScsiTransport::blockWrite(index, 0, 50, image.data()), TOV_OK);
    ASSERT_EQ(port->sent.size(), 5u);
    const std::uint32_t counts[] = {12, 12, 12, 12, 2};
    std::uint32_t first = 0;
    for (std::size_t i = 0; i < 5; ++i)
    {
        const auto& r = port->sent[i].request;
        EXPECT_EQ(r[0] | r[1] << 8, 44);
        EXPECT_EQ(r[scsi::kTargetId], 1);
        EXPECT_EQ(r[scsi::kCdbLength], 16);
        EXPECT_EQ(r[scsi::kSenseInfoLength], 32);
        EXPECT_EQ(r[scsi::kDataIn], 0);
        EXPECT_EQ(le32(r, scsi::kDataTransferLength), counts[i] * 4096);
        EXPECT_EQ(le32(r, scsi::kTimeOutValue), 2u);
        EXPECT_EQ(le32(r, scsi::kDataBufferOffset), 80u);
        // The 32 sense bytes from offset 48 end at 80, exactly where the data begins.
        EXPECT_EQ(le32(r, scsi::kSenseInfoOffset), 48u);
        EXPECT_EQ(r[scsi::kCdb], 0xDD);
        EXPECT_EQ(r[scsi::kCdb + 1], 2);
        // Inside the command the high byte comes first, unlike in the header around it. The third
        // request starts at block 24 and has 00 00 00 18 here.
        EXPECT_EQ(std::uint32_t(r[30] << 24 | r[31] << 16 | r[32] << 8 | r[33]), first);
        EXPECT_EQ(std::uint32_t(r[35] << 8 | r[36]), counts[i]);
        EXPECT_EQ(port->sent[i].inputLength, 80 + counts[i] * 4096);
        EXPECT_EQ(r[80], static_cast<std::uint8_t>(first)) << "the request carries its own blocks";
        first += counts[i];
    }
}

TEST_F(ScsiTransportTest, RangeRuleTakesTheLastBlockAndRefusesBeyond)
{
    std::vector<std::uint8_t> block(4096, 0x11);
    EXPECT_EQ(ScsiTransport::blockWrite(index, 179199, 1, block.data()), TOV_OK)
        << "the last block of a full image";
    port->sent.clear();
    // The image ends after 179200 blocks: 179199 + 1 just fits, 179199 + 2 does not.
    EXPECT_EQ(ScsiTransport::blockWrite(index, 179199, 2, block.data()), TOV_INSUFFICIENT_SPACE);
    EXPECT_EQ(ScsiTransport::blockWrite(index, 179200, 1, block.data()), TOV_INSUFFICIENT_SPACE);
    // In 32 bits this start plus this count wraps round to 0x10, which would look like a valid
    // end. The range rule must not be fooled by the sum.
    EXPECT_EQ(ScsiTransport::blockWrite(index, 0xFFFFFFF0u, 0x20, block.data()), TOV_INSUFFICIENT_SPACE);
    EXPECT_TRUE(port->sent.empty()) << "refused before any request";
    EXPECT_EQ(ScsiTransport::blockWrite(index, 0, 0, block.data()), TOV_INVALID_ARG);
    EXPECT_EQ(ScsiTransport::blockWrite(index, 0, 1, nullptr), TOV_INVALID_ARG);
    // Entry 2 is inside the table but was not opened.
    EXPECT_EQ(ScsiTransport::blockWrite(2, 0, 1, block.data()), TOV_INVALID_ARG);
}

TEST_F(ScsiTransportTest, ReadRequestFormReadsOneBlockBehindSixteenBytes)
{
    std::vector<std::uint8_t> request(16 + 4096, 0);
    // Index -1 with block 0xFFFFFFFF turns blockWrite into a read. The real unit and block then
    // come from the second and third word of the buffer, and the 4096 bytes behind the first 16
    // are room for the block.
    const std::uint32_t header[3] = {0xFFFFFFFFu, static_cast<std::uint32_t>(index), 42};
    std::memcpy(request.data(), header, sizeof header);
    EXPECT_EQ(ScsiTransport::blockWrite(-1, 0xFFFFFFFFu, 1, request.data()), TOV_OK);
    ASSERT_EQ(port->sent.size(), 1u);
    const auto& r = port->sent[0].request;
    EXPECT_EQ(r[scsi::kCdb + 1], 1);
    EXPECT_EQ(r[scsi::kCdb + 5], 42);
    EXPECT_EQ(r[scsi::kCdb + 8], 1);
    EXPECT_EQ(r[scsi::kDataIn], 1);
    // A read sends only the 44 header bytes; a write sends 80 plus its data.
    EXPECT_EQ(port->sent[0].inputLength, 44u);
}

TEST_F(ScsiTransportTest, WriteEnableAndItsRefusal)
{
    EXPECT_EQ(ScsiTransport::writeEnable(index, 1), TOV_OK);
    EXPECT_EQ(port->sent.back().request[scsi::kCdb], 0xE8);
    // The command byte is the reverse of the argument: enabling sends 0 and disabling sends 1.
    EXPECT_EQ(port->sent.back().request[scsi::kCdb + 1], 0);
    EXPECT_EQ(ScsiTransport::writeEnable(index, 0), TOV_OK);
    EXPECT_EQ(port->sent.back().request[scsi::kCdb + 1], 1);
    EXPECT_EQ(le32(port->sent.back().request, scsi::kDataTransferLength), 32u);
    port->scsiStatus = 2;
    EXPECT_EQ(ScsiTransport::writeEnable(index, 1), ScsiTransport::kRefused);
    EXPECT_EQ(ScsiTransport::writeEnable(2, 1), TOV_INVALID_ARG);
}

TEST_F(ScsiTransportTest, IdentifyAnswerFitsItsArea)
{
    EXPECT_TRUE(ScsiTransport::identify(99));
    const Sent& s = port->sent.back();
    EXPECT_EQ(s.request[scsi::kCdbLength], 10);
    EXPECT_EQ(le32(s.request, scsi::kDataTransferLength), 128u);
    EXPECT_GE(s.request.size(), s.outputLength) << "the port may fill the whole answer it was asked for";
    EXPECT_EQ(s.inputLength, 44u);
    // The port still reports success here, so identify has to judge the content of the answer as
    // well.
    port->identifyWell = false;
    EXPECT_FALSE(ScsiTransport::identify(99));
}

TEST(ScsiTransportTags, EqualTagsMakeTheFirstZero)
{
    EXPECT_EQ(ScsiTransport::identifyTags(5, 5), std::make_pair(std::uint8_t(0), std::uint8_t(0x85)));
    // The top bit is set on both tags before they are compared. So 0x85 and 5 count as equal, and
    // the first becomes 0, while 1 and 2 stay apart as 0x81 and 0x82.
    EXPECT_EQ(ScsiTransport::identifyTags(0x85, 5), std::make_pair(std::uint8_t(0), std::uint8_t(0x85)));
    EXPECT_EQ(ScsiTransport::identifyTags(1, 2), std::make_pair(std::uint8_t(0x81), std::uint8_t(0x82)));
}

TEST_F(ScsiTransportTest, FourthUnitDoesNotFitTheTable)
{
    // SetUp already holds entry 0, so two more units fill the table of three.
    EXPECT_EQ(ScsiTransport::open("b"), 1);
    EXPECT_EQ(ScsiTransport::open("c"), 2);
    EXPECT_EQ(ScsiTransport::open("d"), TOV_INSUFFICIENT_SPACE);
    EXPECT_EQ(platform::lastError(), ScsiTransport::kTableFullError);
}

} // namespace
