// The complete slot layout of the hidden area, row by row. Other programs read
// these bytes, so every slot's index, offset, size and kind is locked here.
#include "SlotTable.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

namespace
{

// Compares the slot table the store uses with a second copy written out by hand, so that a changed
// row shows up as a mismatch. Entries gives the rows by position and Find reaches them by property
// index; the tests check that the two agree and that an index without a slot leads to the end
// marker. Position, index and offset are separate numbers: index 0 sits in slot 89 at byte 12,281.
// An intended change to the layout has to be made in both copies.
struct ExpectedSlot
{
    int slot; // position in the table
    int index;
    int offset;
    int size;
    SlotKind kind;
};

// Bytes 6,897 to 7,167 belong to no slot.
const ExpectedSlot kExpected[] = {
    {0, 85, 0, 1503, SlotKind::String},     // ACCESS_CONTROL_IP_LIST
    {1, 110, 1503, 33, SlotKind::Raw},      // (unnamed)
    {2, 88, 1536, 1503, SlotKind::String},  // ACCESS_CONTROL_DOMAIN_LIST
    {3, 47, 3039, 23, SlotKind::String},    // USER_NUMBER
    {4, 125, 3062, 2, SlotKind::Bool},      // SHOW_CONTACT_INFO
    {5, 14, 3064, 2, SlotKind::Bool},       // OSS_ENABLED
    {6, 17, 3066, 2, SlotKind::Bool},       // OSS_IN_CORPORATE_MODE
    {7, 45, 3068, 2, SlotKind::Bool},       // RUN_ONLY_IF_CONNECTED
    {8, 54, 3070, 2, SlotKind::Bool},       // OSS_DISABLE_STOLEN
    {9, 127, 3072, 1003, SlotKind::String}, // ACCESS_CONTROL_MAC_ADDR_LIST
    {10, 96, 4075, 13, SlotKind::String},   // (reserved)
    {11, 78, 4088, 2, SlotKind::Bool},      // OSS_DEVICE_DISABLED
    {12, 82, 4090, 2, SlotKind::Bool},      // OSS_USE_ACCESS_CONTROL
    {13, 92, 4092, 2, SlotKind::Bool},      // RESET_SHOW
    {14, 99, 4094, 2, SlotKind::Bool},      // SHOW_SCAN_PATH
    {15, 50, 4096, 323, SlotKind::String},  // USER_COMMENTS
    {16, 81, 4419, 323, SlotKind::Blob},    // NR_ITERATIONS_SEQUANCE
    {17, 114, 4742, 43, SlotKind::String},  // AUTOLAUNCH_PATH_MAC
    {18, 76, 4785, 43, SlotKind::String},   // LIVE_UPDATE_STATE
    {19, 57, 4828, 3, SlotKind::UInt16},    // PASSWORD_CHANGE_DAYS
    {20, 63, 4831, 3, SlotKind::UInt16},    // (unnamed)
    {21, 103, 4834, 2, SlotKind::Bool},     // (reserved)
    {22, 108, 4836, 2, SlotKind::Bool},     // LIVEUPDATE_DISABLED
    {23, 109, 4838, 2, SlotKind::Bool},     // AVUPDATE_DISABLED
    {24, 121, 4840, 2, SlotKind::Bool},     // SUPPRESS_IMPROPER_DISCONNECT
    {25, 111, 4842, 2, SlotKind::Bool},     // AUTOLAUNCH_ENABLED
    {26, 115, 4844, 2, SlotKind::Bool},     // NETWORK_DISABLED
    {27, 116, 4846, 2, SlotKind::Bool},     // PROXY_DISABLED
    {28, 117, 4848, 2, SlotKind::Bool},     // HIDE_UPDATES
    {29, 119, 4850, 2, SlotKind::Bool},     // FORCE_UNMOUNT
    {30, 120, 4852, 2, SlotKind::Bool},     // SUPPRESS_POPUP
    {31, 123, 4854, 2, SlotKind::Bool},     // DEVICE_CONTROL
    {32, 102, 4856, 2, SlotKind::Enum},     // MP_SOURCE
    {33, 118, 4858, 2, SlotKind::Enum},     // OSS_SOURCE
    {34, 94, 4860, 2, SlotKind::Enum},      // AV_RTS_ENABLED
    {35, 131, 4862, 2, SlotKind::Enum},     // PROXY_SOURCE
    {36, 15, 4864, 503, SlotKind::String},  // TRMC_URL
    {37, 52, 5367, 3, SlotKind::UInt16},    // OSS_PANIC_MODE_DAYS
    {38, 18, 5370, 3, SlotKind::UInt16},    // OSS_REFRESH_RATE
    {39, 72, 5373, 3, SlotKind::UInt16},    // LOGIN_RETRY_INTERVAL
    {40, 101, 5376, 253, SlotKind::String}, // UPDATES_URL
    {41, 55, 5629, 3, SlotKind::UInt16},    // PASSWORD_MAX_RETRIES
    {42, 100, 5632, 213, SlotKind::String}, // (reserved)
    {43, 112, 5845, 43, SlotKind::String},  // AUTOLAUNCH_PATH_WIN
    {44, 130, 5888, 203, SlotKind::String}, // PROXY_SETTINGS
    {45, 48, 6091, 53, SlotKind::String},   // USER_EMAIL
    {46, 122, 6144, 201, SlotKind::Raw},    // propertiesOwner
    {47, 113, 6345, 43, SlotKind::String},  // AUTOLAUNCH_PATH_LNX
    {48, 1, 6388, 2, SlotKind::Bool},       // PRIVATE_CLOSED_GRACEFULL
    {49, 16, 6390, 2, SlotKind::Bool},      // RESET_DEVICE_IN_PROGRESS
    {50, 19, 6392, 2, SlotKind::Bool},      // MP_IS_ENABLED
    {51, 44, 6394, 2, SlotKind::Bool},      // OSS_IS_CORPORATE_INITIALIZED
    {52, 66, 6396, 2, SlotKind::Bool},      // PASSWORD_CHANGE_NEXT_LOGIN
    {53, 70, 6398, 2, SlotKind::Bool},      // OSS_IS_STOLEN
    {54, 49, 6400, 103, SlotKind::String},  // EMPLOYEE_ID_NAME
    {55, 71, 6503, 63, SlotKind::String},   // USER_DEPARTMENT
    {56, 53, 6566, 13, SlotKind::String},   // OSS_PANIC_MODE_DUE_DATE
    {57, 58, 6579, 13, SlotKind::String},   // PASSWORD_CHANGE_DUE_DATE
    {58, 126, 6592, 13, SlotKind::String},  // CONTACT_LIST
    {59, 65, 6605, 13, SlotKind::String},   // VERSION
    {60, 67, 6618, 3, SlotKind::UInt16},    // UNMOUNT_IDLE_MINUTES
    {61, 77, 6621, 3, SlotKind::UInt16},    // (unnamed)
    {62, 93, 6624, 3, SlotKind::UInt16},    // FIRST_CONNECTION_TIMEOUT
    {63, 104, 6627, 3, SlotKind::UInt16},   // (reserved)
    {64, 43, 6630, 3, SlotKind::UInt16},    // LANG_INDEX
    {65, 56, 6633, 3, SlotKind::UInt16},    // PASSWORD_MIN_LENGTH
    {66, 59, 6636, 3, SlotKind::UInt16},    // PASSWORD_MIN_SMALL_LETTERS
    {67, 60, 6639, 3, SlotKind::UInt16},    // PASSWORD_MIN_CAPITAL_LETTERS
    {68, 61, 6642, 3, SlotKind::UInt16},    // PASSWORD_MIN_SYMBOLS
    {69, 62, 6645, 3, SlotKind::UInt16},    // PASSWORD_MIN_NUMERALS
    {70, 80, 6648, 3, SlotKind::UInt16},    // NR_PASS_ITERATIONS
    {71, 141, 6651, 3, SlotKind::UInt16},   // (reserved)
    {72, 124, 6654, 2, SlotKind::Bool},     // WRITE_PROTECT
    {73, 95, 6656, 203, SlotKind::String},  // (reserved)
    {74, 2, 6859, 2, SlotKind::Enum},       // IS_PASS_SET
    {75, 83, 6861, 2, SlotKind::Enum},      // ACCESS_CONTROL_BASED_TYPE
    {76, 84, 6863, 2, SlotKind::Enum},      // ACCESS_CONTROL_LIST_TYPE
    {77, 91, 6865, 2, SlotKind::Enum},      // EXCEED_PASS_ACTION
    {78, 98, 6867, 2, SlotKind::Enum},      // ANTIVIRUS_STATUS
    {79, 137, 6869, 3, SlotKind::UInt16},   // MAX_OFFLINE_LOGINS
    {80, 138, 6872, 3, SlotKind::UInt16},   // OFFLINE_LOGINS_OK_COUNT
    {81, 139, 6875, 3, SlotKind::UInt16},   // OFFLINE_LOGINS_FAILED_COUNT
    {82, 140, 6878, 2, SlotKind::Bool},     // ENABLE_TBM_LOGGING
    {83, 136, 6880, 13, SlotKind::String},  // AV_LAST_UPDATE_DATE
    {84, 142, 6893, 2, SlotKind::Bool},     // IS_FIRST_RUN
    {85, 143, 6895, 2, SlotKind::Bool},     // OFFLINE_LOGIN_ENABLED_BY_AC
    {86, 3, 7168, 5003, SlotKind::Blob},    // OSS_CLIENT_CERTIFICATE
    {87, 13, 12171, 7, SlotKind::String},   // OSS_CERTIFICATE_PASSWORD
    {88, 46, 12178, 103, SlotKind::String}, // DEVICE_ADMINISTRATOR
    {89, 0, 12281, 3, SlotKind::UInt16},    // PASSWORD_RETRIES_COUNT
    {90, 68, 12284, 2, SlotKind::Bool},     // UNMOUNT_LOG_OFF
    {91, 69, 12286, 2, SlotKind::Bool},     // UNMOUNT_HIBERNATE
    {92, 144, 12288, 0, SlotKind::End},     // end marker
};

// Listed by hand and not worked out from the rows above, so that it can disagree with them. Ten
// single indexes and 42 in ranges make 52, which with the 92 slots accounts for all 144
// properties.
std::set<int> IndexesWithoutSlot()
{
    std::set<int> without = {51, 64, 79, 86, 87, 89, 90, 97, 128, 129};
    const int ranges[][2] = {{4, 12}, {20, 42}, {73, 75}, {105, 107}, {132, 135}};
    // Both ends belong to a range: {73, 75} adds 73, 74 and 75.
    for (const auto& range : ranges)
        for (int i = range[0]; i <= range[1]; ++i)
            without.insert(i);
    return without;
}

// Turns a kind into text so that a mismatch prints words such as string and blob instead of bare
// numbers. The results are compared by content, not by pointer.
const char* KindName(SlotKind kind)
{
    switch (kind)
    {
    case SlotKind::Bool:
        return "bool";
    case SlotKind::Enum:
        return "enum";
    case SlotKind::UInt16:
        return "uint16";
    case SlotKind::String:
        return "string";
    case SlotKind::Blob:
        return "blob";
    case SlotKind::Raw:
        return "raw";
    case SlotKind::End:
        return "end";
    }
    // Reached only by a value that is none of the kinds above. The switch has no default, so a
    // compiler that checks for it can warn when a new kind has no name here.
    return "?";
}

} // namespace

// Goes through the expected rows and fetches the table's row at the same position. The end marker
// is among them, as row 92.
TEST(SlotTableLayoutTest, EveryRowMatchesTheStoredLayout)
{
    // Both counts are asserted before a row is read: with fewer rows in the table,
    // entries[want.slot] would run past its end. EntryCount takes in the end marker, so it is 93
    // where kSlotCount is 92.
    ASSERT_EQ(SlotTable::kSlotCount, 92);
    ASSERT_EQ(SlotTable::EntryCount(), static_cast<int>(std::size(kExpected)));
    const SlotDescriptor* entries = SlotTable::Entries();
    SlotTable table;
    for (const ExpectedSlot& want : kExpected)
    {
        const SlotDescriptor& got = entries[want.slot];
        EXPECT_EQ(static_cast<int>(got.index), want.index) << "slot " << want.slot;
        // This also holds the gap in place: row 85 ends at 6895 + 2 = 6897, and row 86 must still
        // start at 7168.
        EXPECT_EQ(got.offset, want.offset) << "slot " << want.slot;
        EXPECT_EQ(got.size, want.size) << "slot " << want.slot;
        EXPECT_STREQ(KindName(got.kind), KindName(want.kind)) << "slot " << want.slot;
        // The store reaches a slot through its index, so the lookup must land on this very row.
        if (want.kind != SlotKind::End)
        {
            // Addresses are compared, not contents: Find has to return a reference into the array
            // Entries points to, and a copy with equal fields would fail. Index 85 must give row
            // 0, and index 0 row 89.
            EXPECT_EQ(&table.Find(want.index), &got) << "slot " << want.slot << ", index " << want.index;
        }
    }
}

// The marker's fields double as limits: its index is the number of properties, and its offset is
// where the last slot ends (12286 + 2). With a size of zero it covers no byte itself.
TEST(SlotTableLayoutTest, EndMarkerClosesTheArea)
{
    const SlotDescriptor& end = SlotTable::Entries()[SlotTable::kSlotCount];
    EXPECT_EQ(end.kind, SlotKind::End);
    EXPECT_EQ(end.index, SlotTable::kTotalProperties);
    // Repeats the number on purpose: if kTotalProperties and the marker changed together, the
    // check above would still pass and this one would not.
    EXPECT_EQ(end.index, 144);
    EXPECT_EQ(end.offset, 12288);
    EXPECT_EQ(end.size, 0);
}

// Works out the unused indexes from the table, compares them with the hand-written list, then
// checks that Find treats them as misses.
TEST(SlotTableLayoutTest, IndexesWithoutSlotAreExactlyTheKnownOnes)
{
    const std::set<int> without = IndexesWithoutSlot();

    // A set folds repeats into one, so an index given to two slots is caught: 91 distinct values
    // would leave 53 indexes missing, not 52.
    std::set<int> withSlot;
    for (int i = 0; i < SlotTable::kSlotCount; ++i)
        withSlot.insert(SlotTable::Entries()[i].index);
    std::set<int> missing;
    for (int index = 0; index < SlotTable::kTotalProperties; ++index)
    {
        if (!withSlot.count(index))
            missing.insert(index);
    }
    // Equality catches both directions: a slot added for a listed index, and a slot taken from an
    // index that had one.
    EXPECT_EQ(missing, without);

    // A miss must give this very row, not a marker built elsewhere, so the lookup's result can be
    // read even when the property has no slot.
    const SlotDescriptor* end = &SlotTable::Entries()[SlotTable::kSlotCount];
    SlotTable table;
    for (int index : without)
        EXPECT_EQ(&table.Find(index), end) << "index " << index;
}
