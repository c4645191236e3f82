// Linux file access for the encrypted-file component.
#include "CryptFile.h"

#include "HostPath.h"

#include "platform/SystemErrors.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kEpochDifference = 11644473600ull;
constexpr std::uint64_t kTicksPerSecond = 10000000ull;

std::atomic<long long> g_writeBudget{-1};

HRESULT FromErrno(int value)
{
    const std::uint32_t code = platform::errorFromErrno(value);
    platform::setLastError(code);
    return HResultFromSystemError(code);
}

std::uint64_t ToFileTime(std::int64_t seconds, std::int64_t nanoseconds)
{
    if (seconds < -static_cast<std::int64_t>(kEpochDifference))
        return 0;
    return (static_cast<std::uint64_t>(seconds + static_cast<std::int64_t>(kEpochDifference))) *
               kTicksPerSecond +
           static_cast<std::uint64_t>(nanoseconds) / 100u;
}

timespec FromFileTime(std::uint64_t fileTime)
{
    timespec out{};
    const std::int64_t seconds =
        static_cast<std::int64_t>(fileTime / kTicksPerSecond) - static_cast<std::int64_t>(kEpochDifference);
    out.tv_sec = static_cast<time_t>(seconds);
    out.tv_nsec = static_cast<long>((fileTime % kTicksPerSecond) * 100u);
    return out;
}

} // namespace

CryptFile::~CryptFile()
{
    Close();
}

std::string CryptFile::HostPath(const std::wstring& path)
{
    return QFile::encodeName(quor::HostPath(path)).toStdString();
}

HRESULT CryptFile::OpenForRead(const std::wstring& path)
{
    Close();
    const std::string host = HostPath(path);
    // Non-blocking only for the open itself: a pipe in the file's place must
    // not hang the reader, and is refused below as no regular file.
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FromErrno(errno);
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0)
    {
        ::close(fd);
        return FromErrno(EACCES);
    }
    // Shared for reading: a writer holding the file keeps readers out.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
    {
        const int error = errno;
        ::close(fd);
        return FromErrno(error);
    }
    fd_ = fd;
    return S_OK;
}

HRESULT CryptFile::CreateForWrite(const std::wstring& path)
{
    Close();
    const std::string host = HostPath(path);
    const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return FromErrno(errno);
    // Not shared: take the file before cutting it, so a reader is never left
    // with a file emptied under it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0)
    {
        const int error = errno;
        ::close(fd);
        return FromErrno(error);
    }
    fd_ = fd;
    return S_OK;
}

HRESULT CryptFile::Close()
{
    if (fd_ < 0)
        return S_OK;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? S_OK : FromErrno(errno);
}

HRESULT CryptFile::Read(void* buffer, std::uint32_t count, std::uint32_t& done)
{
    done = 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (done < count)
    {
        const ssize_t n = ::read(fd_, out + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FromErrno(errno);
        if (n == 0)
            break;
        done += static_cast<std::uint32_t>(n);
    }
    return S_OK;
}

HRESULT CryptFile::Write(const void* data, std::uint32_t count)
{
    const auto* in = static_cast<const std::uint8_t*>(data);
    std::uint32_t done = 0;
    while (done < count)
    {
        std::uint32_t piece = count - done;
        const long long budget = g_writeBudget.load();
        if (budget >= 0)
        {
            if (budget == 0)
                return FromErrno(ENOSPC);
            if (static_cast<long long>(piece) > budget)
                piece = static_cast<std::uint32_t>(budget);
            g_writeBudget.fetch_sub(piece);
        }
        const ssize_t n = ::write(fd_, in + done, piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return FromErrno(n < 0 ? errno : ENOSPC);
        done += static_cast<std::uint32_t>(n);
    }
    return S_OK;
}

HRESULT CryptFile::Tell(std::uint64_t& position)
{
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0)
        return FromErrno(errno);
    position = static_cast<std::uint64_t>(at);
    return S_OK;
}

HRESULT CryptFile::SeekTo(std::uint64_t position)
{
    return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0 ? FromErrno(errno) : S_OK;
}

HRESULT CryptFile::Size(std::uint64_t& size)
{
    struct stat info
    {
    };
    if (::fstat(fd_, &info) != 0)
        return FromErrno(errno);
    size = static_cast<std::uint64_t>(info.st_size);
    return S_OK;
}

HRESULT CryptFile::Times(std::uint64_t& creation, std::uint64_t& lastAccess, std::uint64_t& lastWrite)
{
    struct statx info
    {
    };
    if (::statx(fd_, "", AT_EMPTY_PATH, STATX_ATIME | STATX_MTIME | STATX_BTIME, &info) != 0)
        return FromErrno(errno);
    lastAccess = ToFileTime(info.stx_atime.tv_sec, info.stx_atime.tv_nsec);
    lastWrite = ToFileTime(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    creation =
        (info.stx_mask & STATX_BTIME) ? ToFileTime(info.stx_btime.tv_sec, info.stx_btime.tv_nsec) : lastWrite;
    return S_OK;
}

std::uint32_t CryptFile::Attributes(const std::wstring& path)
{
    struct stat info
    {
    };
    if (::stat(HostPath(path).c_str(), &info) != 0)
    {
        FromErrno(errno);
        return 0xFFFFFFFFu;
    }
    std::uint32_t attributes = 0x80; // FILE_ATTRIBUTE_NORMAL
    if (!(info.st_mode & S_IWUSR))
        attributes |= 0x01; // FILE_ATTRIBUTE_READONLY
    return attributes;
}

HRESULT CryptFile::SetAttributes(const std::wstring& path, std::uint32_t attributes)
{
    const std::string host = HostPath(path);
    struct stat info
    {
    };
    if (::stat(host.c_str(), &info) != 0)
        return FromErrno(errno);
    mode_t mode = info.st_mode & 07777;
    if (attributes & 0x01)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (mode != (info.st_mode & 07777) && ::chmod(host.c_str(), mode) != 0)
        return FromErrno(errno);
    return S_OK;
}

HRESULT CryptFile::SetTimes(const std::wstring& path, std::uint64_t lastAccess, std::uint64_t lastWrite)
{
    const timespec times[2] = {FromFileTime(lastAccess), FromFileTime(lastWrite)};
    return ::utimensat(AT_FDCWD, HostPath(path).c_str(), times, 0) != 0 ? FromErrno(errno) : S_OK;
}

HRESULT CryptFile::Delete(const std::wstring& path)
{
    return ::unlink(HostPath(path).c_str()) != 0 ? FromErrno(errno) : S_OK;
}

bool CryptFile::SameFile(const std::wstring& first, const std::wstring& second)
{
    const std::string a = HostPath(first);
    const std::string b = HostPath(second);
    if (a == b)
        return true;
    struct stat aInfo
    {
    };
    struct stat bInfo
    {
    };
    if (::stat(a.c_str(), &aInfo) == 0 && ::stat(b.c_str(), &bInfo) == 0)
        return aInfo.st_dev == bInfo.st_dev && aInfo.st_ino == bInfo.st_ino;
    return false;
}

void CryptFile::LimitWritesForTest(long long bytes)
{
    g_writeBudget.store(bytes < 0 ? -1 : bytes);
}
