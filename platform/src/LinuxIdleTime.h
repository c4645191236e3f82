// The user's idle time on this Linux machine: the X screen saver extension
// of the display in $DISPLAY, else logind's idle hint.
#pragma once

#include "platform/IdleTime.h"

#include <mutex>

namespace platform
{

class LinuxIdleTime : public IdleTime
{
public:
    LinuxIdleTime();
    ~LinuxIdleTime() override;

    bool idleMs(std::uint64_t& ms) override;

private:
    bool fromX(std::uint64_t& ms);
    bool fromLogind(std::uint64_t& ms);

    std::mutex mutex_;
    void* display_ = nullptr; // Display*
    bool xTried_ = false;
    bool xUsable_ = false;
};

} // namespace platform
