// The CD unit's open files. Writers replace drive.ini whole or (HID commands)
// write a text of the same length over it, always under the drive lock; the
// descriptor kept of the file last read stops its inode number from going to
// a new file, so a changed drive is never missed. A block request reads only
// whether the drive is plugged and its write enabled, which only whole-file
// writes change: it looks at the descriptors it holds (a replaced file has no
// name left), without a path walk or a read. Other requests read the state
// again whenever drive.ini changed size or time or holds another text.
#include "CdUnitFiles.h"

#include "DriveFiles.h"
#include "sim/World.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sim::drive
{

namespace
{

// Drives whose files stay open; tests make many worlds in one process, so
// the least recently used go.
constexpr std::size_t kKeptDrives = 8;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sameContents(const struct stat& a, const struct stat& b)
{
    return sameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void closeFile(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// One drive's open files. flock does not tell apart threads that share one
// open lock file, so the mutex keeps this process's threads apart.
struct OpenDrive
{
    ~OpenDrive() { closeAll(); }

    void closeAll()
    {
        closeFile(folderFd);
        closeFile(lockFd);
        closeFile(iniFd);
        closeFile(cdFd);
        closeFile(faultsFd);
    }

    // Whether faults.ini names faults. Every writer replaces it whole, so the
    // size of the file held tells, until the file is replaced.
    bool faultsPending()
    {
        struct stat info = {};
        if (faultsFd >= 0 && ::fstat(faultsFd, &info) == 0 && info.st_nlink > 0)
            return info.st_size > 0;
        closeFile(faultsFd);
        faultsFd = ::openat(folderFd, kFaults, O_RDONLY | O_CLOEXEC);
        if (faultsFd < 0 || ::fstat(faultsFd, &info) != 0)
        {
            closeFile(faultsFd);
            return false;
        }
        return info.st_size > 0;
    }

    // drive.ini as last read is still the file of that name, with the
    // plugged and write-enable values then read.
    bool sameStateFile() const
    {
        struct stat now = {};
        return iniFd >= 0 && ::fstat(iniFd, &now) == 0 && now.st_nlink > 0;
    }

    // Opens the drive's folder and lock file; false when the drive does not exist.
    bool open(const std::string& folder)
    {
        closeAll();
        folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat ini = {};
        // Never create the lock file of a drive that does not exist just to lock it.
        if (folderFd < 0 || ::fstatat(folderFd, kIni, &ini, 0) != 0)
        {
            closeAll();
            return false;
        }
        lockFd = ::openat(folderFd, kLock, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lockFd < 0 || ::fstat(lockFd, &lockStat) != 0)
        {
            closeAll();
            return false;
        }
        return true;
    }

    bool lock()
    {
        while (::flock(lockFd, LOCK_EX) != 0)
            if (errno != EINTR)
                return false;
        return true;
    }

    void unlock() { ::flock(lockFd, LOCK_UN); }

    bool sameFileAs(const char* name, const struct stat& held) const
    {
        struct stat now = {};
        return ::fstatat(folderFd, name, &now, 0) == 0 && sameFile(now, held);
    }

    bool reloadState()
    {
        closeFile(iniFd);
        iniFd = ::openat(folderFd, kIni, O_RDONLY | O_CLOEXEC);
        if (iniFd < 0 || ::fstat(iniFd, &iniStat) != 0)
        {
            closeFile(iniFd);
            return false;
        }
        std::string raw;
        char chunk[4096];
        for (;;)
        {
            const ssize_t n = ::read(iniFd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                closeFile(iniFd);
                return false;
            }
            if (n == 0)
                break;
            raw.append(chunk, std::size_t(n));
        }
        text = raw;
        state = DriveState();
        if (!state.parse(raw))
        {
            closeFile(iniFd);
            return false;
        }
        return true;
    }

    // False when drive.ini as last read now holds another text: HID commands
    // write it in place (same file, same length), within one tick of its time.
    bool sameText() const
    {
        char now[8192];
        if (text.size() >= sizeof now)
            return false;
        const ssize_t n = ::pread(iniFd, now, text.size() + 1, 0);
        return n == ssize_t(text.size()) && std::memcmp(now, text.data(), text.size()) == 0;
    }

    static constexpr const char* kIni = "drive.ini";
    static constexpr const char* kLock = "drive.lock";
    static constexpr const char* kCdImage = "cd.img";
    static constexpr const char* kFaults = "faults.ini";

    std::mutex mutex;
    // The files are found from the folder: a path walk for every request cost
    // as much as the check itself.
    int folderFd = -1;
    int lockFd = -1;
    struct stat lockStat = {};
    int iniFd = -1; // drive.ini as last read
    struct stat iniStat = {};
    std::string text; // drive.ini as last read
    int cdFd = -1;
    struct stat cdStat = {};
    int faultsFd = -1;
    DriveState state;
};

std::mutex tableMutex;
// Most recently used first, keyed by the drive's folder (the world's root is in it).
std::list<std::pair<std::string, std::shared_ptr<OpenDrive>>> table;
// Set in a forked child (asking getpid on every request cost a system call).
std::atomic<bool> forked{false};
std::once_flag forkHandler;

std::shared_ptr<OpenDrive> openDrive(const std::string& key)
{
    std::call_once(forkHandler, [] { ::pthread_atfork(nullptr, nullptr, [] { forked = true; }); });
    std::lock_guard<std::mutex> guard(tableMutex);
    if (forked.exchange(false))
    {
        // A forked child shares its parent's open lock files, and flock does
        // not keep apart two processes holding one: the child opens its own.
        for (auto& entry : table)
            entry.second->closeAll();
        table.clear();
    }
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->first == key)
        {
            table.splice(table.begin(), table, it);
            return table.front().second;
        }
    table.emplace_front(key, std::make_shared<OpenDrive>());
    if (table.size() > kKeptDrives)
        table.pop_back(); // closed once its last user is done
    return table.front().second;
}

// Lets go of a drive's lock however the work done under it ends.
struct UnlockAtEnd
{
    OpenDrive& drive;
    ~UnlockAtEnd() { drive.unlock(); }
};

} // namespace

bool CdUnitFiles::run(const std::string& serial, const std::function<void(const View&)>& work)
{
    return run(serial, work, false);
}

bool CdUnitFiles::runBlock(const std::string& serial, const std::function<void(const View&)>& work)
{
    return run(serial, work, true);
}

bool CdUnitFiles::run(const std::string& serial, const std::function<void(const View&)>& work, bool block)
{
    if (!files::validSerial(serial))
        return false;
    const std::string folder = existingDriveFolder(serial);
    const std::shared_ptr<OpenDrive> drive = openDrive(folder);
    std::lock_guard<std::mutex> guard(drive->mutex);
    // A second round only when the drive's files went away since the last
    // request: it may have been made anew under the same name.
    for (int round = 0; round < 2; ++round)
    {
        if (drive->folderFd < 0 && !drive->open(folder))
            return false;
        if (!drive->lock())
        {
            drive->closeAll();
            return false;
        }
        if (block && drive->cdFd >= 0 && drive->sameStateFile())
        {
            const UnlockAtEnd unlock{*drive};
            work(View{drive->state, drive->cdFd, drive->faultsPending()});
            return true;
        }
        struct stat now = {};
        if (::fstatat(drive->folderFd, OpenDrive::kIni, &now, 0) != 0)
        {
            drive->unlock();
            drive->closeAll();
            continue;
        }
        if (drive->iniFd < 0 || !sameContents(now, drive->iniStat) || !drive->sameText())
        {
            // A new drive.ini may come with a new lock file and image.
            if (!drive->sameFileAs(OpenDrive::kLock, drive->lockStat))
            {
                drive->unlock();
                drive->closeAll();
                continue;
            }
            if (!drive->reloadState())
            {
                drive->unlock();
                return false;
            }
            if (drive->cdFd >= 0 && !drive->sameFileAs(OpenDrive::kCdImage, drive->cdStat))
                closeFile(drive->cdFd);
        }
        if (drive->cdFd < 0)
        {
            drive->cdFd = ::openat(drive->folderFd, OpenDrive::kCdImage, O_RDWR | O_CLOEXEC);
            if (drive->cdFd >= 0 && ::fstat(drive->cdFd, &drive->cdStat) != 0)
                closeFile(drive->cdFd);
        }
        const UnlockAtEnd unlock{*drive};
        work(View{drive->state, drive->cdFd, drive->faultsPending()});
        return true;
    }
    return false;
}

int CdUnitFiles::duplicateImage(const std::string& serial)
{
    if (!files::validSerial(serial))
        return -1;
    const std::shared_ptr<OpenDrive> drive = openDrive(existingDriveFolder(serial));
    // The caller holds the drive lock, which a thread of ours waiting in run()
    // for it may be holding this mutex for: never wait for it here.
    std::unique_lock<std::mutex> guard(drive->mutex, std::try_to_lock);
    if (!guard || drive->cdFd < 0 || drive->folderFd < 0 ||
        !drive->sameFileAs(OpenDrive::kCdImage, drive->cdStat))
        return -1;
    return ::fcntl(drive->cdFd, F_DUPFD_CLOEXEC, 0);
}

} // namespace sim::drive
