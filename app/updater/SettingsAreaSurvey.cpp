// Reading a hidden area's layout from its bytes.
#include "SettingsAreaSurvey.h"

#include "HiddenStreamHddV2.h"
#include "LegacyPropertyLayout.h"
#include "PropertyIndex.h"
#include "SlotTable.h"
#include "TriStateByte.h"

#include <algorithm>

namespace SettingsAreaSurvey
{

const wchar_t* const kConvertingVersion = L"?;???";

namespace
{

constexpr std::uint8_t kErased = 0xFF;
constexpr std::uint8_t kChangedTrue = 0xFE;
constexpr std::uint8_t kStoredFalse = 0xFC;
// The version slot: flag, 16-bit length, up to 10 characters.
constexpr unsigned kVersionLength = 6606;
constexpr unsigned kVersionText = 6608;
constexpr unsigned kVersionMax = 10;

bool IsMarkByte(unsigned offset)
{
    return offset == HiddenStreamHddV2::kBeginMarkOffset || offset == HiddenStreamHddV2::kEndMarkOffset;
}

std::uint16_t Length(const Area& area, unsigned at)
{
    return static_cast<std::uint16_t>(area[at] | (area[at + 1] << 8));
}

// Every byte of [from, to) that lies in [low, high) is erased; the save
// mark's bytes do not count.
bool Erased(const Area& area, unsigned from, unsigned to, unsigned low = 0, unsigned high = kAreaSize)
{
    for (unsigned i = std::max(from, low); i < std::min(to, high); ++i)
        if (area[i] != kErased && !IsMarkByte(i))
            return false;
    return true;
}

bool ValidEnum(std::uint8_t byte)
{
    return byte >= 0xF0 || (byte & 0x0F) == 0;
}

// The slot's value bytes, as the current store reads them, are well formed.
// `strict`: as the conversion writes them (a bool true or false at its
// first step, nothing after a text's end).
bool ValueWellFormed(const Area& area, const SlotDescriptor& slot, bool strict, unsigned low, unsigned high)
{
    const unsigned value = slot.offset + 1u;
    const unsigned end = slot.offset + slot.size;
    switch (slot.kind)
    {
    case SlotKind::Bool:
        if (value < low || value >= high)
            return true;
        return strict ? area[value] == kChangedTrue || area[value] == kStoredFalse
                      : TriStateByte::PositionOf(area[value]) >= 0;
    case SlotKind::Enum:
        return value < low || value >= high || ValidEnum(area[value]);
    case SlotKind::UInt16:
    case SlotKind::Raw:
        return true;
    case SlotKind::String:
    case SlotKind::Blob:
    {
        const std::uint16_t length = Length(area, value);
        if (length > slot.size - 3u)
            return false;
        return !strict || Erased(area, value + 2u + length, end, low, high);
    }
    case SlotKind::End:
        break;
    }
    return true;
}

// One slot, judged within [low, high). Its flag and length may lie outside
// that range: a value in two sectors is read as a whole.
bool SlotReads(const Area& area, const SlotDescriptor& slot, bool strict, unsigned low, unsigned high)
{
    const unsigned end = slot.offset + slot.size;
    if (end <= low || slot.offset >= high)
        return true;
    // The second part of a value that began in the sector before: when the
    // conversion reset it, its part here is erased, whatever the part before holds.
    if (slot.offset < low && Erased(area, slot.offset, end, low, high))
        return true;
    // VERSION and the owner table keep no changed flag: their flag bytes
    // are the save mark's.
    if (IsMarkByte(slot.offset))
    {
        if (slot.kind != SlotKind::String)
            return true;
        const std::uint16_t length = Length(area, slot.offset + 1u);
        if (length == 0xFFFF)
            return Erased(area, slot.offset, end, low, high);
        return ValueWellFormed(area, slot, strict, low, high);
    }
    const std::uint8_t flag = area[slot.offset];
    if (flag == kErased)
        return Erased(area, slot.offset, end, low, high);
    if (strict ? flag != kChangedTrue : TriStateByte::PositionOf(flag) < 0)
        return false;
    return ValueWellFormed(area, slot, strict, low, high);
}

bool AllSlotsRead(const Area& area, bool strict, unsigned low, unsigned high)
{
    const SlotDescriptor* slots = SlotTable::Entries();
    for (int i = 0; i < SlotTable::kSlotCount; ++i)
        if (!SlotReads(area, slots[i], strict, low, high))
            return false;
    return true;
}

} // namespace

Version ReadVersion(const Area& area)
{
    const std::uint16_t length = Length(area, kVersionLength);
    if (length == 0 || length == 0xFFFF)
        return Version::Absent;
    if (length > kVersionMax)
        return Version::Damaged;
    const std::string text(reinterpret_cast<const char*>(area.data() + kVersionText), length);
    if (text[0] == '\0')
        return Version::Started;
    std::wstring wide(text.begin(), text.end());
    if (wide == kConvertingVersion)
        return Version::Converting;
    std::size_t i = 0;
    int number = 0;
    for (; i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9'; ++i)
        number = number * 10 + (text[i] - '0');
    if (i == 0 || i >= text.size() || text[i] != ';' || text[0] == '0')
        return Version::Damaged;
    if (number < 4)
        return Version::Older;
    return number == 4 ? Version::Current : Version::Newer;
}

Layout SectorLayout(const Area& area, unsigned sector)
{
    const unsigned low = sector * kSectorSize;
    const unsigned high = low + kSectorSize;
    if (Erased(area, low, high))
        return Layout::Blank;
    return AllSlotsRead(area, true, low, high) ? Layout::Converted : Layout::Older;
}

bool ReadsAsCurrentLayout(const Area& area)
{
    return AllSlotsRead(area, false, 0, kAreaSize);
}

std::uint64_t CurrentChunks(int index)
{
    const SlotDescriptor& slot = SlotTable().Find(index);
    std::uint64_t chunks = 0;
    if (SlotTable::HasSlot(slot))
        for (unsigned chunk = slot.offset / kChunkSize;
             chunk * kChunkSize < unsigned(slot.offset) + slot.size; ++chunk)
            chunks |= std::uint64_t(1) << chunk;
    return chunks;
}

bool ChunkErased(const Area& area, unsigned chunk)
{
    return Erased(area, chunk * kChunkSize, (chunk + 1) * kChunkSize);
}

std::uint64_t OlderChunks(int index)
{
    const LegacyPropertyLayout::Slot* slot = LegacyPropertyLayout::Find(index);
    if (!slot)
        return 0;
    const unsigned end =
        slot->position + slot->size + (slot->encoding == LegacyPropertyLayout::Encoding::Text ? 2u : 0u);
    std::uint64_t chunks = 0;
    for (unsigned chunk = slot->position / kChunkSize; chunk * kChunkSize < end; ++chunk)
        chunks |= std::uint64_t(1) << chunk;
    return chunks;
}

bool OlderValueMeetsSaveMark(const Area& area, int index)
{
    const LegacyPropertyLayout::Slot* slot = LegacyPropertyLayout::Find(index);
    if (!slot)
        return false;
    unsigned from = slot->position;
    unsigned to = slot->position + slot->size;
    if (slot->encoding == LegacyPropertyLayout::Encoding::Text)
    {
        const std::uint16_t length = Length(area, slot->position);
        if (length == 0 || length == 0xFFFF)
            return false;
        from = slot->position + 2u;
        to = from + std::min<unsigned>(length, slot->size);
    }
    // A character of the older text is never one of the mark's bytes; a
    // mark byte there is the mark's doing.
    for (unsigned offset : {HiddenStreamHddV2::kBeginMarkOffset, HiddenStreamHddV2::kEndMarkOffset})
        if (offset >= from && offset < to && TriStateByte::PositionOf(area[offset]) >= 0)
            return true;
    return false;
}

std::wstring SectorList(unsigned sectors)
{
    std::wstring text;
    for (unsigned sector = 0; sector < kSectorCount; ++sector)
        if (sectors & (1u << sector))
            text += (text.empty() ? L"" : L", ") + std::to_wstring(sector);
    return text.empty() ? std::wstring(L"none") : text;
}

} // namespace SettingsAreaSurvey
