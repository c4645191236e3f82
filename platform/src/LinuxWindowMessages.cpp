// The user's folder of message sockets.
#include "LinuxWindowMessages.h"

#include <QDir>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

std::string LinuxWindowMessages::socketFolder()
{
    // The session's runtime folder is the user's alone; in the shared
    // temporary folder the user gets a folder of its own.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
    {
        struct stat info;
        if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
            return std::string(runtime) + "/tbm-messages";
    }
    return QDir::tempPath().toStdString() + "/tbm-messages-" + std::to_string(::geteuid());
}

} // namespace platform
