// What happens when a program uses a host service without having linked a
// host backend.
#include "ServiceSlot.h"

#include <cstdio>
#include <cstdlib>

namespace platform::detail
{

void noHostBackend(const char* service)
{
    std::fprintf(stderr,
                 "platform: no host backend provides the %s service; link a backend library "
                 "(see platform/README.md)\n",
                 service);
    std::abort();
}

} // namespace platform::detail
