// URL segments, the access-control lists' items, the process lookup and the
// wiping password buffer.
#include "AppFunctions.h"
#include "PasswordBuffer.h"

#include "platform/Processes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

TEST(UrlEncode, KeepsOnlyAsciiLettersAndDigits)
{
    // Each byte that is no ASCII letter or digit becomes "%" and two upper-case hex digits: "-" is
    // 0x2D and gives "%2D", and a space gives "%20", not "+". The row with the zero byte passes
    // its length, because a plain literal would end at that byte.
    const struct
    {
        std::string text;
        std::string expected;
    } cases[] = {
        {"a-b c", "a%2Db%20c"},
        {"\xE9", "%E9"},
        {"", ""},
        {"AZaz09", "AZaz09"},
        // The characters URLs usually keep are encoded too.
        {"-._~", "%2D%2E%5F%7E"},
        {std::string("\0\xFF/", 3), "%00%FF%2F"},
        {"Bastyn HDD", "Bastyn%20HDD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlEncode(c.text), c.expected) << c.text;
}

TEST(PopListItem, TakesTheFirstItemAndEveryCopyOfIt)
{
    const struct
    {
        std::wstring list;
        std::wstring item;
        std::wstring rest;
    } cases[] = {
        {L"|10.0.0.1|10.0.0.2|", L"|10.0.0.1|", L"10.0.0.2|"},
        {L"10.0.0.2|", L"|10.0.0.2|", L""},
        {L"", L"", L"|"},
        {L"|a|b|a|", L"|a|", L"b"},
        // Removing "|x|" as text would leave "yz|": two items merged into one.
        {L"|x|y|x|z|", L"|x|", L"y|z|"},
        {L"|x|y|x|z|x|", L"|x|", L"y|z"},
        {L"a|b", L"|a|", L"b|"},
        // An item that is part of another is no copy of it.
        {L"|ab|b|abc|", L"|ab|", L"b|abc|"},
        {L"||", L"", L"||"},
    };
    for (const auto& c : cases)
    {
        // PopListItem rewrites its argument, so it works on a copy and the row keeps the original
        // for the failure message.
        std::wstring list = c.list;
        EXPECT_EQ(PopListItem(list), c.item) << QString::fromStdWString(c.list).toStdString();
        EXPECT_EQ(list, c.rest) << QString::fromStdWString(c.list).toStdString();
    }
}

TEST(PopListItem, EmptiesAListItemByItem)
{
    std::wstring list = L"|10.0.0.1|domain.example|10.0.0.1|AA-BB|";
    std::vector<std::wstring> items;
    for (std::wstring item = PopListItem(list); !item.empty(); item = PopListItem(list))
        items.push_back(item);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"|10.0.0.1|", L"|domain.example|", L"|AA-BB|"}));
}

// Answers a fixed process list in place of the machine's, and refuses both ways of starting a
// program.
class ListedProcesses : public platform::Processes
{
public:
    explicit ListedProcesses(std::vector<platform::ProcessInfo> processes) : processes_(std::move(processes))
    {
    }
    bool startWaited(const std::string&, const std::vector<std::string>&, const std::string&, int&) override
    {
        return false;
    }
    bool startDetached(const std::string&, const std::vector<std::string>&, const std::string&,
                       std::int64_t*) override
    {
        return false;
    }
    std::vector<platform::ProcessInfo> list() override { return processes_; }
    std::int64_t currentPid() override { return 1; }

private:
    std::vector<platform::ProcessInfo> processes_;
};

TEST(FindProcessIdByExeName, AnswersTheFirstExactMatch)
{
    platform::Processes::install(std::make_shared<ListedProcesses>(
        std::vector<platform::ProcessInfo>{{10, "tbmh"}, {11, "TBMH.bin"}, {12, "TBMH"}, {13, "TBMH"}}));
    // The whole name must match, case included: 10 differs in case and 11 has a suffix, so 12 is
    // the first match, ahead of 13.
    EXPECT_EQ(FindProcessIdByExeName(L"TBMH"), 12);
    EXPECT_EQ(FindProcessIdByExeName(L"tbmh"), 10);
    EXPECT_EQ(FindProcessIdByExeName(L"TBM"), 0);
    platform::Processes::install(std::make_shared<ListedProcesses>(std::vector<platform::ProcessInfo>{}));
    EXPECT_EQ(FindProcessIdByExeName(L"TBMH"), 0);
    // Takes the empty list out again; the next test needs the machine's own processes.
    platform::Processes::install(nullptr);
}

TEST(FindProcessIdByExeName, FindsThisProcessOnTheMachine)
{
    const std::int64_t self = platform::Processes::instance().currentPid();
    std::string name;
    // The name is taken as the list itself reports it, since the lookup compares exactly.
    for (const auto& process : platform::Processes::instance().list())
        if (process.pid == self)
            name = process.name;
    ASSERT_FALSE(name.empty());
    const std::int64_t found = FindProcessIdByExeName(QString::fromStdString(name).toStdWString());
    // Another process may carry the same name and come earlier in the list, so the test asks for
    // some match rather than its own id.
    EXPECT_NE(found, 0);
}

class PasswordBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bytes are copied during the call, because the memory is freed right after it. The
        // observer holds this fixture's pointer, so TearDown must remove it before the fixture
        // goes.
        PasswordBuffer::SetFreeObserver([this](const std::uint8_t* data, std::uint32_t length)
                                        { freed.emplace_back(data, data + length); });
    }
    void TearDown() override { PasswordBuffer::SetFreeObserver({}); }

    std::vector<std::vector<std::uint8_t>> freed;
};

TEST_F(PasswordBufferTest, EveryCopyReadsZerosJustBeforeItIsFreed)
{
    {
        PasswordBuffer buffer;
        buffer.Set("secret", 6);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Length()), "secret");
        // Replacing the password frees the old copy.
        buffer.Set("longer secret", 13);
        EXPECT_EQ(buffer.Length(), 13u);
    }
    // One free comes from the second Set and one from the destructor at the end of the inner
    // block, hence 6 zeros and then 13.
    ASSERT_EQ(freed.size(), 2u);
    EXPECT_EQ(freed[0], std::vector<std::uint8_t>(6, 0));
    EXPECT_EQ(freed[1], std::vector<std::uint8_t>(13, 0));
}

TEST_F(PasswordBufferTest, EmptyPasswordsHoldNoMemory)
{
    PasswordBuffer buffer;
    buffer.Set("", 0);
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(buffer.Data(), nullptr);
    buffer.Set("pw", 2);
    buffer.Clear();
    EXPECT_TRUE(buffer.IsEmpty());
    buffer.Clear();
    // Only the Clear after "pw" frees anything: the empty Set held no memory, and the second Clear
    // finds none.
    EXPECT_EQ(freed.size(), 1u);
}

} // namespace
