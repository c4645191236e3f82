// The device list handed to callers; they release it.
#pragma once

#include "IDeviceList.h"
#include "status/UsbDev.h"

#include <deque>

class DeviceList : public IDeviceList
{
public:
    void Release() override;
    IUsbDev* GetDevice(unsigned index) override;
    int GetCount() override;

    void Add(std::string letters);

private:
    // A deque keeps entry addresses stable while the list grows.
    std::deque<UsbDev> devices_;
};
