// The system version service's slot; a host backend provides it.
#include "platform/SystemVersion.h"

#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_HOST_SERVICE(SystemVersion)

SystemVersion::~SystemVersion() = default;

} // namespace platform
