// quor: file and folder helpers. Failures leave the system error code of the
// drive tools in platform::lastError().
#include "Quor.h"

#include "HostPath.h"

#include "platform/SystemErrors.h"
#include "platform/Volumes.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor
{

namespace
{

// Paths become host bytes in native(), POSIX calls do the work, and the errno of a failed call
// goes through fail(), which leaves the drive tools' code in platform::lastError(). errno has to
// reach fail() before clean-up such as close() can change it. Whole-file reading is built from the
// open, size, read and close helpers; tree deletion empties the folder through descriptors and
// then removes it by path.
constexpr std::uint32_t kDiskFull = 112;
constexpr std::uint32_t kDirNotEmpty = 145;
constexpr std::uint32_t kAlreadyExists = 183;
constexpr std::uint32_t kFilenameTooLong = 206;

// ENOENT alone depends on folderExpected: the host has one code for a missing file and a missing
// folder, the drive tools have two. Codes without a case become kGenFailure.
std::uint32_t systemError(int err, bool folderExpected = false)
{
    using namespace platform::error;
    switch (err)
    {
    case 0:
        return kSuccess;
    case ENOENT:
        return folderExpected ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
        return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return kAccessDenied;
    case EBADF:
        return kInvalidHandle;
    case ENOMEM:
        return kNotEnoughMemory;
    case ENOSPC:
        return kDiskFull;
    case ENOTEMPTY:
        return kDirNotEmpty;
    case EEXIST:
        return kAlreadyExists;
    case ENAMETOOLONG:
        return kFilenameTooLong;
    case EBUSY:
    case ETXTBSY:
        return kSharingViolation;
    case EINVAL:
        return kInvalidParameter;
    default:
        return kGenFailure;
    }
}

// Returns the stored code so that a caller can pass it on or combine it: ENOSPC gives 112 (0x70),
// which WriteWholeFile returns as 0x80070070.
std::uint32_t fail(int err, bool folderExpected = false)
{
    const std::uint32_t code = systemError(err, folderExpected);
    platform::setLastError(code);
    return code;
}

QByteArray native(const std::wstring& path)
{
    return QFile::encodeName(HostPath(path));
}

bool addOwnerWrite(const QByteArray& path)
{
    struct stat info
    {
    };
    // chmod follows symbolic links, so a link is refused here; otherwise the mode of its target
    // would change.
    if (lstat(path.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    return chmod(path.constData(), info.st_mode | S_IWUSR) == 0;
}

// Removes the content of an open folder without following any symbolic link:
// a link is removed as the link it is.
void clearFolder(int dirFd)
{
    // On success the stream owns dirFd and closedir releases it; on failure the descriptor is
    // still ours to close. Either way the caller must not use or close dirFd afterwards.
    DIR* dir = fdopendir(dirFd);
    if (!dir)
    {
        close(dirFd);
        return;
    }
    const int fd = dirfd(dir);
    while (dirent* entry = readdir(dir))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info
        {
        };
        if (fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
        {
            // O_NOFOLLOW makes the open fail if the entry became a link after the check above. The
            // nested call closes sub, but this level's descriptor stays open meanwhile, so a deep
            // tree holds one per level.
            const int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                clearFolder(sub);
            if (unlinkat(fd, name, AT_REMOVEDIR) != 0 && (errno == EACCES || errno == EPERM))
            {
                fchmodat(fd, name, info.st_mode | S_IWUSR, 0);
                unlinkat(fd, name, AT_REMOVEDIR);
            }
        }
        else if (unlinkat(fd, name, 0) != 0 && (errno == EACCES || errno == EPERM) && !S_ISLNK(info.st_mode))
        {
            // With flag 0 fchmodat follows links, which is why the condition keeps links out of
            // this branch.
            fchmodat(fd, name, info.st_mode | S_IWUSR, 0);
            unlinkat(fd, name, 0);
        }
    }
    closedir(dir);
}

} // namespace

FileHandle OpenFileForRead(const std::wstring& path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    return fd < 0 ? kInvalidFileHandle : fd;
}

bool CloseFileHandle(FileHandle handle)
{
    if (handle < 0 || ::close(handle) != 0)
    {
        // A negative handle never reaches close(), so errno would be stale; EBADF is reported in
        // its place.
        fail(handle < 0 ? EBADF : errno);
        return false;
    }
    return true;
}

bool GetFileSize32(FileHandle handle, std::uint32_t& size)
{
    struct stat info
    {
    };
    if (fstat(handle, &info) != 0)
    {
        fail(errno);
        return false;
    }
    // Sizes from 4 GiB up do not fit the 32-bit result and fail, leaving `size` untouched.
    if (static_cast<std::uint64_t>(info.st_size) > 0xFFFFFFFFull)
    {
        platform::setLastError(platform::error::kInvalidParameter);
        return false;
    }
    size = static_cast<std::uint32_t>(info.st_size);
    return true;
}

// Makes one successful read at most, so `read` may be less than `count`; true with `read` 0 is the
// end of the file when count is not 0. Callers that need all bytes must loop, as ReadWholeFile
// does.
bool ReadFileBytes(FileHandle handle, void* buffer, std::uint32_t count, std::uint32_t& read)
{
    read = 0;
    ssize_t n;
    do
        n = ::read(handle, buffer, count);
    while (n < 0 && errno == EINTR);
    if (n < 0)
    {
        fail(errno);
        return false;
    }
    read = static_cast<std::uint32_t>(n);
    return true;
}

bool SetFileAttrs(const std::wstring& path, std::uint32_t attributes)
{
    const QByteArray p = native(path);
    struct stat info
    {
    };
    if (stat(p.constData(), &info) != 0)
    {
        fail(errno);
        return false;
    }
    // Only the read-only bit has an effect; other attributes are ignored. Setting it takes write
    // permission from everyone, clearing it gives it back to the owner alone: 0664 becomes 0444,
    // then 0644.
    mode_t mode = info.st_mode & 07777;
    if (attributes & kAttributeReadOnly)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (chmod(p.constData(), mode) != 0)
    {
        fail(errno);
        return false;
    }
    return true;
}

std::uint32_t GetFileAttrs(const std::wstring& path)
{
    struct stat info
    {
    };
    if (stat(native(path).constData(), &info) != 0)
    {
        fail(errno);
        return kInvalidFileAttributes;
    }
    std::uint32_t attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes |= kAttributeDirectory;
    if (!(info.st_mode & S_IWUSR))
        attributes |= kAttributeReadOnly;
    // kAttributeNormal stands only for "no other bit": a writable file gives 0x80, a read-only
    // folder 0x11.
    return attributes ? attributes : kAttributeNormal;
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttrs(path) != kInvalidFileAttributes;
}

// The outputs are set only after the last byte is read, so on failure `buffer` stays null and
// there is nothing to free. An empty file succeeds with size 0 and a buffer that must still be
// freed.
bool ReadWholeFile(const std::wstring& path, std::uint8_t*& buffer, std::uint32_t& size)
{
    buffer = nullptr;
    size = 0;
    const FileHandle handle = OpenFileForRead(path);
    if (handle == kInvalidFileHandle)
        return false;
    std::uint32_t total = 0;
    if (!GetFileSize32(handle, total))
    {
        CloseFileHandle(handle);
        return false;
    }
    auto* data = new std::uint8_t[total ? total : 1];
    std::uint32_t done = 0;
    // Reads up to the size taken at the start. A file that shrank meanwhile ends early and fails;
    // bytes appended later are not read.
    while (done < total)
    {
        std::uint32_t got = 0;
        if (!ReadFileBytes(handle, data + done, total - done, got) || got == 0)
        {
            if (got == 0)
                platform::setLastError(platform::error::kGenFailure);
            delete[] data;
            CloseFileHandle(handle);
            return false;
        }
        done += got;
    }
    CloseFileHandle(handle);
    buffer = data;
    size = total;
    return true;
}

// The file is truncated on opening, so a later failure leaves it empty or partly written, not with
// its old content.
std::int32_t WriteWholeFile(const std::wstring& path, const void* data, std::uint32_t size)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // With O_CREAT a missing name can only be a missing folder.
    if (fd < 0)
        return static_cast<std::int32_t>(0x80070000u | fail(errno, true));
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint32_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            const std::uint32_t code = fail(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return static_cast<std::int32_t>(0x80070000u | code);
        }
        done += static_cast<std::uint32_t>(n);
    }
    // Some file systems report a failed write only on closing, so this result decides success too.
    if (::close(fd) != 0)
        return static_cast<std::int32_t>(0x80070000u | fail(errno));
    return 0;
}

std::uint32_t CreateDirectoryTree(const std::wstring& path, bool lastIsFile)
{
    // Works on the whole path of any length; the host refuses what it cannot take.
    const QByteArray host = native(path);
    if (host.isEmpty())
        return fail(ENOENT, true);
    // Starts at 1 to skip a leading '/', and makes a folder at each separator that ends a name.
    // "/a//b/c" gives "/a", then "/a//b"; the second '/' of the pair is skipped. "/a//b/c" itself
    // follows below unless it names a file.
    for (int i = 1; i < host.size(); ++i)
    {
        if (host[i] != '/' || host[i - 1] == '/')
            continue;
        const QByteArray folder = host.left(i);
        // An existing name is accepted; if it is a file, creating a folder beneath it fails with
        // ENOTDIR.
        if (mkdir(folder.constData(), 0777) != 0 && errno != EEXIST)
            return fail(errno, true);
    }
    if (!lastIsFile && mkdir(host.constData(), 0777) != 0 && errno != EEXIST)
        return fail(errno, true);
    platform::setLastError(platform::error::kSuccess);
    return platform::error::kSuccess;
}

bool RemoveDirectoryForce(const std::wstring& path)
{
    const QByteArray p = native(path);
    if (rmdir(p.constData()) == 0)
        return true;
    if ((errno == EACCES || errno == EPERM) && addOwnerWrite(p) && rmdir(p.constData()) == 0)
        return true;
    fail(errno, errno != ENOENT);
    return false;
}

bool DeleteFileForce(const std::wstring& path)
{
    const QByteArray p = native(path);
    // A file that is already gone counts as deleted.
    if (unlink(p.constData()) == 0 || errno == ENOENT)
        return true;
    if ((errno == EACCES || errno == EPERM) && addOwnerWrite(p) && unlink(p.constData()) == 0)
        return true;
    fail(errno);
    return false;
}

bool DeleteDirectoryTree(const std::wstring& path)
{
    if (path.empty())
        return false;
    const QByteArray p = native(path);
    // O_NOFOLLOW: a link given as the tree is not a tree to delete.
    const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        fail(errno, true);
        return false;
    }
    clearFolder(fd);
    // clearFolder reports nothing itself. An entry it could not remove shows up here, because
    // rmdir then fails with ENOTEMPTY, stored as kDirNotEmpty.
    if (RemoveDirectoryForce(path))
        return true;
    // The folder vanished between emptying and removal, so the goal is reached and the result is
    // true.
    return platform::lastError() == platform::error::kFileNotFound;
}

DiskSpaceInfo GetDiskSpace(const std::wstring& path)
{
    DiskSpaceInfo info;
    // A drive path: the host's volume answers, as it does for every other
    // question about its drives.
    if (path.size() >= 2 && path[1] == L':' && std::iswalpha(path[0]))
    {
        std::uint64_t freeBytes = 0, totalBytes = 0;
        const std::string root = std::string(1, static_cast<char>(path[0])) + ":\\";
        // On failure the fields keep their initial ~0 values, which callers must not take for real
        // sizes.
        if (!platform::Volumes::instance().freeSpace(root, freeBytes, totalBytes))
            return info;
        info.totalBytes = totalBytes;
        info.freeBytes = freeBytes;
        info.availableBytes = freeBytes;
        return info;
    }
    QFileInfo file(HostPath(path));
    // A path that is not an existing folder is measured by its parent, so a file yet to be written
    // can be asked about.
    const QString folder = file.isDir() ? file.absoluteFilePath() : file.absolutePath();
    QStorageInfo storage(folder);
    if (!storage.isValid())
        return info;
    info.totalBytes = static_cast<std::uint64_t>(storage.bytesTotal());
    info.freeBytes = static_cast<std::uint64_t>(storage.bytesFree());
    info.availableBytes = static_cast<std::uint64_t>(storage.bytesAvailable());
    return info;
}

} // namespace quor
