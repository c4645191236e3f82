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
inline std::wstring ReadText(const std::uint8_t* record, std::size_t at, std::size_t size)
{
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
    {
        const wchar_t c = static_cast<wchar_t>(record[at + i] | (record[at + i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// Writes a text field as UTF-16 (characters above U+FFFF do not occur in
// these fields), cut to its slot and zero-filled.
inline void WriteText(std::uint8_t* record, std::size_t at, std::size_t size, const std::wstring& text)
{
    for (std::size_t i = 0; i < size; ++i)
        record[at + i] = 0;
    for (std::size_t i = 0; i < text.size() && 2 * i + 1 < size; ++i)
    {
        record[at + 2 * i] = static_cast<std::uint8_t>(text[i]);
        record[at + 2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(text[i]) >> 8);
    }
}
} // namespace UpdaterConfigRecord
