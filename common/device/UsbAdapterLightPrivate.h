// The drive watcher's process-wide state: the model of USB drives, the
// selected drive, the listeners and the hidden window that hears broadcasts.
#pragma once

#include "ISimpleDeviceNotification.h"
#include "UsbDeviceModel.h"

#include "platform/DeviceNotifications.h"
#include "platform/SystemVersion.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace usbadapter
{
class DeviceChangeWindow;
}

class QObject;

class UsbAdapterLightPrivate final : public ISimpleDeviceNotification
{
public:
    // Takes a reference, creating the watcher on the calling thread when
    // there is none; its window and listener calls stay on that thread.
    static UsbAdapterLightPrivate* AddRef();
    // Drops a reference and answers those left; the last one destroys the
    // watcher.
    static int Release();

    // The watcher itself is the first listener: it rebuilds the model before
    // anyone else hears of an arrival or a removal.
    void DeviceArrived(DEVICEHANDLE hDeviceHandle) override;
    void DeviceRemoved(DEVICEHANDLE hDeviceHandle) override;
    bool DeviceQueryRemove(DEVICEHANDLE hDeviceHandle) override;
    void DeviceChanged(DEVICEHANDLE hDeviceHandle) override;

    bool Refresh(bool rescan, ISimpleDeviceNotification* sink);
    bool SelectDevice(wchar_t letter);
#ifdef TBM_USBADAPTER_SELECT_BY_MODEL
    bool SelectDeviceByModel(std::uint16_t vendorId, std::uint16_t productId, const std::wstring& deviceId);
#endif
    std::wstring GetSelectedDeviceSerial();
    unsigned GetSelectedDeviceLetters(wchar_t* buffer, unsigned size);
    std::uint16_t GetSelectedDeviceVid();
    std::uint16_t GetSelectedDevicePid();
    void AddListener(ISimpleDeviceNotification* listener);
    void RemoveListener(ISimpleDeviceNotification* listener);
    void SetRescanSuspended(bool suspended);

    // A volume broadcast, on the window's thread. Answers false to refuse a
    // query-remove.
    bool OnDeviceChange(const platform::VolumeBroadcast& broadcast);
    // Calls the listeners in registration order for one letter; false when
    // one refused a query-remove (later listeners are then not asked).
    bool NotifyListeners(std::uint32_t event, DEVICEHANDLE letter);

    // The hidden window, null when it could not be set up.
    QObject* Window() const;

private:
    UsbAdapterLightPrivate();
    explicit UsbAdapterLightPrivate(const platform::WindowsVersion& version);
    ~UsbAdapterLightPrivate();
    UsbAdapterLightPrivate(const UsbAdapterLightPrivate&) = delete;
    UsbAdapterLightPrivate& operator=(const UsbAdapterLightPrivate&) = delete;

    void ClearSelection();
    void RefreshWithRetries();
    bool EnumerateDevices();

    const bool vista_;
    const bool windows8_;

    usbadapter::UsbDeviceModel model_;

    wchar_t selectedLetter_ = 0;
    int selectedDevice_ = -1;
    int selectedDisk_ = -1;
    int selectedVolume_ = -1;

    usbadapter::DeviceChangeWindow* window_ = nullptr;
    std::vector<ISimpleDeviceNotification*> listeners_;
    // Positions of the listener rounds under way (a listener may run a
    // nested event loop that starts another round); a removal moves each
    // back so that every round goes on with the listener after it.
    std::vector<std::ptrdiff_t*> rounds_;

    // Guarded by the process-wide mutex of the singleton pointer, not by lock_.
    int refCount_ = 0;
    // Recursive: listeners and sinks may call back into the watcher.
    std::recursive_mutex lock_;
    bool rescanSuspended_ = false;
};
