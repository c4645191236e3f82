// The host identity service's slot; this machine answers it itself.
#include "platform/HostIdentity.h"

#include "LinuxHostIdentity.h"
#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(HostIdentity, LinuxHostIdentity)

HostIdentity::~HostIdentity() = default;

} // namespace platform
