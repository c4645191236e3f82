// The known-folder service's slot; this machine's folders are Linux's.
#include "platform/KnownFolders.h"

#include "ServiceSlot.h"
#include "SimKnownFolders.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(KnownFolders, std::make_shared<LinuxKnownFolders>())

KnownFolders::~KnownFolders() = default;

} // namespace platform
