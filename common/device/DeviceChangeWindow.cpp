// The drive watcher's hidden window on the watcher's thread.
#include "DeviceChangeWindow.h"

#include "UsbAdapterLightPrivate.h"

#include <QCoreApplication>

namespace usbadapter
{

namespace
{

// Carries volume changes from the platform to the watcher. Broadcasts go straight to the owner
// through onDeviceChange, while PostNotify wraps a device event and a letter in this event type
// and queues it, so that event() calls the owner's listeners later on this object's thread. Detach
// cuts both paths by ending the subscription and clearing the owner.
class NotifyEvent : public QEvent
{
public:
    NotifyEvent(std::uint32_t deviceEvent, DEVICEHANDLE letter)
        : QEvent(DeviceChangeWindow::NotifyEventType()), deviceEvent(deviceEvent), letter(letter)
    {
    }

    const std::uint32_t deviceEvent;
    const DEVICEHANDLE letter;
};

} // namespace

DeviceChangeWindow::DeviceChangeWindow(UsbAdapterLightPrivate* owner) : owner_(owner)
{
    setObjectName(QStringLiteral("WinNotif"));
}

DeviceChangeWindow::~DeviceChangeWindow()
{
    Detach();
}

QEvent::Type DeviceChangeWindow::NotifyEventType()
{
    // QEvent::User is 1000 and 0x492 is 1170, so the type is 2170, inside Qt's range for custom
    // events.
    return static_cast<QEvent::Type>(QEvent::User + kNotifyMessage);
}

bool DeviceChangeWindow::Subscribe()
{
    subscription_ = platform::DeviceNotifications::instance().subscribe(this, this);
    subscribed_ = subscription_ != 0;
    return subscribed_;
}

void DeviceChangeWindow::Detach()
{
    if (subscribed_)
    {
        platform::DeviceNotifications::instance().unsubscribe(subscription_);
        subscribed_ = false;
    }
    // Events queued earlier may still arrive; without an owner they are consumed and no listener
    // is called.
    owner_ = nullptr;
}

void DeviceChangeWindow::PostNotify(std::uint32_t deviceEvent, DEVICEHANDLE letter)
{
    QCoreApplication::postEvent(this, new NotifyEvent(deviceEvent, letter));
}

bool DeviceChangeWindow::onDeviceChange(const platform::VolumeBroadcast& broadcast)
{
    // Read once, so that the test and the call use the same pointer even if Detach clears owner_
    // in between.
    UsbAdapterLightPrivate* owner = owner_;
    return owner ? owner->OnDeviceChange(broadcast) : true;
}

bool DeviceChangeWindow::event(QEvent* e)
{
    if (e->type() != NotifyEventType())
        return QObject::event(e);
    const auto* notify = static_cast<const NotifyEvent*>(e);
    if (UsbAdapterLightPrivate* owner = owner_)
        owner->NotifyListeners(notify->deviceEvent, notify->letter);
    return true;
}

} // namespace usbadapter
