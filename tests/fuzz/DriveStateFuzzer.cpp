// The simulated drive's state file: whatever lies in a drive.ini is either
// refused whole or gives a state whose hashes the drive can compare against.
#include "DriveState.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sim::drive::DriveState state;
    std::string problem;
    if (!state.parse(std::string(reinterpret_cast<const char*>(data), size), &problem))
    {
        if (problem.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    if (!sim::drive::validHash(state.adminHash) || !sim::drive::validHash(state.factoryAdminHash) ||
        !sim::drive::validHash(state.factoryUserHash) ||
        (!state.userHash.empty() && !sim::drive::validHash(state.userHash)))
        std::abort();
    return 0;
}
