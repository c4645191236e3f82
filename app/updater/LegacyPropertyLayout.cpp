// The older settings layout, one row per slot, in position order.
#include "LegacyPropertyLayout.h"

#include "PropertyIndex.h"

#include <iterator>

namespace LegacyPropertyLayout
{

namespace
{

constexpr Encoding F = Encoding::Flag;
constexpr Encoding S = Encoding::SmallNumber;
constexpr Encoding N = Encoding::Number;
constexpr Encoding C = Encoding::Code;
constexpr Encoding T = Encoding::Text;
constexpr Encoding R = Encoding::Raw;

constexpr Slot kSlots[] = {
    {1, 1, 1, F},
    {OSS_ENABLED, 2, 1, F},
    {RESET_DEVICE_IN_PROGRESS, 3, 1, F},
    {OSS_IN_CORPORATE_MODE, 4, 1, F},
    {MP_IS_ENABLED, 5, 1, F},
    {OSS_IS_CORPORATE_INITIALIZED, 6, 1, F},
    {RUN_ONLY_IF_CONNECTED, 7, 1, F},
    {OSS_DISABLE_STOLEN, 8, 1, F},
    {PASSWORD_CHANGE_NEXT_LOGIN, 9, 1, F},
    {UNMOUNT_LOG_OFF, 10, 1, F},
    {UNMOUNT_HIBERNATE, 11, 1, F},
    {OSS_IS_STOLEN, 12, 1, F},
    {OSS_DEVICE_DISABLED, 13, 1, F},
    {OSS_USE_ACCESS_CONTROL, 14, 1, F},
    {RESET_SHOW, 15, 1, F},
    {SHOW_SCAN_PATH, 16, 1, F},
    {103, 17, 1, F},
    {LIVEUPDATE_DISABLED, 18, 1, F},
    {AVUPDATE_DISABLED, 19, 1, F},
    {SUPPRESS_IMPROPER_DISCONNECT, 20, 1, F},
    {AUTOLAUNCH_ENABLED, 21, 1, F},
    {NETWORK_DISABLED, 22, 1, F},
    {PROXY_DISABLED, 23, 1, F},
    {HIDE_UPDATES, 24, 1, F},
    {FORCE_UNMOUNT, 25, 1, F},
    {SUPPRESS_POPUP, 26, 1, F},
    {DEVICE_CONTROL, 27, 1, F},
    {SHOW_CONTACT_INFO, 28, 1, F},
    {LANG_INDEX, 50, 1, S},
    {PASSWORD_MIN_LENGTH, 51, 1, S},
    {PASSWORD_MIN_SMALL_LETTERS, 52, 1, S},
    {PASSWORD_MIN_CAPITAL_LETTERS, 53, 1, S},
    {PASSWORD_MIN_SYMBOLS, 54, 1, S},
    {PASSWORD_MIN_NUMERALS, 55, 1, S},
    {NR_PASS_ITERATIONS, 56, 1, S},
    {IS_PASS_SET, 70, 1, C},
    {ACCESS_CONTROL_BASED_TYPE, 71, 1, C},
    {ACCESS_CONTROL_LIST_TYPE, 72, 1, C},
    {EXCEED_PASS_ACTION, 73, 1, C},
    {ANTIVIRUS_STATUS, 74, 1, C},
    {MP_SOURCE, 75, 1, C},
    {OSS_SOURCE, 76, 1, C},
    {AV_RTS_ENABLED, 77, 1, C},
    {PROXY_SOURCE, 78, 1, C},
    {PASSWORD_RETRIES_COUNT, 90, 4, N},
    {OSS_REFRESH_RATE, 94, 4, N},
    {OSS_PANIC_MODE_DAYS, 98, 4, N},
    {PASSWORD_MAX_RETRIES, 112, 4, N},
    {PASSWORD_CHANGE_DAYS, 116, 4, N},
    {63, 120, 4, N},
    {UNMOUNT_IDLE_MINUTES, 124, 4, N},
    {LOGIN_RETRY_INTERVAL, 128, 4, N},
    {77, 132, 4, N},
    {FIRST_CONNECTION_TIMEOUT, 136, 4, N},
    {104, 140, 4, N},
    {OSS_CLIENT_CERTIFICATE, 200, 5000, T},
    {64, 5202, 200, T},
    {NR_ITERATIONS_SEQUANCE, 5404, 320, T},
    {110, 5726, 32, R},
    {propertiesOwner, 5758, 200, R},
    {OSS_CERTIFICATE_PASSWORD, 6000, 4, T},
    {TRMC_URL, 6006, 500, T},
    {USER_NUMBER, 6508, 20, T},
    {USER_EMAIL, 6530, 50, T},
    {OSS_PANIC_MODE_DUE_DATE, 6582, 10, T},
    {PASSWORD_CHANGE_DUE_DATE, 6594, 10, T},
    {VERSION, 6606, 10, T},
    {LIVE_UPDATE_STATE, 6618, 40, T},
    {ACCESS_CONTROL_IP_LIST, 6660, 1500, T},
    {ACCESS_CONTROL_DOMAIN_LIST, 8162, 1500, T},
    {95, 9664, 200, T},
    {96, 9866, 10, T},
    {100, 9878, 210, T},
    {UPDATES_URL, 10090, 250, T},
    {AUTOLAUNCH_PATH_WIN, 10342, 40, T},
    {AUTOLAUNCH_PATH_LNX, 10384, 40, T},
    {AUTOLAUNCH_PATH_MAC, 10426, 40, T},
    {WRITE_PROTECT, 10468, 10, R},
    {CONTACT_LIST, 10480, 10, T},
    {ACCESS_CONTROL_MAC_ADDR_LIST, 10492, 1000, T},
    {PROXY_SETTINGS, 11494, 200, T},
    {DEVICE_ADMINISTRATOR, 11700, 100, T},
    {EMPLOYEE_ID_NAME, 11802, 100, T},
    {USER_COMMENTS, 11904, 320, T},
    {USER_DEPARTMENT, 12226, 60, T},
};

const wchar_t* const kIsPassSet[] = {L"NO_PASS", L"DEFAULT_PASS", L"USER_PASS", L"MASTER_AND_DEFAULT",
                                     L"MASTER_AND_USER"};
const wchar_t* const kAccessControlBased[] = {L"ip range",           L"domain",       L"mac",
                                              L"ip range|domain",    L"ip range|mac", L"domain|mac",
                                              L"ip range|domain|mac"};
const wchar_t* const kAccessControlList[] = {L"black list", L"white list"};
const wchar_t* const kExceedPassAction[] = {L"format_device", L"activate_timeout", L"disable_device"};
const wchar_t* const kRealTimeScan[] = {L"false", L"true", L"force"};
const wchar_t* const kAntivirusStatus[] = {L"false", L"true", L"user-disabled", L"not-yet-enabled"};
const wchar_t* const kMasterPasswordSource[] = {L"", L"TLX", L"TRMC", L"USER", L"NONE"};
const wchar_t* const kSource[] = {L"", L"USER", L"TLX"};

template <std::size_t N> constexpr int Count(const wchar_t* const (&)[N])
{
    return static_cast<int>(N);
}

const CodeTable kCodeTables[] = {
    {IS_PASS_SET, 0, Count(kIsPassSet), kIsPassSet, WhenNotSet::DefaultPass},
    {ACCESS_CONTROL_BASED_TYPE, 1, Count(kAccessControlBased), kAccessControlBased, WhenNotSet::NotSet},
    {ACCESS_CONTROL_LIST_TYPE, 1, Count(kAccessControlList), kAccessControlList, WhenNotSet::NotSet},
    {EXCEED_PASS_ACTION, 1, Count(kExceedPassAction), kExceedPassAction, WhenNotSet::NotSet},
    {AV_RTS_ENABLED, 1, Count(kRealTimeScan), kRealTimeScan, WhenNotSet::NotSet},
    {ANTIVIRUS_STATUS, 1, Count(kAntivirusStatus), kAntivirusStatus, WhenNotSet::EmptyTextAndNotSet},
    {MP_SOURCE, 1, Count(kMasterPasswordSource), kMasterPasswordSource, WhenNotSet::EmptyText},
    {OSS_SOURCE, 1, Count(kSource), kSource, WhenNotSet::EmptyText},
    {PROXY_SOURCE, 1, Count(kSource), kSource, WhenNotSet::EmptyText},
};

constexpr bool InPositionOrder()
{
    for (std::size_t i = 1; i < std::size(kSlots); ++i)
    {
        const Slot& before = kSlots[i - 1];
        const std::uint32_t end =
            before.position + before.size + (before.encoding == Encoding::Text ? 2u : 0u);
        if (kSlots[i].position < end)
            return false;
    }
    const Slot& last = kSlots[std::size(kSlots) - 1];
    return last.position + last.size + 2u <= 12288u;
}
static_assert(InPositionOrder(), "legacy slots overlap or leave the hidden area");

} // namespace

const Slot* Find(int index)
{
    for (const Slot& slot : kSlots)
        if (slot.index == index)
            return &slot;
    return nullptr;
}

const Slot* AtPosition(std::uint32_t position)
{
    for (const Slot& slot : kSlots)
        if (slot.position == position)
            return &slot;
    return nullptr;
}

const CodeTable* Codes(int index)
{
    for (const CodeTable& table : kCodeTables)
        if (table.index == index)
            return &table;
    return nullptr;
}

const Slot* Slots(int* count)
{
    if (count)
        *count = static_cast<int>(std::size(kSlots));
    return kSlots;
}

} // namespace LegacyPropertyLayout
