// The wire trace: every report and SCSI request that crosses the simulated
// bus, one line each, appended to the file TBM_SIM_TRACE names.
#include "WireTrace.h"

#include "sim/Drive.h"
#include "sim/World.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sim::drive
{

bool traceEnabled()
{
    const char* path = std::getenv(kTraceVariable);
    return path && *path;
}

void traceLine(const std::string& line)
{
    const char* path = std::getenv(kTraceVariable);
    if (!path || !*path)
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // Other processes append to the same file; the lock keeps lines whole.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR)
    {
    }
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

} // namespace sim::drive
