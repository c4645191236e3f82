// The drive watcher's facade: each call holds a reference on the watcher for
// its duration.
#include "UsbAdapterLight.h"

#include "UsbAdapterLightPrivate.h"

namespace
{

// Used as a temporary, it lives to the end of the full expression, so the watcher's answer is
// already computed when the destructor drops the reference.
class WatcherReference
{
public:
    WatcherReference() : watcher_(UsbAdapterLightPrivate::AddRef()) {}
    ~WatcherReference() { UsbAdapterLightPrivate::Release(); }
    // A copy would call Release a second time for a single AddRef and could destroy the watcher
    // under another user.
    WatcherReference(const WatcherReference&) = delete;
    WatcherReference& operator=(const WatcherReference&) = delete;

    UsbAdapterLightPrivate* operator->() const { return watcher_; }

private:
    UsbAdapterLightPrivate* watcher_;
};

} // namespace

std::atomic<int> UsbAdapterLight::userCount_{0};

UsbAdapterLight* UsbAdapterLight::Instance()
{
    static UsbAdapterLight facade;
    ++userCount_;
    return &facade;
}

int UsbAdapterLight::ReleaseInstance()
{
    int users = userCount_.load();
    // A failed exchange loads the current count into users and the test runs again, so concurrent
    // releases each take one off and the count stops at 0. With two users, the caller that wins
    // gets 1.
    while (users > 0 && !userCount_.compare_exchange_weak(users, users - 1))
    {
    }
    return users > 0 ? users - 1 : 0;
}

void UsbAdapterLight::DeviceArrived(DEVICEHANDLE hDeviceHandle)
{
    // If nobody else holds a reference, the watcher is created and destroyed within this
    // statement. A selection or listener lasts from one facade call to the next only while some
    // other reference keeps the watcher alive.
    WatcherReference()->DeviceArrived(hDeviceHandle);
}

void UsbAdapterLight::DeviceRemoved(DEVICEHANDLE hDeviceHandle)
{
    WatcherReference()->DeviceRemoved(hDeviceHandle);
}

bool UsbAdapterLight::DeviceQueryRemove(DEVICEHANDLE hDeviceHandle)
{
    return WatcherReference()->DeviceQueryRemove(hDeviceHandle);
}

void UsbAdapterLight::DeviceChanged(DEVICEHANDLE) {}

bool UsbAdapterLight::Refresh(bool rescan, ISimpleDeviceNotification* sink)
{
    // The sink runs inside this call, while the temporary still holds its reference, so facade
    // calls made by the sink reach the same watcher.
    return WatcherReference()->Refresh(rescan, sink);
}

bool UsbAdapterLight::SelectDevice(wchar_t letter)
{
    return WatcherReference()->SelectDevice(letter);
}

#ifdef TBM_USBADAPTER_SELECT_BY_MODEL
bool UsbAdapterLight::SelectDeviceByModel(std::uint16_t vendorId, std::uint16_t productId,
                                          const std::wstring& deviceId)
{
    return WatcherReference()->SelectDeviceByModel(vendorId, productId, deviceId);
}
#endif

std::wstring UsbAdapterLight::GetSelectedDeviceSerial()
{
    return WatcherReference()->GetSelectedDeviceSerial();
}

unsigned UsbAdapterLight::GetSelectedDeviceLetters(wchar_t* buffer, unsigned size)
{
    return WatcherReference()->GetSelectedDeviceLetters(buffer, size);
}

std::uint16_t UsbAdapterLight::GetSelectedDeviceVid()
{
    return WatcherReference()->GetSelectedDeviceVid();
}

std::uint16_t UsbAdapterLight::GetSelectedDevicePid()
{
    return WatcherReference()->GetSelectedDevicePid();
}

void UsbAdapterLight::AddListener(ISimpleDeviceNotification* listener)
{
    WatcherReference()->AddListener(listener);
}

void UsbAdapterLight::RemoveListener(ISimpleDeviceNotification* listener)
{
    WatcherReference()->RemoveListener(listener);
}

void UsbAdapterLight::SetRescanSuspended(bool suspended)
{
    WatcherReference()->SetRescanSuspended(suspended);
}
