// A list of devices handed out by the device library; the receiver releases it.
#pragma once

#include "IUsbDev.h"

class IDeviceList
{
public:
    IDeviceList() = default;
    IDeviceList(const IDeviceList&) = default;
    IDeviceList(IDeviceList&&) = default;
    IDeviceList& operator=(const IDeviceList&) = default;
    IDeviceList& operator=(IDeviceList&&) = default;

    // Destroys the list and its entries.
    virtual void Release() = 0;
    // Null when index is not below the count.
    virtual IUsbDev* GetDevice(unsigned index) = 0;
    virtual int GetCount() = 0;
    virtual ~IDeviceList() = default;
};
