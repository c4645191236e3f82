// The toolbox's text functions: versions and ranges, e-mail, XML decoding,
// UTF-8, typed printf formatting and the scrambled texts.
#include "FormatArg.h"
#include "Quor.h"
#include "SecString.h"

#include "platform/LanguageGroups.h"

#include "CoreFakes.h"

#include <gtest/gtest.h>

namespace
{

TEST(QuorParseVersion, ReadsFourDottedBytes)
{
    const struct
    {
        const wchar_t* text;
        std::uint32_t expected;
    } cases[] = {
        {L"1.1.1.7", 0x01010107},
        {L"1.2.3", 0},
        {L"1.2.3.4.5", 0x01020304},
        {L"10.0.0.1", 0x0A000001},
        {L"255.255.255.255", 0xFFFFFFFF},
        {L"", 0},
        {L"1.2.3.4abc", 0x01020304},
        // A part above 255 is no byte: refused, not cut to 8 bits.
        {L"1.2.300.4", 0},
        {L"256.0.0.1", 0},
        {L"1.2.3.99999999999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quor::ParseVersion(c.text), c.expected) << QString::fromWCharArray(c.text).toStdString();
}

TEST(QuorParseVersionRanges, SkipsItemsWithoutDashAndAppends)
{
    // One entry is there from the start to show that parsing adds to the list and does not replace
    // it. The empty item before the first bar and the word without a dash add nothing, which
    // leaves 1 + 2 = 3 entries.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> list{{1, 2}};
    quor::ParseVersionRanges(L"|10.0.0.1-10.0.0.9|bad|192.168.1.0-192.168.1.255", list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], std::make_pair(0x0A000001u, 0x0A000009u));
    EXPECT_EQ(list[2], std::make_pair(0xC0A80100u, 0xC0A801FFu));

    std::vector<std::pair<std::uint32_t, std::uint32_t>> refused;
    quor::ParseVersionRanges(L"10.0.0.1-10.0.0.300", refused);
    // The item has a dash, so it is still added although 300 does not fit a byte. The refused end
    // is stored as 0, and callers will find such a range in their list.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].second, 0u);
}

TEST(QuorIsValidEmail, ChecksTheSyntax)
{
    const struct
    {
        const wchar_t* text;
        bool valid;
    } cases[] = {
        {L"a@b.c", true}, {L"@b.c", false},    {L"a@b", false}, {L"a@.c", false},
        {L"a@b.", false}, {L"a@b@c.d", false}, {L"", false},    {L"name@mail.example.org", true},
        {L"a@bc", false}, {L"a@b.c.", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quor::IsValidEmail(c.text), c.valid) << QString::fromWCharArray(c.text).toStdString();
}

TEST(QuorXmlUnescape, DecodesEachReferenceOnce)
{
    // Decoded output is not scanned again: &amp;lt; becomes &lt; and stops there, where a second
    // pass would turn it into a bracket. A lone ampersand or a reference without its semicolon
    // stays as it is.
    const struct
    {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"&amp;apos;", L"&apos;"},
        {L"&lt;b&gt;", L"<b>"},
        {L"&amp;lt;", L"&lt;"},
        {L"&amp;amp;", L"&amp;"},
        {L"&quot;x&apos;", L"\"x'"},
        {L"a & b &amp", L"a & b &amp"},
        {L"", L""},
    };
    for (const auto& c : cases)
    {
        // XmlUnescape changes its argument in place, so each row works on a copy.
        std::wstring text = c.in;
        quor::XmlUnescape(text);
        EXPECT_EQ(text, c.out) << QString::fromWCharArray(c.in).toStdString();
    }
}

TEST(QuorUtf8, ConvertsWithoutTerminator)
{
    EXPECT_EQ(quor::WStringToUtf8(L"abc"), std::string("abc"));
    EXPECT_EQ(quor::WStringToUtf8(L"\u00e4\u20ac"), std::string("\xC3\xA4\xE2\x82\xAC"));
    EXPECT_EQ(quor::Utf8ToWString("\xC3\xA4x"), std::wstring(L"\u00e4x"));
    // One cut-off or invalid byte empties the whole result, including the readable part before it.
    // Callers cannot tell this from an empty input by the result alone.
    EXPECT_EQ(quor::Utf8ToWString("bad \xC3"), std::wstring());
    EXPECT_EQ(quor::Utf8ToWString("bad \xFF\xFE"), std::wstring());
    EXPECT_EQ(quor::WStringToUtf8(L""), std::string());
}

TEST(QuorLocaleConversion, RoundTripsThroughTheFacet)
{
    EXPECT_EQ(quor::StringToWString(""), std::wstring());
    EXPECT_EQ(quor::StringToWString("Hello, drive"), std::wstring(L"Hello, drive"));
    EXPECT_EQ(quor::WStringToString(L"Hello, drive"), std::string("Hello, drive"));
}

// The C locale drops some characters altogether; text made of them alone
// once aborted the process inside the C library.
TEST(QuorLocaleConversion, NarrowsCharactersTheLocaleDropsOrCannotHold)
{
    // Passed explicitly so that the outcome does not depend on the locale the process happens to
    // run in.
    const std::locale c = std::locale::classic();
    EXPECT_NO_THROW(quor::WStringToString(L"\U000E0000", c));
    EXPECT_NO_THROW(quor::WStringToString(L"\U000E0001\U000E0041", c));
    // Only the place of the first letter is checked, which leaves open what the dropped character
    // turns into.
    EXPECT_EQ(quor::WStringToString(L"a\U000E0000b", c).find('a'), 0u);
    // This character is not dropped but cannot be held by the locale, and that is reported by an
    // exception instead of a replacement character.
    EXPECT_THROW(quor::WStringToString(L"caf\u00e9", c), quor::SWSConversionFailedException);

    std::locale utf8;
    // Constructing a locale by name throws when the host lacks it. That skips the rest of the test
    // instead of failing it.
    try
    {
        utf8 = std::locale("en_US.UTF-8");
    }
    catch (const std::runtime_error&)
    {
        GTEST_SKIP() << "no en_US.UTF-8 locale on this host";
    }
    EXPECT_EQ(quor::WStringToString(L"caf\u00e9", utf8), std::string("caf\xc3\xa9"));
    EXPECT_EQ(quor::StringToWString("caf\xc3\xa9", utf8), std::wstring(L"caf\u00e9"));
}

TEST(QuorBytesToHex, LowerCaseHighDigitFirst)
{
    const std::uint8_t bytes[] = {0x00, 0xAB, 0x7F, 0x10};
    // Two digits for each of four bytes plus the terminator: 2 * 4 + 1 = 9. BytesToHex is not told
    // the size of the buffer, so the caller must provide this much.
    char out[9];
    quor::BytesToHex(bytes, 4, out);
    EXPECT_STREQ(out, "00ab7f10");
}

TEST(QuorRoundUp, SmallestMultipleNotBelow)
{
    EXPECT_EQ(quor::RoundUp(0, 16), 0u);
    EXPECT_EQ(quor::RoundUp(1, 16), 16u);
    EXPECT_EQ(quor::RoundUp(16, 16), 16u);
    EXPECT_EQ(quor::RoundUp(17, 16), 32u);
}

TEST(QuorLanguageGroups, AnswersFromTheHostsGroups)
{
    using platform::makeLangId;
    // A group is a list of languages and a flag saying whether it is installed. Languages 9 and 10
    // are listed here with the flag off, so both are answered with false although the group is
    // known.
    platform::TableLanguageGroups::Group western{{makeLangId(9, 1), makeLangId(10, 1)}, false};
    platform::TableLanguageGroups::Group german{{makeLangId(7, 1)}, true};
    platform::TableLanguageGroups::Group french{{makeLangId(12, 1)}, true};
    tbmtest::Installed<platform::LanguageGroups, platform::TableLanguageGroups> groups(
        std::make_shared<platform::TableLanguageGroups>(
            std::map<std::uint32_t, platform::TableLanguageGroups::Group>{
                {1, western}, {2, german}, {3, french}}));
    // The cache outlives a single test, so answers found earlier have to go before the fake groups
    // can be seen.
    quor::ResetLanguageGroupCache();
    EXPECT_FALSE(quor::IsLanguageGroupInstalled(9, 1));
    EXPECT_TRUE(quor::IsLanguageGroupInstalled(7, 1));
    EXPECT_TRUE(quor::IsLanguageGroupInstalled(12, 1));
    EXPECT_FALSE(quor::IsLanguageGroupInstalled(10, 1));
    EXPECT_FALSE(quor::IsLanguageGroupInstalled(25, 1)); // in no group

    // Answers stay for the run, whatever the host says later.
    groups->setGroups({});
    EXPECT_TRUE(quor::IsLanguageGroupInstalled(7, 1));
    // Only now is the emptied table asked, and the answer for 7 turns from true to false.
    quor::ResetLanguageGroupCache();
    EXPECT_FALSE(quor::IsLanguageGroupInstalled(7, 1));
    // Drops the answers taken from the fake table, so that later tests ask their own source.
    quor::ResetLanguageGroupCache();
}

TEST(FormatPrintf, FormatsByTheToolsRules)
{
    // Arguments carry their own type, so the three string placeholders in the third row take wide
    // and narrow text alike. A star uses up an argument as the width: 4 and 7 give the 7 in four
    // columns. Under %x, -1 is read as 32 bits and gives eight f digits.
    const struct
    {
        const char* format;
        FormatArgs args;
        const char* expected;
    } cases[] = {
        {"Os error (0x%08X): ", {0x80070005u}, "Os error (0x80070005): "},
        {"%d|%5d|%-5d|%05d", {-3, 42, 42, 42}, "-3|   42|42   |00042"},
        {"%s and %ws and %S", {L"wide", std::wstring(L"std"), "narrow"}, "wide and std and narrow"},
        {"%x", {-1}, "ffffffff"},
        {"%I64d %lu %hs", {std::int64_t(1) << 40, 7ul, "n"}, "1099511627776 7 n"},
        {"100%% %c", {'A'}, "100% A"},
        {"%.2f", {2.5}, "2.50"},
        {"%*d", {4, 7}, "   7"},
        {"%.3s", {"abcdef"}, "abc"},
    };
    for (const auto& c : cases)
    {
        QString out;
        EXPECT_TRUE(FormatPrintf(QString::fromUtf8(c.format), c.args, out)) << c.format;
        EXPECT_EQ(out.toStdString(), c.expected) << c.format;
    }
}

TEST(FormatPrintf, RefusesPlaceholdersThatDoNotFit)
{
    // Nothing is converted to make it fit: a number is no text, and an integer is not accepted for
    // %f. Too few arguments, a lone percent sign at the end and %n are refused as well.
    const struct
    {
        const char* format;
        FormatArgs args;
    } cases[] = {
        {"%s", {42}},       {"%d", {"text"}}, {"%d %d", {1}}, {"%s", {}},
        {"trailing %", {}}, {"%n", {1}},      {"%f", {1}},
    };
    for (const auto& c : cases)
    {
        // Filled beforehand to show that a refused format clears the output, so no old or
        // half-built text is left to be used.
        QString out = QStringLiteral("stale");
        EXPECT_FALSE(FormatPrintf(QString::fromUtf8(c.format), c.args, out)) << c.format;
        EXPECT_TRUE(out.isEmpty()) << c.format;
    }
}

// The counterpart of what SecString undoes. Each byte is combined by exclusive or with a key that
// depends on the previous scrambled byte and its index, so the reader can rebuild the same keys as
// it goes.
std::vector<std::uint8_t> scramble(const std::string& plain)
{
    std::vector<std::uint8_t> out(plain.size());
    std::uint8_t key = SecString::kStartKey;
    for (std::size_t i = 0; i < plain.size(); ++i)
    {
        out[i] = static_cast<std::uint8_t>(plain[i]) ^ key;
        // Taken from the scrambled byte, since the plain one is not known yet when reading. The
        // index is cut to 8 bits and starts again at 0 after 256 bytes.
        key = static_cast<std::uint8_t>(i) ^ out[i];
    }
    return out;
}

TEST(SecString, UnscramblesWithTheRollingKey)
{
    const std::string plain = "X-Auth-Header: some value 123";
    const std::vector<std::uint8_t> data = scramble(plain);
    EXPECT_NE(std::string(data.begin(), data.end()), plain);
    SecString text(data.data(), data.size());
    EXPECT_EQ(static_cast<const std::string&>(text), plain);
    // A fixed vector: a scramble written the same wrong way as the code would
    // still round-trip above.
    const std::uint8_t fixed[] = {0xE6, 0xA4, 0xE6};
    // After the first byte the key is 0 ^ 0xE6, and 0xA4 ^ 0xE6 is 0x42, the letter B. The next
    // key is 1 ^ 0xA4 = 0xA5, and 0xE6 ^ 0xA5 is 0x43, the letter C.
    EXPECT_EQ(static_cast<const std::string&>(SecString(fixed, 3)), "ABC");
    // A null pointer is accepted together with length 0 and gives an empty text.
    SecString empty(nullptr, 0);
    EXPECT_TRUE(empty.empty());
}

} // namespace
