// The device's proxy record: parsed field by field, and read from the
// settings store without its password ever reaching the diagnostic log.
#include "ProxySettings.h"

#include "LogCapture.h"
#include "PropertyBagHddV2.h"
#include "StoreTestSupport.h"

#include "CaseName.h"

#include <gtest/gtest.h>

namespace
{
// Checks how ProxySettings takes in the drive's proxy text, first by parsing strings directly and
// then by reading PROXY_SETTINGS from a property bag on a fake, erased flash. Text that is refused
// or missing must leave the record as it was, so those tests start from known old values. The log
// capture registered here lets the loading test look for the password in the log.
auto* const g_log = ::testing::AddGlobalTestEnvironment(new tbmtest::LogCapture);

struct RecordCase
{
    const char* name;
    const wchar_t* text;
    // In rows where this is false, the expected fields are the old values that the test puts in
    // first.
    bool parsed;
    const char* address;
    int type;
    const char* user;
    const char* password;
};

// Only the first three bars split the text. In PasswordKeepsItsBars they end the address, the type
// and the user, and all that follows, bars included, is the password. The last row shows that one
// unconvertible field leaves even the readable address unassigned.
const RecordCase kRecords[] = {
    {"Socks5WithCredentials", L"proxy.corp:1080|socks5|alice|s3cret", true, "proxy.corp:1080", 5, "alice",
     "s3cret"},
    {"Socks4", L"10.0.0.1:1080|socks4|bob|pw", true, "10.0.0.1:1080", 4, "bob", "pw"},
    {"Http", L"proxy:3128|http|u|p", true, "proxy:3128", 0, "u", "p"},
    {"AddressOnly", L"proxy:3128", true, "proxy:3128", 0, "", ""},
    {"TypeWordIsCaseSensitive", L"proxy:1080|SOCKS5|u|p", true, "proxy:1080", 0, "u", "p"},
    {"UnknownTypeWordIsHttp", L"proxy:1080|socks|u|p", true, "proxy:1080", 0, "u", "p"},
    {"EmptyCredentials", L"proxy:8080|http||", true, "proxy:8080", 0, "", ""},
    {"ThreeFieldsNoPassword", L"proxy:8080|socks4|carol", true, "proxy:8080", 4, "carol", ""},
    // The fields are not escaped: a password with bars keeps them.
    {"PasswordKeepsItsBars", L"proxy:8080|socks5|dave|pa|ss||word|", true, "proxy:8080", 5, "dave",
     "pa|ss||word|"},
    {"EmptyAddress", L"|socks5|erin|x", true, "", 5, "erin", "x"},
    {"EmptyTextChangesNothing", L"", false, "old:1", 4, "old-user", "old-password"},
    {"UnconvertibleTextChangesNothing", L"proxy:1|http|\x4e2d|p", false, "old:1", 4, "old-user",
     "old-password"},
};

class ProxyRecordTest : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(ProxyRecordTest, ParsesTheDeviceText)
{
    const RecordCase& c = GetParam();
    ProxySettings record;
    // Old values in every field make a missed assignment visible: AddressOnly must turn type 4
    // into 0 and empty the old login, while a refused text keeps all of it.
    record.address = "old:1";
    record.type = ProxySettings::kSocks4;
    record.user = "old-user";
    record.password = "old-password";
    record.set = false;

    EXPECT_EQ(record.ParseDeviceRecord(c.text), c.parsed);
    EXPECT_EQ(record.set, c.parsed);
    EXPECT_EQ(record.address, c.address);
    EXPECT_EQ(record.type, c.type);
    EXPECT_EQ(record.user, c.user);
    EXPECT_EQ(record.password, c.password);
}

INSTANTIATE_TEST_SUITE_P(Records, ProxyRecordTest, ::testing::ValuesIn(kRecords), tbmtest::CaseName());

class ProxyFromDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storetest::Flash flash = storetest::ErasedFlash();
        bound = std::make_unique<storetest::BoundFake>(flash);
        ASSERT_EQ(bag.Init(&bound->proxy, nullptr), S_OK);
    }

    std::unique_ptr<storetest::BoundFake> bound;
    PropertyBagHddV2 bag;
};

TEST_F(ProxyFromDeviceTest, LoadsTheStoredRecordAndLogsItWithoutThePassword)
{
    const std::string password = "Pr0xy-Secret|42";
    ASSERT_EQ(bag.SetStringProperty(PROXY_SETTINGS, L"gate.example:8080|socks5|frank|Pr0xy-Secret|42"), S_OK);

    ProxySettings record;
    EXPECT_EQ(record.LoadFromDevice(bag), S_OK);
    EXPECT_TRUE(record.set);
    EXPECT_EQ(record.address, "gate.example:8080");
    EXPECT_EQ(record.type, ProxySettings::kSocks5);
    EXPECT_EQ(record.user, "frank");
    EXPECT_EQ(record.password, password);

    const QString log = tbmtest::LogCapture::Text();
    // Finding the address and the user proves that the log was captured, without which the missing
    // password would show nothing.
    EXPECT_TRUE(log.contains(QStringLiteral("gate.example:8080"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("frank")));
    // Only the part before the bar is searched for, so a password cut at its bar would be found
    // too.
    EXPECT_FALSE(log.contains(QStringLiteral("Pr0xy-Secret"))) << log.toStdString();
}

TEST_F(ProxyFromDeviceTest, UnsetRecordLeavesTheRecordAsItWas)
{
    ProxySettings record;
    record.address = "kept:1";
    record.set = true;
    // The bag holds no PROXY_SETTINGS yet. The failure also keeps set as true, so a caller that
    // ignores the result goes on with the earlier record.
    EXPECT_TRUE(FAILED(record.LoadFromDevice(bag)));
    EXPECT_EQ(record.address, "kept:1");
    EXPECT_TRUE(record.set);
}

} // namespace
