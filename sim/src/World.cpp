// Where the simulated world lives, and the lock that keeps its files whole.
#include "sim/World.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace sim
{

namespace fs = std::filesystem;

std::string rootName()
{
    if (const char* env = std::getenv(kRootVariable); env && *env)
        return env;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/tbm-sim";
    return "/tmp/tbm-sim-" + std::to_string(getuid());
}

std::string root()
{
    std::string folder = rootName();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::string drivesFolder()
{
    return root() + "/drives";
}

std::string driveFolder(const std::string& serial)
{
    return drivesFolder() + "/" + serial;
}

std::string existingDriveFolder(const std::string& serial)
{
    return rootName() + "/drives/" + serial;
}

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return !in.bad();
}

bool writeFileAtomic(const std::string& path, const std::string& data)
{
    std::ostringstream name;
    name << path << ".tmp." << ::getpid() << '.' << std::this_thread::get_id();
    const std::string temp = name.str();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Blocks taken now rather than at write-back: renaming over a file whose
    // blocks are still unassigned makes ext4 start writing it at once, and the
    // next replacement then waits for that write to reach the disk. Nothing is
    // synced: like a drive's cache, the state survives the process, not a
    // power cut. A file system without the call just writes as before.
    if (!data.empty())
        (void)::posix_fallocate(fd, 0, off_t(data.size()));
    std::size_t done = 0;
    while (done < data.size())
    {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
        {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0)
    {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool emptyFolder(const std::string& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    bool ok = true;
    for (const auto& entry : fs::directory_iterator(folder, ec))
    {
        std::error_code removeError;
        fs::remove_all(entry.path(), removeError);
        ok = ok && !removeError;
    }
    return ok && !ec;
}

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
