// A drive unplugged in the middle of a flush: whatever the moment, the next
// start opens the store and reads every property as it was before or as it
// was meant to become, or reports it lost. It never reads a value nobody
// wrote, an unplug before any erase loses nothing and says nothing, and the
// values written back first are lost only while nothing else of their
// sector is back.
#include "CaseName.h"
#include "PropertyBagHddV2.h"
#include "StoreReadings.h"
#include "StoreResults.h"
#include "StoreTestSupport.h"
#include "TriStateByte.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace storetest;

namespace
{

using Changes = std::function<void(PropertyBagHddV2&)>;

// What the next start makes of the flash: readings, what it reported lost,
// and whether opening wrote to the drive.
struct Opened
{
    HRESULT result = S_OK;
    Readings readings;
    std::vector<int> lost;
    // As the stream reports them: VERSION too, which the store stamps again.
    std::vector<int> reset;
    bool wrote = false;
    Flash flash;
};

Opened Reopen(const Flash& flash)
{
    Opened opened;
    {
        BoundFake copy(flash);
        HiddenStreamHddV2 stream;
        EXPECT_EQ(stream.Init(&copy.proxy), S_OK);
        opened.reset = stream.GetRecoveredProperties();
        stream.Abandon();
    }
    BoundFake fake(flash);
    {
        PropertyBagHddV2 bag;
        opened.result = bag.Init(&fake.proxy, nullptr);
        opened.wrote = fake.device.eraseCalls + fake.device.writeCalls > 0;
        opened.readings = ReadAll(bag);
        opened.lost = bag.GetRecoveredProperties();
    }
    opened.flash = fake.device.flash_;
    return opened;
}

Flash Apply(const Flash& start, const Changes& changes, int unplugAfter, int* steps = nullptr,
            bool* erased = nullptr)
{
    BoundFake fake(start);
    {
        PropertyBagHddV2 bag;
        EXPECT_EQ(bag.Init(&fake.proxy, nullptr), S_OK);
        fake.device.ResetCounters();
        EXPECT_EQ(bag.SetAutoFlush(false), S_OK);
        changes(bag);
        fake.device.unplugAfter = unplugAfter;
        bag.SetAutoFlush(true);
        if (steps)
            *steps = fake.device.sectorsErased + fake.device.chunksWritten;
    } // the store's last flush meets the unplugged drive too
    if (erased)
        *erased = fake.device.sectorsErased > 0;
    return fake.device.flash_;
}

std::string Repeat(const std::string& part, std::size_t count)
{
    std::string text;
    while (text.size() + part.size() <= count)
        text += part;
    return text;
}

void OldValues(PropertyBagHddV2& bag)
{
    ASSERT_EQ(bag.SetStringProperty(ACCESS_CONTROL_IP_LIST,
                                    std::wstring(L"10.0.0.1-10.0.0.9;") + std::wstring(700, L'1')),
              S_OK);
    ASSERT_EQ(bag.SetStringProperty(USER_NUMBER, L"555-0100"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(OSS_ENABLED, L"true"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(USER_COMMENTS, std::wstring(300, L'c')), S_OK);
    ASSERT_EQ(bag.SetStringProperty(TRMC_URL, L"trmc.example.org:443"), S_OK);
    ASSERT_EQ(bag.SetIntProperty(LANG_INDEX, 1), S_OK);
    ASSERT_EQ(bag.SetStringProperty(IS_PASS_SET, L"USER_PASS"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(MP_SOURCE, L"USER"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(USER_EMAIL, L"ada@example.org"), S_OK);
    ASSERT_EQ(bag.SetIntProperty(PASSWORD_MIN_LENGTH, 8), S_OK);
    ASSERT_EQ(bag.SetStringProperty(PRIVATE_CLOSED_GRACEFULL, L"true"), S_OK);
    const std::string certificate = Repeat("certificate-", 3000);
    ASSERT_EQ(bag.SetProperty(OSS_CLIENT_CERTIFICATE, static_cast<std::uint32_t>(certificate.size()),
                              certificate.data()),
              S_OK);
    ASSERT_EQ(bag.SetStringProperty(DEVICE_ADMINISTRATOR, L"Ada"), S_OK);
    ASSERT_EQ(bag.SetIntProperty(PASSWORD_RETRIES_COUNT, 0), S_OK);
    ASSERT_EQ(bag.SetStringProperty(UNMOUNT_LOG_OFF, L"false"), S_OK);
}

// Changes in all three blocks, most of which need an erase, several over
// more than one chunk.
void NewValues(PropertyBagHddV2& bag)
{
    ASSERT_EQ(bag.SetStringProperty(ACCESS_CONTROL_IP_LIST,
                                    std::wstring(L"192.168.0.1;") + std::wstring(500, L'2')),
              S_OK);
    ASSERT_EQ(bag.SetStringProperty(USER_NUMBER, L"555-0199"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(OSS_ENABLED, L"false"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(USER_COMMENTS, std::wstring(310, L'd')), S_OK);
    ASSERT_TRUE(bag.DeleteProperty(TRMC_URL));
    ASSERT_EQ(bag.SetIntProperty(LANG_INDEX, 2), S_OK);
    ASSERT_EQ(bag.SetStringProperty(IS_PASS_SET, L"MASTER_AND_USER"), S_OK);
    const std::string certificate = Repeat("renewed-", 2500);
    ASSERT_EQ(bag.SetProperty(OSS_CLIENT_CERTIFICATE, static_cast<std::uint32_t>(certificate.size()),
                              certificate.data()),
              S_OK);
    ASSERT_EQ(bag.SetStringProperty(DEVICE_ADMINISTRATOR, L"Grace"), S_OK);
    ASSERT_EQ(bag.SetIntProperty(PASSWORD_RETRIES_COUNT, 1), S_OK);
    ASSERT_EQ(bag.SetStringProperty(UNMOUNT_LOG_OFF, L"true"), S_OK);
}

void OneBool(PropertyBagHddV2& bag)
{
    ASSERT_EQ(bag.SetStringProperty(OSS_ENABLED, L"false"), S_OK);
}

// The contact and password-policy pages saved: values of sector 1 only, the
// e-mail address's change needing its erase; the password state, the
// master-password source and the version stay as they were.
void SectorOneSettings(PropertyBagHddV2& bag)
{
    ASSERT_EQ(bag.SetStringProperty(USER_COMMENTS, std::wstring(200, L'e')), S_OK);
    ASSERT_EQ(bag.SetStringProperty(USER_EMAIL, L"grace@example.org"), S_OK);
    ASSERT_EQ(bag.SetIntProperty(PASSWORD_MIN_LENGTH, 12), S_OK);
    ASSERT_EQ(bag.SetStringProperty(USER_DEPARTMENT, L"Research"), S_OK);
}

struct UnplugCase
{
    const char* name;
    Changes changes;
};

class UnplugTest : public ::testing::TestWithParam<UnplugCase>
{
};

} // namespace

TEST_P(UnplugTest, EveryMomentLeavesOldNewOrReportedLost)
{
    const Flash old = Apply(ErasedFlash(), OldValues, FakeHiddenDevice::kUnlimited);
    int steps = 0;
    bool erases = false;
    const Flash complete = Apply(old, GetParam().changes, FakeHiddenDevice::kUnlimited, &steps, &erases);
    const Opened before = Reopen(old);
    const Opened after = Reopen(complete);
    ASSERT_EQ(before.result, S_OK);
    ASSERT_EQ(after.result, S_OK);
    ASSERT_TRUE(after.lost.empty());
    ASSERT_GT(steps, 0);

    int reported = 0;
    for (int unplugAfter = 0; unplugAfter <= steps; ++unplugAfter)
    {
        SCOPED_TRACE("unplugged after " + std::to_string(unplugAfter) + " of " + std::to_string(steps) +
                     " steps");
        bool erased = false;
        const Opened now = Reopen(Apply(old, GetParam().changes, unplugAfter, nullptr, &erased));
        ASSERT_EQ(now.result, S_OK);
        ExpectOldNewOrLost(before.readings, after.readings, now.readings, now.lost);
        ExpectWrittenBackFirst(after.readings, now.readings, now.reset);
        // Cut off before its first erase, a save that erases has only moved
        // the mark on.
        if (erases && !erased)
        {
            EXPECT_TRUE(now.lost.empty());
            EXPECT_FALSE(now.wrote);
            EXPECT_TRUE(now.readings == before.readings);
        }
        if (unplugAfter == steps)
        {
            EXPECT_TRUE(now.readings == after.readings);
        }
        // The repaired store opens clean the next time.
        EXPECT_TRUE(Reopen(now.flash).lost.empty());
        reported += now.lost.empty() ? 0 : 1;
    }
    std::printf("[ %s ] %d steps, %d moments reported lost properties\n", GetParam().name, steps, reported);
}

INSTANTIATE_TEST_SUITE_P(Flushes, UnplugTest,
                         ::testing::Values(UnplugCase{"ManyPropertiesInAllBlocks", NewValues},
                                           UnplugCase{"OneBool", OneBool},
                                           UnplugCase{"SectorOneSettings", SectorOneSettings}),
                         tbmtest::CaseName());

// A drive whose save of sector 1 a build writing that sector back by chunk
// number left cut off: opened by this build, which writes some of its
// chunks ahead, every property still reads old, new or reported lost.
TEST(UnplugTest, SectorOneCutOffWhileWrittenBackByNumber)
{
    const Flash old = Apply(ErasedFlash(), OldValues, FakeHiddenDevice::kUnlimited);
    const Flash complete = Apply(old, SectorOneSettings, FakeHiddenDevice::kUnlimited);
    const Opened before = Reopen(old);
    const Opened after = Reopen(complete);
    constexpr unsigned kFirst = 16;
    constexpr unsigned kLast = 31;
    for (unsigned written = kFirst - 1; written <= kLast; ++written)
    {
        SCOPED_TRACE("written back up to chunk " + std::to_string(written));
        // Erased, the mark naming sector 1 as being written back, and the
        // chunks up to `written` back.
        Flash flash = old;
        std::fill(flash.begin() + kFirst * kChunk, flash.begin() + (kLast + 1) * kChunk, std::uint8_t(0xFF));
        for (unsigned chunk = kFirst; chunk <= written; ++chunk)
            std::copy_n(complete.begin() + chunk * kChunk, kChunk, flash.begin() + chunk * kChunk);
        flash[HiddenStreamHddV2::kBeginMarkOffset] = TriStateByte::ByteAt(0);
        flash[HiddenStreamHddV2::kEndMarkOffset] = TriStateByte::ByteAt(1);
        const Opened now = Reopen(flash);
        ASSERT_EQ(now.result, S_OK);
        ExpectOldNewOrLost(before.readings, after.readings, now.readings, now.lost);
    }
}
