// Where the simulated world lives, and the lock that keeps its files whole.
#include "sim/World.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace sim
{

std::string root()
{
    std::string folder;
    if (const char* env = std::getenv(kRootVariable); env && *env)
        folder = env;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.local/share/tbm-sim";
    else
        folder = "/tmp/tbm-sim-" + std::to_string(getuid());
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::string drivesFolder() { return root() + "/drives"; }

std::string driveFolder(const std::string& serial) { return drivesFolder() + "/" + serial; }

FileLock::FileLock(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return;
    while (::flock(fd_, LOCK_EX) != 0)
    {
        if (errno != EINTR)
        {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
    {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

} // namespace sim
