// The volume control service's slot; a host backend provides it.
#include "platform/VolumeControl.h"

#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_HOST_SERVICE(VolumeControl)

VolumeControl::~VolumeControl() = default;

} // namespace platform
