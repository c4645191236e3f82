// The fixed layout of the drive's settings in the hidden area: 92 slots and an
// end marker, in offset order. Other programs read the same bytes, so neither
// an offset nor a size may ever change.
#pragma once

#include <cstdint>

enum class SlotKind : std::uint8_t
{
    Bool,
    Enum,
    UInt16,
    String,
    Blob,
    Raw,
    End
};

struct SlotDescriptor
{
    std::uint16_t offset; // of the changed flag; the value follows at offset + 1
    std::uint16_t size;   // flag included
    SlotKind kind;
    std::uint8_t index; // property index; 144 for the end marker
};

class SlotTable
{
public:
    static constexpr int kSlotCount = 92;
    // The index of the end marker and the number of property indexes.
    static constexpr int kTotalProperties = 144;

    // The slot of a property index, or the end marker when it has none (any
    // index outside 0 to 143 included).
    const SlotDescriptor& Find(int index) const;
    bool IsBool(int index) const;
    bool IsEnum(int index) const;
    bool IsString(int index) const;
    static bool HasSlot(const SlotDescriptor& slot) { return slot.kind != SlotKind::End; }

    // The 92 slots and the end marker, in offset order.
    static const SlotDescriptor* Entries();
    static int EntryCount() { return kSlotCount + 1; }
};
