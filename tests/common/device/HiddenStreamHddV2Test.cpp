// The hidden-area image: opening, range checks, and what each flush sends to
// the flash (erases only where a bit must come back, writes only differing
// chunks, the commit mark around flushes that could tear a value).
#include "CaseName.h"
#include "HiddenStreamHddV2.h"
#include "StoreResults.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace storetest;

namespace
{

// Value bytes of three bools, one per block: OSS_ENABLED (chunk 11),
// PRIVATE_CLOSED_GRACEFULL (chunk 24) and UNMOUNT_LOG_OFF (chunk 47).
constexpr unsigned kBlock0Bool = 3065;
constexpr unsigned kBlock1Bool = 6389;
constexpr unsigned kBlock2Bool = 12285;

using Ops = std::vector<std::string>;

class HiddenStreamTest : public ::testing::Test
{
protected:
    void Open(const Flash& flash)
    {
        bound = std::make_unique<BoundFake>(flash);
        stream = std::make_unique<HiddenStreamHddV2>();
        ASSERT_EQ(stream->Init(&bound->proxy), S_OK);
        ASSERT_TRUE(stream->SetAutoFlush(false) == S_OK);
        bound->device.ResetCounters();
    }
    void Set(unsigned offset, std::uint8_t byte) { ASSERT_EQ(stream->WriteByte(offset, byte), S_OK); }
    Ops Flush(HRESULT expected = S_OK)
    {
        bound->device.ResetCounters();
        EXPECT_EQ(stream->FlushBuf(), expected);
        return bound->device.ops;
    }
    void TearDown() override
    {
        stream.reset();
        bound.reset();
    }

    std::unique_ptr<BoundFake> bound;
    std::unique_ptr<HiddenStreamHddV2> stream;
};

Flash FlashWith(std::initializer_list<std::pair<unsigned, std::uint8_t>> bytes)
{
    Flash flash = ErasedFlash();
    for (auto& [offset, byte] : bytes)
        flash[offset] = byte;
    return flash;
}

} // namespace

TEST_F(HiddenStreamTest, InitReadsTheWholeAreaOnceAndOnlyOnce)
{
    BoundFake fake(FlashWith({{100, 0x42}}));
    HiddenStreamHddV2 hidden;
    EXPECT_EQ(hidden.Init(&fake.proxy), S_OK);
    EXPECT_EQ(fake.device.readCalls, 1);
    EXPECT_EQ(hidden.ReadByte(100), 0x42);
    EXPECT_EQ(hidden.Init(&fake.proxy), E_HIDDENSTREAM_ALREADY_INITIALIZED);
    EXPECT_EQ(fake.device.readCalls, 1);
}

TEST_F(HiddenStreamTest, FailedReadLeavesTheStreamClosedAndNeverWrites)
{
    BoundFake fake;
    fake.device.failRead = true;
    HiddenStreamHddV2 hidden;
    EXPECT_EQ(hidden.Init(&fake.proxy), E_HIDDENSTREAM_READ);
    EXPECT_FALSE(hidden.IsInitialised());
    EXPECT_EQ(hidden.ReadByte(0), 0xF5);
    // With nothing read there is nothing to write to: no write reaches the device.
    EXPECT_EQ(hidden.WriteByte(0, 0x00), E_INIT_PROPBAG);
    EXPECT_EQ(hidden.FlushBuf(), E_INIT_PROPBAG);
    EXPECT_EQ(fake.device.eraseCalls + fake.device.writeCalls, 0);
}

TEST_F(HiddenStreamTest, RangesEndAtTheLastByte)
{
    Open(ErasedFlash());
    const std::uint8_t two[2] = {1, 2};
    EXPECT_EQ(stream->Write(12287, two, 1), S_OK);
    EXPECT_EQ(stream->Write(12287, two, 2), E_PARAM_RANGE);
    EXPECT_EQ(stream->Write(0xFFFFFFFFu, two, 2), E_PARAM_RANGE);
    std::uint8_t out[2];
    EXPECT_EQ(stream->Read(12287, out, 2), E_PARAM_RANGE);
    EXPECT_EQ(stream->ReadByte(12288), 0x00);
}

TEST_F(HiddenStreamTest, FlushWithoutChangesMakesNoDeviceCall)
{
    Open(FlashWith({{kBlock0Bool, 0xFE}}));
    Set(kBlock0Bool, 0xFE);
    EXPECT_EQ(Flush(), Ops{});
    EXPECT_EQ(bound->device.DeviceCalls(), 0);
}

// Each row: device bytes, working bytes, the erase and write calls expected.
struct FlushCase
{
    const char* name;
    std::vector<std::pair<unsigned, std::uint8_t>> device;
    std::vector<std::pair<unsigned, std::uint8_t>> working;
    Ops ops;
};

class FlushPlanTest : public HiddenStreamTest, public ::testing::WithParamInterface<FlushCase>
{
};

TEST_P(FlushPlanTest, SendsOnlyWhatTheChangeNeeds)
{
    const FlushCase& c = GetParam();
    Flash flash = ErasedFlash();
    for (auto& [offset, byte] : c.device)
        flash[offset] = byte;
    Open(flash);
    for (auto& [offset, byte] : c.working)
        Set(offset, byte);
    EXPECT_EQ(Flush(), c.ops);
    for (auto& [offset, byte] : c.working)
        EXPECT_EQ(bound->device.flash_[offset], byte) << "offset " << offset;
    EXPECT_EQ(bound->device.flash_[HiddenStreamHddV2::kBeginMarkOffset],
              bound->device.flash_[HiddenStreamHddV2::kEndMarkOffset]);
    // A second flush finds nothing left to do.
    EXPECT_EQ(Flush(), Ops{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlushPlanTest,
    ::testing::Values(
        // Clearing bits within one chunk: one chunk write, nothing else.
        FlushCase{"TrueToFalse", {{kBlock0Bool, 0xFE}}, {{kBlock0Bool, 0xFC}}, {"W11+1"}},
        FlushCase{"TwoChunksNoErase", {}, {{kBlock0Bool, 0xFE}, {kBlock2Bool, 0xFE}}, {"W11+1", "W47+1"}},
        // A bit back to 1: the block's erase, bracketed by the commit mark
        // (begin in chunk 25, end in chunk 24).
        FlushCase{"FalseAtZeroToTrue",
                  {{kBlock0Bool, 0x00}},
                  {{kBlock0Bool, 0xFE}},
                  {"W25+1", "E0+1", "W11+1", "W24+1"}},
        FlushCase{"TwoSeparateBlocks",
                  {{kBlock0Bool, 0x00}, {kBlock2Bool, 0x00}},
                  {{kBlock0Bool, 0xFE}, {kBlock2Bool, 0xFE}},
                  {"W25+1", "E0+1", "E2+1", "W11+1", "W47+1", "W24+1"}},
        // The mark's own block is erased first and alone, and the begin mark
        // is the first thing written back into it.
        FlushCase{"MarkBlockAndBlockZero",
                  {{kBlock0Bool, 0x00}, {kBlock1Bool, 0x00}},
                  {{kBlock0Bool, 0xFE}, {kBlock1Bool, 0xFE}},
                  {"E1+1", "W25+1", "E0+1", "W11+1", "W24+1", "W24+1"}},
        // A value over several chunks goes in one run, under the mark.
        FlushCase{"RunOfChunks", {}, {{10, 0x01}, {300, 0x02}, {600, 0x03}}, {"W25+1", "W0+3", "W24+1"}}),
    tbmtest::CaseName());

TEST_F(HiddenStreamTest, FailedEraseKeepsEarlierRunsAndTheNextFlushFinishes)
{
    Open(FlashWith({{kBlock0Bool, 0x00}, {kBlock2Bool, 0x00}}));
    Set(kBlock0Bool, 0xFE);
    Set(kBlock2Bool, 0xFE);
    bound->device.callsUntilFailure = 2; // begin mark, erase of block 0, then the erase of block 2 fails
    EXPECT_EQ(Flush(E_HIDDENSTREAM_WRITE), (Ops{"W25+1", "E0+1", "E2+1"}));
    // Block 0 stays known as erased; the mark is still open.
    EXPECT_EQ(Flush(), (Ops{"E2+1", "W11+1", "W47+1", "W24+1"}));
    EXPECT_EQ(bound->device.flash_[kBlock0Bool], 0xFE);
    EXPECT_EQ(bound->device.flash_[kBlock2Bool], 0xFE);
}

TEST_F(HiddenStreamTest, ExhaustedMarkStartsOverWithTheErasureOfItsBlock)
{
    Open(FlashWith({{kBlock0Bool, 0xFE}}));
    // Each round trip 0xFE -> 0x00 -> 0xFE erases block 0 once under the mark.
    for (int round = 0; round < 8; ++round)
    {
        Set(kBlock0Bool, 0x00);
        EXPECT_EQ(Flush(), Ops{"W11+1"});
        Set(kBlock0Bool, 0xFE);
        const Ops ops = Flush();
        EXPECT_EQ(std::count(ops.begin(), ops.end(), "E1+1"), 0) << "round " << round;
    }
    Set(kBlock0Bool, 0x00);
    Flush();
    Set(kBlock0Bool, 0xFE);
    EXPECT_EQ(Flush(), (Ops{"E1+1", "W25+1", "E0+1", "W11+1", "W24+1"}));
    EXPECT_EQ(bound->device.flash_[HiddenStreamHddV2::kBeginMarkOffset], 0xFE);
    EXPECT_EQ(bound->device.flash_[HiddenStreamHddV2::kEndMarkOffset], 0xFE);
}

TEST_F(HiddenStreamTest, AutoFlushWritesEachChangeAndTheDestructorFlushesTheRest)
{
    BoundFake fake;
    {
        HiddenStreamHddV2 hidden;
        ASSERT_EQ(hidden.Init(&fake.proxy), S_OK);
        EXPECT_TRUE(hidden.IsAutoFlush());
        EXPECT_EQ(hidden.WriteByte(kBlock0Bool, 0xFE), S_OK);
        EXPECT_EQ(fake.device.flash_[kBlock0Bool], 0xFE);
        EXPECT_EQ(hidden.SetAutoFlush(false), S_OK);
        EXPECT_EQ(hidden.WriteByte(kBlock2Bool, 0xFC), S_OK);
        EXPECT_EQ(fake.device.flash_[kBlock2Bool], 0xFF);
    }
    EXPECT_EQ(fake.device.flash_[kBlock2Bool], 0xFC);
}

TEST_F(HiddenStreamTest, SwitchingAutoFlushOnFlushesAndStaysOffWhenThatFails)
{
    Open(ErasedFlash());
    Set(kBlock0Bool, 0xFE);
    bound->device.callsUntilFailure = 0;
    EXPECT_EQ(stream->SetAutoFlush(true), E_HIDDENSTREAM_WRITE);
    EXPECT_FALSE(stream->IsAutoFlush());
    EXPECT_EQ(stream->SetAutoFlush(true), S_OK);
    EXPECT_TRUE(stream->IsAutoFlush());
    EXPECT_EQ(bound->device.flash_[kBlock0Bool], 0xFE);
}

TEST_F(HiddenStreamTest, OpeningReportsACutOffFlush)
{
    Open(FlashWith({{kBlock0Bool, 0x00}, {kBlock2Bool, 0x00}}));
    Set(kBlock0Bool, 0xFE);
    bound->device.unplugAfter = 2; // the begin mark and the erase of block 0
    Flush(E_HIDDENSTREAM_WRITE);
    const Flash torn = bound->device.flash_;
    stream.reset();

    BoundFake again(torn);
    HiddenStreamHddV2 reopened;
    ASSERT_EQ(reopened.Init(&again.proxy), S_OK);
    EXPECT_EQ(reopened.GetFlushMark(), HiddenStreamHddV2::FlushMark::InProgress);
    // A stream that finds the mark open does not close it with an empty flush.
    EXPECT_EQ(reopened.FlushBuf(), S_OK);
    EXPECT_EQ(again.device.eraseCalls + again.device.writeCalls, 0);
}
