// One inotify instance per queue.
#include "LinuxDirectoryChanges.h"

#include "platform/SystemErrors.h"

#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform
{

// Wraps a non-blocking inotify descriptor in a queue that adds and removes watches and drains
// pending events. open() creates the descriptor, and the queue owns it and closes it on
// destruction. Event masks pass through untranslated in both directions, which is correct only
// while the shared constants equal inotify's bits, as asserted here.
static_assert(DirectoryChanges::kCloseWrite == IN_CLOSE_WRITE &&
                  DirectoryChanges::kOverflow == IN_Q_OVERFLOW && DirectoryChanges::kIsDir == IN_ISDIR &&
                  DirectoryChanges::kIgnored == IN_IGNORED,
              "the event bits are inotify's");

namespace
{

std::uint32_t FromErrno(int error)
{
    switch (error)
    {
    case EACCES:
    case EPERM:
        return error::kAccessDenied;
    // From inotify_add_watch, ENOSPC means that the user's limit of watches is reached, not that a
    // disk is full, hence its place beside ENOMEM.
    case ENOSPC:
    case ENOMEM:
        return error::kNotEnoughMemory;
    default:
        return error::kPathNotFound;
    }
}

class InotifyQueue : public DirectoryChanges::Queue
{
public:
    explicit InotifyQueue(int fd) : fd_(fd) {}
    ~InotifyQueue() override { ::close(fd_); }

    int addWatch(const std::string& folder, std::uint32_t mask) override
    {
        // Never through a link: a link inside the tree is not part of it.
        const int watch = ::inotify_add_watch(fd_, folder.c_str(), mask | IN_ONLYDIR | IN_DONT_FOLLOW);
        if (watch < 0)
            setLastError(FromErrno(errno));
        return watch;
    }

    bool removeWatch(int watch) override
    {
        if (::inotify_rm_watch(fd_, watch) == 0)
            return true;
        setLastError(error::kInvalidHandle);
        return false;
    }

    int descriptor() const override { return fd_; }

    bool read(std::vector<DirectoryChanges::Event>& events) override
    {
        // Aligned because the bytes are read in place as inotify_event, and large enough for 64
        // events with names of full length. A buffer too small for the next event would make read
        // fail.
        alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;)
        {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            // EAGAIN is the normal way out: the loop reads until the non-blocking descriptor has
            // nothing left. Events gathered before a real failure stay in the vector.
            if (n < 0)
                return errno == EAGAIN || errno == EINTR;
            if (n == 0)
                return true;
            for (ssize_t offset = 0; offset < n;)
            {
                const auto* raw = reinterpret_cast<const inotify_event*>(buffer + offset);
                DirectoryChanges::Event event;
                event.watch = raw->wd;
                event.mask = raw->mask;
                event.cookie = raw->cookie;
                if (raw->len)
                    event.name = raw->name; // NUL-padded
                events.push_back(std::move(event));
                // Records vary in length, and len counts the name with its padding: a 16-byte
                // header with len 16 moves the offset by 32.
                offset += sizeof(inotify_event) + raw->len;
            }
        }
    }

private:
    int fd_;
};

} // namespace

std::unique_ptr<DirectoryChanges::Queue> LinuxDirectoryChanges::open()
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
    {
        setLastError(FromErrno(errno));
        return nullptr;
    }
    return std::make_unique<InotifyQueue>(fd);
}

} // namespace platform
