// Lays a hidden area in the older settings layout from (property, value)
// pairs, each at the position the older applications used; the rest stays
// as an erased drive has it (0xFF).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace updatertest
{

class LegacyArea
{
public:
    static constexpr std::size_t kSize = 12288;

    LegacyArea() { bytes.fill(0xFF); }

    LegacyArea& Byte(std::uint32_t position, std::uint8_t value)
    {
        bytes.at(position) = value;
        return *this;
    }
    LegacyArea& Flag(std::uint32_t position, bool value) { return Byte(position, value ? 2 : 1); }
    LegacyArea& Number(std::uint32_t position, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            Byte(position + i, static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    // A 16-bit length, then the bytes.
    LegacyArea& Text(std::uint32_t position, const std::string& text)
    {
        return Length(position, static_cast<std::uint16_t>(text.size())).Raw(position + 2, text);
    }
    LegacyArea& Length(std::uint32_t position, std::uint16_t length)
    {
        Byte(position, static_cast<std::uint8_t>(length));
        return Byte(position + 1, static_cast<std::uint8_t>(length >> 8));
    }
    LegacyArea& Raw(std::uint32_t position, const std::string& raw)
    {
        for (std::size_t i = 0; i < raw.size(); ++i)
            Byte(position + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(raw[i]));
        return *this;
    }
    // What older stores hold in their version slot.
    LegacyArea& OlderVersion() { return Text(6606, "3;120"); }

    std::array<std::uint8_t, kSize> bytes;
};

} // namespace updatertest
