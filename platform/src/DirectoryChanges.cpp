// The folder-change service's slot; this machine's notifications are inotify's.
#include "platform/DirectoryChanges.h"

#include "LinuxDirectoryChanges.h"
#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(DirectoryChanges, LinuxDirectoryChanges)

DirectoryChanges::~DirectoryChanges() = default;
DirectoryChanges::Queue::~Queue() = default;

} // namespace platform
