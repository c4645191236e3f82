// The drive watcher as the rest of the process sees it: one facade that
// answers the selected drive's letters, serial number and ids and passes
// drive arrivals and removals on to registered listeners.
#pragma once

#include "ISimpleDeviceNotification.h"

#include <atomic>
#include <cstdint>
#include <string>

class UsbAdapterLight final : public ISimpleDeviceNotification
{
public:
    // The facade counts its users; neither call creates nor destroys the
    // watcher behind it.
    static UsbAdapterLight* Instance();
    // Answers the users left.
    static int ReleaseInstance();

    void DeviceArrived(DEVICEHANDLE hDeviceHandle) override;
    void DeviceRemoved(DEVICEHANDLE hDeviceHandle) override;
    bool DeviceQueryRemove(DEVICEHANDLE hDeviceHandle) override;
    void DeviceChanged(DEVICEHANDLE hDeviceHandle) override;

    // Rebuilds the model when asked, selects again, then tells sink about
    // every known letter.
    bool Refresh(bool rescan, ISimpleDeviceNotification* sink);
    // Selects the USB drive that owns a unit or volume with this letter.
    bool SelectDevice(wchar_t letter);
#ifdef TBM_USBADAPTER_SELECT_BY_MODEL
    // Selects the first drive with these ids (0 or empty: any) and a unit;
    // true only when that unit has a volume.
    bool SelectDeviceByModel(std::uint16_t vendorId, std::uint16_t productId, const std::wstring& deviceId);
#endif
    // Empty when nothing is selected.
    std::wstring GetSelectedDeviceSerial();
    // The selected drive's letters, units in order. A buffer with room for
    // more gets a terminating NUL; otherwise exactly size letters.
    unsigned GetSelectedDeviceLetters(wchar_t* buffer, unsigned size);
    std::uint16_t GetSelectedDeviceVid();
    std::uint16_t GetSelectedDevicePid();
    // Listeners are called on the watcher's thread, in registration order.
    void AddListener(ISimpleDeviceNotification* listener);
    // After it returns the listener is never called again; a round of calls
    // under way goes on with the listener after it.
    void RemoveListener(ISimpleDeviceNotification* listener);
    // While set, arrivals and removals still reach the listeners but no
    // longer rebuild the model.
    void SetRescanSuspended(bool suspended);

private:
    friend class UsbAdapterLightStartup;

    UsbAdapterLight() = default;

    static std::atomic<int> userCount_;
};
