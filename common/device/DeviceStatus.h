// How the settings stores and the updater read the outcome of a device
// call: a status that is present and says success. A call that hands back
// no status has not shown that it did anything, so it counts as failed.
#pragma once

#include "DWStatusPtr.h"

inline bool DeviceCallSucceeded(const DWStatusPtr& status)
{
    return status && status->IsOk();
}
