// The database update's file operations over the host's file system.
#include "AvFileOps.h"

#include "HostPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

// Regular entries only: dot-names are hidden, links are not followed.
QFileInfoList Entries(const QString& host)
{
    return QDir(host).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                    QDir::Name);
}

bool RenameNoReplace(const QByteArray& from, const QByteArray& to)
{
#if defined(SYS_renameat2)
    constexpr unsigned kNoReplace = 1; // RENAME_NOREPLACE
    // With this flag the kernel checks the target and renames in one step.
    if (syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), kNoReplace) == 0)
        return true;
    // Only these two errors mean that the flag is not supported; others, such as an existing
    // target or a missing source, are final answers.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without the flag: rename(2) would replace the target.
    struct stat info;
    // lstat does not follow links, so a dangling link at the target also counts as existing.
    if (lstat(to.constData(), &info) == 0)
    {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.constData(), to.constData()) == 0;
}

} // namespace

bool ReadFileContents(const QString& path, QByteArray& content)
{
    content.clear();
    const QString host = quor::HostPath(path);
    if (host.isEmpty())
        return false;
    QFile file(host);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    // readAll returns what it got before an error, so only the error state tells a whole file from
    // a partial one.
    if (file.error() == QFileDevice::NoError)
        return true;
    content.clear();
    return false;
}

bool RemoveFile(const QString& path)
{
    const QString host = quor::HostPath(path);
    return !host.isEmpty() && QFile::remove(host);
}

bool RenameFile(const QString& from, const QString& to)
{
    const QString hostFrom = quor::HostPath(from);
    const QString hostTo = quor::HostPath(to);
    if (hostFrom.isEmpty() || hostTo.isEmpty())
        return false;
    // A rename does not cross file systems, so both paths must lie on the same one.
    return RenameNoReplace(QFile::encodeName(hostFrom), QFile::encodeName(hostTo));
}

bool ClearFolder(const QString& path, bool removeFolders)
{
    const QString host = quor::HostPath(path);
    if (host.isEmpty())
        return false;
    if (!QFileInfo(host).isDir())
        return true;
    for (const QFileInfo& entry : Entries(host))
    {
        // The child stays a program path, so the host path is looked up again for each entry. The
        // first failure ends the run, and what was deleted before it stays deleted.
        const QString child = path + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !ClearFolder(child, removeFolders) : !RemoveFile(child))
            return false;
    }
    if (!removeFolders)
        return true;
    // rmdir takes only an empty folder: a hidden entry or a link, which Entries leaves out, makes
    // the answer false.
    return QDir(host).rmdir(host);
}

bool MoveFolderContents(const QString& source, const QString& target)
{
    const QString hostSource = quor::HostPath(source);
    const QString hostTarget = quor::HostPath(target);
    if (hostSource.isEmpty() || hostTarget.isEmpty())
        return false;
    if (!QFileInfo(hostSource).isDir())
        return true;
    if (!QDir().mkpath(hostTarget))
        return false;
    // The target is created before the source is listed, so it can appear among the entries:
    // moving "Db" into "Db/Old" moves Db/a to Db/Old/a and passes over Old, which cannot be moved
    // into itself. Cleaning both paths makes a trailing slash irrelevant.
    const QString targetClean = QDir::cleanPath(hostTarget);
    for (const QFileInfo& entry : Entries(hostSource))
    {
        // The target itself, when it lies inside the source, stays where it is.
        if (QDir::cleanPath(entry.absoluteFilePath()) == targetClean)
            continue;
        // A name already present in the target stops the move here, with the earlier entries
        // already moved.
        if (!RenameFile(source + QLatin1Char('/') + entry.fileName(),
                        target + QLatin1Char('/') + entry.fileName()))
            return false;
    }
    return true;
}
