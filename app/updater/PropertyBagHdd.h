// The older settings store on the drive's hidden area, read only: each
// property at a fixed position with a fixed size, read through the sectors
// of a HiddenStreamHdd.
#pragma once

#include "PropertyBag.h"

class PropertyBagHdd : public PropertyBag
{
public:
    static constexpr unsigned kIndexBound = 12226;
    // A flag slot that holds neither 1 nor 2.
    static constexpr HRESULT E_BAD_FLAG = static_cast<HRESULT>(0x8004030Du);

    // The index bound is the layout's, whatever is given.
    HRESULT Init(HiddenStream* stream, std::uint32_t baseLow, std::uint32_t baseHigh, int changedFlagsIndex,
                 unsigned sectorSize, unsigned indexBound, int reserved, ProgressCallback progress,
                 int ownerIndex) override;

    HRESULT GetProperty(int index, std::uint32_t& size, void* buffer) override;
    HRESULT GetIntProperty(int index, int& value) override;
    HRESULT GetStringProperty(int index, std::wstring& text) override;
    HRESULT GetEnumProperty(int index, std::wstring& text);

    // The one read path: `size` bytes of the slot at `position` (for a text,
    // at most its stored length, which `size` then reports). A value whose
    // first byte is 0 or 0xFF is not set; its bytes are copied all the same.
    HRESULT ReadAt(std::uint32_t position, std::uint32_t& size, void* buffer, bool text);
};
