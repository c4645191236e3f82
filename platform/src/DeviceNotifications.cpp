// The device-change notification service's slot; a host backend provides it.
#include "platform/DeviceNotifications.h"

#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_HOST_SERVICE(DeviceNotifications)

DeviceChangeSink::~DeviceChangeSink() = default;

DeviceNotifications::~DeviceNotifications() = default;

} // namespace platform
