// Registered messages of the simulated host: the same sockets as on Linux,
// kept in the simulated world's folder, so that the processes of one world
// (a test and the programs it starts) hear each other and nobody else.
#pragma once

#include "platform/LocalSocketMessages.h"

namespace platform
{

class SimWindowMessages : public LocalSocketMessages
{
protected:
    std::string socketFolder() override;
};

} // namespace platform
