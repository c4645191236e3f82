// The settings store opening a hidden-area image that another program, an
// older version or a damaged flash left behind: every property read in every
// form, the owner table dumped, then one change flushed over it.
//
// Input: the area's first bytes; the rest of the 12,288 stays erased (0xFF).
#include "PropertyBagHddV2.h"
#include "StoreTestSupport.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    storetest::Flash flash = storetest::ErasedFlash();
    std::memcpy(flash.data(), data, std::min(size, flash.size()));
    storetest::BoundFake bound(flash);
    PropertyBagHddV2 bag;
    if (FAILED(bag.Init(&bound.proxy, nullptr)))
        return 0;

    for (int index = -1; index <= SlotTable::kTotalProperties; ++index)
    {
        std::wstring text;
        bag.GetStringProperty(index, text);
        bag.GetEnumText(index, text);
        bag.GetBoolPropertyAsString(index, text);
        int value = 0;
        bag.GetIntProperty(index, value);
        bool flag = false;
        bag.GetChangedFlag(index, flag);
        bag.IsOwnerTLX(index, flag);

        // Buffers of exactly the size the call is told, on the heap, so that
        // a byte written past them is caught. GetPropertyW counts characters
        // for the access-control lists and bytes for the rest: a buffer of
        // that many characters serves both.
        for (std::uint32_t capacity : {1u, 64u, 2048u})
        {
            std::vector<std::uint8_t> bytes(capacity);
            std::uint32_t length = capacity;
            bag.GetProperty(index, length, bytes.data());
            std::vector<wchar_t> wide(capacity);
            length = capacity;
            bag.GetPropertyW(index, length, wide.data());
            length = capacity;
            bag.GetStringPropertyW(index, length, wide.data());
        }
    }
    bag.DumpPropertiesOwner();

    // A change on top of whatever was there: the flush reads the commit marks
    // and decides which blocks to erase from the image's own bytes.
    bag.SetStringProperty(USER_EMAIL, L"user@example.com");
    bag.SetChangedFlag(OSS_ENABLED, true);
    return 0;
}
