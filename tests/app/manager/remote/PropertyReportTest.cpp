// The full report's table and how each kind of setting becomes text.
#include "PropertyReport.h"

#include "PropertyBagHddV2.h"
#include "PropertyIndex.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// The tests check the report in three stages: which settings the table lists and in what order,
// how a stored value becomes text, and how that text is masked for the log. The table tests need
// no drive. The value tests write settings through a property bag over an erased fake drive and
// read them back by the kind the table gives for their index.
TEST(PropertyReportTest, TableHoldsSeventyNamedSettingsInReportOrder)
{
    ASSERT_EQ(PropertyReport::Count(), 70u);
    const PropertyReport::Entry* table = PropertyReport::Table();
    // Report order is not index order: the user's department and the device
    // name follow the comments, the password rules come in their own order.
    EXPECT_EQ(table[0].index, PASSWORD_RETRIES_COUNT);
    EXPECT_EQ(table[15].index, USER_DEPARTMENT);
    EXPECT_EQ(table[16].index, DEVICE_NAME);
    EXPECT_EQ(table[24].index, PASSWORD_CHANGE_DAYS);
    EXPECT_EQ(table[69].index, OFFLINE_LOGIN_ENABLED_BY_AC);
    // insert().second is false for an index already in the set, so a setting listed twice fails
    // here with its index printed.
    std::set<int> seen;
    for (std::size_t i = 0; i < PropertyReport::Count(); ++i)
    {
        EXPECT_NE(PropertyIndexTable::Name(table[i].index), nullptr) << table[i].index;
        EXPECT_TRUE(seen.insert(table[i].index).second) << table[i].index;
    }
    PropertyReport::Kind kind;
    // A setting outside the table has no kind: KindOf answers false, and kind is not read until
    // the next call has succeeded.
    EXPECT_FALSE(PropertyReport::KindOf(TRMC_URL, kind));
    ASSERT_TRUE(PropertyReport::KindOf(NR_ITERATIONS_SEQUANCE, kind));
    EXPECT_EQ(kind, PropertyReport::Kind::Bytes);
}

TEST(PropertyReportTest, NamesOfTheCertificateAndOfflineCounters)
{
    EXPECT_STREQ(PropertyIndexTable::Name(OSS_CERT), "OSS_CERT");
    EXPECT_STREQ(PropertyIndexTable::Name(OSS_CERT_PASS), "OSS_CERT_PASS");
    EXPECT_STREQ(PropertyIndexTable::Name(OFFLINE_LOGIN_SUCCESS_COUNT), "OFFLINE_LOGIN_SUCCESS_COUNT");
    EXPECT_STREQ(PropertyIndexTable::Name(OFFLINE_LOGIN_FAILURE_COUNT), "OFFLINE_LOGIN_FAILURE_COUNT");
}

class PropertyValueTest : public ::testing::Test
{
protected:
    // Every test gets a newly erased drive, which is why settings nobody has written read as
    // unset.
    void SetUp() override
    {
        bound = std::make_unique<storetest::BoundFake>(storetest::ErasedFlash());
        ASSERT_EQ(bag.Init(&bound->proxy, nullptr), S_OK);
    }

    // Takes the kind from the report table as the report does, so index must be one the table
    // lists.
    std::wstring Value(int index)
    {
        PropertyReport::Kind kind;
        EXPECT_TRUE(PropertyReport::KindOf(index, kind)) << index;
        return PropertyReport::ValueAsText(bag, index, kind);
    }

    // Declared before bag so that it is destroyed after it; the bag was initialized with a pointer
    // to this object's proxy.
    std::unique_ptr<storetest::BoundFake> bound;
    PropertyBagHddV2 bag;
};

TEST_F(PropertyValueTest, EachKindAsText)
{
    // Unset settings of every kind give an empty value.
    EXPECT_EQ(Value(PASSWORD_MAX_RETRIES), L"");
    EXPECT_EQ(Value(USER_EMAIL), L"");
    EXPECT_EQ(Value(OSS_ENABLED), L"");
    EXPECT_EQ(Value(NR_ITERATIONS_SEQUANCE), L"");

    ASSERT_EQ(bag.SetIntProperty(LOGIN_RETRY_INTERVAL, 30), S_OK);
    ASSERT_EQ(bag.SetStringProperty(USER_EMAIL, L"ann@example.org"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(OSS_ENABLED, L"true"), S_OK);
    const std::uint8_t sequence[] = {0x00, 0x0f, 0xa0, 0xff};
    ASSERT_EQ(bag.SetProperty(NR_ITERATIONS_SEQUANCE, sizeof sequence, sequence), S_OK);

    EXPECT_EQ(Value(LOGIN_RETRY_INTERVAL), L"30");
    EXPECT_EQ(Value(USER_EMAIL), L"ann@example.org");
    EXPECT_EQ(Value(OSS_ENABLED), L"true");
    // Each byte becomes two lowercase hex digits with the leading zero kept, so the four bytes
    // give eight characters: 0x00 is 00 and 0x0f is 0f. Only these eight are compared.
    EXPECT_EQ(Value(NR_ITERATIONS_SEQUANCE).substr(0, 8), L"000fa0ff");
}

TEST(PropertyReportTest, SecretsAreStarredForTheLog)
{
    EXPECT_EQ(PropertyReport::ForLog(PROXY_SETTINGS, L"p:1|http|u|pw"), L"*************");
    // One star stands for each character, so the length stays visible: abc gives three stars. A
    // setting that is no secret, such as the e-mail address below, passes unchanged.
    EXPECT_EQ(PropertyReport::ForLog(OSS_CERT_PASS, L"abc"), L"***");
    EXPECT_EQ(PropertyReport::ForLog(USER_EMAIL, L"a@b"), L"a@b");
}
} // namespace
