// How long the user has not touched keyboard or mouse.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <memory>

namespace platform
{

class TBM_PLATFORM_API IdleTime
{
    TBM_PLATFORM_SERVICE(IdleTime)

public:
    virtual ~IdleTime();

    // Milliseconds since the user's last input. False when this host cannot
    // tell (lastError() set): the caller must not take the user for idle.
    virtual bool idleMs(std::uint64_t& ms) = 0;
};

// The X screen saver extension on the display of $DISPLAY, else logind's
// IdleHint and IdleSinceHint on the system bus.
TBM_PLATFORM_API std::shared_ptr<IdleTime> makeLinuxIdleTime();

} // namespace platform
