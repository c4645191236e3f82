// Rotation of the scan log into gzip archives written with zlib's raw deflate.
#include "AvLogRotation.h"

#include "HostPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <mutex>
#include <vector>

namespace
{
// Guards the two replaceable functions below, which are shared by the whole process and not kept
// per AvLogRotation object. The setters write them and RemoveFile and Now read them, each under
// this lock, so a test can swap one while another thread logs.
std::mutex g_hooksLock;
std::function<QDateTime()> g_now;
std::function<bool(const QString&)> g_remove;

bool RemoveFile(const QString& hostPath)
{
    // The function is copied under the lock and called after its release. The mutex is not
    // recursive, so a replacement that itself called Now or one of the setters would deadlock if
    // the lock were still held.
    std::function<bool(const QString&)> remove;
    {
        std::lock_guard<std::mutex> lock(g_hooksLock);
        remove = g_remove;
    }
    return remove ? remove(hostPath) : QFile::remove(hostPath);
}

void PutLittleEndian(char* out, std::uint32_t value)
{
    // Shifting the value instead of copying its memory gives the same bytes on a host of either
    // byte order: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool WriteAll(QFile& file, const char* data, qint64 size)
{
    // A short write counts as a failure just like an error result of -1.
    return file.write(data, size) == size;
}

// The gzip member: header without name or time (OS byte 11), raw deflate at
// level 8, CRC-32 and length of the input.
bool Compress(QFile& source, QFile& target, QString& error)
{
    static const char header[10] = {'\x1F', '\x8B', 8, 0, 0, 0, 0, 0, 0, 11};
    if (!WriteAll(target, header, sizeof header))
    {
        error = QStringLiteral("Failed to write %1").arg(target.fileName());
        return false;
    }
    // Zeroed fields make zlib use its own allocator; deflateInit2 reads them, so they must be set
    // before the call.
    z_stream stream{};
    // The negative window size asks for a bare deflate stream. With a positive one zlib would put
    // its own wrapper between the header written above and the trailer written below.
    if (deflateInit2(&stream, 8, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    {
        error = QStringLiteral("Failed to start compression of %1").arg(source.fileName());
        return false;
    }
    std::vector<char> in(256 * 1024);
    std::vector<char> out(256 * 1024);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t length = 0;
    bool ok = true;
    int flush = Z_NO_FLUSH;
    // Each pass reads up to 256 KiB and drains what deflate makes of it. The loop ends after the
    // pass that used Z_FINISH, or as soon as `ok` is false.
    while (ok && flush != Z_FINISH)
    {
        const qint64 got = source.read(in.data(), static_cast<qint64>(in.size()));
        if (got < 0)
        {
            error = QStringLiteral("Failed to read %1").arg(source.fileName());
            ok = false;
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(got));
        length += static_cast<std::uint64_t>(got);
        // The last block is marked by atEnd, so a file of 300 KiB takes two passes, 256 and 44. An
        // empty file, or an end noticed only by a read of 0 bytes, still makes one pass with
        // Z_FINISH, without which the deflate stream would have no end mark.
        flush = source.atEnd() || got == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(in.data());
        stream.avail_in = static_cast<uInt>(got);
        // A full output buffer means deflate may hold more, so it is called again with an empty
        // buffer until it leaves room. If the output happened to fit exactly, the extra call
        // yields nothing and reports Z_BUF_ERROR, which is harmless; hence only Z_STREAM_ERROR
        // counts as a failure.
        do
        {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            const int result = deflate(&stream, flush);
            if (result == Z_STREAM_ERROR)
            {
                error = QStringLiteral("Failed to compress %1").arg(source.fileName());
                ok = false;
                break;
            }
            const qint64 produced = static_cast<qint64>(out.size() - stream.avail_out);
            if (!WriteAll(target, out.data(), produced))
            {
                error = QStringLiteral("Failed to write %1").arg(target.fileName());
                ok = false;
                break;
            }
        } while (stream.avail_out == 0);
    }
    // Reached on success and on failure alike, because the loops leave by `break` and not by
    // `return`; zlib's buffers would leak otherwise.
    deflateEnd(&stream);
    if (!ok)
        return false;
    char trailer[8];
    PutLittleEndian(trailer, static_cast<std::uint32_t>(crc));
    // The format stores the length modulo 2^32: an input of 4 GiB plus 5 bytes is recorded as 5.
    PutLittleEndian(trailer + 4, static_cast<std::uint32_t>(length & 0xFFFFFFFFu));
    if (!WriteAll(target, trailer, sizeof trailer))
    {
        error = QStringLiteral("Failed to write %1").arg(target.fileName());
        return false;
    }
    return true;
}
} // namespace

void AvLogRotation::Configure(const QString& logPath)
{
    logPath_ = logPath;
    QString folder = logPath;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    // "E:\SYSTEM\AvLogs\TovarelAv.log" gives "E:/SYSTEM/AvLogs"; a bare file name gives the
    // current folder.
    folder_ = slash >= 0 ? folder.left(slash) : QStringLiteral(".");
    archiveCount_ = kArchiveCount;
    sizeLimit_ = kSizeLimit;
    compress_ = true;
}

std::int64_t AvLogRotation::LogSize() const
{
    const QFileInfo log(quor::HostPath(logPath_));
    return log.exists() ? log.size() : 0;
}

bool AvLogRotation::RotateIfNeeded(std::int64_t sizeBefore)
{
    // Before Configure the path is empty and nothing rotates. With the default limit, 8388607
    // bytes leave the log alone and 8388608 rotate it.
    if (logPath_.isEmpty() || sizeBefore < sizeLimit_)
        return false;
    return Rotate();
}

bool AvLogRotation::Rotate()
{
    // The order protects the history: when the new archive cannot be made, no old one is deleted.
    return MakeArchive() && DeleteOldArchives();
}

QString AvLogRotation::ArchiveName(const QDateTime& when) const
{
    const QFileInfo log(logPath_);
    // The parts run from year down to second with fixed widths, so sorting by name is sorting by
    // time; ListArchives depends on that, and on the underscore after the base name. All four
    // values go into one `arg` call, so a percent sign in the folder is not taken for a
    // placeholder.
    return QStringLiteral("%1/%2_%3.%4")
        .arg(folder_, log.completeBaseName(), when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")),
             log.suffix() + (compress_ ? QStringLiteral(".gz") : QString()));
}

bool AvLogRotation::GzipFile(const QString& sourceHostPath, const QString& targetHostPath, QString* error)
{
    QString reason;
    QFile source(sourceHostPath);
    QFile target(targetHostPath);
    // The source is opened first: when it is missing, the target is not touched and an archive
    // already there is not truncated.
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        if (error)
            *error = QStringLiteral("Failed to open %1 for compression")
                         .arg(source.isOpen() ? targetHostPath : sourceHostPath);
        return false;
    }
    // A full partition shows itself at any write, at the flush or at the
    // close; a cut archive must never replace the log it was made from.
    bool ok = Compress(source, target, reason);
    if (ok && !target.flush())
    {
        reason = QStringLiteral("Failed to write %1").arg(targetHostPath);
        ok = false;
    }
    target.close();
    if (ok && target.error() != QFileDevice::NoError)
    {
        reason = QStringLiteral("Failed to write %1").arg(targetHostPath);
        ok = false;
    }
    if (!ok)
    {
        // The target is closed by now, which some hosts require before a removal. This calls QFile
        // directly, so a replaced remove function has no effect on the clean-up.
        QFile::remove(targetHostPath);
        if (error)
            *error = reason;
    }
    return ok;
}

bool AvLogRotation::MakeArchive()
{
    const QString archive = quor::HostPath(ArchiveName(Now()));
    const QString log = quor::HostPath(logPath_);
    // Both files are closed when GzipFile returns, so no handle of its own stands in the way of
    // removing the log.
    if (!GzipFile(log, archive))
        return false;
    // The archive already holds the log: when the log stays, the next line
    // goes on in it and a later rotation archives it again.
    return RemoveFile(log);
}

QStringList AvLogRotation::ListArchives() const
{
    const QFileInfo log(logPath_);
    const QString base = log.completeBaseName();
    const QString extension = log.suffix();
    QDir folder(quor::HostPath(folder_));
    const QStringList patterns{QStringLiteral("%1_*.%2").arg(base, extension),
                               QStringLiteral("%1_*.%2.gz").arg(base, extension)};
    // Reversed name order puts the newest time stamp first, which DeleteOldArchives takes for
    // granted when it cuts the list by index.
    QStringList names =
        folder.entryList(patterns, QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::Reversed);
    QStringList paths;
    for (const QString& name : names)
        paths << folder.filePath(name);
    return paths;
}

bool AvLogRotation::DeleteOldArchives()
{
    const QStringList archives = ListArchives();
    if (archives.size() < archiveCount_)
        return true;
    // Index 0 is the newest archive, the one just made included. With a count of 30, 29 archives
    // are left alone, and of 31 those at index 29 and 30 are removed. The first failed removal
    // ends the loop; the rest are listed again at the next rotation.
    for (int i = archiveCount_ - 1; i < archives.size(); ++i)
        if (!RemoveFile(archives[i]))
            return false;
    return true;
}

QDateTime AvLogRotation::Now()
{
    std::function<QDateTime()> now;
    {
        std::lock_guard<std::mutex> lock(g_hooksLock);
        now = g_now;
    }
    // An empty function means the system clock, so passing one to SetNowFunction ends the
    // replacement.
    return now ? now() : QDateTime::currentDateTime();
}

void AvLogRotation::SetNowFunction(std::function<QDateTime()> now)
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    g_now = std::move(now);
}

void AvLogRotation::SetRemoveFunction(std::function<bool(const QString&)> remove)
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    g_remove = std::move(remove);
}
