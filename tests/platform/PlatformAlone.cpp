// A program linked with the platform library and no host backend: it uses
// the machine's own services, then a host service, which must stop it with a
// clear message rather than answer from nowhere.
#include "platform/Clock.h"
#include "platform/HidBus.h"
#include "platform/KnownFolders.h"

#include <cstdio>

int main()
{
    platform::Clock::instance().sleepMs(0);
    std::printf("system folder: %s\n",
                platform::KnownFolders::instance().path(platform::KnownFolder::System).c_str());
    std::fflush(stdout);
    std::vector<std::string> paths;
    platform::HidBus::instance().listInterfaces(paths);
    std::printf("listed %zu HID devices\n", paths.size());
    return 0;
}
