// The registration of the simulated host: linking this library makes the
// simulated world the host of the process. One line per service it answers;
// the services without a line keep their built-in implementations (the
// machine's own processes, folders, clock, language groups and texts).
#include "platform/HostBackend.h"

#include "SimDeviceNotifications.h"
#include "SimDeviceTree.h"
#include "SimHidBus.h"
#include "SimScsiPassThrough.h"
#include "SimSystemVersion.h"
#include "SimVolumeControl.h"
#include "SimVolumes.h"
#include "SimWindowMessages.h"

namespace
{

using namespace platform;

const HostBackend simulatedHost(
    []
    {
        provide<HidBus, SimHidBus>();
        provide<ScsiPassThrough, SimScsiPassThrough>();
        provide<DeviceTree, SimDeviceTree>();
        provide<DeviceNotifications, SimDeviceNotifications>();
        provide<Volumes, SimVolumes>();
        provide<VolumeControl, SimVolumeControl>();
        provide<SystemVersion, SimSystemVersion>();
        provide<WindowMessages, SimWindowMessages>();
    });

} // namespace
