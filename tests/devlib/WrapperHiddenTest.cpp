// The loaded library's hidden-area cache against simulated drives: round
// trips, sector rewrites, range errors, one cache per drive, and writes that
// fail or are cut off by an unplug.
#include "LibraryFixture.h"

#include "sim/Drive.h"
#include "sim/Host.h"

#include <functional>
#include <limits>

using namespace devlibtest;

namespace
{

const char* const kA = "SIMH0001";
const char* const kB = "SIMH0002";
// Sizes are counted in chunks and sectors: 12288 bytes are 48 chunks of 256. Sixteen chunks make a
// 4096-byte sector, so the area has sectors 0 to 2, starting at chunks 0, 16 and 32.
constexpr unsigned kChunk = 256;
constexpr unsigned kArea = 12288;

// Reads the simulator directly, past the library and its cache. An area that cannot be read
// becomes an empty string, which differs from each 12288-byte expectation, so the comparison fails
// and no empty optional is dereferenced.
std::string onDrive(const std::string& serial)
{
    return sim::drive::readHidden(serial).value_or(std::string());
}

std::string pattern(unsigned chunks, char seed)
{
    std::string out(chunks * kChunk, 0);
    // Each chunk gets a letter of its own, so a chunk that lands in the wrong place shows up in a
    // comparison. pattern(3, 'k') gives 256 times 'k', then 'l', then 'm'.
    for (unsigned i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(seed + i / kChunk);
    return out;
}

class WrapperHiddenTest : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_TRUE(world.addDrive(kA));
        w = make();
        bringUp(w);
    }

    // The function returns a value, so it can only use EXPECT, not ASSERT. After a failed read the
    // test goes on with whatever the buffer holds, and the failure is already recorded.
    std::string readAll()
    {
        std::string out(kArea, 0);
        const Status s = take(w->ReadHidden(out.data(), 48, 0));
        EXPECT_TRUE(s.ok) << s.text;
        return out;
    }

    // Two equal counts around a call prove that the call sent the drive nothing. The serial must
    // name a drive the simulator knows, because the status is dereferenced unchecked.
    std::uint64_t commands(const char* serial = kA) { return sim::drive::status(serial)->commands; }

    IDeviceWrapperVegaFormat* w = nullptr;
};

TEST_F(WrapperHiddenTest, ReadOnceThenFromTheCache)
{
    EXPECT_TRUE(readAll() == std::string(kArea, '\xFF'));
    // Taken after the first full read, which may send commands to fill the cache. Counting earlier
    // would make the equality below fail.
    const auto before = commands();
    readAll();
    std::string none;
    // Zero chunks starting at 48, one past the last chunk, is still in range: 48 + 0 does not
    // exceed 48. One chunk at 48 is refused in the range test.
    EXPECT_TRUE(take(w->ReadHidden(none.data(), 0, 48)).ok);
    EXPECT_EQ(commands(), before) << "later reads send nothing to the drive";
}

TEST_F(WrapperHiddenTest, WriteHiddenRewritesWholeSectorsAndRoundTrips)
{
    const std::string first = pattern(48, 'a');
    ASSERT_TRUE(take(w->WriteHidden(first.data(), 48, 0)).ok);
    EXPECT_TRUE(onDrive(kA) == first);

    // One chunk in sector 1: the sector's other chunks keep their contents.
    const std::string one(kChunk, 'Z');
    // The arguments are count, then first chunk. Chunk 17 is the second one of sector 1 (chunks 16
    // to 31) and covers bytes 4352 to 4607, so 15 neighbours must survive the rewrite.
    ASSERT_TRUE(take(w->WriteHidden(one.data(), 1, 17)).ok);
    std::string expected = first;
    expected.replace(17 * kChunk, kChunk, one);
    EXPECT_TRUE(onDrive(kA) == expected);
    EXPECT_TRUE(readAll() == expected);

    // A fresh wrapper reads what the drive holds.
    auto* other = make();
    bringUp(other);
    std::string back(kArea, 0);
    ASSERT_TRUE(take(other->ReadHidden(back.data(), 48, 0)).ok);
    EXPECT_TRUE(back == expected);
}

TEST_F(WrapperHiddenTest, EraseAndChunkWritesAsTheSettingsStoreFlushes)
{
    const std::string data = pattern(3, 'k');
    // Three chunks at 32 fill bytes 8192 to 8959, the start of sector 2. The area is still erased
    // here, so the rest is expected to read as 0xFF.
    ASSERT_TRUE(take(w->WriteHiddenChunks(data.data(), 3, 32)).ok);
    std::string expected(kArea, '\xFF');
    expected.replace(32 * kChunk, data.size(), data);
    EXPECT_TRUE(onDrive(kA) == expected);
    // Counts sectors, not chunks: one sector from sector 2, which covers chunks 32 to 47 and so
    // removes what was just written.
    ASSERT_TRUE(take(w->EraseHidden(1, 2)).ok);
    EXPECT_TRUE(onDrive(kA) == std::string(kArea, '\xFF'));
    EXPECT_TRUE(readAll() == std::string(kArea, '\xFF'));
    // A count of zero succeeds even though sector 5 does not exist. Only a request that covers
    // something is held to the range.
    EXPECT_TRUE(take(w->EraseHidden(0, 5)).ok) << "nothing to erase";
    EXPECT_TRUE(take(w->SetHiddenPassword(1, 2, 3)).ok);
}

TEST_F(WrapperHiddenTest, RangeErrorsTouchNeitherCacheNorDrive)
{
    // Two chunks cover the largest honest count in the table. The call that claims a huge count
    // must be refused before it reads any data, or it would run past this buffer.
    std::string buffer(2 * kChunk, 0);
    // Makes count plus start wrap around: 2 + huge is 1 and 1 + huge is 0. A check on the plain
    // sum against 48 would let both through.
    const unsigned huge = std::numeric_limits<unsigned>::max();
    struct Case
    {
        const char* name;
        // Holds the call back until the loop runs it, after the command count is taken. The
        // lambdas capture by reference, so the buffer and huge must outlive the loop.
        std::function<DWStatusPtr()> call;
        int code;
        // WriteHiddenChunks reports its range error under the name WriteHidden, so the text does
        // not tell the two apart.
        const char* text;
    } cases[] = {
        {"read 1 at 48", [&] { return w->ReadHidden(buffer.data(), 1, 48); }, 16,
         "DWVega: ReadHidden: Out of range"},
        {"read wraps", [&] { return w->ReadHidden(buffer.data(), 2, huge); }, 16,
         "DWVega: ReadHidden: Out of range"},
        {"write 2 at 47", [&] { return w->WriteHidden(buffer.data(), 2, 47); }, 15,
         "DWVega: WriteHidden: Out of range"},
        {"write wraps", [&] { return w->WriteHidden(buffer.data(), huge, 2); }, 15,
         "DWVega: WriteHidden: Out of range"},
        {"chunks wrap", [&] { return w->WriteHiddenChunks(buffer.data(), 1, huge); }, 15,
         "DWVega: WriteHidden: Out of range"},
        {"erase 2 at 2", [&] { return w->EraseHidden(2, 2); }, 15, "DWVega: EraseHidden: Out of range"},
        {"erase wraps", [&] { return w->EraseHidden(huge, 1); }, 15, "DWVega: EraseHidden: Out of range"},
    };
    const auto before = commands();
    for (const Case& c : cases)
    {
        const Status s = take(c.call());
        EXPECT_EQ(s.code, c.code) << c.name;
        EXPECT_EQ(s.text, c.text) << c.name;
    }
    EXPECT_EQ(commands(), before);
    EXPECT_TRUE(onDrive(kA) == std::string(kArea, '\xFF'));
}

TEST_F(WrapperHiddenTest, CleanHiddenPasswordErasesWithoutReading)
{
    const std::string data = pattern(48, 'c');
    ASSERT_TRUE(take(w->WriteHidden(data.data(), 48, 0)).ok);
    // A second wrapper, which has not read the area itself. Its later read must be answered from
    // what CleanHiddenPassword left in the cache, not from an earlier read of its own.
    auto* fresh = make();
    bringUp(fresh);
    ASSERT_TRUE(take(fresh->CleanHiddenPassword(0, 0, 0)).ok);
    EXPECT_TRUE(onDrive(kA) == std::string(kArea, '\xFF'));
    const auto before = commands();
    std::string back(kArea, 0);
    ASSERT_TRUE(take(fresh->ReadHidden(back.data(), 48, 0)).ok);
    EXPECT_TRUE(back == std::string(kArea, '\xFF'));
    EXPECT_EQ(commands(), before);
}

TEST_F(WrapperHiddenTest, EachDriveHasItsOwnImage)
{
    ASSERT_TRUE(world.addDrive(kB));
    // SetUp brought the wrapper up with one drive only. It is brought up again so that the second
    // one is known before its letter is used.
    bringUp(w);
    const std::string a = pattern(48, 'A');
    ASSERT_TRUE(take(w->SetActiveDevice(sim::drive::status(kA)->cdLetter)).ok);
    ASSERT_TRUE(take(w->WriteHidden(a.data(), 48, 0)).ok);

    ASSERT_TRUE(take(w->SetActiveDevice(sim::drive::status(kB)->cdLetter)).ok);
    EXPECT_TRUE(readAll() == std::string(kArea, '\xFF')) << "B's own area, not A's image";
    const std::string one(kChunk, 'b');
    // One chunk leaves the rest of sector 0 to be filled in by the library. Taken from A's image,
    // chunks 1 to 15 would hold 'B' to 'P'; B's own area gives 0xFF.
    ASSERT_TRUE(take(w->WriteHidden(one.data(), 1, 0)).ok);
    std::string expected(kArea, '\xFF');
    expected.replace(0, kChunk, one);
    EXPECT_TRUE(onDrive(kB) == expected) << "B's sector is rewritten from B's contents";
    EXPECT_TRUE(onDrive(kA) == a);
}

TEST_F(WrapperHiddenTest, AfterAFailedWriteReadHiddenShowsWhatTheDriveHolds)
{
    const std::string old = pattern(48, 'o');
    ASSERT_TRUE(take(w->WriteHidden(old.data(), 48, 0)).ok);
    ASSERT_TRUE(take(w->EraseHidden(1, 0)).ok);

    // The second chunk write is refused.
    ASSERT_TRUE(sim::drive::setFaults(kA, "refuse=3"));
    const std::string data = pattern(4, 'n');
    // Faults count commands from the moment they are set: the address is the first, chunk 0 the
    // second, chunk 1 the third. One chunk has therefore been accepted when the call fails.
    const Status s = take(w->WriteHiddenChunks(data.data(), 4, 0));
    EXPECT_EQ(s.code, 15);
    EXPECT_EQ(s.text, "DWVega: WriteChunk: WriteChunk failed");
    EXPECT_TRUE(readAll() == onDrive(kA));
    // Agreement with the drive alone could also hold if all four chunks had arrived. This shows
    // that the write really was incomplete.
    EXPECT_TRUE(readAll().substr(0, 4 * kChunk) != data);
}

TEST_F(WrapperHiddenTest, RetriedChunksStillLandInTheirPlace)
{
    ASSERT_TRUE(take(w->EraseHidden(3, 0)).ok);
    const std::string data = pattern(16, 'r');
    // A chunk written whose status got lost is sent again at its own address.
    ASSERT_TRUE(sim::drive::setFaults(kA, "nostatus=6"));
    // The sixth command is the fifth chunk, full of 'v'. Sent again at the next address instead of
    // its own, it would appear twice and shift the chunks after it.
    Status s = take(w->WriteHiddenChunks(data.data(), 16, 0));
    ASSERT_TRUE(s.ok) << s.text;
    ASSERT_TRUE(sim::drive::setFaults(kA, "nostatus=4"));
    s = take(w->WriteHiddenChunks(data.data(), 16, 16));
    ASSERT_TRUE(s.ok) << s.text;
    // Two sectors of the same sixteen letters, then the untouched third sector: 4096 + 4096 + 4096
    // = 12288 bytes.
    EXPECT_TRUE(onDrive(kA) == data + data + std::string(4096, '\xFF'));
}

TEST_F(WrapperHiddenTest, UnplugDuringAWriteFailsClearlyAndNeverPassesAMixForSuccess)
{
    const std::string old = pattern(48, 'o');
    ASSERT_TRUE(take(w->WriteHidden(old.data(), 48, 0)).ok);
    const std::string data = pattern(16, 'n');
    // Erase, address, then the drive leaves on the sixth chunk write.
    ASSERT_TRUE(sim::drive::setFaults(kA, "unplug=8"));
    const Status s = take(w->WriteHidden(data.data(), 16, 16));
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.code, 15);
    std::string buffer(kArea, 0);
    // Called directly because readAll expects success, while here the read has to fail with 16.
    const Status read = take(w->ReadHidden(buffer.data(), 48, 0));
    EXPECT_EQ(read.code, 16) << "the cache does not answer with what never reached the drive";

    ASSERT_TRUE(sim::host::plug(kA));
    // Two listings are made after the plug: as the session tests show, the first gives only the
    // secure letter and the second adds the CD letter, which is used next.
    letters(w);
    letters(w);
    ASSERT_TRUE(take(w->SetActiveDevice(sim::drive::status(kA)->cdLetter)).ok);
    const std::string held = readAll();
    // Sector 1, bytes 4096 to 8191, was cut off halfway, so no fixed content is expected there. It
    // only has to match the drive; the two sectors around it are compared with the old data.
    EXPECT_TRUE(held == onDrive(kA));
    EXPECT_TRUE(held.substr(0, 4096) == old.substr(0, 4096)) << "untouched sectors keep their contents";
    EXPECT_TRUE(held.substr(8192) == old.substr(8192));
}

} // namespace
