// The listener interface of the drive watcher: a drive letter arrived, is
// about to be removed (the listener may refuse) or has gone.
#pragma once

#include <cstdint>

// A drive letter, upper-cased by clearing bit 5, carried as a 32-bit value.
using DEVICEHANDLE = std::uint32_t;

class ISimpleDeviceNotification
{
public:
    virtual void DeviceArrived(DEVICEHANDLE hDeviceHandle) = 0;
    virtual void DeviceRemoved(DEVICEHANDLE hDeviceHandle) = 0;
    // False refuses the removal.
    virtual bool DeviceQueryRemove(DEVICEHANDLE hDeviceHandle) = 0;
    // Kept for implementers; the watcher never calls it.
    virtual void DeviceChanged(DEVICEHANDLE hDeviceHandle) = 0;

protected:
    // Listeners are owned by whoever registers them, never deleted through
    // this interface.
    ~ISimpleDeviceNotification() = default;
};
