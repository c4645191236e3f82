// The registration of the simulated host: linking this library makes the
// simulated world the host of the process. One line per service it answers;
// the services without a line keep their built-in implementations (the
// machine's own processes, folders, clock, language groups and texts).
#include "platform/HostBackend.h"

#include <cstdlib>
#include <string>

#include "SimDeviceNotifications.h"
#include "SimDeviceTree.h"
#include "SimHidBus.h"
#include "SimScsiPassThrough.h"
#include "SimSessionEvents.h"
#include "SimSystemVersion.h"
#include "SimVolumeControl.h"
#include "SimVolumes.h"
#include "SimWindowMessages.h"

namespace
{

using namespace platform;

// The user's session is the world's when the run asks for it (no logind on
// the machine, or a test): suspend, resume, log-off and idle time then come
// from tbm-sim.
bool simulatedSession()
{
    const char* value = std::getenv("TBM_SIM_SESSION");
    return value && *value && std::string(value) != "0";
}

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
        SessionEvents::provide(
            []
            {
                return simulatedSession()
                           ? std::shared_ptr<SessionEvents>(std::make_shared<SimSessionEvents>())
                           : makeLinuxSessionEvents();
            });
        IdleTime::provide(
            []
            {
                return simulatedSession() ? std::shared_ptr<IdleTime>(std::make_shared<SimIdleTime>())
                                          : makeLinuxIdleTime();
            });
    });

} // namespace
