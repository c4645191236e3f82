// A drive unplugged in the middle of a flush: whatever the moment, the next
// start reads every property as it was before or as it was meant to become,
// or reports the store damaged. It never reads a value nobody wrote.
#include "CaseName.h"
#include "PropertyBagHddV2.h"
#include "StoreResults.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace storetest;

namespace
{

using Changes = std::function<void(PropertyBagHddV2&)>;

// What a fresh start reads of one property: value and changed flag.
struct Reading
{
    HRESULT value;
    std::vector<std::uint8_t> bytes;
    HRESULT flag;
    bool changed;
    bool operator==(const Reading& other) const
    {
        return value == other.value && bytes == other.bytes && flag == other.flag && changed == other.changed;
    }
};

using Readings = std::map<int, Reading>;

// Opens a store over the flash as the next start would; empty when damaged.
bool ReadAll(const Flash& flash, Readings& readings, HRESULT& opened)
{
    BoundFake fake(flash);
    PropertyBagHddV2 bag;
    opened = bag.Init(&fake.proxy, nullptr);
    if (FAILED(opened))
        return false;
    SlotTable table;
    for (int index = 0; index < TOTAL_PROPERTIES; ++index)
    {
        const SlotDescriptor& slot = table.Find(index);
        if (!SlotTable::HasSlot(slot))
            continue;
        Reading reading;
        std::vector<std::uint8_t> buffer(slot.size, 0);
        std::uint32_t size = slot.size;
        reading.value = bag.GetProperty(index, size, buffer.data());
        if (SUCCEEDED(reading.value))
            reading.bytes.assign(buffer.begin(), buffer.begin() + std::min<std::uint32_t>(size, slot.size));
        reading.flag = bag.GetChangedFlag(index, reading.changed);
        readings[index] = reading;
    }
    return true;
}

Flash Apply(const Flash& start, const Changes& changes, int unplugAfter, int* steps = nullptr)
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

struct UnplugCase
{
    const char* name;
    Changes changes;
};

class UnplugTest : public ::testing::TestWithParam<UnplugCase>
{
};

} // namespace

TEST_P(UnplugTest, EveryMomentLeavesOldNewOrDamaged)
{
    const Flash old = Apply(ErasedFlash(), OldValues, FakeHiddenDevice::kUnlimited);
    int steps = 0;
    const Flash complete = Apply(old, GetParam().changes, FakeHiddenDevice::kUnlimited, &steps);
    Readings before;
    Readings after;
    HRESULT opened = S_OK;
    ASSERT_TRUE(ReadAll(old, before, opened));
    ASSERT_TRUE(ReadAll(complete, after, opened));
    ASSERT_GT(steps, 0);

    int damaged = 0;
    for (int unplugAfter = 0; unplugAfter <= steps; ++unplugAfter)
    {
        SCOPED_TRACE("unplugged after " + std::to_string(unplugAfter) + " of " + std::to_string(steps) +
                     " steps");
        Readings readings;
        if (!ReadAll(Apply(old, GetParam().changes, unplugAfter), readings, opened))
        {
            EXPECT_EQ(opened, E_UNEXPECTED);
            ++damaged;
            continue;
        }
        for (auto& [index, reading] : readings)
            EXPECT_TRUE(reading == before.at(index) || reading == after.at(index)) << "property " << index;
        if (unplugAfter == steps)
        {
            EXPECT_TRUE(readings == after);
        }
    }
    std::printf("[ %s ] %d steps, %d moments reported damaged\n", GetParam().name, steps, damaged);
}

INSTANTIATE_TEST_SUITE_P(Flushes, UnplugTest,
                         ::testing::Values(UnplugCase{"ManyPropertiesInAllBlocks", NewValues},
                                           UnplugCase{"OneBool", OneBool}),
                         tbmtest::CaseName());
