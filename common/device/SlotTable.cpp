// The slot table of the hidden area, as the stored format fixes it.
#include "SlotTable.h"

namespace
{

// Bytes 6,897 to 7,167 belong to no slot and are never written.
const SlotDescriptor kSlots[SlotTable::kSlotCount + 1] = {
    {0, 1503, SlotKind::String, 85},     // ACCESS_CONTROL_IP_LIST
    {1503, 33, SlotKind::Raw, 110},      // (unnamed)
    {1536, 1503, SlotKind::String, 88},  // ACCESS_CONTROL_DOMAIN_LIST
    {3039, 23, SlotKind::String, 47},    // USER_NUMBER
    {3062, 2, SlotKind::Bool, 125},      // SHOW_CONTACT_INFO
    {3064, 2, SlotKind::Bool, 14},       // OSS_ENABLED
    {3066, 2, SlotKind::Bool, 17},       // OSS_IN_CORPORATE_MODE
    {3068, 2, SlotKind::Bool, 45},       // RUN_ONLY_IF_CONNECTED
    {3070, 2, SlotKind::Bool, 54},       // OSS_DISABLE_STOLEN
    {3072, 1003, SlotKind::String, 127}, // ACCESS_CONTROL_MAC_ADDR_LIST
    {4075, 13, SlotKind::String, 96},    // (reserved)
    {4088, 2, SlotKind::Bool, 78},       // OSS_DEVICE_DISABLED
    {4090, 2, SlotKind::Bool, 82},       // OSS_USE_ACCESS_CONTROL
    {4092, 2, SlotKind::Bool, 92},       // RESET_SHOW
    {4094, 2, SlotKind::Bool, 99},       // SHOW_SCAN_PATH
    {4096, 323, SlotKind::String, 50},   // USER_COMMENTS
    {4419, 323, SlotKind::Blob, 81},     // NR_ITERATIONS_SEQUANCE
    {4742, 43, SlotKind::String, 114},   // AUTOLAUNCH_PATH_MAC
    {4785, 43, SlotKind::String, 76},    // LIVE_UPDATE_STATE
    {4828, 3, SlotKind::UInt16, 57},     // PASSWORD_CHANGE_DAYS
    {4831, 3, SlotKind::UInt16, 63},     // (unnamed)
    {4834, 2, SlotKind::Bool, 103},      // (reserved)
    {4836, 2, SlotKind::Bool, 108},      // LIVEUPDATE_DISABLED
    {4838, 2, SlotKind::Bool, 109},      // AVUPDATE_DISABLED
    {4840, 2, SlotKind::Bool, 121},      // SUPPRESS_IMPROPER_DISCONNECT
    {4842, 2, SlotKind::Bool, 111},      // AUTOLAUNCH_ENABLED
    {4844, 2, SlotKind::Bool, 115},      // NETWORK_DISABLED
    {4846, 2, SlotKind::Bool, 116},      // PROXY_DISABLED
    {4848, 2, SlotKind::Bool, 117},      // HIDE_UPDATES
    {4850, 2, SlotKind::Bool, 119},      // FORCE_UNMOUNT
    {4852, 2, SlotKind::Bool, 120},      // SUPPRESS_POPUP
    {4854, 2, SlotKind::Bool, 123},      // DEVICE_CONTROL
    {4856, 2, SlotKind::Enum, 102},      // MP_SOURCE
    {4858, 2, SlotKind::Enum, 118},      // OSS_SOURCE
    {4860, 2, SlotKind::Enum, 94},       // AV_RTS_ENABLED
    {4862, 2, SlotKind::Enum, 131},      // PROXY_SOURCE
    {4864, 503, SlotKind::String, 15},   // TRMC_URL
    {5367, 3, SlotKind::UInt16, 52},     // OSS_PANIC_MODE_DAYS
    {5370, 3, SlotKind::UInt16, 18},     // OSS_REFRESH_RATE
    {5373, 3, SlotKind::UInt16, 72},     // LOGIN_RETRY_INTERVAL
    {5376, 253, SlotKind::String, 101},  // UPDATES_URL
    {5629, 3, SlotKind::UInt16, 55},     // PASSWORD_MAX_RETRIES
    {5632, 213, SlotKind::String, 100},  // (reserved)
    {5845, 43, SlotKind::String, 112},   // AUTOLAUNCH_PATH_WIN
    {5888, 203, SlotKind::String, 130},  // PROXY_SETTINGS
    {6091, 53, SlotKind::String, 48},    // USER_EMAIL
    {6144, 201, SlotKind::Raw, 122},     // propertiesOwner
    {6345, 43, SlotKind::String, 113},   // AUTOLAUNCH_PATH_LNX
    {6388, 2, SlotKind::Bool, 1},        // PRIVATE_CLOSED_GRACEFULL
    {6390, 2, SlotKind::Bool, 16},       // RESET_DEVICE_IN_PROGRESS
    {6392, 2, SlotKind::Bool, 19},       // MP_IS_ENABLED
    {6394, 2, SlotKind::Bool, 44},       // OSS_IS_CORPORATE_INITIALIZED
    {6396, 2, SlotKind::Bool, 66},       // PASSWORD_CHANGE_NEXT_LOGIN
    {6398, 2, SlotKind::Bool, 70},       // OSS_IS_STOLEN
    {6400, 103, SlotKind::String, 49},   // EMPLOYEE_ID_NAME
    {6503, 63, SlotKind::String, 71},    // USER_DEPARTMENT
    {6566, 13, SlotKind::String, 53},    // OSS_PANIC_MODE_DUE_DATE
    {6579, 13, SlotKind::String, 58},    // PASSWORD_CHANGE_DUE_DATE
    {6592, 13, SlotKind::String, 126},   // CONTACT_LIST
    {6605, 13, SlotKind::String, 65},    // VERSION
    {6618, 3, SlotKind::UInt16, 67},     // UNMOUNT_IDLE_MINUTES
    {6621, 3, SlotKind::UInt16, 77},     // (unnamed)
    {6624, 3, SlotKind::UInt16, 93},     // FIRST_CONNECTION_TIMEOUT
    {6627, 3, SlotKind::UInt16, 104},    // (reserved)
    {6630, 3, SlotKind::UInt16, 43},     // LANG_INDEX
    {6633, 3, SlotKind::UInt16, 56},     // PASSWORD_MIN_LENGTH
    {6636, 3, SlotKind::UInt16, 59},     // PASSWORD_MIN_SMALL_LETTERS
    {6639, 3, SlotKind::UInt16, 60},     // PASSWORD_MIN_CAPITAL_LETTERS
    {6642, 3, SlotKind::UInt16, 61},     // PASSWORD_MIN_SYMBOLS
    {6645, 3, SlotKind::UInt16, 62},     // PASSWORD_MIN_NUMERALS
    {6648, 3, SlotKind::UInt16, 80},     // NR_PASS_ITERATIONS
    {6651, 3, SlotKind::UInt16, 141},    // (reserved)
    {6654, 2, SlotKind::Bool, 124},      // WRITE_PROTECT
    {6656, 203, SlotKind::String, 95},   // (reserved)
    {6859, 2, SlotKind::Enum, 2},        // IS_PASS_SET
    {6861, 2, SlotKind::Enum, 83},       // ACCESS_CONTROL_BASED_TYPE
    {6863, 2, SlotKind::Enum, 84},       // ACCESS_CONTROL_LIST_TYPE
    {6865, 2, SlotKind::Enum, 91},       // EXCEED_PASS_ACTION
    {6867, 2, SlotKind::Enum, 98},       // ANTIVIRUS_STATUS
    {6869, 3, SlotKind::UInt16, 137},    // MAX_OFFLINE_LOGINS
    {6872, 3, SlotKind::UInt16, 138},    // OFFLINE_LOGINS_OK_COUNT
    {6875, 3, SlotKind::UInt16, 139},    // OFFLINE_LOGINS_FAILED_COUNT
    {6878, 2, SlotKind::Bool, 140},      // ENABLE_TBM_LOGGING
    {6880, 13, SlotKind::String, 136},   // AV_LAST_UPDATE_DATE
    {6893, 2, SlotKind::Bool, 142},      // IS_FIRST_RUN
    {6895, 2, SlotKind::Bool, 143},      // OFFLINE_LOGIN_ENABLED_BY_AC
    {7168, 5003, SlotKind::Blob, 3},     // OSS_CLIENT_CERTIFICATE
    {12171, 7, SlotKind::String, 13},    // OSS_CERTIFICATE_PASSWORD
    {12178, 103, SlotKind::String, 46},  // DEVICE_ADMINISTRATOR
    {12281, 3, SlotKind::UInt16, 0},     // PASSWORD_RETRIES_COUNT
    {12284, 2, SlotKind::Bool, 68},      // UNMOUNT_LOG_OFF
    {12286, 2, SlotKind::Bool, 69},      // UNMOUNT_HIBERNATE
    {12288, 0, SlotKind::End, 144},      // end marker
};

} // namespace

const SlotDescriptor* SlotTable::Entries()
{
    return kSlots;
}

const SlotDescriptor& SlotTable::Find(int index) const
{
    // A linear search that ends on the marker: an index without a slot finds it.
    const SlotDescriptor* slot = kSlots;
    while (slot->kind != SlotKind::End && slot->index != index)
        ++slot;
    return *slot;
}

bool SlotTable::IsBool(int index) const
{
    return Find(index).kind == SlotKind::Bool;
}

bool SlotTable::IsEnum(int index) const
{
    return Find(index).kind == SlotKind::Enum;
}

bool SlotTable::IsString(int index) const
{
    return Find(index).kind == SlotKind::String;
}
