// The hidden-area image: opening, range checks, what each flush sends to the
// flash (erases only where a bit must come back, writes only differing
// chunks, the commit mark naming each sector it erases), and what opening
// makes of a flush that was cut off.
#include "CaseName.h"
#include "HiddenStreamHddV2.h"
#include "StoreResults.h"
#include "StoreTestSupport.h"
#include "SlotTable.h"
#include "TriStateByte.h"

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
    // A store as the program leaves it: its version always stands in sector
    // 1 (a blank sector 1 beside data is a cut-off erase of it).
    void Open(Flash flash)
    {
        if (std::all_of(flash.begin() + 4096, flash.begin() + 8192, [](std::uint8_t b) { return b == 0xFF; }))
        {
            const char version[] = "\x05\x00"
                                   "4;144";
            std::copy(version, version + 7, flash.begin() + HiddenStreamHddV2::kBeginMarkOffset + 1);
        }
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
    // A read that hands back no status has not shown that it read anything:
    // the buffer holds nothing the drive said.
    for (const bool silent : {false, true})
    {
        SCOPED_TRACE(silent ? "a read without a status" : "a failed read");
        BoundFake fake;
        fake.device.failRead = !silent;
        fake.device.silentRead = silent;
        HiddenStreamHddV2 hidden;
        EXPECT_EQ(hidden.Init(&fake.proxy), E_HIDDENSTREAM_READ);
        EXPECT_FALSE(hidden.IsInitialised());
        EXPECT_EQ(hidden.ReadByte(0), 0xF5);
        // With nothing read there is nothing to write to: no write reaches the device.
        EXPECT_EQ(hidden.WriteByte(0, 0x00), E_INIT_PROPBAG);
        EXPECT_EQ(hidden.FlushBuf(), E_INIT_PROPBAG);
        EXPECT_EQ(fake.device.eraseCalls + fake.device.writeCalls, 0);
    }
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
        // A bit back to 1: the mark names sector 0 before its erase (end mark
        // in chunk 24 four ahead), again after it (begin mark in chunk 25),
        // and is closed once the sector is written back.
        FlushCase{"FalseAtZeroToTrue",
                  {{kBlock0Bool, 0x00}},
                  {{kBlock0Bool, 0xFE}},
                  {"W24+1", "E0+1", "W25+1", "W11+1", "W25+1"}},
        // One sector at a time; the mark goes from sector 0 straight to
        // sector 2, and sector 2's last chunk is written back first.
        FlushCase{"TwoSeparateBlocks",
                  {{kBlock0Bool, 0x00}, {kBlock2Bool, 0x00}},
                  {{kBlock0Bool, 0xFE}, {kBlock2Bool, 0xFE}},
                  {"W24+1", "E0+1", "W25+1", "W11+1", "W25+1", "E2+1", "W25+1", "W47+1", "W25+1"}},
        // The mark's own sector goes last: its erase ends the mark of sector
        // 0, and it is written back under a fresh one (end mark alone first).
        FlushCase{"MarkBlockAndBlockZero",
                  {{kBlock0Bool, 0x00}, {kBlock1Bool, 0x00}},
                  {{kBlock0Bool, 0xFE}, {kBlock1Bool, 0xFE}},
                  {"W24+1", "E0+1", "W25+1", "W11+1", "E1+1", "W24+1", "W24+1", "W25+1"}},
        // A text going into an empty slot over several chunks needs no mark:
        // the chunk with its length goes last.
        FlushCase{"TextIntoEmptySlot", {}, {{10, 0x01}, {300, 0x02}, {600, 0x03}}, {"W1+2", "W0+1"}},
        // A set text changing over two chunks without a bit back is written
        // back whole under the mark: in place it could be cut off half new.
        FlushCase{"SetTextOverTwoChunks",
                  {{1, 0x10}, {2, 0x00}, {10, 0x41}, {300, 0x41}},
                  {{10, 0x40}, {300, 0x40}},
                  {"W24+1", "E0+1", "W25+1", "W0+2", "W25+1"}}),
    tbmtest::CaseName());

TEST_F(HiddenStreamTest, FailedEraseKeepsEarlierRunsAndTheNextFlushFinishes)
{
    Open(FlashWith({{kBlock0Bool, 0x00}, {kBlock2Bool, 0x00}}));
    Set(kBlock0Bool, 0xFE);
    Set(kBlock2Bool, 0xFE);
    bound->device.callsUntilFailure = 5; // sector 0 done, then the erase of sector 2 fails
    EXPECT_EQ(Flush(E_HIDDENSTREAM_WRITE), (Ops{"W24+1", "E0+1", "W25+1", "W11+1", "W25+1", "E2+1"}));
    // Sector 0 stays done; the mark still names sector 2 before its erase,
    // and the next flush goes on from there.
    EXPECT_EQ(Flush(), (Ops{"E2+1", "W25+1", "W47+1", "W25+1"}));
    EXPECT_EQ(bound->device.flash_[kBlock0Bool], 0xFE);
    EXPECT_EQ(bound->device.flash_[kBlock2Bool], 0xFE);
}

TEST_F(HiddenStreamTest, ExhaustedMarkStartsOverWithTheErasureOfItsBlock)
{
    Open(FlashWith({{kBlock0Bool, 0xFE}, {kBlock1Bool, 0xFE}}));
    // Each round trip 0xFE -> 0x00 -> 0xFE erases sector 0 under the mark,
    // which moves it on by four of its eight steps.
    for (int round = 0; round < 2; ++round)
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
    // Sector 1 is written back as it stands under a fresh mark first.
    EXPECT_EQ(Flush(), (Ops{"E1+1", "W24+1", "W24+1", "W25+1", "W24+1", "E0+1", "W25+1", "W11+1", "W25+1"}));
    EXPECT_EQ(bound->device.flash_[kBlock1Bool], 0xFE);
    EXPECT_EQ(bound->device.flash_[HiddenStreamHddV2::kBeginMarkOffset], TriStateByte::ByteAt(5));
    EXPECT_EQ(bound->device.flash_[HiddenStreamHddV2::kEndMarkOffset], TriStateByte::ByteAt(5));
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

// What opening finds on the drive: the mark bytes (begin, end) and whether
// the flush cut off had erased its sector yet, the sectors reported
// interrupted, and what the next flush sends.
struct OpeningCase
{
    const char* name;
    std::vector<std::pair<unsigned, std::uint8_t>> bytes;
    bool sectorTwoBlank;
    unsigned interrupted;
    Ops repair;
};

class OpeningTest : public HiddenStreamTest, public ::testing::WithParamInterface<OpeningCase>
{
};

constexpr unsigned kBegin = HiddenStreamHddV2::kBeginMarkOffset;
constexpr unsigned kEnd = HiddenStreamHddV2::kEndMarkOffset;

TEST_P(OpeningTest, FindsWhatACutOffFlushLeft)
{
    const OpeningCase& c = GetParam();
    // Values in every sector, as a store in use has them.
    Flash flash = FlashWith({{kBlock0Bool, 0xFE}, {kBlock1Bool, 0xFE}, {kBlock2Bool, 0xFE}});
    for (auto& [offset, byte] : c.bytes)
        flash[offset] = byte;
    if (c.sectorTwoBlank)
        std::fill(flash.begin() + 8192, flash.end(), std::uint8_t(0xFF));
    bound = std::make_unique<BoundFake>(flash);
    stream = std::make_unique<HiddenStreamHddV2>();
    ASSERT_EQ(stream->Init(&bound->proxy), S_OK);
    EXPECT_EQ(stream->GetInterruptedSectors(), c.interrupted);
    const SlotTable table;
    for (int index : stream->GetRecoveredProperties())
    {
        const SlotDescriptor& slot = table.Find(index);
        const unsigned sectors =
            (1u << (slot.offset / 4096)) | (1u << ((slot.offset + slot.size - 1) / 4096));
        EXPECT_NE(sectors & c.interrupted, 0u) << "property " << index;
    }
    EXPECT_EQ(stream->GetRecoveredProperties().empty(), c.interrupted == 0);
    EXPECT_EQ(Flush(), c.repair);
    if (c.interrupted == 0)
    {
        // Nothing was lost: the drive stays exactly as it was.
        EXPECT_TRUE(bound->device.flash_ == flash);
        return;
    }
    // Repaired, the mark is closed: a new stream finds nothing to recover.
    HiddenStreamHddV2 again;
    BoundFake reread(bound->device.flash_);
    ASSERT_EQ(again.Init(&reread.proxy), S_OK);
    EXPECT_EQ(again.GetInterruptedSectors(), 0u);
    EXPECT_EQ(reread.device.flash_[kBegin], reread.device.flash_[kEnd]);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, OpeningTest,
    ::testing::Values(
        OpeningCase{"Clean", {{kBegin, 0xFC}, {kEnd, 0xFC}}, false, 0, {}},
        // Cut off before the erase: nothing lost, nothing said, nothing written.
        OpeningCase{"BeforeTheErase", {{kBegin, 0xFF}, {kEnd, 0xFC}}, false, 0, {}},
        // Cut off after it: every slot of sector 2 is reset with its flag set
        // (all in its last chunk), under the mark now naming the sector as
        // being written back, which is then closed.
        OpeningCase{"AfterTheErase", {{kBegin, 0xFF}, {kEnd, 0xFC}}, true, 4, {"W25+1", "W47+1", "W25+1"}},
        OpeningCase{"WritingBack", {{kBegin, 0xFE}, {kEnd, 0xFC}}, true, 4, {"W47+1", "W25+1"}},
        // The earlier format's mark of a cut-off flush names no sector: each
        // sector counts as written back up to its last chunk with data; the
        // slots after it are reset, and the mark closed the earlier way.
        OpeningCase{"EarlierFormat",
                    {{kBegin, 0xFC}, {kEnd, 0xFE}},
                    false,
                    7,
                    {"W12+1", "W15+1", "W25+2", "W28+1", "W24+1"}},
        // Sector 1 erased and nothing written back: its slots are reset under
        // a fresh mark, written first on its own; then the chunks of the
        // password state, the master-password source and the version go
        // ahead of the others.
        OpeningCase{"MarkSectorBlank",
                    {{kBlock1Bool, 0xFF}},
                    false,
                    2,
                    {"W24+1", "W26+1", "W18+1", "W25+1", "W16+2", "W19+6", "W28+1", "W25+1"}}),
    tbmtest::CaseName());
