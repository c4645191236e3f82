// Status codes of the device library's status objects, shared by every build
// of the device library and by the programs that show their texts.
#pragma once

enum DWStatusCode : int
{
    UDW_OK = 0,
    UDW_E_FAIL = 1,
    UDW_E_FAILURE = 2,
    UDW_E_INIT = 3,
    UDW_E_UNINIT = 4,
    UDW_E_DEVICE_TIMEOUT = 5,
    UDW_E_SELECT_ACTIVE_DEVICE = 6,
    UDW_E_DEVICE_ENUMERATION = 7,
    UDW_E_FORMATTIING = 8,
    UDW_E_CHANGE_USER_PASS = 9,
    UDW_E_CHANGE_MASTER_PASS = 10,
    UDW_E_LOGIN = 11,
    UDW_E_LOGOUT = 12,
    UDW_E_MP_CHANGE_UP = 13,
    UDW_E_RESET = 14,
    UDW_E_WRITE_HIDDEN = 15,
    UDW_E_READ_HIDDEN = 16,
    UDW_E_DEVICE_NOT_FOUND = 17,
    UDW_E_SEC_PARTITION_NOT_FOUND = 18,
    UDW_E_CD_PARTITION_NOT_FOUND = 19,
    UDW_E_WRONG_PASSWORD = 20,
    UDW_E_PASS_TOO_SHORT = 21,
    UDW_E_PASS_TOO_LONG = 22,
    UDW_E_EXCEEDED_NOA = 23,
    UDW_E_DEVICE_IN_USE = 24,
    UDW_E_SAME_PASSWORD = 25,
    UDW_E_NOT_IMPLEMENT = 26,
    UDW_E_CANCELED = 27,
    UDW_E_WRITE_LOCK_BTN = 28,
};

constexpr int kDWStatusCodeCount = 29;

// The code's name ("UDW_E_LOGIN"); the text of a code has the id "IDS_" and
// this name. Null for a code outside the table.
inline const char* DWStatusCodeName(int code)
{
    static const char* const names[kDWStatusCodeCount] = {
        "UDW_OK",
        "UDW_E_FAIL",
        "UDW_E_FAILURE",
        "UDW_E_INIT",
        "UDW_E_UNINIT",
        "UDW_E_DEVICE_TIMEOUT",
        "UDW_E_SELECT_ACTIVE_DEVICE",
        "UDW_E_DEVICE_ENUMERATION",
        "UDW_E_FORMATTIING",
        "UDW_E_CHANGE_USER_PASS",
        "UDW_E_CHANGE_MASTER_PASS",
        "UDW_E_LOGIN",
        "UDW_E_LOGOUT",
        "UDW_E_MP_CHANGE_UP",
        "UDW_E_RESET",
        "UDW_E_WRITE_HIDDEN",
        "UDW_E_READ_HIDDEN",
        "UDW_E_DEVICE_NOT_FOUND",
        "UDW_E_SEC_PARTITION_NOT_FOUND",
        "UDW_E_CD_PARTITION_NOT_FOUND",
        "UDW_E_WRONG_PASSWORD",
        "UDW_E_PASS_TOO_SHORT",
        "UDW_E_PASS_TOO_LONG",
        "UDW_E_EXCEEDED_NOA",
        "UDW_E_DEVICE_IN_USE",
        "UDW_E_SAME_PASSWORD",
        "UDW_E_NOT_IMPLEMENT",
        "UDW_E_CANCELED",
        "UDW_E_WRITE_LOCK_BTN",
    };
    return code >= 0 && code < kDWStatusCodeCount ? names[code] : nullptr;
}
