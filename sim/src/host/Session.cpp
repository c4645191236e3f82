// The simulated user's idle time: one small file of the world.
#include "sim/Host.h"
#include "sim/World.h"

#include <sstream>
#include <string>
#include <sys/stat.h>

namespace sim::host
{

namespace
{
// Keeps the simulated idle time as one line of text, the seconds and then a generation number; the
// setter reads the old line through the getter to number the new one.
std::string idlePath()
{
    return root() + "/idle";
}
} // namespace

bool idleSetting(IdleSetting& out)
{
    std::string text;
    if (!readFile(idlePath(), text))
        return false;
    std::istringstream in(text);
    IdleSetting setting;
    if (!(in >> setting.seconds >> setting.generation))
        return false;
    out = setting;
    return true;
}

bool setIdleSeconds(unsigned seconds)
{
    // Held from the read to the write, so two setters cannot derive the same generation.
    FileLock lock(root() + "/idle.lock");
    IdleSetting previous;
    const unsigned long long generation = idleSetting(previous) ? previous.generation + 1 : 1;
    return writeFileAtomic(idlePath(), std::to_string(seconds) + " " + std::to_string(generation) + "\n");
}

} // namespace sim::host
