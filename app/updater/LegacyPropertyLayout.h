// Where the older settings store kept each property in the hidden area, how
// each slot is encoded, and the code tables of its enumerated properties.
#pragma once

#include "HResult.h"

#include <cstdint>

namespace LegacyPropertyLayout
{

enum class Encoding
{
    Flag,        // 1 byte: 1 "false", 2 "true"; 0 and 0xFF not set
    SmallNumber, // 1 byte; 0 and 0xFF not set
    Number,      // 4 bytes little-endian; a first byte of 0 or 0xFF is not set
    Code,        // 1 byte of a code table; 0 and 0xFF not set
    Text,        // 16-bit length, then up to `size` bytes of 8-bit text
    Raw          // the slot's bytes as they are
};

struct Slot
{
    int index;
    std::uint32_t position;
    std::uint32_t size;
    Encoding encoding;
};

// What an enumerated property reads as when its byte is not set.
enum class WhenNotSet
{
    NotSet,             // E_PROP_NOT_SET
    DefaultPass,        // "DEFAULT_PASS", success
    EmptyText,          // the empty text, success
    EmptyTextAndNotSet, // the empty text, E_PROP_NOT_SET
};

struct CodeTable
{
    int index;
    int firstCode;
    int count;
    const wchar_t* const* texts;
    WhenNotSet whenNotSet;
};

// The slot of a property index; null when the older layout has none.
const Slot* Find(int index);
// The slot that starts at a position; null when none does.
const Slot* AtPosition(std::uint32_t position);
// The code table of an enumerated property; null for any other index.
const CodeTable* Codes(int index);
// Every slot, in position order.
const Slot* Slots(int* count);

} // namespace LegacyPropertyLayout
