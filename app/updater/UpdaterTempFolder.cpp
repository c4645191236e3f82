// Choice, preparation and filling of the updater's temporary folder.
#include "UpdaterTempFolder.h"

#include "AppUtilMessageBox.h"
#include "ErrorLogging.h"
#include "Quor.h"
#include "UpdaterText.h"
#include "platform/KnownFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace
{

// Finds a folder for the updater's dependencies, fills it and deletes it at the end.
// ExtractDependencies drives the work: PrepareTempFolder takes the first candidate that passes
// IsFolderWritable, empties and remakes it, WriteDependenciesZip copies the embedded archive
// there, and InflateZip unpacks its members beside it. path_ is the link between the steps and the
// destructor, which deletes whatever folder it names. The resource name is shared by all instances
// and is read when the archive is written, so a different one must be set before extraction.
QString g_payloadResource = QStringLiteral(":/payload/updater-dependencies.zip");

ErrorLogging* Log()
{
    return ErrorLogging::GetInstance();
}

// A folder that is ours: a real folder (no link), owned by this user, and
// (for the last one) not reachable by anybody else.
bool OwnFolder(const QString& path, bool privateOnly)
{
    struct stat info;
    // lstat describes a link itself rather than its target, so a link to a folder fails the
    // directory test below.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // 077 covers the group and other bits: 0700 passes, 0750 leaves 050 and fails.
    return !privateOnly || (info.st_mode & 077) == 0;
}

// Makes the folder and every missing part below `base` with mode 0700 and
// checks each part is ours; the leaf must be ours alone.
bool MakeOwnFolder(const QString& folder, const QString& base)
{
    const QString clean = QDir::cleanPath(folder);
    // Only the parts below start are made and checked. Without a base that is the last part alone,
    // and its parent must already exist.
    QString start = base.isEmpty() ? QFileInfo(clean).path() : QDir::cleanPath(base);
    // The added slash keeps "/tmpx" from counting as below "/tmp". A folder outside the base is
    // treated as if no base were given.
    if (!clean.startsWith(start + QLatin1Char('/')))
        start = QFileInfo(clean).path();
    // The start folder need only be a directory; its owner is not checked, so a system-wide "/tmp"
    // will do.
    if (!QFileInfo(start).isDir())
        return false;
    // The extra 1 skips the slash: with start "/tmp", "/tmp/Tovarel/TBMHUpdater" yields "Tovarel"
    // and "TBMHUpdater".
    const QStringList parts = clean.mid(start.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = start;
    for (int i = 0; i < parts.size(); ++i)
    {
        if (parts[i] == QLatin1String("..") || parts[i] == QLatin1String("."))
            return false;
        path += QLatin1Char('/') + parts[i];
        const QByteArray native = QFile::encodeName(path);
        // An existing entry is no failure here; OwnFolder decides next whether it is acceptable.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        const bool leaf = i == parts.size() - 1;
        // Has to come before the chmod, which would follow a link and change its target.
        if (!OwnFolder(path, false))
            return false;
        // A part made by an earlier run of ours may have a looser mode; ours to tighten.
        if (leaf && ::chmod(native.constData(), 0700) != 0)
            return false;
        // Asked again because the first check ignored the mode; this one confirms that the chmod
        // took effect.
        if (leaf && !OwnFolder(path, true))
            return false;
    }
    return true;
}

// The base is kept apart from the rest because the updater makes and checks only the parts below
// it.
struct Candidate
{
    platform::KnownFolder base;
    const char* below;
};

// In order of preference: the first usable one wins.
const Candidate kCandidates[] = {
    {platform::KnownFolder::Temp, "Tovarel/TBMHUpdater"},
    {platform::KnownFolder::RoamingAppData, "Tovarel/TBMHUpdater/Temp"},
    {platform::KnownFolder::Documents, "Tovarel/TBMHUpdater/Temp"},
};

// Accepts plain file names only, since members are unpacked flat: "a.so" passes, "sub/a.so" and
// the folder entry "sub/" do not, and one refusal ends the whole extraction.
bool SafeEntryName(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos || name == "." || name == "..")
        return false;
    return true;
}

} // namespace

UpdaterTempFolder::~UpdaterTempFolder()
{
    // Empty means no folder was ever chosen. After a failed extraction it is set, so a half-filled
    // folder goes too.
    if (!path_.empty())
        quor::DeleteDirectoryTree(path_);
}

void UpdaterTempFolder::SetPayloadResource(const QString& path)
{
    g_payloadResource = path;
}

QString UpdaterTempFolder::PayloadResource()
{
    return g_payloadResource;
}

bool UpdaterTempFolder::IsFolderWritable(const QString& folder, const QString& base)
{
    // This makes the folder if it is missing, so the question has a lasting effect even when the
    // answer is false.
    if (!MakeOwnFolder(folder, base))
        return false;
    const QString probe = QDir::cleanPath(folder) + QStringLiteral("/test_write");
    const QByteArray native = QFile::encodeName(probe);
    // Stored before the removal below, which may change errno. A probe left by an earlier run
    // counts as made.
    const bool made = ::mkdir(native.constData(), 0700) == 0 || errno == EEXIST;
    quor::RemoveDirectoryForce(probe.toStdWString());
    return made;
}

bool UpdaterTempFolder::SelectTempFolder(QString& path)
{
    for (const Candidate& candidate : kCandidates)
    {
        const std::string base = platform::KnownFolders::instance().path(candidate.base);
        // A base the platform cannot name is passed over without a log line.
        if (base.empty())
            continue;
        const QString baseText = QString::fromStdString(base);
        path = QDir::cleanPath(baseText + QLatin1Char('/') + QLatin1String(candidate.below));
        if (IsFolderWritable(path, baseText))
            return true;
        ErrorLogging::Log(Log(), L"UpdaterTempFolder::SelectTempFolder - %s is not ours or not writable",
                          path.toStdWString());
    }
    // The loop left the last rejected candidate in the caller's variable.
    path.clear();
    AppUtil::ShowMessageBox(
        nullptr, TranslateQ("Error"),
        TranslateQ("Not enough permissions to extract application data on temporary folder!"), true,
        AppUtil::MbOk, 3);
    return false;
}

bool UpdaterTempFolder::PrepareTempFolder()
{
    QString folder;
    if (!SelectTempFolder(folder))
        return false;
    // Recorded before the deletion and the remake, so the destructor cleans up even if the remake
    // fails.
    path_ = folder.toStdWString();
    // Whatever an earlier run left goes; the folder is then made again, ours alone.
    quor::DeleteDirectoryTree(path_);
    // No base is needed now: SelectTempFolder has already made and checked the parents, and only
    // the last part is missing.
    return IsFolderWritable(folder);
}

bool UpdaterTempFolder::WriteDependenciesZip(const QString& archivePath)
{
    QFile resource(g_payloadResource);
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = resource.readAll();
    const QByteArray native = QFile::encodeName(archivePath);
    // O_NOFOLLOW makes the open fail if the last part of the path is a link; 0600 keeps the file
    // to this user.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qint64 done = 0;
    while (done < bytes.size())
    {
        // write may take fewer bytes than offered, so each pass continues at done; an interrupted
        // call is simply repeated.
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // close runs in any case and can report a late write error; a short copy also gives false.
    return ::close(fd) == 0 && done == bytes.size();
}

bool UpdaterTempFolder::ExtractDependencies()
{
    if (!PrepareTempFolder())
        return false;
    const QString folder = QString::fromStdWString(path_);
    const QString archive = folder + QStringLiteral("/updater-dependencies.zip");
    const bool written = WriteDependenciesZip(archive);
    if (written && QFileInfo::exists(archive))
        ErrorLogging::Write(Log(), L"updater-dependencies.zip deployed and existing on temp.", 2);
    else
        ErrorLogging::Log(Log(), L"FAILED to deploy %s", archive.toStdWString());
    ErrorLogging::Write(Log(), L"ExtractDependencies #2 - Inflating zip", 2);
    // Inflation is skipped when the archive was not fully written. The archive itself stays until
    // the folder is deleted.
    return written && InflateZip(archive, folder);
}

bool UpdaterTempFolder::InflateZip(const QString& archivePath, const QString& folder)
{
    ErrorLogging::Write(Log(), L"CTBMApp::InflateZip #1", 2);
    int error = 0;
    // ZIP_CHECKCONS adds consistency checks, so an archive with contradictory headers fails here,
    // before any member is written.
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CHECKCONS | ZIP_RDONLY, &error);
    if (!archive)
    {
        ErrorLogging::Log(Log(), L"Failed to open zip; zip error code: %d", error);
        return false;
    }
    ErrorLogging::Write(Log(), L"CTBMApp::InflateZip #2", 2);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
    {
        ErrorLogging::Log(Log(), L"CTBMApp::InflateZip #3 Extracting %d %s", static_cast<int>(i),
                          folder.toStdWString());
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !stat.name)
        {
            // The message belongs to the archive, so it is copied into a string before zip_close
            // frees it.
            ErrorLogging::Log(Log(), L"Failed to stat zip; zip error code: %d; message: %s", -1,
                              std::string(zip_strerror(archive)));
            zip_close(archive);
            return false;
        }
        const std::string name = stat.name;
        // Checked before the member is opened or a target is created. Members already unpacked
        // stay until the destructor.
        if (!SafeEntryName(name))
        {
            ErrorLogging::Log(Log(), L"Failed to open file %s",
                              (folder + QLatin1Char('/')).toStdWString() +
                                  QString::fromLatin1(name.c_str()).toStdWString());
            zip_close(archive);
            return false;
        }
        zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!entry)
        {
            ErrorLogging::Log(Log(), L"Failed to open zip file %s; zip error code: %d; message: %s", name, 0,
                              std::string(zip_strerror(archive)));
            zip_close(archive);
            return false;
        }
        const QString target = folder + QLatin1Char('/') + QString::fromLatin1(name.c_str());
        const int fd = ::open(QFile::encodeName(target).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            ErrorLogging::Log(Log(), L"Failed to open file %s", target.toStdWString());
            zip_fclose(entry);
            zip_close(archive);
            return false;
        }
        // Streamed in pieces: a member's size is the archive's word, not a promise.
        std::vector<char> buffer(1 << 20);
        // Counts the bytes really written, for comparison with the declared size after the loop.
        zip_uint64_t total = 0;
        bool ok = true;
        for (;;)
        {
            // Positive is a piece of data, 0 the end of the member, negative a read error.
            const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
            if (n < 0)
            {
                ErrorLogging::Log(Log(), L"Failed to read zip file %s; zip error message: %s", name,
                                  std::string(zip_file_strerror(entry)));
                ok = false;
                break;
            }
            if (n == 0)
                break;
            zip_int64_t written = 0;
            while (written < n)
            {
                const ssize_t w = ::write(fd, buffer.data() + written, static_cast<size_t>(n - written));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    break;
                written += w;
            }
            // Also catches the inner loop's early exit on a failed or zero-length write.
            if (written != n)
            {
                ErrorLogging::Log(Log(), L"Failed to write file %s", target.toStdWString());
                ok = false;
                break;
            }
            total += static_cast<zip_uint64_t>(n);
        }
        // The size field means something only when its valid bit is set. A member declared as 5000
        // bytes that yields 4096 fails.
        if (ok && (stat.valid & ZIP_STAT_SIZE) && total != stat.size)
        {
            ErrorLogging::Log(Log(), L"Failed to read zip file %s; zip error message: %s", name,
                              std::string("short member"));
            ok = false;
        }
        zip_fclose(entry);
        // close stands first in the condition so that the descriptor is released even when ok is
        // already false.
        if (::close(fd) != 0 && ok)
        {
            ErrorLogging::Log(Log(), L"Failed to write file %s", target.toStdWString());
            ok = false;
        }
        if (!ok)
        {
            zip_close(archive);
            return false;
        }
        ErrorLogging::Log(Log(), L"CTBMApp::InflateZip #3 Extracting %d done.", static_cast<int>(i));
    }
    // Nothing was changed, so the archive is dropped without the writing step of zip_close, and
    // there is no result to check.
    zip_discard(archive);
    ErrorLogging::WriteBool(Log(), L"CTBMApp::InflateZip #4", true);
    return true;
}
