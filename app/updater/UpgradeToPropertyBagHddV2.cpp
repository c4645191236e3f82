// Conversion from the older settings layout to the current store.
#include "UpgradeToPropertyBagHddV2.h"

#include "AppUtilMessageBox.h"
#include "CustomMessageBox.h"
#include "DeviceWrapper.h"
#include "ErrorLogging.h"
#include "HiddenStreamHdd.h"
#include "LegacyPropertyLayout.h"
#include "PropertyBagHdd.h"
#include "PropertyBagHddV2.h"
#include "PropertyIndex.h"
#include "StoreResults.h"

#include <QCoreApplication>

#include <vector>

namespace
{

enum class Group
{
    Number,
    Text,
    Block,
    Reset
};

constexpr int kNumbers[] = {PASSWORD_RETRIES_COUNT, OSS_REFRESH_RATE,           LANG_INDEX,
                            OSS_PANIC_MODE_DAYS,    PASSWORD_MAX_RETRIES,       PASSWORD_MIN_LENGTH,
                            PASSWORD_CHANGE_DAYS,   PASSWORD_MIN_SMALL_LETTERS, PASSWORD_MIN_CAPITAL_LETTERS,
                            PASSWORD_MIN_SYMBOLS,   PASSWORD_MIN_NUMERALS,      63,
                            UNMOUNT_IDLE_MINUTES,   LOGIN_RETRY_INTERVAL,       77,
                            NR_PASS_ITERATIONS,     FIRST_CONNECTION_TIMEOUT,   104};

constexpr int kTexts[] = {
    // Flags, as "true" and "false".
    PRIVATE_CLOSED_GRACEFULL, OSS_ENABLED, RESET_DEVICE_IN_PROGRESS, OSS_IN_CORPORATE_MODE, MP_IS_ENABLED,
    OSS_IS_CORPORATE_INITIALIZED, RUN_ONLY_IF_CONNECTED, OSS_DISABLE_STOLEN, PASSWORD_CHANGE_NEXT_LOGIN,
    UNMOUNT_LOG_OFF, UNMOUNT_HIBERNATE, OSS_IS_STOLEN, OSS_DEVICE_DISABLED, OSS_USE_ACCESS_CONTROL,
    RESET_SHOW, SHOW_SCAN_PATH, 103, LIVEUPDATE_DISABLED, AVUPDATE_DISABLED, AUTOLAUNCH_ENABLED,
    NETWORK_DISABLED, PROXY_DISABLED, HIDE_UPDATES, FORCE_UNMOUNT, SUPPRESS_POPUP,
    SUPPRESS_IMPROPER_DISCONNECT, DEVICE_CONTROL, SHOW_CONTACT_INFO,
    // Texts and the words of code tables.
    IS_PASS_SET, TRMC_URL, DEVICE_ADMINISTRATOR, USER_NUMBER, USER_EMAIL, EMPLOYEE_ID_NAME, USER_COMMENTS,
    OSS_PANIC_MODE_DUE_DATE, PASSWORD_CHANGE_DUE_DATE, USER_DEPARTMENT, LIVE_UPDATE_STATE,
    ACCESS_CONTROL_BASED_TYPE, ACCESS_CONTROL_LIST_TYPE, ACCESS_CONTROL_IP_LIST, ACCESS_CONTROL_DOMAIN_LIST,
    EXCEED_PASS_ACTION, AV_RTS_ENABLED, 95, 96, ANTIVIRUS_STATUS, 100, UPDATES_URL, MP_SOURCE,
    AUTOLAUNCH_PATH_WIN, AUTOLAUNCH_PATH_LNX, AUTOLAUNCH_PATH_MAC, OSS_SOURCE, CONTACT_LIST,
    ACCESS_CONTROL_MAC_ADDR_LIST, PROXY_SETTINGS, PROXY_SOURCE};

// Blocks and their sizes in the current store.
struct Block
{
    int index;
    std::uint32_t size;
};
constexpr Block kBlocks[] = {{NR_ITERATIONS_SEQUANCE, 320}, {110, 32}, {propertiesOwner, 200}};

template <std::size_t N> bool Contains(const int (&list)[N], int index)
{
    for (int entry : list)
        if (entry == index)
            return true;
    return false;
}

Group GroupOf(int index)
{
    if (Contains(kNumbers, index))
        return Group::Number;
    if (Contains(kTexts, index))
        return Group::Text;
    for (const Block& block : kBlocks)
        if (block.index == index)
            return Group::Block;
    return Group::Reset;
}

std::uint32_t Hex(HRESULT hr)
{
    return static_cast<std::uint32_t>(hr);
}

ErrorLogging* Log()
{
    return ErrorLogging::GetInstance();
}

// Values that must not reach the log in the clear appear as stars, as in the
// store's own lines (which do not give their length away either).
std::wstring Shown(int index, const std::wstring& value)
{
    return PropertyIndexTable::IsSecret(index) && !value.empty() ? L"********" : value;
}

// Resets an index whose older value cannot be carried over, and says why.
void ResetRefused(PropertyBagHddV2& store, int index, const wchar_t* why, HRESULT hr)
{
    store.DeleteProperty(index);
    ErrorLogging::Log(Log(),
                      L"UpdaterManager::UpgradeToPropertyBagHddV2 index: %d reset, %s. HRESULT: 0x%08X",
                      index, why, Hex(hr));
}

// After a failed read: not set resets quietly; any other failure resets too,
// since the working image still holds the older layout's bytes at that slot.
void ResetUnread(PropertyBagHddV2& store, int index, HRESULT hr)
{
    if (hr == E_PROP_NOT_SET)
        store.DeleteProperty(index);
    else
        ResetRefused(store, index, L"its legacy value cannot be read", hr);
}

void ConvertNumber(PropertyBagHdd& legacy, PropertyBagHddV2& store, int index)
{
    int value = 0;
    HRESULT hr = legacy.GetIntProperty(index, value);
    if (FAILED(hr))
        return ResetUnread(store, index, hr);
    ErrorLogging::Log(
        Log(),
        L"UpdaterManager::UpgradeToPropertyBagHddV2 legacy GetIntProperty index: %d. value: %d. "
        L"HRESULT: 0x%08X",
        index, value, Hex(hr));
    hr = store.SetIntProperty(index, value);
    ErrorLogging::Log(Log(),
                      L"UpdaterManager::UpgradeToPropertyBagHddV2 SetIntProperty hidden v4. HRESULT: 0x%08X",
                      Hex(hr));
    if (FAILED(hr))
        ResetRefused(store, index, L"the current store refused its value", hr);
}

void ConvertText(PropertyBagHdd& legacy, PropertyBagHddV2& store, int index)
{
    std::wstring value;
    HRESULT hr = legacy.GetStringProperty(index, value);
    if (FAILED(hr))
        return ResetUnread(store, index, hr);
    ErrorLogging::Log(
        Log(),
        L"UpdaterManager::UpgradeToPropertyBagHddV2 legacy GetStringProperty index: %d. value: %s. "
        L"HRESULT: 0x%08X",
        index, Shown(index, value), Hex(hr));
    hr = store.SetStringProperty(index, value);
    ErrorLogging::Log(
        Log(), L"UpdaterManager::UpgradeToPropertyBagHddV2 SetStringProperty hidden v4. HRESULT: 0x%08X",
        Hex(hr));
    if (FAILED(hr))
        ResetRefused(store, index, L"the current store refused its value", hr);
}

void ConvertBlock(PropertyBagHdd& legacy, PropertyBagHddV2& store, const Block& block)
{
    std::vector<std::uint8_t> bytes(block.size);
    std::uint32_t size = block.size;
    HRESULT hr;
    const LegacyPropertyLayout::Slot* slot = LegacyPropertyLayout::Find(block.index);
    if (slot && slot->encoding == LegacyPropertyLayout::Encoding::Text)
        // The password history is a text slot: exactly the bytes its length gives.
        hr = legacy.ReadAt(slot->position, size, bytes.data(), true);
    else
        hr = legacy.GetProperty(block.index, size, bytes.data());
    if (FAILED(hr))
        return ResetUnread(store, block.index, hr);
    ErrorLogging::Log(
        Log(), L"UpdaterManager::UpgradeToPropertyBagHddV2 legacy GetProperty index: %d. HRESULT: 0x%08X",
        block.index, Hex(hr));
    hr = store.SetProperty(block.index, size, bytes.data());
    ErrorLogging::Log(
        Log(), L"UpdaterManager::UpgradeToPropertyBagHddV2 SetProperty hidden v4. HRESULT: 0x%08X", Hex(hr));
    if (FAILED(hr))
        ResetRefused(store, block.index, L"the current store refused its value", hr);
}

HRESULT Failed(HRESULT hr)
{
    ErrorLogging::Log(Log(), L"UpdaterManager::UpgradeToPropertyBagHddV2 failed, returning: 0x%08X", Hex(hr));
    AppUtil::ShowMessageBox(nullptr, QCoreApplication::translate("MTEXT", "Attention!"),
                            QCoreApplication::translate("MTEXT", "Hidden version 4 conversion failed!"), true,
                            AppUtil::MbOk, CustomMessageBox::Critical);
    return hr;
}

} // namespace

HRESULT UpgradeToPropertyBagHddV2(PropertyBagHddV2& store, DeviceWrapper* wrapper)
{
    HiddenStreamHdd stream(wrapper, 256);
    HRESULT hr = stream.Init();
    if (FAILED(hr))
        return Failed(hr);
    PropertyBagHdd legacy;
    legacy.Init(&stream, 0, 0, 64, 256, 200, 3, nullptr, propertiesOwner);

    if (store.IsAutoFlush())
        store.SetAutoFlush(false);
    for (int index = 0; index < TOTAL_PROPERTIES; ++index)
    {
        switch (GroupOf(index))
        {
        case Group::Number:
            ConvertNumber(legacy, store, index);
            break;
        case Group::Text:
            ConvertText(legacy, store, index);
            break;
        case Group::Block:
            for (const Block& block : kBlocks)
                if (block.index == index)
                    ConvertBlock(legacy, store, block);
            break;
        case Group::Reset:
            store.DeleteProperty(index);
            break;
        }
    }
    // The converted store says what it is, so that a later run does not take
    // it for an older one and convert it again.
    hr = store.SetStringProperty(VERSION, std::to_wstring(PropertyBagHddV2::kVersion) + L";" +
                                              std::to_wstring(static_cast<int>(TOTAL_PROPERTIES)));
    if (FAILED(hr))
        ErrorLogging::Log(
            Log(), L"UpdaterManager::UpgradeToPropertyBagHddV2 SetStringProperty VERSION. HRESULT: 0x%08X",
            Hex(hr));
    if (SUCCEEDED(hr))
        hr = store.SetAutoFlush(true);
    if (FAILED(hr))
    {
        // The store would otherwise push the half-done image out when it is
        // destroyed; the drive must only ever get the whole conversion.
        store.AbandonChanges();
        return Failed(hr);
    }
    ErrorLogging::Log(Log(), L"UpdaterManager::UpgradeToPropertyBagHddV2 done. HRESULT: 0x%08X", Hex(hr));
    return hr;
}
