// The stored format: the tri-state and enum byte encodings, the slot table
// and the property identifiers. Other programs read these bytes, so the
// expectations here are the format itself.
#include "EnumNibble.h"
#include "HiddenStreamHddV2.h"
#include "PropertyIndex.h"
#include "SlotTable.h"
#include "TriStateByte.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Pins the stored bytes with tables of worked examples: how a flag byte and an enum byte change in
// place, where the slots lie in the 12,288-byte area, and which names and enum words belong to
// which property number. The two encoders are tested alone on single bytes; the slot tests walk
// the table and look properties up through Find, and the name tests tie back to the slots. The
// tests share no state and need no device.
TEST(TriStateByteTest, ReadsEachCodeOfTheCycle)
{
    const struct
    {
        std::uint8_t byte;
        int state;
    } cases[] = {{0xFF, 0}, {0xFE, 2}, {0xFC, 1}, {0xF8, 2}, {0xF0, 1}, {0xE0, 2},
                 {0xC0, 1}, {0x80, 2}, {0x00, 1}, {0x7F, 0}, {0xF5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TriStateByte(c.byte).GetState(), c.state) << std::hex << int(c.byte);
}

// Setting a state moves the byte on to the next code that means it, each code having one more low
// bit clear than the last. From 0xFF, true is one step away (0xFE) and false two (0xFC); a state
// already held costs no step.
TEST(TriStateByteTest, SettingAdvancesByClearingBits)
{
    const struct
    {
        std::uint8_t from;
        int state;
        std::uint8_t to;
    } cases[] = {
        {0xFF, TriStateByte::kFalse, 0xFC}, // two steps from not set
        {0xFF, TriStateByte::kTrue, 0xFE},  {0xFE, TriStateByte::kFalse, 0xFC},
        {0xFE, TriStateByte::kTrue, 0xFE},                                     // unchanged
        {0x80, TriStateByte::kFalse, 0x00}, {0x00, TriStateByte::kTrue, 0xFE}, // the ninth change wraps
        {0x7F, TriStateByte::kTrue, 0xFE}, // outside the cycle counts as not set
    };
    for (const auto& c : cases)
    {
        TriStateByte byte(c.from);
        byte.SetState(c.state);
        EXPECT_EQ(byte.GetByte(), c.to) << std::hex << int(c.from);
    }
    // Eight changes in a row only ever clear bits.
    TriStateByte byte(0xFF);
    // The run goes FF, FE, FC, F8, F0, E0, C0, 80, 00, so flash takes eight changes without an
    // erase. A ninth has to set bits again, which needs one.
    for (int i = 0; i < 8; ++i)
    {
        const std::uint8_t before = byte.GetByte();
        byte.SetState(i % 2 == 0 ? TriStateByte::kTrue : TriStateByte::kFalse);
        EXPECT_EQ(byte.GetByte() & ~before, 0) << "change " << i;
    }
}

// The low form has 0xF in the high nibble and the inverted code in the low one; the high form has
// the inverted code on top and zeros below. For code 3 these are 0xFC and 0xC0. The low form is
// preferred, and the high one serves when the low would need a cleared bit back.
TEST(EnumNibbleTest, EncodesInTheFormReachableByClearingBits)
{
    const struct
    {
        std::uint8_t current;
        int code;
        std::uint8_t stored;
        int read;
    } cases[] = {
        {0xFF, 3, 0xFC, 3}, // low form over an erased byte
        {0xF8, 3, 0xC0, 3}, // 0xFC would need a bit back: high form
        {0x12, 3, 0xFC, 3}, // neither reachable: low form, through an erase
        {0xFF, 15, 0xF0, 15}, {0xFF, 1, 0xFE, 1},  {0xFF, 0, 0xFF, -1}, // code 0 has no form of its own
        {0xFC, 0, 0xF0, 15},  {0x12, 0, 0xFF, -1}, {0xFC, 16, 0xFC, 3}, // above 15: unchanged
        {0xC0, -1, 0xFF, -1},
    };
    for (const auto& c : cases)
    {
        EnumNibble nibble(c.current);
        nibble.Encode(c.code);
        EXPECT_EQ(nibble.GetFirstByte(), c.stored)
            << std::hex << int(c.current) << " code " << std::dec << c.code;
        // Checks what the stored byte means, not the code asked for: 16 over 0xFC leaves the byte
        // alone and still reads 3, and -1 stores 0xFF, which reads as no value.
        EXPECT_EQ(nibble.Decode(), c.read);
    }
    // The two forms of 15: high here, low in the next line. 0xF0 is also where code 0 lands over
    // 0xFC, and it reads as 15 there too.
    EXPECT_EQ(EnumNibble(0x00).Decode(), 15);
    EXPECT_EQ(EnumNibble(0xF0).Decode(), 15);
}

TEST(SlotTableTest, NinetyTwoSlotsCoverTheAreaInOrder)
{
    const SlotDescriptor* slots = SlotTable::Entries();
    unsigned expected = 0;
    std::set<int> indexes;
    for (int i = 0; i < SlotTable::kSlotCount; ++i)
    {
        if (slots[i].offset == 7168)
            expected = 7168; // bytes 6,897 to 7,167 belong to no slot
        // Each slot must start where the one before it ended, so a wrong size shows up at the next
        // row as a gap or an overlap.
        EXPECT_EQ(slots[i].offset, expected) << "slot " << i;
        expected = slots[i].offset + slots[i].size;
        EXPECT_TRUE(indexes.insert(slots[i].index).second) << "index " << int(slots[i].index);
        switch (slots[i].kind)
        {
        case SlotKind::Bool:
        case SlotKind::Enum:
            EXPECT_EQ(slots[i].size, 2);
            break;
        case SlotKind::UInt16:
            EXPECT_EQ(slots[i].size, 3);
            break;
        default:
            break;
        }
    }
    EXPECT_EQ(expected, 12288u);
    EXPECT_EQ(slots[SlotTable::kSlotCount].kind, SlotKind::End);
    EXPECT_EQ(slots[SlotTable::kSlotCount].offset, 12288);
    EXPECT_EQ(slots[SlotTable::kSlotCount].index, 144);
}

TEST(SlotTableTest, IndexesWithoutSlotFindTheEndMarker)
{
    std::set<int> without;
    for (int i : {51, 64, 79, 86, 87, 89, 90, 97, 128, 129})
        without.insert(i);
    for (int i = 4; i <= 12; ++i)
        without.insert(i);
    for (int i = 20; i <= 42; ++i)
        without.insert(i);
    for (int i : {73, 74, 75, 105, 106, 107, 132, 133, 134, 135})
        without.insert(i);
    SlotTable table;
    // Starts below zero and runs past 144 so that numbers outside the property range are looked up
    // too. They must give the end marker, as must 144, the marker's own index.
    for (int index = -1; index <= 200; ++index)
    {
        const bool hasSlot = index >= 0 && index < 144 && !without.count(index);
        EXPECT_EQ(SlotTable::HasSlot(table.Find(index)), hasSlot) << "index " << index;
    }
}

TEST(SlotTableTest, SpotChecksOfTheLayout)
{
    SlotTable table;
    const struct
    {
        int index;
        unsigned offset;
        unsigned size;
        SlotKind kind;
    } cases[] = {
        {ACCESS_CONTROL_IP_LIST, 0, 1503, SlotKind::String},
        {110, 1503, 33, SlotKind::Raw},
        {NR_ITERATIONS_SEQUANCE, 4419, 323, SlotKind::Blob},
        {propertiesOwner, 6144, 201, SlotKind::Raw},
        {VERSION, 6605, 13, SlotKind::String},
        {IS_PASS_SET, 6859, 2, SlotKind::Enum},
        {OSS_CLIENT_CERTIFICATE, 7168, 5003, SlotKind::Blob},
        {OSS_CERTIFICATE_PASSWORD, 12171, 7, SlotKind::String},
        {PASSWORD_RETRIES_COUNT, 12281, 3, SlotKind::UInt16},
        {UNMOUNT_HIBERNATE, 12286, 2, SlotKind::Bool},
    };
    for (const auto& c : cases)
    {
        const SlotDescriptor& slot = table.Find(c.index);
        EXPECT_EQ(slot.offset, c.offset) << c.index;
        EXPECT_EQ(slot.size, c.size) << c.index;
        EXPECT_EQ(slot.kind, c.kind) << c.index;
    }
    // The flush's commit mark lives in the two changed flags the store never uses.
    EXPECT_EQ(HiddenStreamHddV2::kBeginMarkOffset, table.Find(VERSION).offset);
    // If either slot moves, these constants have to move with it, or the mark would be written
    // into another property's bytes.
    EXPECT_EQ(HiddenStreamHddV2::kEndMarkOffset, table.Find(propertiesOwner).offset);
}

TEST(PropertyIndexTest, NamesAsTheLogAndTheServerKnowThem)
{
    EXPECT_STREQ(PropertyIndexTable::Name(1), "PRIVATE_CLOSED_GRACEFULL");
    EXPECT_STREQ(PropertyIndexTable::Name(81), "NR_ITERATIONS_SEQUANCE");
    EXPECT_STREQ(PropertyIndexTable::Name(122), "propertiesOwner");
    EXPECT_STREQ(PropertyIndexTable::Name(140), "ENABLE_TBM_LOGGING");
    EXPECT_STREQ(PropertyIndexTable::Name(133), "DEVICE_NAME");
    EXPECT_STREQ(PropertyIndexTable::Name(135), "UPGRADE_VERSIONS_LIST");
    EXPECT_EQ(PropertyIndexTable::Name(63), nullptr);
    EXPECT_EQ(PropertyIndexTable::Name(144), nullptr);
    EXPECT_EQ(PropertyIndexTable::LogName(ENABLE_TBM_LOGGING), L"PropertyBag.App::ENABLE_TBM_LOGGING");
    EXPECT_EQ(PropertyIndexTable::LogName(63), L"PropertyBag.App::63");
    // Every property with a slot except the nine unnamed ones has a name.
    SlotTable table;
    // Both conditions are needed: 133 and 135 have names but no slot, and 63 has a slot but no
    // name.
    int named = 0;
    for (int index = 0; index < TOTAL_PROPERTIES; ++index)
        if (SlotTable::HasSlot(table.Find(index)) && PropertyIndexTable::Name(index))
            ++named;
    EXPECT_EQ(named, 92 - 9);
}

TEST(PropertyIndexTest, EnumWords)
{
    EXPECT_EQ(PropertyIndexTable::CodeOfWord(IS_PASS_SET, L"USER_PASS"), 2);
    // Matching is case-sensitive, and an unknown word gives -1, which the enum encoding stores as
    // 0xFF, not set.
    EXPECT_EQ(PropertyIndexTable::CodeOfWord(IS_PASS_SET, L"user_pass"), -1);
    EXPECT_EQ(PropertyIndexTable::CodeOfWord(MP_SOURCE, L""), 1);
    EXPECT_EQ(PropertyIndexTable::CodeOfWord(PROXY_SOURCE, L"TLX"), 3);
    EXPECT_EQ(PropertyIndexTable::CodeOfWord(ANTIVIRUS_STATUS, L"not-yet-enabled"), 4);
    EXPECT_STREQ(PropertyIndexTable::WordOfCode(EXCEED_PASS_ACTION, 3), L"disable_device");
    EXPECT_EQ(PropertyIndexTable::WordOfCode(ACCESS_CONTROL_LIST_TYPE, 3), nullptr);
    // The codes number the combinations and are not bit flags: mac is 3, while domain with ip
    // range is 4. Order and separator make no difference in these rows, so "mac,ip range" and "ip
    // range|mac" both give 5.
    const struct
    {
        const wchar_t* text;
        int code;
    } based[] = {{L"ip range", 1},     {L"domain", 2},       {L"mac", 3},        {L"domain ip range", 4},
                 {L"mac,ip range", 5}, {L"ip range|mac", 5}, {L"mac domain", 6}, {L"mac;domain;ip range", 7},
                 {L"none", 0}};
    for (const auto& c : based)
        EXPECT_EQ(PropertyIndexTable::CodeOfWord(ACCESS_CONTROL_BASED_TYPE, c.text), c.code) << c.text;
}
