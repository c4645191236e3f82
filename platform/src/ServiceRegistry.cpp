// The service-registry slot; this machine's services are systemd's units.
#include "platform/ServiceRegistry.h"

#include "LinuxServiceRegistry.h"
#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(ServiceRegistry, LinuxServiceRegistry)

ServiceRegistry::~ServiceRegistry() = default;

} // namespace platform
