// The conversion of a drive's older settings store into the current one:
// every property index 0 to 143 is copied from the older layout or reset,
// and the new image reaches the drive in one flush at the end. The update
// engine's UpdaterManager::UpgradeToPropertyBagHddV2 runs it.
#pragma once

#include "HResult.h"

class DeviceWrapper;
class PropertyBagHddV2;

// `store` must accept writes (initialised, or marked so). The drive is the
// wrapper's active device. On failure the user is told and nothing more
// reaches the drive from this store.
HRESULT UpgradeToPropertyBagHddV2(PropertyBagHddV2& store, DeviceWrapper* wrapper);
