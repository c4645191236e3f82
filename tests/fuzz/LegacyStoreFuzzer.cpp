// The older settings store on a drive that an older application (or a damaged
// flash) left behind: every property read through every getter, then the
// whole area converted into the current store on an in-memory drive.
//
// Input: the area's first bytes; the rest of the 12,288 stays erased (0xFF).
#include "DeviceWrapper.h"
#include "HiddenStreamHdd.h"
#include "LegacyPropertyLayout.h"
#include "PropertyBagHdd.h"
#include "PropertyBagHddV2.h"
#include "StoreTestSupport.h"
#include "UpgradeToPropertyBagHddV2.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    storetest::Flash flash = storetest::ErasedFlash();
    std::memcpy(flash.data(), data, std::min(size, flash.size()));
    storetest::BoundFake bound(flash);

    {
        HiddenStreamHdd stream(&bound.proxy, 256);
        if (FAILED(stream.Init()))
            std::abort(); // the in-memory drive always answers
        PropertyBagHdd bag;
        bag.Init(&stream, 0, 0, 64, 256, 200, 3, nullptr, 122);
        for (int index = -1; index <= 145; ++index)
        {
            int value = 0;
            bag.GetIntProperty(index, value);
            std::wstring text;
            if (SUCCEEDED(bag.GetStringProperty(index, text)))
            {
                const LegacyPropertyLayout::Slot* slot = LegacyPropertyLayout::Find(index);
                if (slot && slot->size > 1 && text.size() > slot->size)
                    std::abort(); // a text never outgrows its slot
            }
            for (std::uint32_t capacity : {1u, 4u, 320u})
            {
                std::vector<std::uint8_t> bytes(capacity);
                std::uint32_t length = capacity;
                bag.GetProperty(index, length, bytes.data());
                if (length > capacity)
                    std::abort();
            }
        }
    }

    PropertyBagHddV2 store;
    store.Init(&bound.proxy, nullptr);
    store.MarkInitialised();
    UpgradeToPropertyBagHddV2(store, &bound.proxy);
    return 0;
}
