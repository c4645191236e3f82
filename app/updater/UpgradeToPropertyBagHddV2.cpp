// Conversion from the older settings layout to the current store.
#include "UpgradeToPropertyBagHddV2.h"

#include "AppUtilMessageBox.h"
#include "CustomMessageBox.h"
#include "DeviceStatus.h"
#include "DeviceWrapper.h"
#include "ErrorLogging.h"
#include "HiddenStreamHdd.h"
#include "HiddenStreamHddV2.h"
#include "LegacyPropertyLayout.h"
#include "PropertyBagHdd.h"
#include "PropertyBagHddV2.h"
#include "PropertyIndex.h"
#include "SettingsAreaSurvey.h"
#include "StoreResults.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <vector>

namespace Survey = SettingsAreaSurvey;

namespace
{

constexpr unsigned kChunkCount = 48;
constexpr unsigned kVersionChunkSize = 256;
// The version slot's length, at the same bytes in both layouts, and its chunk.
constexpr unsigned kVersionLengthAt = 6606;
constexpr unsigned kVersionChunk = kVersionLengthAt / kVersionChunkSize;
constexpr unsigned kChunksPerSector = Survey::kSectorSize / kVersionChunkSize;

// A copy of the area, which holds settings, wiped when it goes.
struct WipedArea
{
    Survey::Area bytes{};
    ~WipedArea() { std::fill(bytes.begin(), bytes.end(), std::uint8_t(0)); }
};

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
    store.DeleteProperty(index);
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
    // Nothing of the older bytes stays behind the new value: a sector the
    // conversion wrote is then told apart from one it has not reached.
    store.DeleteProperty(index);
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
    store.DeleteProperty(block.index);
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

std::wstring CurrentVersionText()
{
    return std::to_wstring(PropertyBagHddV2::kVersion) + L";" +
           std::to_wstring(static_cast<int>(TOTAL_PROPERTIES));
}

std::wstring Names(const std::vector<int>& indexes)
{
    std::wstring names;
    for (int index : indexes)
        names += (names.empty() ? L"" : L", ") + PropertyIndexTable::LogName(index);
    return names.empty() ? std::wstring(L"none") : names;
}

// The version slot's chunk, with the mark that a conversion has begun: the
// older version's first character cleared (a version never written gets a
// text of five cleared bytes). Bits are only cleared, so it is written in
// place, before anything is erased. False when the slot cannot take it.
bool StartedChunk(const Survey::Area& area, std::array<std::uint8_t, kVersionChunkSize>& chunk)
{
    const unsigned first = kVersionChunk * kVersionChunkSize;
    std::copy_n(area.begin() + first, kVersionChunkSize, chunk.begin());
    std::uint8_t* length = chunk.data() + (kVersionLengthAt - first);
    std::uint8_t* text = chunk.data() + (kVersionLengthAt + 2 - first);
    const unsigned stored = length[0] | (length[1] << 8);
    if (stored == 0)
        return false;
    if (stored == 0xFFFF)
    {
        length[0] = 5;
        length[1] = 0;
        std::fill_n(text, 5, std::uint8_t(0));
    }
    else
    {
        text[0] = 0;
    }
    return true;
}

// The version slot's chunk with the version a conversion under way leaves:
// for a version's sector that a cut-off conversion erased and had not
// written back as far as the version. False when bits would have to be set.
bool ConvertingChunk(const Survey::Area& area, std::array<std::uint8_t, kVersionChunkSize>& chunk)
{
    const unsigned first = kVersionChunk * kVersionChunkSize;
    std::copy_n(area.begin() + first, kVersionChunkSize, chunk.begin());
    const std::wstring text = Survey::kConvertingVersion;
    std::uint8_t* length = chunk.data() + (kVersionLengthAt - first);
    length[0] = static_cast<std::uint8_t>(text.size());
    length[1] = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        length[2 + i] = static_cast<std::uint8_t>(text[i]);
    for (unsigned i = 0; i < kVersionChunkSize; ++i)
        if (chunk[i] & ~area[first + i])
            return false;
    return true;
}

// What an area holds, read before this run writes to it.
struct AreaState
{
    Survey::Version version = Survey::Version::Absent;
    // The older layout alone: no conversion has touched the area.
    bool untouched = true;
    // Bit n: chunk n holds what the conversion wrote, as it wrote it.
    std::uint64_t convertedChunks = 0;
    // Bit n: sector n still holds the older layout's bytes.
    unsigned olderSectors = 0;
    // Bit n: chunk n holds what a sector's last write put there, were that
    // write cut off: a sector is written back in chunk order (the last
    // sector's last chunk first).
    std::uint64_t writtenChunks = 0;
    // Bit n: sector n was being written back when a save was cut off.
    unsigned openSectors = 0;
};

std::uint64_t SectorChunks(unsigned sector, unsigned lastChunk)
{
    std::uint64_t chunks = 0;
    for (unsigned chunk = sector * kChunksPerSector; chunk <= lastChunk; ++chunk)
        chunks |= std::uint64_t(1) << chunk;
    return chunks;
}

AreaState Assess(const Survey::Area& area)
{
    AreaState state;
    state.version = Survey::ReadVersion(area);
    state.openSectors = HiddenStreamHddV2::InterruptedSectorsOf(area);
    Survey::Layout layouts[Survey::kSectorCount];
    for (unsigned sector = 0; sector < Survey::kSectorCount; ++sector)
    {
        layouts[sector] = Survey::SectorLayout(area, sector);
        if (layouts[sector] == Survey::Layout::Older)
            state.olderSectors |= 1u << sector;
    }
    switch (state.version)
    {
    case Survey::Version::Older:
        // Its version is the older layout's own: the conversion clears it
        // before it writes anything else.
        state.olderSectors = (1u << Survey::kSectorCount) - 1u;
        return state;
    case Survey::Version::Absent:
        // Without a version the older layout's values are all the area
        // holds, unless a cut-off conversion erased the version's sector or
        // wrote a sector of the current layout.
        state.untouched = layouts[1] != Survey::Layout::Blank;
        for (Survey::Layout layout : layouts)
            if (layout == Survey::Layout::Converted)
                state.untouched = false;
        if (state.untouched)
            state.olderSectors = (1u << Survey::kSectorCount) - 1u;
        break;
    default:
        state.untouched = false;
        break;
    }
    for (unsigned sector = 0; sector < Survey::kSectorCount; ++sector)
    {
        // A sector goes back to the drive in the store's own order: every
        // chunk up to the last one holding data was written.
        const std::vector<unsigned> order = HiddenStreamHddV2::WriteBackOrder(sector);
        std::size_t written = 0;
        for (std::size_t i = 0; i < order.size(); ++i)
            if (!Survey::ChunkErased(area, order[i]))
                written = i + 1;
        std::uint64_t writtenChunks = 0;
        for (std::size_t i = 0; i < written; ++i)
            writtenChunks |= std::uint64_t(1) << order[i];
        state.writtenChunks |= writtenChunks;
        if (layouts[sector] != Survey::Layout::Converted)
            continue;
        // The version's sector without the version the conversion writes
        // there was cut off while it was written back: what lies after its
        // last written chunk was never written.
        if (sector == 1 && state.version != Survey::Version::Converting)
            state.convertedChunks |= writtenChunks;
        else
            state.convertedChunks |= SectorChunks(sector, (sector + 1) * kChunksPerSector - 1);
    }
    return state;
}

bool Contains(const std::vector<int>& list, int index)
{
    return std::find(list.begin(), list.end(), index) != list.end();
}

// The conversion proper, over an area in `state`: unless it was untouched,
// an earlier conversion was cut off, and only what that one has not carried
// over yet is converted now.
HRESULT ConvertArea(PropertyBagHddV2& store, DeviceWrapper* wrapper, const AreaState& state,
                    std::vector<int>& lost)
{
    lost.clear();
    HiddenStreamHdd stream(wrapper, 256);
    HRESULT hr = stream.Init();
    if (FAILED(hr))
        return Failed(hr);
    PropertyBagHdd legacy;
    legacy.Init(&stream, 0, 0, 64, 256, 200, 3, nullptr, propertiesOwner);
    const Survey::Area& area = stream.Bytes();

    // Values the store found cut off by an earlier save are carried over again where they can be.
    const std::vector<int> recovered = store.GetRecoveredProperties();
    const bool resumed = !state.untouched || !recovered.empty();
    const std::uint64_t converted = resumed ? state.convertedChunks : 0;
    const unsigned older = resumed ? state.olderSectors : (1u << Survey::kSectorCount) - 1u;
    // The older layout's bytes that can be read: those of its sectors, but
    // of a sector that a cut-off save was writing back only what it had written.
    std::uint64_t readable = 0;
    for (unsigned sector = 0; sector < Survey::kSectorCount; ++sector)
    {
        if (!(older & (1u << sector)))
            continue;
        const std::uint64_t chunks = SectorChunks(sector, (sector + 1) * kChunksPerSector - 1);
        readable |= state.openSectors & (1u << sector) ? chunks & state.writtenChunks : chunks;
    }
    if (resumed)
        ErrorLogging::Log(
            Log(),
            L"UpdaterManager::UpgradeToPropertyBagHddV2 a conversion was cut off before; sectors "
            L"still in the older layout: %s",
            Survey::SectorList(older));

    if (store.IsAutoFlush())
        store.SetAutoFlush(false);
    const Survey::Version version = Survey::ReadVersion(area);
    if (state.untouched && (version == Survey::Version::Older || version == Survey::Version::Absent))
    {
        // The mark that a conversion has begun reaches the drive before anything is erased.
        std::array<std::uint8_t, kVersionChunkSize> chunk;
        if (StartedChunk(area, chunk))
        {
            const unsigned text = kVersionLengthAt + 2 - kVersionChunk * kVersionChunkSize;
            const unsigned length = chunk[text - 2] | (chunk[text - 1] << 8);
            hr = store.SetProperty(VERSION, length, chunk.data() + text);
            if (SUCCEEDED(hr))
                hr = store.SetAutoFlush(true);
            store.SetAutoFlush(false);
            if (FAILED(hr))
            {
                store.AbandonChanges();
                return Failed(hr);
            }
        }
    }

    for (int index = 0; index < TOTAL_PROPERTIES; ++index)
    {
        if (index == VERSION)
            continue;
        const Group group = GroupOf(index);
        if (resumed)
        {
            const std::uint64_t target = Survey::CurrentChunks(index);
            if (target && !(target & ~converted) && !Contains(recovered, index))
                continue; // carried over by the run that was cut off
            const std::uint64_t source = Survey::OlderChunks(index);
            if (group != Group::Reset &&
                (!source || (source & ~readable) || Survey::OlderValueMeetsSaveMark(area, index)))
            {
                // Its older value is gone with the sector the cut-off run erased.
                store.DeleteProperty(index);
                lost.push_back(index);
                continue;
            }
        }
        switch (group)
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
    if (!lost.empty())
        ErrorLogging::Log(Log(), L"UpdaterManager::UpgradeToPropertyBagHddV2 values lost and reset: %s",
                          Names(lost));

    // The new image goes to the drive under a version nobody takes for one;
    // only then is the current version stamped over it, in place. A drive
    // pulled in between reads as a conversion still under way.
    store.DeleteProperty(VERSION);
    hr = store.SetStringProperty(VERSION, Survey::kConvertingVersion);
    if (SUCCEEDED(hr))
        hr = store.SetAutoFlush(true);
    if (SUCCEEDED(hr))
        hr = store.SetStringProperty(VERSION, CurrentVersionText());
    if (FAILED(hr))
    {
        ErrorLogging::Log(Log(),
                          L"UpdaterManager::UpgradeToPropertyBagHddV2 writing the new image. HRESULT: 0x%08X",
                          Hex(hr));
        // The store would otherwise push the half-done image out when it is
        // destroyed; the drive must only ever get the whole conversion.
        store.AbandonChanges();
        return Failed(hr);
    }
    ErrorLogging::Log(Log(), L"UpdaterManager::UpgradeToPropertyBagHddV2 done. HRESULT: 0x%08X", Hex(hr));
    return hr;
}

} // namespace

HRESULT UpgradeToPropertyBagHddV2(PropertyBagHddV2& store, DeviceWrapper* wrapper, std::vector<int>* lost)
{
    HiddenStreamHdd stream(wrapper, 256);
    HRESULT hr = stream.Init();
    if (FAILED(hr))
        return Failed(hr);
    std::vector<int> reset;
    hr = ConvertArea(store, wrapper, Assess(stream.Bytes()), reset);
    if (lost)
        *lost = reset;
    return hr;
}

HRESULT OpenDriveSettings(PropertyBagHddV2& store, DeviceWrapper* wrapper, bool olderApplication,
                          std::vector<int>& reset)
{
    reset.clear();
    WipedArea area;
    if (!wrapper || !DeviceCallSucceeded(wrapper->ReadHidden(area.bytes.data(), kChunkCount, 0)))
        return E_HIDDENSTREAM_READ;
    const Survey::Version version = Survey::ReadVersion(area.bytes);
    if (version == Survey::Version::Newer)
        return E_STORE_VERSION_NEWER;
    if (version == Survey::Version::Damaged)
        return E_UNEXPECTED;

    bool convert = false;
    switch (version)
    {
    case Survey::Version::Current:
        break;
    case Survey::Version::Absent:
        convert = olderApplication && !Survey::ReadsAsCurrentLayout(area.bytes);
        break;
    case Survey::Version::Converting:
        convert = !Survey::ReadsAsCurrentLayout(area.bytes);
        break;
    default: // Older, Started
        convert = true;
        break;
    }
    const AreaState state = Assess(area.bytes);
    if (convert && (version == Survey::Version::Older || version == Survey::Version::Absent))
    {
        // Opening a store without its version writes the version, and the
        // repair of a save cut off, to the drive at once: a version that
        // says a conversion is under way goes first, in place.
        std::array<std::uint8_t, kVersionChunkSize> chunk;
        const bool marked =
            state.untouched ? StartedChunk(area.bytes, chunk) : ConvertingChunk(area.bytes, chunk);
        if (marked && !DeviceCallSucceeded(wrapper->WriteHiddenChunks(chunk.data(), 1, kVersionChunk)))
            return E_HIDDENSTREAM_WRITE;
        if (marked)
            ErrorLogging::Write(
                Log(),
                L"UpdaterManager::UpdateDeviceProperties the version slot now says a conversion "
                L"is under way; the store reads it as damaged until the conversion ends",
                2);
    }

    HRESULT hr = store.Init(wrapper, nullptr);
    if (hr == E_HIDDENSTREAM_READ)
        return hr;
    if (!convert)
    {
        reset = store.GetRecoveredProperties();
        if (version == Survey::Version::Current || (version == Survey::Version::Absent && !olderApplication))
            return hr;
        // Its version alone says otherwise: the older layout's reader would
        // take the current values for garbage and reset them.
        store.MarkInitialised();
        ErrorLogging::Log(
            Log(),
            L"UpdaterManager::UpdateDeviceProperties the area is in the current layout although "
            L"its version %s; the version is written again, nothing is converted",
            std::wstring(version == Survey::Version::Absent ? L"is missing"
                                                            : L"says a conversion was under way"));
        return store.SetStringProperty(VERSION, CurrentVersionText());
    }
    store.MarkInitialised();
    if (version == Survey::Version::Absent)
        ErrorLogging::Write(
            Log(), L"UpdaterManager::UpdateDeviceProperties tbm version has hidden v3. need upgrade!", 2);
    else
        ErrorLogging::Write(
            Log(), L"UpdaterManager::UpdateDeviceProperties hidden version on device is older. need upgrade!",
            2);
    return ConvertArea(store, wrapper, state, reset);
}
