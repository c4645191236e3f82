// The known-folder service's slot; this machine's folders are Linux's.
#include "platform/KnownFolders.h"

#include "LinuxKnownFolders.h"
#include "ServiceSlot.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(KnownFolders, LinuxKnownFolders)

KnownFolders::~KnownFolders() = default;

} // namespace platform
