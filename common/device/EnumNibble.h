// One byte holding an enum code from 1 to 15 as 15 - code in either nibble, so
// that a code change can often be written by clearing bits only.
#pragma once

#include <cstdint>

class EnumNibble
{
public:
    explicit EnumNibble(std::uint8_t byte) : byte_(byte) {}

    // The code, or -1 when not set (0xFF).
    int Decode() const;
    // code 0 to 15 against the current byte: the low form when reachable by
    // clearing bits, else the high form when reachable, else the low form
    // (which needs an erase). A code above 15 leaves the byte; a negative
    // code makes it not set.
    void Encode(int code);
    std::uint8_t GetFirstByte() const { return byte_; }

private:
    std::uint8_t byte_;
};
