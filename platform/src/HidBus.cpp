// The HID bus service's slot; a host backend provides the bus.
#include "platform/HidBus.h"

#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_HOST_SERVICE(HidBus)

HidBus::~HidBus() = default;

} // namespace platform
