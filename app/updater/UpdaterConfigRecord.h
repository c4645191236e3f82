// The plain content of Config.enc: one 496-byte record, 31 AES blocks, whose
// first 450 bytes are protected by the SHA-256 digest that follows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace UpdaterConfigRecord
{
constexpr std::size_t kSize = 496;
constexpr std::uint32_t kVersion = 3;

constexpr std::size_t kVersionAt = 0;
constexpr std::size_t kProductNameAt = 4;
constexpr std::size_t kVendorNameAt = 54;
constexpr std::size_t kNameSize = 50;
constexpr std::size_t kProductIdAt = 104;
constexpr std::size_t kVendorIdAt = 114;
constexpr std::size_t kIdSize = 10;
constexpr std::size_t kImageCheckAt = 124;
constexpr std::size_t kImageDigestAt = 125;
constexpr std::size_t kValuesFlagAt = 157;
constexpr std::size_t kValue1At = 158;
constexpr std::size_t kValueSize = 64;
constexpr std::size_t kTargetVersionAt = 350;
constexpr std::size_t kTargetKindAt = 400;
constexpr std::size_t kTextSize = 50;
constexpr std::size_t kDigestAt = 450;
constexpr std::size_t kDigestSize = 32;

static_assert(kVendorNameAt == kProductNameAt + kNameSize && kProductIdAt == kVendorNameAt + kNameSize,
              "name filters");
static_assert(kImageCheckAt == kVendorIdAt + kIdSize && kValuesFlagAt == kImageDigestAt + kDigestSize,
              "image check");
static_assert(kTargetVersionAt == kValue1At + 3 * kValueSize && kDigestAt == kTargetKindAt + kTextSize,
              "values and targets");
static_assert(kSize % 16 == 0 && kDigestAt + kDigestSize + 14 == kSize, "31 whole blocks");

// A UTF-16 text field: up to its first zero character or the end of its slot.
// A surrogate pair becomes the one character it encodes; a lone surrogate is
// kept as it stands.
inline std::wstring ReadText(const std::uint8_t* record, std::size_t at, std::size_t size)
{
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
    {
        const std::uint32_t c = record[at + i] | (record[at + i + 1] << 8);
        if (c == 0)
            break;
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < size)
        {
            const std::uint32_t low = record[at + i + 2] | (record[at + i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000)
            {
                const std::uint32_t code = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                if constexpr (sizeof(wchar_t) >= 4)
                    text.push_back(static_cast<wchar_t>(code));
                else
                {
                    text.push_back(static_cast<wchar_t>(c));
                    text.push_back(static_cast<wchar_t>(low));
                }
                i += 2;
                continue;
            }
        }
        text.push_back(static_cast<wchar_t>(c));
    }
    return text;
}

// The text's UTF-16 code units: a character above U+FFFF takes two.
inline std::u16string ToUtf16(const std::wstring& text)
{
    std::u16string units;
    for (const wchar_t ch : text)
    {
        const std::uint32_t c = static_cast<std::uint32_t>(ch);
        if (c > 0xFFFF && c <= 0x10FFFF)
        {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            units.push_back(static_cast<char16_t>(c));
    }
    return units;
}

// Writes a text field as UTF-16, zero-filled to the end of its slot. False,
// with the slot zero-filled, when the text needs more UTF-16 units than the
// slot holds.
inline bool WriteText(std::uint8_t* record, std::size_t at, std::size_t size, const std::wstring& text)
{
    for (std::size_t i = 0; i < size; ++i)
        record[at + i] = 0;
    const std::u16string units = ToUtf16(text);
    if (2 * units.size() > size)
        return false;
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        record[at + 2 * i] = static_cast<std::uint8_t>(units[i]);
        record[at + 2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
    return true;
}
} // namespace UpdaterConfigRecord
