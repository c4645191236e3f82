// Every property of a settings store as a fresh start reads it, and the check
// of a store opened after a save that the drive's removal cut off: each
// property as before the save, as after it, or reported lost.
#pragma once

#include "PropertyBagHddV2.h"
#include "SlotTable.h"
#include "StoreResults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <map>
#include <vector>

namespace storetest
{

// One property: value and changed flag.
struct Reading
{
    HRESULT value = S_OK;
    std::vector<std::uint8_t> bytes;
    HRESULT flag = S_OK;
    bool changed = false;
    bool operator==(const Reading& other) const
    {
        return value == other.value && bytes == other.bytes && flag == other.flag && changed == other.changed;
    }
};

using Readings = std::map<int, Reading>;

inline Readings ReadAll(PropertyBagHddV2& bag)
{
    Readings readings;
    const SlotTable table;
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
    return readings;
}

// Bit n: the property's slot lies (partly) in sector n.
inline unsigned SectorsOf(int index)
{
    const SlotDescriptor& slot = SlotTable().Find(index);
    return (1u << (slot.offset / 4096)) | (1u << ((slot.offset + slot.size - 1) / 4096));
}

// `now` and `lost` are what a store opened after the cut-off save reads and
// reports. Only slots of one sector, the one being rewritten, may be lost.
inline void ExpectOldNewOrLost(const Readings& before, const Readings& after, const Readings& now,
                               const std::vector<int>& lost)
{
    unsigned common = 0x7;
    for (int index : lost)
    {
        common &= SectorsOf(index);
        const Reading& reading = now.at(index);
        EXPECT_EQ(reading.value, E_PROP_NOT_SET) << "lost property " << index;
        if (index != propertiesOwner)
        {
            EXPECT_TRUE(reading.changed) << "lost property " << index << " is not reported to the server";
        }
    }
    EXPECT_NE(common, 0u) << "lost properties in more than one sector";
    for (const auto& [index, reading] : now)
    {
        if (std::find(lost.begin(), lost.end(), index) != lost.end())
            continue;
        EXPECT_TRUE(reading == before.at(index) || reading == after.at(index)) << "property " << index;
    }
}

// The values that a sector's rewrite puts back ahead of all others.
constexpr int kWrittenBackFirst[] = {PASSWORD_RETRIES_COUNT, IS_PASS_SET, MP_SOURCE, VERSION};

// A value of kWrittenBackFirst that the save meant to hold a value may be
// lost only while no value of its sector outside that list is back: once
// one is, it is intact.
inline void ExpectWrittenBackFirst(const Readings& after, const Readings& now, const std::vector<int>& lost)
{
    const auto isLost = [&](int index) { return std::find(lost.begin(), lost.end(), index) != lost.end(); };
    for (int first : kWrittenBackFirst)
    {
        if (!isLost(first) || FAILED(after.at(first).value))
            continue;
        for (const auto& entry : now)
        {
            const int index = entry.first;
            const bool firstToo = std::find(std::begin(kWrittenBackFirst), std::end(kWrittenBackFirst),
                                            index) != std::end(kWrittenBackFirst);
            if (firstToo || SectorsOf(index) != SectorsOf(first) || FAILED(after.at(index).value))
                continue;
            EXPECT_TRUE(isLost(index)) << "property " << index << " is back while property " << first
                                       << ", written back ahead of it, is lost";
        }
    }
}

} // namespace storetest
