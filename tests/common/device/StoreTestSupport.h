// A device proxy bound to a fake flash device, for the settings store's tests
// and benchmark.
#pragma once

#include "DeviceWrapper.h"
#include "FakeHiddenDevice.h"

#include <memory>

namespace storetest
{

struct BoundFake
{
    explicit BoundFake(const Flash& flash = ErasedFlash()) : device(flash) { proxy.AttachObject(&device); }
    ~BoundFake() { proxy.Unload(); }

    FakeHiddenDevice device;
    DeviceWrapper proxy;
};

} // namespace storetest
