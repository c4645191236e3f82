// The volume service's slot; this machine's volumes are the simulated host's.
#include "platform/Volumes.h"

#include "ServiceSlot.h"
#include "SimVolumes.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(Volumes, std::make_shared<SimVolumes>())

Volumes::~Volumes() = default;

} // namespace platform
