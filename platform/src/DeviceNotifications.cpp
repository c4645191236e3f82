// The device-change notification service's slot; this machine hears the
// simulated host's broadcasts.
#include "platform/DeviceNotifications.h"

#include "ServiceSlot.h"
#include "SimDeviceNotifications.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(DeviceNotifications, std::make_shared<SimDeviceNotifications>())

DeviceChangeSink::~DeviceChangeSink() = default;

DeviceNotifications::~DeviceNotifications() = default;

} // namespace platform
