// The enum nibble byte of the settings store.
#include "EnumNibble.h"

// Decoding lets a high nibble other than F override the low one, so encoding can sometimes replace
// a stored code by clearing bits alone.
int EnumNibble::Decode() const
{
    if (byte_ == 0xFF)
        return -1;
    if (byte_ < 0xF0)
        return 15 - (byte_ >> 4);
    return 15 - (byte_ & 0x0F);
}

void EnumNibble::Encode(int code)
{
    if (code > 15)
        return;
    if (code < 0)
    {
        byte_ = 0xFF;
        return;
    }
    const std::uint8_t low = static_cast<std::uint8_t>(0xF0 | (15 - code));
    const std::uint8_t high = static_cast<std::uint8_t>((15 - code) << 4);
    // From 0xFC (code 3) to code 12, low form 0xF3 would need bits set again, while high form 0x30
    // only clears bits, so 0x30 is stored.
    if ((byte_ & low) == low)
        byte_ = low;
    else if ((byte_ & high) == high)
        byte_ = high;
    else
        byte_ = low;
}
