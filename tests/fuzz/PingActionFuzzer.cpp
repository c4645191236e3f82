// Numbers in the parameters of the management server's actions, read as C's
// atoi reads them but clamped instead of overflowing.
#include "PingAction.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    PingAction action(5);
    action.AddParam("5");
    action.AddParam(text);
    const int value = action.GetParamInt(1);

    // strtol reads the same leading number and saturates at the long range.
    const long reference = std::strtol(text.c_str(), nullptr, 10);
    const int expected = reference > INT_MAX   ? INT_MAX
                         : reference < INT_MIN ? INT_MIN
                                               : static_cast<int>(reference);
    if (value != expected)
        std::abort();
    if (action.GetParam(1) != text || action.GetParamInt(2) != 0 || !action.GetParam(2).empty())
        std::abort();
    return 0;
}
