// The SDK call layer over a scripted bus and a manual clock: attempts and
// pauses, failure lines, trace blocks, the chunk address re-send, the worker's
// hand-over (never leaving a caller whose request still runs), exceptions
// inside the worker and concurrent callers.
#include "FakeHidBus.h"

#include "DWVegaExports.h"
#include "sdk/SdkResult.h"
#include "sdk/VegaMultithread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace devlibtest;

namespace
{

const char* const kDrivePath = "\\\\?\\hid#vid_1e1d&pid_6000#A1&0#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// Counts lines, not occurrences: a line that holds the text twice adds one.
int countContaining(const std::vector<std::string>& lines, const std::string& text)
{
    int n = 0;
    for (const auto& line : lines)
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

class SdkCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last read and write addresses are static and shared by all instances. Without this,
        // a test would start with the address an earlier one left behind.
        VegaMultithread::ForgetAddresses();
        scope.bus->devices.push_back({kDrivePath});
        SetDWLogger(&LogCapture::callback, nullptr);
        session = sdk.Tov_openSession(kDrivePath);
        ASSERT_EQ(session, 0);
        // Drops the lines written while opening, so that each test counts only its own.
        LogCapture::take();
    }
    void TearDown() override
    {
        // The controllers capture locals of the test body, which are gone by now. The controller
        // must be removed before closing the sessions can cause any traffic.
        scope.bus->controller = nullptr;
        for (int s = 0; s < 3; ++s)
            sdk.Tov_closeSession(s);
        SetDWLogger(nullptr, nullptr);
    }

    // Offsets carried by the address commands written since `from`.
    std::vector<int> addressesSent(std::size_t from, std::uint8_t index)
    {
        std::vector<int> out;
        const auto reports = scope.bus->writtenSince(from);
        // An address command takes two reports, the command and then its data, so the last report
        // alone cannot start one.
        for (std::size_t i = 0; i + 1 < reports.size(); ++i)
        {
            const Report& r = reports[i];
            // The match needs the signature behind the first byte, client 0x40 at offset 18 and
            // the wanted index at 19. The tests pass 0xA4 for read addresses and 0xA6 for write
            // addresses.
            if (std::memcmp(r.data() + 1, "USBC", 4) == 0 && r[18] == 0x40 && r[19] == index)
            {
                const Report& d = reports[i + 1];
                // The offset is stored high byte first: 00 00 03 00 gives 0x300.
                out.push_back(d[17] << 24 | d[18] << 16 | d[19] << 8 | d[20]);
            }
        }
        return out;
    }

    // Members are destroyed in reverse order, so sdk and its worker go first, while the bus and
    // the clock in scope still exist. Keep this declaration above sdk.
    FakeBusScope scope;
    VegaMultithread sdk;
    int session = -1;
};

// An answer without the closing status. The attempt then ends with system error 258, a wait that
// timed out, and counts as a failure that may be retried.
Answer silent()
{
    Answer a;
    a.sendStatus = false;
    return a;
}

TEST_F(SdkCallTest, FiveAttemptsWithPausesThenMinusFive)
{
    scope.bus->controller = [](std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>&)
    { return silent(); };
    const std::uint64_t sleptBefore = scope.clock->sleptMs();
    // Each attempt ends with -1, as the trace blocks below show, but the caller gets TOV_FAILED
    // once all five are used up. The five pauses of 300 ms add 1500 ms to the manual clock and
    // cost no real time.
    EXPECT_EQ(sdk.Tov_setReadAddress(session, 0x100), TOV_FAILED);
    EXPECT_EQ(scope.clock->sleptMs() - sleptBefore, 5u * 300u) << "a pause after every failed attempt";
    const auto lines = LogCapture::take();
    EXPECT_EQ(countContaining(lines, "Vega SDK function Tov_setReadAddress failed. sdkErrCode: TOV_ERROR; "
                                     "osErrCode: 258; osErrMsg: "),
              5);
    EXPECT_EQ(
        countContaining(lines, "ret=-1 Tov_setReadAddress params:\nhandle=0x00 (0)\noffset=0x100 (256)"), 5);
}

TEST_F(SdkCallTest, SuccessTakesNoPauseAndWritesOneTraceBlock)
{
    const std::uint64_t sleptBefore = scope.clock->sleptMs();
    // The trace shows each number in both forms: 4608 is 0x1200.
    EXPECT_EQ(sdk.Tov_setReadAddress(session, 4608), 0);
    EXPECT_EQ(scope.clock->sleptMs(), sleptBefore);
    const auto lines = LogCapture::take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ret=0 Tov_setReadAddress params:\nhandle=0x00 (0)\noffset=0x1200 (4608)\n"
                        "-----------------------------------------------");
}

TEST_F(SdkCallTest, RefusedCommandIsNotSuccessAndNotRetried)
{
    scope.bus->controller = [](std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>&)
    {
        Answer a;
        // The drive did answer, but with a status other than 0. That is a final result, unlike
        // silence: a retry would only offer the same wrong password again.
        a.status = 1;
        return a;
    };
    const std::string password = "wrong-password";
    const std::size_t before = scope.bus->writtenCount();
    EXPECT_EQ(sdk.Tov_doAuthUser(session, reinterpret_cast<const std::uint8_t*>(password.data()),
                                 static_cast<int>(password.size())),
              TOV_REFUSED);
    EXPECT_EQ(scope.bus->writtenCount() - before, 2u) << "one command: command report and one data report";
    const auto lines = LogCapture::take();
    EXPECT_EQ(countContaining(lines, "Vega SDK function Tov_doAuthUser failed."), 1);
    // The mask keeps the length, so the 14 characters of the password become 14 asterisks.
    EXPECT_EQ(countContaining(lines, "password= **************"), 1);
    for (const auto& line : lines)
        EXPECT_EQ(line.find(password), std::string::npos) << "passwords never reach the log";
}

TEST_F(SdkCallTest, SessionNumbersAreSuccessAndAFullTableFailsFiveTimes)
{
    // Opening returns the session number, so here a positive result is success, not an error.
    // SetUp holds number 0, and numbers 1 and 2 fill the table.
    EXPECT_EQ(sdk.Tov_openSession(kDrivePath), 1);
    EXPECT_EQ(countContaining(LogCapture::take(), "failed"), 0);
    EXPECT_EQ(sdk.Tov_openSession(kDrivePath), 2);
    LogCapture::take();
    // A full table is retried like other failures, which is why the reason appears five times and
    // the caller sees only TOV_FAILED.
    EXPECT_EQ(sdk.Tov_openSession(kDrivePath), TOV_FAILED);
    EXPECT_EQ(countContaining(LogCapture::take(),
                              "Vega SDK function Tov_openSession failed. sdkErrCode: TOV_INSUFFICIENT_SPACE"),
              5);
}

TEST_F(SdkCallTest, NullPasswordOfAChangeFailsAtOnce)
{
    const std::size_t before = scope.bus->writtenCount();
    const std::uint8_t old[] = {'a'};
    // The null check comes before any attempt: nothing is sent, no line is logged, and the result
    // is TOV_ERROR instead of the TOV_FAILED of a used-up retry.
    EXPECT_EQ(sdk.Tov_changePasswordUser(session, old, 1, nullptr, 1), TOV_ERROR);
    EXPECT_EQ(sdk.Tov_changePasswordAdmin(session, nullptr, 1, old, 1), TOV_ERROR);
    EXPECT_EQ(scope.bus->writtenCount(), before);
    EXPECT_TRUE(LogCapture::take().empty());
}

TEST_F(SdkCallTest, LockStateIsTrueOnlyWhenTheDriveSaysUnlocked)
{
    std::uint8_t state = 3;
    bool answer = true;
    // The lambda holds state and answer by reference, so the assignments below change what the
    // drive says in the next call.
    scope.bus->controller = [&](std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>&)
    {
        if (!answer)
            return silent();
        Answer a;
        a.reply.assign(64, 0);
        // The lock state is byte 20 of the 64-byte reply. Only 3 means unlocked; 4 and an unknown
        // value such as 7 both count as locked.
        a.reply[20] = state;
        return a;
    };
    EXPECT_TRUE(sdk.Tov_isUnlocked(session));
    state = 4;
    EXPECT_FALSE(sdk.Tov_isUnlocked(session));
    state = 7;
    EXPECT_FALSE(sdk.Tov_isUnlocked(session));
    answer = false;
    const std::uint64_t sleptBefore = scope.clock->sleptMs();
    // A silent drive also counts as locked. This query makes one attempt only, so the clock does
    // not move.
    EXPECT_FALSE(sdk.Tov_isUnlocked(session));
    EXPECT_EQ(scope.clock->sleptMs(), sleptBefore) << "one attempt";
    EXPECT_EQ(countContaining(LogCapture::take(), "Vega SDK function"), 0) << "and no failure line";
}

// A chunk that fails once inside a run must be retried at its own address:
// the re-send names the failed chunk, also when that is chunk 0.
TEST_F(SdkCallTest, FailedChunkIsRetriedAtItsOwnAddress)
{
    struct Case
    {
        bool read;
        int start;
        int failingChunk; // of the run
        int expectedResend;
    };
    // The expected address is start + 256 * failingChunk: a run from 0x800 that fails at chunk 3
    // must send 0x800 + 0x300 = 0xB00.
    const Case cases[] = {
        {true, 0x000, 2, 0x200},  {true, 0x000, 0, 0x000},  {true, 0x1000, 1, 0x1100},
        {false, 0x000, 0, 0x000}, {false, 0x800, 3, 0xB00},
    };
    for (const Case& c : cases)
    {
        int chunkCommands = 0;
        bool failed = false;
        scope.bus->controller = [&](std::uint8_t client, std::uint8_t index, const std::vector<std::uint8_t>&)
        {
            Answer a;
            // Only the chunk commands, 0xA1 for reading and 0xA3 for writing, are counted and may
            // fail. The address commands in between get a normal answer and do not disturb the
            // count.
            if (client == 0x40 && (index == 0xA1 || index == 0xA3))
            {
                if (index == 0xA1)
                    a.reply.assign(272, 0x33);
                // The counter moves on with every chunk command, repeats included. With
                // failingChunk 2, commands 0 and 1 succeed, command 2 stays silent, and its repeat
                // is command 3 and succeeds.
                if (chunkCommands++ == c.failingChunk && !failed)
                {
                    failed = true;
                    a.sendStatus = false;
                    a.reply.clear();
                }
            }
            return a;
        };
        const std::uint8_t addressIndex = c.read ? 0xA4 : 0xA6;
        ASSERT_EQ(
            c.read ? sdk.Tov_setReadAddress(session, c.start) : sdk.Tov_setWriteAddress(session, c.start), 0);
        // Taken after the first address was set, so that only addresses sent again are found.
        const std::size_t from = scope.bus->writtenCount();
        std::uint8_t chunk[256] = {};
        // The failing chunk is part of the loop and must still return 0, because the retry is
        // hidden from the caller.
        for (int k = 0; k <= c.failingChunk; ++k)
            ASSERT_EQ(c.read ? sdk.Tov_readChunk(session, chunk) : sdk.Tov_writeChunk(session, chunk), 0);
        EXPECT_TRUE(failed);
        // Exactly one address is expected: chunks that succeed send none.
        EXPECT_EQ(addressesSent(from, addressIndex), std::vector<int>{c.expectedResend})
            << (c.read ? "read" : "write") << " run from " << c.start << ", chunk " << c.failingChunk;
        // The remembered address ends behind the repeated chunk: 0x800 and chunk 3 give 0x800 +
        // 0x400 = 0xC00. Counting the failed attempt as well would put it one chunk too far.
        const int next = c.start + 256 * (c.failingChunk + 1);
        EXPECT_EQ(c.read ? VegaMultithread::LastReadAddress() : VegaMultithread::LastWriteAddress(), next);
    }
}

TEST_F(SdkCallTest, NoAddressIsResentBeforeAnyWasSet)
{
    scope.bus->controller = [](std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>&)
    { return silent(); };
    const std::size_t from = scope.bus->writtenCount();
    std::uint8_t chunk[256];
    std::memset(chunk, 0xEE, sizeof chunk);
    // Address 0 is a valid one, as the runs from 0x000 above show, so "none set" must be kept
    // apart from it. Here all five attempts fail without sending any address.
    EXPECT_EQ(sdk.Tov_readChunk(session, chunk), TOV_FAILED);
    EXPECT_TRUE(addressesSent(from, 0xA4).empty());
    EXPECT_NE(chunk[0], 0xEE) << "the caller's old bytes never pass for a chunk";
}

TEST_F(SdkCallTest, CallerNeverReturnsWhileItsRequestStillRuns)
{
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    scope.bus->controller = [&](std::uint8_t client, std::uint8_t index, const std::vector<std::uint8_t>&)
    {
        Answer a;
        if (client == 0x40 && index == 0xA1)
            a.reply.assign(272, 0x77);
        return a;
    };
    // The drive takes its time with the reply.
    scope.bus->readGate = [&]
    {
        // Tells the test that the worker is now inside the read, then holds it there until
        // release.
        entered = true;
        while (!release)
            std::this_thread::yield();
    };
    // Every wait of the caller for the done event fails, once the worker
    // has taken the request.
    sdk.InjectWaitFaults({},
                         [&]
                         {
                             // Failing earlier would test another case, a request the worker has
                             // not yet taken.
                             while (!entered)
                                 std::this_thread::yield();
                             return 22;
                         });
    std::uint8_t chunk[256] = {};
    std::atomic<bool> returned{false};
    int result = 1;
    std::thread caller(
        [&]
        {
            result = sdk.Tov_readChunk(session, chunk);
            returned = true;
        });
    while (!entered)
        std::this_thread::yield();
    // Not a wait for a result: a caller that wrongly gave up would return
    // within this pause; a correct one cannot return before the release.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned) << "the worker still holds the caller's buffer";
    // From here the worker can finish, and only then may the caller return; the join also makes
    // result and chunk readable in this thread.
    release = true;
    caller.join();
    // The gate and the wait faults refer to locals of this test, so both are removed before it
    // ends.
    scope.bus->readGate = nullptr;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(chunk[0], 0x77);
    EXPECT_EQ(chunk[255], 0x77);
    sdk.InjectWaitFaults({}, {});
    const auto lines = LogCapture::take();
    EXPECT_EQ(countContaining(lines, "ret=0 VegaMultithread::CallLoop Wait Failed params:\nq=0x01 (1)\n"
                                     "Tov_readChunk"),
              1);
    // Ten failed waits are logged, with q = 1 in the first, yet the caller stays until the worker
    // is done and returns its real result.
    EXPECT_EQ(countContaining(lines, "VegaMultithread::CallLoop Wait Failed"), 10);
    EXPECT_EQ(sdk.Tov_setReadAddress(session, 0), 0) << "the next call is served normally";
}

TEST_F(SdkCallTest, FailedWorkerWaitsRunEachRequestOnce)
{
    // The first hook makes the worker's own wait fail, the second would do so for the caller's.
    sdk.InjectWaitFaults([] { return 22; }, {});
    const std::size_t from = scope.bus->writtenCount();
    EXPECT_EQ(sdk.Tov_setReadAddress(session, 0x300), 0);
    // A single address command proves that the request was neither lost nor run a second time
    // after a failed wait.
    EXPECT_EQ(addressesSent(from, 0xA4), std::vector<int>{0x300});
    sdk.InjectWaitFaults({}, {});
    // How often the worker's wait fails depends on timing, so only a lower bound holds.
    EXPECT_GE(countContaining(LogCapture::take(), "VegaMultithread::WorkLoopThreadProc Wait failed"), 1);
}

TEST_F(SdkCallTest, ParameterOfTheWrongTypeEndsOnlyThatRequest)
{
    // The unsigned 0u is the wrong type for this parameter. Calling CallLoop directly gets round
    // the typed method, which could not pass it, and the mismatch is thrown inside the worker.
    SdkParamList list{{"handle", 0u}};
    EXPECT_EQ(sdk.CallLoop(kCloseSession, &list), TOV_WORKER_EXCEPTION);
    const auto lines = LogCapture::take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "ret=0 VegaMultithread::WorkLoopThreadProc crash at  params:\nTov_closeSession\nreason: \n"
              "parameter type mismatch\n-----------------------------------------------");
    // The exception must not end the worker thread, so a normal call still works afterwards.
    EXPECT_EQ(sdk.Tov_setReadAddress(session, 0), 0);
}

TEST_F(SdkCallTest, TwoThreadsGetTheirOwnResults)
{
    scope.bus->controller = [](std::uint8_t client, std::uint8_t index, const std::vector<std::uint8_t>&)
    {
        Answer a;
        // Only the lock query gets this reply; the address commands of the other thread get the
        // default answer. A result handed to the wrong thread would therefore spoil one of the two
        // counts.
        if (client == 0x30 && index == 0x40)
        {
            a.reply.assign(64, 0);
            a.reply[20] = 3;
        }
        return a;
    };
    // Each counter is written by one thread and read only after the joins, so neither has to be
    // atomic.
    int unlockedAnswers = 0;
    int addressFailures = 0;
    std::thread a(
        [&]
        {
            for (int i = 0; i < 100; ++i)
                unlockedAnswers += sdk.Tov_isUnlocked(session) ? 1 : 0;
        });
    std::thread b(
        [&]
        {
            for (int i = 0; i < 100; ++i)
                addressFailures += sdk.Tov_setReadAddress(session, 256 * (i % 48)) != 0 ? 1 : 0;
        });
    a.join();
    b.join();
    EXPECT_EQ(unlockedAnswers, 100);
    EXPECT_EQ(addressFailures, 0);
}

TEST_F(SdkCallTest, EnumerationHandsOutEightBitPaths)
{
    const std::string second = "\\\\?\\hid#vid_1e1d&pid_6000#B2&0#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    // This device differs by its product id and must not appear in the list, although it stands
    // between the two that do.
    scope.bus->devices.push_back({"\\\\?\\hid#vid_1e1d&pid_7000#decoy", 0x1E1D, 0x7000});
    scope.bus->devices.push_back({second});
    char list[4096] = {};
    // Room in the buffer on the way in, length of the result on the way out.
    unsigned length = 4095;
    EXPECT_EQ(sdk.Tov_enumerateDevices(list, &length), 0);
    // The bracket counts both paths, their terminators and the closing zero. The length is twice
    // that, although the list itself holds one byte per character.
    EXPECT_EQ(length, 2 * (1 + std::strlen(kDrivePath) + 1 + second.size() + 1));
    EXPECT_STREQ(list, kDrivePath);
    EXPECT_EQ(std::string(list + std::strlen(kDrivePath) + 1), second);
    EXPECT_EQ(list[std::strlen(kDrivePath) + 1 + second.size() + 1], 0);
    // The trace shows the buffer as hex bytes, and 5c,5c are the two backslashes that start the
    // first path.
    EXPECT_EQ(
        countContaining(LogCapture::take(), "ret=0 Tov_enumerateDevices params:\noutbuf= \nDW2\t \t5c,5c,"),
        1);
}

TEST_F(SdkCallTest, IdentifyTracesTheCallersBufferInTheBufferForm)
{
    scope.bus->controller = [](std::uint8_t client, std::uint8_t, const std::vector<std::uint8_t>&)
    {
        Answer a;
        if (client == 0x00)
        {
            // The reply is 256 bytes long while the caller's buffer takes 32, so this also checks
            // that length limits what is copied.
            a.reply.assign(256, 0x5A);
            std::memcpy(a.reply.data(), "eSATA-AA", 8);
        }
        return a;
    };
    char small[32] = {};
    unsigned length = sizeof small;
    EXPECT_EQ(sdk.Tov_doIdentify(session, small, &length), 0);
    EXPECT_EQ(length, 32u);
    const auto lines = LogCapture::take();
    ASSERT_EQ(lines.size(), 1u);
    // A find from the back limited to position 0 matches only at the start, so the result 0 means
    // the line begins with this text. The hex bytes spell eSATA-AA, followed by the 0x5A filler.
    EXPECT_EQ(lines[0].rfind("ret=0 Tov_doIdentify params:\nhandle=0x00 (0)\noutbuf= \n"
                             "DW2\t \t65,53,41,54,41,2d,41,41,5a,",
                             0),
              0u)
        << lines[0];
    // Only the 32 bytes the caller's buffer holds are shown; the rest are zeros.
    EXPECT_NE(lines[0].find("\nDW2\t \t00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,    ................\n"
                            "*inoutlen=0x20 (32)\n"),
              std::string::npos)
        << lines[0];
}

TEST(SdkWorker, NoDriveMeansAnEmptyListAndAWrapperThatNeverCalledDoesNotWait)
{
    FakeBusScope scope;
    {
        // The worker starts with the first call, not with the object. The inner block runs the
        // destructor of an instance without a worker, which must return without waiting for one.
        VegaMultithread idle;
        EXPECT_FALSE(idle.WorkerRunning());
    }
    VegaMultithread sdk;
    char list[64];
    // The filler makes sure that the zero found in list[0] was written by the call.
    std::memset(list, 0x7F, sizeof list);
    unsigned length = 63;
    // Finding no drive is a success with an empty list, not a failure to be retried.
    EXPECT_EQ(sdk.Tov_enumerateDevices(list, &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(list[0], 0);
    EXPECT_TRUE(sdk.WorkerRunning());
}

} // namespace
