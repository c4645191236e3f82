// The message service's slot; this machine's messages go between the
// processes of the simulated world.
#include "platform/WindowMessages.h"

#include "ServiceSlot.h"
#include "SimWindowMessages.h"

namespace platform
{

TBM_DEFINE_PLATFORM_SERVICE(WindowMessages, std::make_shared<SimWindowMessages>())

WindowMessages::~WindowMessages() = default;

} // namespace platform
