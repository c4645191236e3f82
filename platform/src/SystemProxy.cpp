// The system proxy service's slot; this machine answers it from the
// environment and the desktop's settings.
#include "platform/SystemProxy.h"

#include "LinuxSystemProxy.h"
#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(SystemProxy, LinuxSystemProxy)

SystemProxy::~SystemProxy() = default;

} // namespace platform
