// The full report's table and the value of each setting as text.
#include "PropertyReport.h"

#include "ErrorLogging.h"
#include "PropertyBagHddV2.h"
#include "PropertyIndex.h"
#include "Quor.h"

#include <iterator>
#include <vector>

namespace
{
using Kind = PropertyReport::Kind;

// The order is the order of the items on the wire.
const PropertyReport::Entry kTable[] = {
    {PASSWORD_RETRIES_COUNT, Kind::Number},
    {IS_PASS_SET, Kind::Text},
    {OSS_ENABLED, Kind::Bool},
    {RESET_DEVICE_IN_PROGRESS, Kind::Bool},
    {OSS_IN_CORPORATE_MODE, Kind::Bool},
    {OSS_REFRESH_RATE, Kind::Number},
    {MP_IS_ENABLED, Kind::Bool},
    {LANG_INDEX, Kind::Number},
    {OSS_IS_CORPORATE_INITIALIZED, Kind::Bool},
    {RUN_ONLY_IF_CONNECTED, Kind::Bool},
    {DEVICE_ADMINISTRATOR, Kind::Text},
    {USER_NUMBER, Kind::Text},
    {USER_EMAIL, Kind::Text},
    {EMPLOYEE_ID_NAME, Kind::Text},
    {USER_COMMENTS, Kind::Text},
    {USER_DEPARTMENT, Kind::Text},
    {DEVICE_NAME, Kind::Text},
    {OSS_DISABLE_STOLEN, Kind::Bool},
    {PASSWORD_MAX_RETRIES, Kind::Number},
    {PASSWORD_MIN_LENGTH, Kind::Number},
    {PASSWORD_MIN_SMALL_LETTERS, Kind::Number},
    {PASSWORD_MIN_CAPITAL_LETTERS, Kind::Number},
    {PASSWORD_MIN_SYMBOLS, Kind::Number},
    {PASSWORD_MIN_NUMERALS, Kind::Number},
    {PASSWORD_CHANGE_DAYS, Kind::Number},
    {PASSWORD_CHANGE_DUE_DATE, Kind::Text},
    {VERSION, Kind::Text},
    {PASSWORD_CHANGE_NEXT_LOGIN, Kind::Bool},
    {UNMOUNT_IDLE_MINUTES, Kind::Number},
    {UNMOUNT_LOG_OFF, Kind::Bool},
    {UNMOUNT_HIBERNATE, Kind::Bool},
    {OSS_IS_STOLEN, Kind::Bool},
    {LOGIN_RETRY_INTERVAL, Kind::Number},
    {LIVE_UPDATE_STATE, Kind::Text},
    {OSS_DEVICE_DISABLED, Kind::Bool},
    {NR_PASS_ITERATIONS, Kind::Number},
    {NR_ITERATIONS_SEQUANCE, Kind::Bytes},
    {OSS_USE_ACCESS_CONTROL, Kind::Bool},
    {ACCESS_CONTROL_BASED_TYPE, Kind::Text},
    {ACCESS_CONTROL_LIST_TYPE, Kind::Text},
    {EXCEED_PASS_ACTION, Kind::Text},
    {RESET_SHOW, Kind::Bool},
    {FIRST_CONNECTION_TIMEOUT, Kind::Number},
    {AV_RTS_ENABLED, Kind::Bool},
    {ANTIVIRUS_STATUS, Kind::Text},
    {SHOW_SCAN_PATH, Kind::Bool},
    {UPDATES_URL, Kind::Text},
    {MP_SOURCE, Kind::Text},
    {LIVEUPDATE_DISABLED, Kind::Bool},
    {AVUPDATE_DISABLED, Kind::Bool},
    {AUTOLAUNCH_ENABLED, Kind::Bool},
    {AUTOLAUNCH_PATH_WIN, Kind::Text},
    {AUTOLAUNCH_PATH_LNX, Kind::Text},
    {AUTOLAUNCH_PATH_MAC, Kind::Text},
    {NETWORK_DISABLED, Kind::Bool},
    {PROXY_DISABLED, Kind::Bool},
    {HIDE_UPDATES, Kind::Bool},
    {OSS_SOURCE, Kind::Text},
    {FORCE_UNMOUNT, Kind::Bool},
    {SUPPRESS_POPUP, Kind::Bool},
    {SUPPRESS_IMPROPER_DISCONNECT, Kind::Bool},
    {DEVICE_CONTROL, Kind::Bool},
    {WRITE_PROTECT, Kind::Bool},
    {SHOW_CONTACT_INFO, Kind::Bool},
    {CONTACT_LIST, Kind::Text},
    {PROXY_SETTINGS, Kind::Text},
    {PROXY_SOURCE, Kind::Text},
    {MAX_OFFLINE_LOGINS, Kind::Number},
    {ENABLE_TBM_LOGGING, Kind::Bool},
    {OFFLINE_LOGIN_ENABLED_BY_AC, Kind::Bool},
};

// Capacity in bytes for settings of kind Bytes. The hexadecimal text can be twice as long: 2048
// characters here, 640 for the iterations buffer.
constexpr std::uint32_t kBytesBuffer = 1024;
constexpr std::uint32_t kIterationsBuffer = 320;
} // namespace

// The array has no end marker, so a caller walks it with Count() as the limit.
const PropertyReport::Entry* PropertyReport::Table()
{
    return kTable;
}

std::size_t PropertyReport::Count()
{
    return std::size(kTable);
}

// Searches the table from the front. kind is written only on a match, so a caller must test the
// result before using it.
bool PropertyReport::KindOf(int index, Kind& kind)
{
    for (const Entry& entry : kTable)
        if (entry.index == index)
        {
            kind = entry.kind;
            return true;
        }
    return false;
}

// Drops the read's result, so an unset setting, a failed read and a stored empty text all look the
// same here. Callers that must tell them apart use ReadAsText.
std::wstring PropertyReport::ValueAsText(PropertyBagHddV2& bag, int index, Kind kind)
{
    std::wstring text;
    ReadAsText(bag, index, kind, text);
    return text;
}

HRESULT PropertyReport::ReadAsText(PropertyBagHddV2& bag, int index, Kind kind, std::wstring& text)
{
    // Cleared first, so that the paths below that never assign text cannot hand back what the
    // caller's string held before.
    text.clear();
    switch (kind)
    {
    case Kind::Number:
    {
        int value = 0;
        const HRESULT read = bag.GetIntProperty(index, value);
        if (SUCCEEDED(read))
            text = std::to_wstring(value);
        return read;
    }
    case Kind::Text:
    // Bools take the text path: the word the store gives, such as "true", is passed on unchanged
    // and not turned into a number.
    case Kind::Bool:
    {
        const HRESULT read = bag.GetStringProperty(index, text);
        // The store was given text itself to fill, so it is emptied again in case the failed read
        // left something in it.
        if (FAILED(read))
            text.clear();
        return read;
    }
    case Kind::Bytes:
    {
        // size goes in as the buffer's capacity and is used afterwards as the number of bytes
        // read, so it must match the vector's length at the call.
        std::uint32_t size = kBytesBuffer;
        if (index == NR_ITERATIONS_SEQUANCE)
        {
            ErrorLogging::Write(ErrorLogging::GetInstance(), L"NR_ITERATIONS_SEQUANCE", 2);
            size = kIterationsBuffer;
        }
        std::vector<std::uint8_t> buffer(size, 0);
        const HRESULT read = bag.GetProperty(index, size, buffer.data());
        // A successful read of zero bytes returns success with an empty text, so success alone
        // does not mean there is a value.
        if (FAILED(read) || size == 0)
            return read;
        // Limits the reported length to what the buffer really holds, since the conversion below
        // reads size bytes from it.
        if (size > buffer.size())
            size = static_cast<std::uint32_t>(buffer.size());
        // Two digits for each byte: the three bytes 01 AB FF need six characters and become
        // "01abff". The digits are plain ASCII, so copying them one by one into the wide string
        // keeps them intact.
        std::string hex(2 * size, '0');
        quor::BytesToHex(buffer.data(), size, hex.data());
        text.assign(hex.begin(), hex.end());
        return read;
    }
    }
    // Each case above returns, so only a value outside the enumeration gets here.
    return E_FAIL;
}

std::wstring PropertyReport::ForLog(int index, const std::wstring& value)
{
    // One star for each wide character: a secret "abc" is logged as "***", and an empty one stays
    // empty, which still shows that nothing was set.
    if (PropertyIndexTable::IsSecret(index))
        return std::wstring(value.size(), L'*');
    return value;
}
