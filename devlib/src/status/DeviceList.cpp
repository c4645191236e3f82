// The device list handed to callers.
#include "status/DeviceList.h"

// Hands out pointers into its own entries, so releasing the list, which must be heap-allocated,
// ends them all.
void DeviceList::Release()
{
    delete this;
}

IUsbDev* DeviceList::GetDevice(unsigned index)
{
    return index < devices_.size() ? &devices_[index] : nullptr;
}

int DeviceList::GetCount()
{
    return static_cast<int>(devices_.size());
}

void DeviceList::Add(std::string letters)
{
    devices_.emplace_back(std::move(letters));
}
