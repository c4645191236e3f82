// The SCSI pass-through service's slot; a host backend provides it.
#include "platform/ScsiPassThrough.h"

#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_HOST_SERVICE(ScsiPassThrough)

ScsiPassThrough::~ScsiPassThrough() = default;

} // namespace platform
