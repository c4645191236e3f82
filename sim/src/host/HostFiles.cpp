// Whole-file reads and atomic replacement for the host's files.
#include "HostFiles.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace sim::host::files
{

// Reads files whole, replaces them by rename and empties folders, reporting each failure as false.
// A file that cannot be opened leaves the caller's string untouched, while a failed read may leave
// part of the content in it.
bool readFile(const std::string& path, std::string& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0)
        {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return true;
}

bool writeFileAtomic(const std::string& path, const std::string& data)
{
    // Kept beside the target, because rename cannot cross file systems; the pid separates writers
    // in different processes.
    const std::string temporary = path + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < data.size())
    {
        // write may take fewer bytes than offered, so the loop continues from what is done.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
        {
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        done += std::size_t(n);
    }
    // Until the rename succeeds, readers see the old file complete.
    if (::close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool emptyFolder(const std::string& folder)
{
    // A missing folder is a failure, not an empty one. The folder itself stays; the first entry
    // that cannot be removed ends the work.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return false;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    {
        std::error_code removeError;
        std::filesystem::remove_all(entry.path(), removeError);
        if (removeError)
            return false;
    }
    return !ec;
}

} // namespace sim::host::files
