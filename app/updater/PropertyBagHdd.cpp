// Reading the older settings layout.
#include "PropertyBagHdd.h"

#include "ErrorLogging.h"
#include "HiddenStream.h"
#include "LegacyPropertyLayout.h"
#include "PropertyIndex.h"
#include "StoreResults.h"

#include <algorithm>
#include <vector>

namespace
{

using namespace LegacyPropertyLayout;

constexpr std::uint32_t kVersionPosition = 6606;
// The one slot below 256 whose own position number is a valid value.
constexpr std::uint32_t kExemptPosition = 2;

ErrorLogging* Log()
{
    return ErrorLogging::GetInstance();
}

std::uint32_t Hex(HRESULT hr)
{
    return static_cast<std::uint32_t>(hr);
}

bool IsNotSetByte(std::uint8_t byte)
{
    return byte == 0x00 || byte == 0xFF;
}

bool IsSmallNumber(const Slot& slot)
{
    return slot.encoding == Encoding::SmallNumber;
}

} // namespace

HRESULT PropertyBagHdd::Init(HiddenStream* stream, std::uint32_t baseLow, std::uint32_t baseHigh,
                             int changedFlagsIndex, unsigned sectorSize, unsigned, int reserved,
                             ProgressCallback progress, int ownerIndex)
{
    return PropertyBag::Init(stream, baseLow, baseHigh, changedFlagsIndex, sectorSize, kIndexBound, reserved,
                             progress, ownerIndex);
}

HRESULT PropertyBagHdd::ReadAt(std::uint32_t position, std::uint32_t& size, void* buffer, bool text)
{
    if (!m_pStream)
    {
        ErrorLogging::Log(Log(), L"PropertyBag.GetProperty - error m_pStream is null returning: 0x%08X",
                          Hex(E_INIT_PROPBAG));
        return E_INIT_PROPBAG;
    }
    if (versionState_ != VersionState::Same && position != kVersionPosition)
    {
        const bool newer = versionState_ == VersionState::Newer;
        const HRESULT hr = newer ? E_STORE_VERSION_NEWER : E_STORE_VERSION_OLDER;
        ErrorLogging::Log(
            Log(),
            newer ? L"PropertyBag.GetProperty - error database version is newer returning: 0x%08X"
                  : L"PropertyBag.GetProperty - error database version is older returning: 0x%08X",
            Hex(hr));
        return hr;
    }
    const Slot* slot = AtPosition(position);
    if (!slot || size > slot->size)
    {
        ErrorLogging::Log(Log(), L"PropertyBagHdd.GetProperty - invalid property prop returning: 0x%08X",
                          Hex(E_PARAM_RANGE));
        return E_PARAM_RANGE;
    }
    if (size == 0)
        return S_OK;

    // The sectors that hold the value (and, for a text, its length before it).
    const std::uint32_t lead = text ? 2u : 0u;
    const std::uint32_t first = position / sectorSize_;
    const std::uint32_t last = (position + lead + size - 1u) / sectorSize_;
    const std::uint32_t offset = position - first * sectorSize_;
    std::vector<std::uint8_t> span;
    span.reserve((last - first + 1u) * sectorSize_);
    std::vector<std::uint8_t> sector(sectorSize_);
    for (std::uint32_t number = first; number <= last; ++number)
    {
        std::uint64_t at = 0;
        std::uint32_t got = 0;
        HRESULT hr =
            m_pStream->Seek(static_cast<std::int64_t>(baseOffset_ + std::uint64_t(number) * sectorSize_),
                            HiddenStream::SeekSet, &at);
        if (SUCCEEDED(hr))
            hr = m_pStream->Read(sector.data(), sectorSize_, &got);
        if (FAILED(hr))
            return hr;
        if (number == first)
        {
            // A sector that starts with 0 marks the small values it holds as
            // unset by their own position number.
            if (sector[0] == 0 && sector[offset] == position && position != kExemptPosition)
                return E_PROP_NOT_SET;
            span.insert(span.end(), sector.begin() + offset, sector.end());
        }
        else
        {
            span.insert(span.end(), sector.begin(), sector.end());
        }
    }

    auto* out = static_cast<std::uint8_t*>(buffer);
    if (text)
    {
        const std::uint32_t length = span[0] | (span[1] << 8);
        if (length == 0 || length == 0xFFFF || IsNotSetByte(span[2]))
            return E_PROP_NOT_SET;
        size = std::min(size, length);
        std::copy(span.begin() + 2, span.begin() + 2 + size, out);
        return S_OK;
    }
    std::copy(span.begin(), span.begin() + size, out);
    // Only the value's first byte tells whether it is set: a later byte at the
    // start of a sector is just part of the value.
    return IsNotSetByte(span[0]) ? E_PROP_NOT_SET : S_OK;
}

HRESULT PropertyBagHdd::GetProperty(int index, std::uint32_t& size, void* buffer)
{
    const Slot* slot = Find(index);
    if (!slot)
        return E_PROP_NOT_SET;
    size = std::min(size, slot->size);
    return ReadAt(slot->position, size, buffer, false);
}

HRESULT PropertyBagHdd::GetIntProperty(int index, int& value)
{
    value = 0;
    const Slot* slot = Find(index);
    if (!slot)
        return E_PROP_NOT_SET;
    if (IsSmallNumber(*slot))
    {
        std::uint8_t byte = 0;
        std::uint32_t size = 1;
        const HRESULT hr = GetProperty(index, size, &byte);
        value = byte;
        return hr;
    }
    if (index == PRIVATE_CLOSED_GRACEFULL)
    {
        std::wstring text;
        const HRESULT hr = GetStringProperty(index, text);
        if (SUCCEEDED(hr))
            value = text == L"true" ? 1 : 0;
        return hr;
    }
    // Never more than the four bytes the value holds.
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    std::uint32_t size = std::min<std::uint32_t>(slot->size, 4u);
    const HRESULT hr = ReadAt(slot->position, size, bytes, false);
    value = static_cast<int>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                             std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
    return hr;
}

HRESULT PropertyBagHdd::GetStringProperty(int index, std::wstring& text)
{
    text.clear();
    if (Codes(index))
        return GetEnumProperty(index, text);
    const Slot* slot = Find(index);
    if (!slot)
        return E_PROP_NOT_SET;
    std::vector<std::uint8_t> bytes(slot->size);
    std::uint32_t size = slot->size;
    const HRESULT hr = ReadAt(slot->position, size, bytes.data(), slot->encoding == Encoding::Text);
    if (FAILED(hr))
        return hr;
    if (slot->size == 1)
    {
        if (bytes[0] == 1)
            text = L"false";
        else if (bytes[0] == 2)
            text = L"true";
        else
            return E_BAD_FLAG;
        return S_OK;
    }
    // One character per byte, so that the current store, which keeps the low
    // byte of each character, receives the very same bytes.
    for (std::uint32_t i = 0; i < size && bytes[i] != 0; ++i)
        text.push_back(static_cast<wchar_t>(bytes[i]));
    return S_OK;
}

HRESULT PropertyBagHdd::GetEnumProperty(int index, std::wstring& text)
{
    text.clear();
    const CodeTable* table = Codes(index);
    if (!table)
        return E_INVALIDARG;
    std::uint8_t code = 0;
    std::uint32_t size = 1;
    const HRESULT hr = GetProperty(index, size, &code);
    if (hr == E_PROP_NOT_SET)
    {
        switch (table->whenNotSet)
        {
        case WhenNotSet::DefaultPass:
            text = L"DEFAULT_PASS";
            return S_OK;
        case WhenNotSet::EmptyText:
            return S_OK;
        case WhenNotSet::EmptyTextAndNotSet:
        case WhenNotSet::NotSet:
            return E_PROP_NOT_SET;
        }
    }
    if (FAILED(hr))
        return hr;
    if (code < table->firstCode || code >= table->firstCode + table->count)
        return E_UNEXPECTED;
    text = table->texts[code - table->firstCode];
    return S_OK;
}
