// The password rules and the password history on a simulated drive: the
// stored policy with its defaults and ranges, the character classes, the
// check, and the history's block in the settings store.
#include "PasswordHistory.h"
#include "PasswordPolicy.h"
#include "WizardTestSupport.h"
#include "device/PropertyIndex.h"

#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace
{

using namespace tbmtest;
using Policy = PasswordPolicy;

// Adds nothing to WizardFixture. It gives the stored-value test its own suite name and access to
// makeAppWithDrive() and bag().
class PasswordRulesTest : public WizardFixture
{
};

// Each row puts one raw number into the settings store, loads a policy from it and compares the
// loaded rule. The limits are tested on both sides: a minimum length of 255 is kept while 256
// falls back to 8, and a lower-case minimum of 5 is kept while 6 falls back to 0. An out-of-range
// value is replaced by the default, not clamped to the nearest limit.
TEST_F(PasswordRulesTest, StoredValuesOutsideTheirRangesTakeTheDefaults)
{
    makeAppWithDrive();
    const struct
    {
        int rule;
        int stored; // -1: not stored
        int expected;
    } cases[] = {
        {Policy::MinLength, -1, 8},
        {Policy::MinLength, 0, 0},
        {Policy::MinLength, 255, 255},
        // No password longer than 255 characters can be typed.
        {Policy::MinLength, 256, 8},
        {Policy::MinLength, 300, 8},
        {Policy::MinLower, 5, 5},
        {Policy::MinLower, 6, 0},
        {Policy::MinUpper, -1, 1},
        {Policy::MinUpper, 0, 0},
        {Policy::MinSpecial, 3, 3},
        {Policy::MinNumerals, 9, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(Policy::RuleOf(c.rule).name) + " stored " + std::to_string(c.stored));
        const int property = Policy::RuleOf(c.rule).property;
        // A row without a stored value deletes the property, so Load has to deal with a failing
        // read and not just with a bad number.
        if (c.stored == -1)
            bag().DeleteProperty(property);
        else
            ASSERT_EQ(bag().SetIntProperty(property, c.stored), S_OK);
        Policy policy;
        // No row expects 77, so a Load that left the rule untouched on a missing or rejected value
        // would show up here.
        policy.SetValue(c.rule, 77);
        policy.Load(bag(), L"test");
        EXPECT_EQ(policy.Value(c.rule), c.expected);
        // Several rows share one property. Removing it keeps a stored number from reaching the
        // next row.
        bag().DeleteProperty(property);
    }
}

TEST(PasswordClassesTest, CharactersAreClassifiedByTheirUnicodeProperties)
{
    // A space counts as special, so "a b" gives two lower-case letters and one special character.
    // The byte escapes keep the test independent of the encoding of the source file.
    const struct
    {
        const char* password; // UTF-8
        int lower, upper, special, numerals;
    } cases[] = {
        {"abcD", 3, 1, 0, 0},
        // Letters outside ASCII are letters, whatever the C locale says.
        {"\xc3\xa4\xc3\x84", 1, 1, 0, 0},
        // A letter without case counts as lower-case.
        {"\xe5\xad\x97", 1, 0, 0, 0},
        {"a b", 2, 0, 1, 0},
        {"!?#1", 0, 0, 3, 1},
        // Digits of other scripts are numerals; a character beyond the
        // basic plane counts once.
        {"\xd9\xa3", 0, 0, 0, 1},
        {"\xf0\x9f\x98\x80", 0, 0, 1, 0},
        {"", 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.password);
        // After fromUtf8 a character beyond the basic plane takes two QChar units, so a count made
        // unit by unit would give 2 where the table expects 1.
        const Policy::Counts counts = Policy::CountClasses(QString::fromUtf8(c.password));
        EXPECT_EQ(counts.lower, c.lower);
        EXPECT_EQ(counts.upper, c.upper);
        EXPECT_EQ(counts.special, c.special);
        EXPECT_EQ(counts.numerals, c.numerals);
    }
}

// Every row sets all five rules and then compares five of the marks. In each row the candidate is
// acceptable exactly when match, length, upper and numerals are all true, so a single failed mark
// is enough to refuse it.
TEST(PasswordCheckTest, TheMarksFollowTheRulesAndTheConfirmation)
{
    struct Case
    {
        const char* name;
        // The order matters, because the loop below uses the position in this array as the rule
        // number for SetValue.
        std::array<int, Policy::RuleCount> values; // length, lower, upper, special, numerals
        const char* candidate;
        const char* confirmation;
        bool acceptable, match, length, upper, numerals;
    };
    // "Abcdefg1" has exactly 8 characters, one capital and one digit, so it meets the default
    // rules with nothing to spare, and "Abcdef1" is one character short. Two empty fields do not
    // count as a match although they are equal. A wrong confirmation spoils only the match, and
    // the candidate's other marks stay true.
    const Case cases[] = {
        {"defaults met", {8, 0, 1, 0, 1}, "Abcdefg1", "Abcdefg1", true, true, true, true, true},
        {"no upper-case letter", {8, 0, 1, 0, 1}, "abcdefg1", "abcdefg1", false, true, true, false, true},
        {"too short", {8, 0, 1, 0, 1}, "Abcdef1", "Abcdef1", false, true, false, true, true},
        {"empty confirmation", {8, 0, 1, 0, 1}, "Abcdefg1", "", false, false, true, true, true},
        {"confirmation differs", {8, 0, 1, 0, 1}, "Abcdefg1", "Abcdefg2", false, false, true, true, true},
        {"empty candidate", {8, 0, 1, 0, 1}, "", "", false, false, false, false, false},
        {"no class rules", {3, 0, 0, 0, 0}, "abc", "abc", true, true, true, true, true},
        {"ideograph is lower-case",
         {1, 1, 0, 0, 0},
         "\xe5\xad\x97",
         "\xe5\xad\x97",
         true,
         true,
         true,
         true,
         true},
        {"longest typed", {255, 0, 0, 0, 0}, nullptr, nullptr, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Policy policy;
        for (int i = 0; i < Policy::RuleCount; ++i)
            policy.SetValue(i, c.values[i]);
        // A null candidate stands for 255 times the letter x, the longest password that can be
        // typed, tried against a minimum of 255.
        const QString candidate =
            c.candidate ? QString::fromUtf8(c.candidate) : QString(255, QLatin1Char('x'));
        // Null repeats the candidate, whereas "" is a confirmation that was really left empty. The
        // two must stay distinct for the "empty confirmation" row.
        const QString confirmation = c.confirmation ? QString::fromUtf8(c.confirmation) : candidate;
        const Policy::Marks marks = policy.Check(candidate, confirmation);
        EXPECT_EQ(marks.acceptable, c.acceptable);
        EXPECT_EQ(marks.match, c.match);
        EXPECT_EQ(marks.length, c.length);
        EXPECT_EQ(marks.upper, c.upper);
        EXPECT_EQ(marks.numerals, c.numerals);
    }
}

// Gives two lower-case digits for each byte, the same form in which openssl prints a digest, so
// the two can be compared as text.
std::string hex(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size)).toHex().toStdString();
}

// The expected digest comes from the openssl command line tool, which must be on the path, so the
// entry format is checked against an independent implementation. An entry has 32 bytes: the 4 salt
// bytes, then bytes 4 to 31 of the SHA-256 digest. The first four digest bytes are not kept.
TEST(PasswordHistoryEntryTest, TheEntryIsTheSaltAndTheDigestOfSaltAndUtf16Bytes)
{
    const std::uint8_t salt[4] = {0x01, 0xA2, 0x33, 0xF4};
    // The non-ASCII letter makes the UTF-8 and UTF-16 bytes differ by more than zero padding, so
    // hashing the wrong encoding cannot pass.
    const QString password = QString::fromUtf8("P\xc3\xa4ss1");
    const PasswordHistory::Entry entry = PasswordHistory::ComputeHistoryEntry(password, salt);

    QTemporaryFile input;
    ASSERT_TRUE(input.open());
    input.write(reinterpret_cast<const char*>(salt), 4);
    // Each UTF-16 unit goes in low byte first, with no byte order mark and no terminator. Five
    // units after the salt make 4 + 10 = 14 bytes of input.
    for (const QChar unit : password)
    {
        input.putChar(char(unit.unicode() & 0xFF));
        input.putChar(char(unit.unicode() >> 8));
    }
    // Closing flushes the data for the other process to read. The file itself stays until the
    // QTemporaryFile object is destroyed.
    input.close();
    QProcess openssl;
    // With -r the digest comes first on the output line, so its first 64 characters are the hex
    // digits.
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"),
                                              QStringLiteral("-r"), input.fileName()});
    ASSERT_TRUE(openssl.waitForFinished(20000));
    const std::string digest = openssl.readAllStandardOutput().left(64).toStdString();
    // Stops here when the tool printed an error or nothing, since substr(8) below throws on a text
    // shorter than that.
    ASSERT_EQ(digest.size(), 64u);
    EXPECT_EQ(hex(entry.data(), 4), "01a233f4");
    // Eight hex digits are four bytes, so the comparison starts at digest byte 4, the first one
    // that the entry keeps.
    EXPECT_EQ(hex(entry.data() + 4, 28), digest.substr(8));
}

class PasswordHistoryTest : public WizardFixture
{
protected:
    // Returns the raw bytes as stored, or an empty vector when the property cannot be read, so
    // that tests can check the layout without going through the parser.
    std::vector<std::uint8_t> storedBlock()
    {
        std::vector<std::uint8_t> block(PasswordHistory::kMaxBlockSize);
        // The size goes in as the room in the buffer and comes back as the number of bytes stored.
        std::uint32_t size = std::uint32_t(block.size());
        if (FAILED(bag().GetProperty(NR_ITERATIONS_SEQUANCE, size, block.data())))
            return {};
        block.resize(size);
        return block;
    }
    // One change as the configuration page makes it.
    bool change(const QString& password, int limit)
    {
        // The result of the read is not needed: an unset history fails but leaves the list empty,
        // which is the right start for a first password.
        PasswordHistory::List list;
        PasswordHistory::ReadPasswordHistory(bag(), list, limit);
        if (PasswordHistory::IsInPasswordHistory(list, password))
            return false;
        PasswordHistory::AppendToPasswordHistory(bag(), list, PasswordHistory::MakeHistoryEntry(password),
                                                 limit);
        return true;
    }
};

// The number kept is the smallest of the limit, the number of changes and 9. A limit of 12 with 11
// changes therefore still keeps 9 entries, in a block of 4 + 32 * 9 = 292 bytes.
TEST_F(PasswordHistoryTest, TheStoredBlockKeepsTheNewestEntriesUpToTheLimit)
{
    makeAppWithDrive();
    const struct
    {
        int limit;
        int changes;
        std::size_t count;
    } cases[] = {{1, 3, 1}, {3, 5, 3}, {9, 9, 9}, {12, 11, 9}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        bag().DeleteProperty(NR_ITERATIONS_SEQUANCE);
        for (int i = 0; i < c.changes; ++i)
            ASSERT_TRUE(change(QStringLiteral("Password%1").arg(i), c.limit));
        const std::vector<std::uint8_t> block = storedBlock();
        ASSERT_EQ(block.size(), 4 + 32 * c.count);
        // The count is a four-byte number with the low byte first. It never exceeds 9 here, so the
        // other three bytes must be zero.
        EXPECT_EQ(block[0], c.count);
        EXPECT_EQ(block[1] | block[2] | block[3], 0);
        PasswordHistory::List list;
        ASSERT_EQ(PasswordHistory::ReadPasswordHistory(bag(), list, c.limit), S_OK);
        ASSERT_EQ(list.size(), c.count);
        // Oldest first: the entries of the last `count` passwords, in order.
        for (std::size_t i = 0; i < c.count; ++i)
        {
            // With 5 changes and 3 entries kept, i = 0 gives 5 - 3 + 0 = 2, so the list runs from
            // Password2 to Password4.
            const QString expected = QStringLiteral("Password%1").arg(c.changes - int(c.count) + int(i));
            // An entry begins with its own salt, so passing the entry as the salt and hashing the
            // expected password must reproduce all 32 bytes.
            EXPECT_EQ(PasswordHistory::ComputeHistoryEntry(expected, list[i].data()), list[i]);
        }
        // Only what the history still holds is refused.
        EXPECT_FALSE(change(QStringLiteral("Password%1").arg(c.changes - 1), c.limit));
        // When nothing was pushed out, as with 9 changes and 9 entries, there is no forgotten
        // password to try. Otherwise the one dropped last, Password1 in the example of 5 and 3,
        // must be accepted again. This change alters the history, so it comes after the refusal
        // check.
        if (c.changes > int(c.count))
        {
            EXPECT_TRUE(change(QStringLiteral("Password%1").arg(c.changes - int(c.count) - 1), c.limit));
        }
    }
}

TEST_F(PasswordHistoryTest, OnePasswordTwiceGivesTwoEntriesBothRecognised)
{
    makeAppWithDrive();
    const QString password = QStringLiteral("Same1Password");
    const PasswordHistory::Entry first = PasswordHistory::MakeHistoryEntry(password);
    const PasswordHistory::Entry second = PasswordHistory::MakeHistoryEntry(password);
    // Equal passwords give different entries because the salt differs, so a password can only be
    // recognised by hashing it again with the salt of each entry, not by comparing entries.
    EXPECT_NE(first, second);
    for (const auto& entry : {first, second})
        EXPECT_TRUE(PasswordHistory::IsInPasswordHistory({entry}, password));
    EXPECT_FALSE(PasswordHistory::IsInPasswordHistory({first, second}, QStringLiteral("same1Password")));

    ASSERT_EQ(PasswordHistory::StoreFirstHistoryEntry(bag(), first), S_OK);
    // One entry takes 4 bytes of count and 32 bytes of data.
    EXPECT_EQ(storedBlock().size(), 36u);
}

// The count in the block is not taken at its word. 68 bytes hold (68 - 4) / 32 = 2 entries, so a
// count of 7 gives 2, and 50 bytes hold only one whole entry. A count with all bits set gives
// none, and so does a block too short for the count itself.
TEST(PasswordHistoryBlockTest, ACountAboveTheStoredEntriesTakesThoseStored)
{
    PasswordHistory::List list{PasswordHistory::Entry{}, PasswordHistory::Entry{}};
    list[1].fill(0x5A);
    std::vector<std::uint8_t> block = PasswordHistory::BuildBlock(list);
    const struct
    {
        std::uint8_t count[4];
        std::size_t size;
        std::size_t expected;
    } cases[] = {{{7, 0, 0, 0}, 68, 2},
                 {{2, 0, 0, 0}, 50, 1},
                 {{0, 0, 0, 0}, 68, 0},
                 {{0xFF, 0xFF, 0xFF, 0xFF}, 68, 0},
                 {{2, 0, 0, 0}, 3, 0}};
    for (const auto& c : cases)
    {
        std::copy(c.count, c.count + 4, block.begin());
        // Starts with one entry, so the rows that expect 0 also prove that ParseBlock empties the
        // list it is given.
        PasswordHistory::List parsed{PasswordHistory::Entry{}};
        PasswordHistory::ParseBlock(block.data(), c.size, 9, parsed);
        EXPECT_EQ(parsed.size(), c.expected);
        if (c.expected == 2)
        {
            EXPECT_EQ(parsed[1], list[1]);
        }
    }
}

TEST_F(PasswordHistoryTest, AnUnsetHistoryIsReadAsAFailureAndStartsEmpty)
{
    makeAppWithDrive();
    bag().DeleteProperty(NR_ITERATIONS_SEQUANCE);
    // The entry put in beforehand must be gone after the failed read. Otherwise a caller that
    // ignores the result, as change() does, would work with stale entries.
    PasswordHistory::List list{PasswordHistory::Entry{}};
    EXPECT_LT(PasswordHistory::ReadPasswordHistory(bag(), list, 3), 0);
    EXPECT_TRUE(list.empty());
}

} // namespace
