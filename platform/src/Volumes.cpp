// The volume service's slot; a host backend provides it.
#include "platform/Volumes.h"

#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_HOST_SERVICE(Volumes)

Volumes::~Volumes() = default;

} // namespace platform
