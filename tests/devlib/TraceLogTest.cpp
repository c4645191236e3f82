// The library trace: parameter lines, trace blocks, the SDK failure line and
// the callback's contract (null context, whole texts).
#include "FakeHidBus.h"

#include "DWVegaExports.h"
#include "log/TraceLog.h"

#include "platform/SystemErrors.h"

#include <gtest/gtest.h>

#include <thread>

using namespace devlibtest;
using namespace tracelog;

namespace
{

class TraceLogTest : public ::testing::Test
{
protected:
    // Lines left by earlier tests are dropped first, because the tests here check exact line
    // counts.
    void SetUp() override
    {
        LogCapture::take();
        int context = 0;
        SetDWLogger(&LogCapture::callback, &context);
    }
    void TearDown() override { SetDWLogger(nullptr, nullptr); }
};

TEST(TraceLines, ParameterForms)
{
    // The hex part has at least two digits, so 0 is shown as 0x00, and 12032 is 0x2f00. Both parts
    // show the value as unsigned 32-bit, which is why -1 comes out as 4294967295.
    EXPECT_EQ(TraceInt("offset", 12032), "offset=0x2f00 (12032)");
    EXPECT_EQ(TraceInt("q", 0), "q=0x00 (0)");
    EXPECT_EQ(TraceInt("ret", -1), "ret=0xffffffff (4294967295)");
    // One asterisk stands for each of the 8 characters, so the trace gives away the length but not
    // the text. Null and empty strings have forms of their own and can be told apart.
    EXPECT_EQ(TracePassword("password", "abcdefgh", 8), "password= ********");
    EXPECT_EQ(TracePassword("password", nullptr, 8), "password=NULL");
    EXPECT_EQ(TraceString("devname", ""), "devname=<empty_string>");
    EXPECT_EQ(TraceString("devname", nullptr), "devname=NULL");
    EXPECT_EQ(TraceString("devname", "x"), "devname=x");
    EXPECT_EQ(TraceBuffer(nullptr), "outbuf=NULL");
}

TEST(TraceLines, BufferShowsSixteenLinesOfHexAndCharacters)
{
    std::uint8_t buffer[256] = {};
    std::memcpy(buffer, "AB\x01", 3);
    const std::string text = TraceBuffer(buffer);
    EXPECT_EQ(text.rfind("outbuf= ", 0), 0u);
    // 256 bytes at 16 to a row make 16 rows. In the character column 0x01 and the zeros become
    // dots, so the first row shows AB and 14 dots.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
    EXPECT_NE(text.find("\nDW2\t \t41,42,01,00,00,00,00,00,00,00,00,00,00,00,00,00,    AB..............\n"),
              std::string::npos);
}

TEST(TraceLines, BlocksWithAndWithoutParameters)
{
    // With parameters each one gets its own line; without any, the name is followed by empty
    // brackets. The block ends at the dashes with no newline after them.
    EXPECT_EQ(TraceBlock(0, "Tov_setReadAddress", {TraceInt("handle", 0), TraceInt("offset", 4608)}),
              "ret=0 Tov_setReadAddress params:\nhandle=0x00 (0)\noffset=0x1200 (4608)\n" +
                  std::string(kDashes));
    EXPECT_EQ(TraceBlock(-3, "Note", {}), "ret=-3 Note()\n-----------------------------------------------");
    EXPECT_EQ(std::string(kDashes).size(), 47u);
}

TEST(TraceLines, StatusReportDump)
{
    std::uint8_t payload[64] = {'U', 'S', 'B', 'S'};
    const std::string dump = statusReportDump(payload);
    // 66 characters are one whole row: 47 for sixteen hex pairs and the spaces between them, 3 for
    // the separator and 16 for the characters.
    EXPECT_EQ(dump.substr(0, 66), "55 53 42 53 00 00 00 00 00 00 00 00 00 00 00 00 ; USBS............");
    // 64 bytes give four rows with a newline each, and one more newline leaves a blank line after
    // the dump.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 5);
    EXPECT_EQ(dump.substr(dump.size() - 2), "\n\n");
}

TEST_F(TraceLogTest, FailureLinesAndTheLastErrorKept)
{
    // Code 0 is success and logs nothing, so callers can pass on every result without testing it
    // first.
    logSdkFailure("Tov_closeSession", 0);
    EXPECT_TRUE(LogCapture::take().empty());

    // The system error is set before logging and must be the same afterwards, because a caller may
    // still read it once the failure is logged. The last line shows 31 again, after three more
    // failures.
    platform::setLastError(platform::error::kGenFailure);
    logSdkFailure("Tov_readChunk", 7);
    EXPECT_EQ(platform::lastError(), platform::error::kGenFailure);
    logSdkFailure("Tov_openSession", -2);
    logSdkFailure("Tov_setReadAddress", -3);
    logSdkFailure("Tov_readChunk", -1);
    const auto lines = LogCapture::take();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(
        lines[0].rfind("Vega SDK function Tov_readChunk failed. sdkErrCode: undocumented: 7; osErrCode: 31; "
                       "osErrMsg: ",
                       0),
        0u);
    // Only the unnamed code 7 and TOV_ERROR carry the system error. For -2 and -3 the line ends at
    // the name, so the whole text is compared here and just the start of the others.
    EXPECT_EQ(lines[1], "Vega SDK function Tov_openSession failed. sdkErrCode: TOV_INSUFFICIENT_SPACE");
    EXPECT_EQ(lines[2], "Vega SDK function Tov_setReadAddress failed. sdkErrCode: TOV_INVALID_ARG");
    EXPECT_EQ(lines[3].rfind("Vega SDK function Tov_readChunk failed. sdkErrCode: TOV_ERROR; osErrCode: 31; "
                             "osErrMsg: ",
                             0),
              0u);
    for (const auto& line : lines)
        EXPECT_EQ(line.find("<context>"), std::string::npos) << "the callback always gets a null context";
}

// Each thread writes 200 blocks of four lines. If blocks were cut up and mixed, a captured text
// would have a newline count other than 3, or would hold both thread names or neither.
TEST_F(TraceLogTest, TwoThreadsWriteWholeTexts)
{
    auto writer = [](const char* name)
    {
        for (int i = 0; i < 200; ++i)
            TraceCall(i, name, {TraceInt("a", i), TraceInt("b", i)});
    };
    std::thread a(writer, "ThreadA");
    std::thread b(writer, "ThreadB");
    // Both threads must have ended before the log is taken, or the count of 400 could fall short.
    a.join();
    b.join();
    const auto lines = LogCapture::take();
    ASSERT_EQ(lines.size(), 400u);
    for (const auto& text : lines)
    {
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
        const bool fromA = text.find("ThreadA") != std::string::npos;
        const bool fromB = text.find("ThreadB") != std::string::npos;
        EXPECT_NE(fromA, fromB);
    }
}

TEST_F(TraceLogTest, WithoutCallbackTextsAreDropped)
{
    // Text traced while no callback is set is not stored for later: the callback set afterwards
    // receives nothing.
    SetDWLogger(nullptr, nullptr);
    TraceCall(0, "Dropped");
    SetDWLogger(&LogCapture::callback, nullptr);
    EXPECT_TRUE(LogCapture::take().empty());
}

} // namespace
