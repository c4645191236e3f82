// The volume control service's slot; this machine controls the simulated
// host's volumes.
#include "platform/VolumeControl.h"

#include "ServiceSlot.h"
#include "SimVolumeControl.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(VolumeControl, std::make_shared<SimVolumeControl>())

VolumeControl::~VolumeControl() = default;

} // namespace platform
