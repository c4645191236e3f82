// Message sockets in the simulated world's folder.
#include "SimWindowMessages.h"

#include "sim/World.h"

namespace platform
{

std::string SimWindowMessages::socketFolder()
{
    return sim::root() + "/messages";
}

} // namespace platform
