// Registered messages of the simulated host: the same sockets as on Linux,
// kept in the simulated world's folder, so that the processes of one world
// (a test and the programs it starts) hear each other and nobody else.
#pragma once

#include "LinuxWindowMessages.h"

namespace platform
{

class SimWindowMessages : public LinuxWindowMessages
{
protected:
    std::string socketFolder() override;
};

} // namespace platform
