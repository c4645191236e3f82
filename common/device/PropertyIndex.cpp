// Names and enum words of the settings store's properties.
#include "PropertyIndex.h"

#include <iterator>

namespace
{

// Translates a property's index to its name and, for the enum properties, a stored code to its
// word and back. Two constant tables hold the data: kNames, where an entry's position is its
// index, and kEnumWords, which WordsOf searches for the row of a property. A new name must replace
// the nullptr at its own position, since an inserted or dropped line shifts the names after it.
// Nothing here changes at run time, so calls need no order, and the returned pointers stay valid
// for the whole run.
const char* const kNames[TOTAL_PROPERTIES] = {
    "PASSWORD_RETRIES_COUNT",
    "PRIVATE_CLOSED_GRACEFULL",
    "IS_PASS_SET",
    "OSS_CERT",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "OSS_CERT_PASS",
    "OSS_ENABLED",
    "TRMC_URL",
    "RESET_DEVICE_IN_PROGRESS",
    "OSS_IN_CORPORATE_MODE",
    "OSS_REFRESH_RATE",
    "MP_IS_ENABLED",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "LANG_INDEX",
    "OSS_IS_CORPORATE_INITIALIZED",
    "RUN_ONLY_IF_CONNECTED",
    "DEVICE_ADMINISTRATOR",
    "USER_NUMBER",
    "USER_EMAIL",
    "EMPLOYEE_ID_NAME",
    "USER_COMMENTS",
    nullptr,
    "OSS_PANIC_MODE_DAYS",
    "OSS_PANIC_MODE_DUE_DATE",
    "OSS_DISABLE_STOLEN",
    "PASSWORD_MAX_RETRIES",
    "PASSWORD_MIN_LENGTH",
    "PASSWORD_CHANGE_DAYS",
    "PASSWORD_CHANGE_DUE_DATE",
    "PASSWORD_MIN_SMALL_LETTERS",
    "PASSWORD_MIN_CAPITAL_LETTERS",
    "PASSWORD_MIN_SYMBOLS",
    "PASSWORD_MIN_NUMERALS",
    nullptr,
    nullptr,
    "VERSION",
    "PASSWORD_CHANGE_NEXT_LOGIN",
    "UNMOUNT_IDLE_MINUTES",
    "UNMOUNT_LOG_OFF",
    "UNMOUNT_HIBERNATE",
    "OSS_IS_STOLEN",
    "USER_DEPARTMENT",
    "LOGIN_RETRY_INTERVAL",
    nullptr,
    nullptr,
    nullptr,
    "LIVE_UPDATE_STATE",
    nullptr,
    "OSS_DEVICE_DISABLED",
    nullptr,
    "NR_PASS_ITERATIONS",
    "NR_ITERATIONS_SEQUANCE",
    "OSS_USE_ACCESS_CONTROL",
    "ACCESS_CONTROL_BASED_TYPE",
    "ACCESS_CONTROL_LIST_TYPE",
    "ACCESS_CONTROL_IP_LIST",
    nullptr,
    nullptr,
    "ACCESS_CONTROL_DOMAIN_LIST",
    nullptr,
    nullptr,
    "EXCEED_PASS_ACTION",
    "RESET_SHOW",
    "FIRST_CONNECTION_TIMEOUT",
    "AV_RTS_ENABLED",
    nullptr,
    nullptr,
    nullptr,
    "ANTIVIRUS_STATUS",
    "SHOW_SCAN_PATH",
    nullptr,
    "UPDATES_URL",
    "MP_SOURCE",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "LIVEUPDATE_DISABLED",
    "AVUPDATE_DISABLED",
    nullptr,
    "AUTOLAUNCH_ENABLED",
    "AUTOLAUNCH_PATH_WIN",
    "AUTOLAUNCH_PATH_LNX",
    "AUTOLAUNCH_PATH_MAC",
    "NETWORK_DISABLED",
    "PROXY_DISABLED",
    "HIDE_UPDATES",
    "OSS_SOURCE",
    "FORCE_UNMOUNT",
    "SUPPRESS_POPUP",
    "SUPPRESS_IMPROPER_DISCONNECT",
    "propertiesOwner",
    "DEVICE_CONTROL",
    "WRITE_PROTECT",
    "SHOW_CONTACT_INFO",
    "CONTACT_LIST",
    "ACCESS_CONTROL_MAC_ADDR_LIST",
    nullptr,
    nullptr,
    "PROXY_SETTINGS",
    "PROXY_SOURCE",
    nullptr,
    "DEVICE_NAME",
    nullptr,
    "UPGRADE_VERSIONS_LIST",
    "AV_LAST_UPDATE_DATE",
    "MAX_OFFLINE_LOGINS",
    "OFFLINE_LOGIN_SUCCESS_COUNT",
    "OFFLINE_LOGIN_FAILURE_COUNT",
    "ENABLE_TBM_LOGGING",
    nullptr,
    "IS_FIRST_RUN",
    "OFFLINE_LOGIN_ENABLED_BY_AC",
};

// One enum property's vocabulary: words[0] belongs to firstCode and the codes run on without gaps,
// so a word's position in its array fixes its number.
struct EnumWords
{
    int index;
    // Lowest valid code: 0 for IS_PASS_SET and 1 for the others, where a code of 0 therefore has
    // no word.
    int firstCode;
    const wchar_t* const* words;
    int count;
};

const wchar_t* const kPassSetWords[] = {L"NO_PASS", L"DEFAULT_PASS", L"USER_PASS", L"MASTER_AND_DEFAULT",
                                        L"MASTER_AND_USER"};
// The order must match the numbers that CodeOfWord returns for this property: "ip range|mac"
// stands at position 4 and has code 5.
const wchar_t* const kBasedTypeWords[] = {L"ip range",           L"domain",       L"mac",
                                          L"ip range|domain",    L"ip range|mac", L"domain|mac",
                                          L"ip range|domain|mac"};
const wchar_t* const kListTypeWords[] = {L"black list", L"white list"};
const wchar_t* const kExceedWords[] = {L"format_device", L"activate_timeout", L"disable_device"};
// Codes start at 1, so "false" is 1 and "true" is 2; these are not the usual 0 and 1 of a bool.
const wchar_t* const kRtsWords[] = {L"false", L"true", L"force"};
const wchar_t* const kAntivirusWords[] = {L"false", L"true", L"user-disabled", L"not-yet-enabled"};
// "TLX" has code 2 here but code 3 in kSourceWords, so a code means nothing without its property's
// index.
const wchar_t* const kMpSourceWords[] = {L"", L"TLX", L"TRMC", L"USER", L"NONE"};
const wchar_t* const kSourceWords[] = {L"", L"USER", L"TLX"};

// std::size takes the count from the array itself, so a word appended to a table is picked up
// without another edit.
#define TBM_WORDS(index, first, table)                                                                       \
    {                                                                                                        \
        index, first, table, static_cast<int>(std::size(table))                                              \
    }
const EnumWords kEnumWords[] = {
    TBM_WORDS(IS_PASS_SET, 0, kPassSetWords),
    TBM_WORDS(ACCESS_CONTROL_BASED_TYPE, 1, kBasedTypeWords),
    TBM_WORDS(ACCESS_CONTROL_LIST_TYPE, 1, kListTypeWords),
    TBM_WORDS(EXCEED_PASS_ACTION, 1, kExceedWords),
    TBM_WORDS(AV_RTS_ENABLED, 1, kRtsWords),
    TBM_WORDS(ANTIVIRUS_STATUS, 1, kAntivirusWords),
    TBM_WORDS(MP_SOURCE, 1, kMpSourceWords),
    TBM_WORDS(OSS_SOURCE, 1, kSourceWords),
    TBM_WORDS(PROXY_SOURCE, 1, kSourceWords),
};
#undef TBM_WORDS

// Linear search that gives null for a property without words; callers must test for that before
// using the row.
const EnumWords* WordsOf(int index)
{
    for (const EnumWords& words : kEnumWords)
        if (words.index == index)
            return &words;
    return nullptr;
}

} // namespace

const char* PropertyIndexTable::Name(int index)
{
    // The range test comes first, so a negative index or 144 and above gives null, just like an
    // unnamed slot, and never reads outside the table.
    return index >= 0 && index < TOTAL_PROPERTIES ? kNames[index] : nullptr;
}

std::string PropertyIndexTable::NameLines(const std::vector<int>& indexes)
{
    constexpr std::size_t kNamesPerLine = 4;
    std::string text;
    for (std::size_t i = 0; i < indexes.size(); ++i)
    {
        // The separator goes before every name but the first, so the text never ends in a comma.
        // With five names, i = 4 starts the second line.
        if (i > 0)
            text += i % kNamesPerLine == 0 ? ",\n" : ", ";
        const char* name = Name(indexes[i]);
        text += name ? std::string(name) : std::to_string(indexes[i]);
    }
    return text;
}

std::wstring PropertyIndexTable::LogName(int index)
{
    std::wstring text = L"PropertyBag.App::";
    // Each char is widened on its own, which is right because the names are plain ASCII. Index 4
    // has no name and gives "PropertyBag.App::4".
    if (const char* name = Name(index))
        text.append(name, name + std::char_traits<char>::length(name));
    else
        text += std::to_wstring(index);
    return text;
}

// Decides by index alone, without looking at the value, so a new property that holds a secret must
// be added here.
bool PropertyIndexTable::IsSecret(int index)
{
    // The client certificate (with its key), its password, and the proxy
    // settings, whose last field is the proxy password.
    return index == OSS_CLIENT_CERTIFICATE || index == OSS_CERTIFICATE_PASSWORD || index == PROXY_SETTINGS;
}

bool PropertyIndexTable::HasWords(int index)
{
    return WordsOf(index) != nullptr;
}

const wchar_t* PropertyIndexTable::WordOfCode(int index, int code)
{
    const EnumWords* words = WordsOf(index);
    // The valid range is firstCode up to firstCode + count - 1. For ANTIVIRUS_STATUS that is 1 to
    // 4: code 3 gives words[2], "user-disabled", while 0 and 5 give null.
    if (!words || code < words->firstCode || code >= words->firstCode + words->count)
        return nullptr;
    return words->words[code - words->firstCode];
}

// Reverse of WordOfCode. The comparison is case-sensitive, and the result for unknown text
// differs: 0 for ACCESS_CONTROL_BASED_TYPE, -1 for the rest.
int PropertyIndexTable::CodeOfWord(int index, const std::wstring& word)
{
    const EnumWords* words = WordsOf(index);
    if (!words)
        return -1;
    if (index == ACCESS_CONTROL_BASED_TYPE)
    {
        // Order and separators do not matter: the combination found decides.
        const bool ip = word.find(L"ip range") != std::wstring::npos;
        const bool domain = word.find(L"domain") != std::wstring::npos;
        const bool mac = word.find(L"mac") != std::wstring::npos;
        // The larger combinations must be tested first, because text with all three parts would
        // also pass each test below. "mac, domain" fails here and gives 6 from the next test.
        if (ip && domain && mac)
            return 7;
        if (domain && mac)
            return 6;
        if (ip && mac)
            return 5;
        if (ip && domain)
            return 4;
        if (mac)
            return 3;
        if (domain)
            return 2;
        if (ip)
            return 1;
        // WordOfCode has no word for this 0, as the property's codes start at 1.
        return 0;
    }
    for (int i = 0; i < words->count; ++i)
        if (word == words->words[i])
            return words->firstCode + i;
    return -1;
}
