// The updater's notices of the device proxy: none. The proxy has already
// written the reason to the diagnostic log.
#include "DeviceWrapperNotice.h"

namespace DeviceWrapperNotice
{

void ShowError(const QString&, const QString&, const QString&) {}

} // namespace DeviceWrapperNotice
