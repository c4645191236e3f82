// The identifiers of the settings store's properties (0 to 143), the names
// under which the log and the management server know them, and the words of
// the enum-valued properties.
#pragma once

#include <string>
#include <vector>

enum PropertyIndex : int
{
    PASSWORD_RETRIES_COUNT = 0,
    PRIVATE_CLOSED_GRACEFULL = 1,
    IS_PASS_SET = 2,
    OSS_CLIENT_CERTIFICATE = 3,
    OSS_CERTIFICATE_PASSWORD = 13,
    OSS_ENABLED = 14,
    TRMC_URL = 15,
    RESET_DEVICE_IN_PROGRESS = 16,
    OSS_IN_CORPORATE_MODE = 17,
    OSS_REFRESH_RATE = 18,
    MP_IS_ENABLED = 19,
    LANG_INDEX = 43,
    OSS_IS_CORPORATE_INITIALIZED = 44,
    RUN_ONLY_IF_CONNECTED = 45,
    DEVICE_ADMINISTRATOR = 46,
    USER_NUMBER = 47,
    USER_EMAIL = 48,
    EMPLOYEE_ID_NAME = 49,
    USER_COMMENTS = 50,
    OSS_PANIC_MODE_DAYS = 52,
    OSS_PANIC_MODE_DUE_DATE = 53,
    OSS_DISABLE_STOLEN = 54,
    PASSWORD_MAX_RETRIES = 55,
    PASSWORD_MIN_LENGTH = 56,
    PASSWORD_CHANGE_DAYS = 57,
    PASSWORD_CHANGE_DUE_DATE = 58,
    PASSWORD_MIN_SMALL_LETTERS = 59,
    PASSWORD_MIN_CAPITAL_LETTERS = 60,
    PASSWORD_MIN_SYMBOLS = 61,
    PASSWORD_MIN_NUMERALS = 62,
    VERSION = 65,
    PASSWORD_CHANGE_NEXT_LOGIN = 66,
    UNMOUNT_IDLE_MINUTES = 67,
    UNMOUNT_LOG_OFF = 68,
    UNMOUNT_HIBERNATE = 69,
    OSS_IS_STOLEN = 70,
    USER_DEPARTMENT = 71,
    LOGIN_RETRY_INTERVAL = 72,
    LIVE_UPDATE_STATE = 76,
    OSS_DEVICE_DISABLED = 78,
    NR_PASS_ITERATIONS = 80,
    NR_ITERATIONS_SEQUANCE = 81,
    OSS_USE_ACCESS_CONTROL = 82,
    ACCESS_CONTROL_BASED_TYPE = 83,
    ACCESS_CONTROL_LIST_TYPE = 84,
    ACCESS_CONTROL_IP_LIST = 85,
    ACCESS_CONTROL_DOMAIN_LIST = 88,
    EXCEED_PASS_ACTION = 91,
    RESET_SHOW = 92,
    FIRST_CONNECTION_TIMEOUT = 93,
    AV_RTS_ENABLED = 94,
    ANTIVIRUS_STATUS = 98,
    SHOW_SCAN_PATH = 99,
    UPDATES_URL = 101,
    MP_SOURCE = 102,
    LIVEUPDATE_DISABLED = 108,
    AVUPDATE_DISABLED = 109,
    AUTOLAUNCH_ENABLED = 111,
    AUTOLAUNCH_PATH_WIN = 112,
    AUTOLAUNCH_PATH_LNX = 113,
    AUTOLAUNCH_PATH_MAC = 114,
    NETWORK_DISABLED = 115,
    PROXY_DISABLED = 116,
    HIDE_UPDATES = 117,
    OSS_SOURCE = 118,
    FORCE_UNMOUNT = 119,
    SUPPRESS_POPUP = 120,
    SUPPRESS_IMPROPER_DISCONNECT = 121,
    propertiesOwner = 122,
    DEVICE_CONTROL = 123,
    WRITE_PROTECT = 124,
    SHOW_CONTACT_INFO = 125,
    CONTACT_LIST = 126,
    ACCESS_CONTROL_MAC_ADDR_LIST = 127,
    PROXY_SETTINGS = 130,
    PROXY_SOURCE = 131,
    DEVICE_NAME = 133,
    UPGRADE_VERSIONS_LIST = 135,
    AV_LAST_UPDATE_DATE = 136,
    MAX_OFFLINE_LOGINS = 137,
    OFFLINE_LOGINS_OK_COUNT = 138,
    OFFLINE_LOGINS_FAILED_COUNT = 139,
    ENABLE_TBM_LOGGING = 140,
    IS_FIRST_RUN = 142,
    OFFLINE_LOGIN_ENABLED_BY_AC = 143,
    TOTAL_PROPERTIES = 144,

    // The names the log and the management server know these by.
    OSS_CERT = OSS_CLIENT_CERTIFICATE,
    OSS_CERT_PASS = OSS_CERTIFICATE_PASSWORD,
    OFFLINE_LOGIN_SUCCESS_COUNT = OFFLINE_LOGINS_OK_COUNT,
    OFFLINE_LOGIN_FAILURE_COUNT = OFFLINE_LOGINS_FAILED_COUNT,
};

class PropertyIndexTable
{
public:
    // The property's name as the log and the management server spell it, or
    // null for an index without one.
    static const char* Name(int index);
    // "PropertyBag.App::" and the name (the index's number when it has none).
    static std::wstring LogName(int index);
    // Values that must never reach a log in the clear.
    static bool IsSecret(int index);
    // The names of `indexes` for a message box, a few to a line (the lines
    // joined by ",\n"; an index's number where it has no name): a box does
    // not wrap, and a whole sector's loss names dozens.
    static std::string NameLines(const std::vector<int>& indexes);

    // Enum words. True for the eight enum properties.
    static bool HasWords(int index);
    // The word of a code, or null when the code is outside the property's table.
    static const wchar_t* WordOfCode(int index, int code);
    // The code of a word (exact match; for ACCESS_CONTROL_BASED_TYPE the
    // combination of "ip range", "domain" and "mac" found in the text, 0 for
    // none), or -1 when the word is not in the table.
    static int CodeOfWord(int index, const std::wstring& word);
};
