// The drive watcher's hidden window: an object on the watcher's creating
// thread that hears the host's volume broadcasts there and carries arrivals
// and removals back to that thread through its event loop.
#pragma once

#include "ISimpleDeviceNotification.h"

#include "platform/DeviceNotifications.h"

#include <QEvent>
#include <QObject>

#include <atomic>
#include <cstdint>

class UsbAdapterLightPrivate;

namespace usbadapter
{

// The message the window posts to itself for each arrived or removed letter.
constexpr int kNotifyMessage = 0x492;

class DeviceChangeWindow : public QObject, public platform::DeviceChangeSink
{
public:
    explicit DeviceChangeWindow(UsbAdapterLightPrivate* owner);
    ~DeviceChangeWindow() override;

    // Starts hearing broadcasts; false leaves the watcher without them.
    bool Subscribe();
    // After this no broadcast and no posted message reaches the owner.
    void Detach();

    // Queues one listener round for the letter on this object's thread.
    void PostNotify(std::uint32_t event, DEVICEHANDLE letter);

    bool onDeviceChange(const platform::VolumeBroadcast& broadcast) override;

    static QEvent::Type NotifyEventType();

protected:
    bool event(QEvent* e) override;

private:
    std::atomic<UsbAdapterLightPrivate*> owner_;
    platform::DeviceNotifications::Subscription subscription_ = 0;
    bool subscribed_ = false;
};

} // namespace usbadapter
