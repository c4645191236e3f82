// The conversion of a drive's older settings store into the current one:
// every property index 0 to 143 is copied from the older layout or reset,
// and the new image reaches the drive in one flush at the end. The update
// engine's UpdaterManager::UpgradeToPropertyBagHddV2 runs it.
#pragma once

#include "HResult.h"

#include <vector>

class DeviceWrapper;
class PropertyBagHddV2;

// `store` must accept writes (initialised, or marked so). The drive is the
// wrapper's active device. On failure the user is told and nothing more
// reaches the drive from this store. A conversion that the drive's removal
// cut off is taken up where it stopped: what it carried over stays, and
// `lost` names the values that went with the sectors it had erased.
HRESULT UpgradeToPropertyBagHddV2(PropertyBagHddV2& store, DeviceWrapper* wrapper,
                                  std::vector<int>* lost = nullptr);

// Opens the settings store of the wrapper's active drive into `store` (new,
// auto-flush off) and converts what is still in the older layout: an older
// version, a conversion under way, or (`olderApplication`: the drive's
// application predates the current store) no version at all. An area that
// reads as the current layout is never converted; its version is written
// again. `reset` names the settings that were reset: cut off by a save, or
// lost with a conversion that was cut off.
HRESULT OpenDriveSettings(PropertyBagHddV2& store, DeviceWrapper* wrapper, bool olderApplication,
                          std::vector<int>& reset);
