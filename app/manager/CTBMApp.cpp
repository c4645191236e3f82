// The launcher stage: command line, temporary folder, payload, relaunch, and
// the unpacking of archives.
#include "CTBMApp.h"

#include "AppFunctions.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "HostPath.h"
#include "IProgressDlg.h"
#include "PlainMessageBox.h"
#include "Quor.h"
#include "SingleInstance.h"
#include "ui/AppUtilMessageBox.h"

#include "platform/KnownFolders.h"
#include "platform/Processes.h"
#include "platform/Volumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <memory>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

void LogBool(const wchar_t* text, bool value)
{
    ErrorLogging::WriteBool(ErrorLogging::GetInstance(), text, value);
}

// Read-only archives are discarded, never written back.
struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

struct ZipEntry
{
    zip_uint64_t index = 0;
    QString name;
    zip_uint64_t size = 0;
    QStringList parts; // of the name, below the target folder
    bool folder = false;
};

// An entry made from a symbolic link by a Unix zip program.
bool IsLinkEntry(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    return zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
           system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

QByteArray NativeBytes(const QString& path)
{
    return QFile::encodeName(path);
}

// A descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The parts of an entry's name: either separator divides (the archive may
// come from any system); empty and "." parts name nothing.
QStringList EntryParts(const QString& name)
{
    QString parts = name;
    parts.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList out;
    for (const QString& part : parts.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part != QLatin1String("."))
            out.append(part);
    return out;
}

// A name the archive marks as a folder.
bool IsFolderEntry(const QString& name)
{
    return name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
}

// Opens the folders `parts` below the folder open as `base`, making those
// that are missing, one at a time and never through a symbolic link: an
// existing link or file where a folder should be ends the walk (invalid).
Descriptor OpenFoldersInside(int base, const QStringList& parts)
{
    Descriptor current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    for (const QString& part : parts)
    {
        if (!current.valid())
            break;
        const QByteArray name = QFile::encodeName(part);
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(current.get(), name.constData(), flags);
        if (next < 0 && errno == ENOENT &&
            (::mkdirat(current.get(), name.constData(), 0777) == 0 || errno == EEXIST))
            next = ::openat(current.get(), name.constData(), flags);
        current = Descriptor(next);
    }
    return current;
}

// A file written in its folder under a name of its own and renamed over the
// target once complete: whatever goes wrong before, the target stays as it
// was, and the partial file goes. The rename replaces a link of the target's
// name rather than writing through it.
class FileBeside
{
public:
    FileBeside(int folder, const QString& name) : folder_(folder), name_(QFile::encodeName(name)) {}
    ~FileBeside()
    {
        if (created_ && !committed_)
        {
            file_ = Descriptor();
            ::unlinkat(folder_, part_.constData(), 0);
        }
    }
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    bool open()
    {
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            part_ = name_ + ".part" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            // A new file only: nothing of anyone else's is written through.
            file_ = Descriptor(::openat(folder_, part_.constData(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (file_.valid())
            {
                created_ = true;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }
    bool write(const char* data, qint64 size)
    {
        while (size > 0)
        {
            const ssize_t n = ::write(file_.get(), data, static_cast<std::size_t>(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }
    bool commit()
    {
        // A failed close is a failed write.
        const bool closed = ::close(file_.release()) == 0;
        if (!closed || ::renameat(folder_, part_.constData(), folder_, name_.constData()) != 0)
        {
            ::unlinkat(folder_, part_.constData(), 0);
            created_ = false;
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    int folder_;
    QByteArray name_;
    QByteArray part_;
    Descriptor file_;
    bool created_ = false;
    bool committed_ = false;
};

// The folder in the host's notation; program paths ("E:\dir") are accepted.
QString HostFolder(const QString& folder)
{
    return quor::HostPath(folder);
}

// The host path in the drive's notation ("D:\\dir"); empty outside every volume.
QString DriveFormOf(const QString& hostPath)
{
    return QString::fromStdString(
        platform::Volumes::instance().drivePath(QFileInfo(hostPath).absoluteFilePath().toStdString()));
}

bool IsDriveRooted(const QString& path)
{
    return path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter() &&
           (path.size() == 2 || path[2] == QLatin1Char('\\') || path[2] == QLatin1Char('/'));
}

// Bytes this user may still write on the volume of `folder`; false when the
// system cannot tell.
bool AvailableBytes(const QString& folder, std::uint64_t& available)
{
    QString drive = IsDriveRooted(folder) ? folder : DriveFormOf(HostFolder(folder));
    if (!drive.isEmpty())
    {
        std::uint64_t total = 0;
        const std::string root = drive.left(2).toStdString() + "\\";
        return platform::Volumes::instance().freeSpace(root, available, total);
    }
    const quor::DiskSpaceInfo info = quor::GetDiskSpace(folder.toStdWString());
    available = info.availableBytes;
    return info.availableBytes != ~0ull;
}

// Reads every entry's description and checks its name before anything is
// written, so that a hostile archive leaves the folder as it was. Links are
// left out: one would lead later entries, or the user, out of the folder.
bool ReadEntries(zip_t* archive, const QString& folder, std::vector<ZipEntry>& entries)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
    {
        Log(L"CTBMApp::InflateZip #3 Extracting %d %s", static_cast<int>(i), folder);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
        {
            zip_error_t* error = zip_get_error(archive);
            Log(L"Failed to stat zip; zip error code: %d; message: %s", zip_error_code_zip(error),
                QString::fromUtf8(zip_error_strerror(error)));
            return false;
        }
        ZipEntry entry;
        entry.index = static_cast<zip_uint64_t>(i);
        entry.name = QString::fromUtf8(stat.name);
        entry.size = stat.size;
        entry.parts = EntryParts(entry.name);
        entry.folder = IsFolderEntry(entry.name);
        // Such a member is not unpacked; the others are, as with a link.
        if (!CTBMApp::IsSafeEntryName(entry.name) || (!entry.folder && entry.parts.isEmpty()))
        {
            Log(L"Left out zip entry %s: its name leads out of the folder %s", entry.name, folder);
            continue;
        }
        if (IsLinkEntry(archive, entry.index))
        {
            Log(L"Left out zip entry %s: a symbolic link", entry.name);
            continue;
        }
        entries.push_back(entry);
    }
    return true;
}

// The folder that entries are written into, opened once for all of them.
Descriptor OpenTargetFolder(const QString& hostFolder)
{
    Descriptor folder(::open(NativeBytes(hostFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        Log(L"Failed to open file %s", QDir::toNativeSeparators(hostFolder));
    return folder;
}

// Unpacks one entry below the folder open as `base`: the folders of its name
// made inside that folder, the file written beside its target and renamed
// into place once complete, so that an entry that fails leaves an existing
// file of its name whole. No more than the stated size is written. `written`
// hears every chunk that reached the file.
template <typename ChunkWritten>
bool ExtractEntry(zip_t* archive, const ZipEntry& entry, int base, const QString& target,
                  std::uint32_t chunkSize, ChunkWritten written)
{
    if (entry.folder)
    {
        if (OpenFoldersInside(base, entry.parts).valid())
            return true;
        Log(L"Failed to make folder %s", target);
        return false;
    }
    ZipFileHandle file(zip_fopen_index(archive, entry.index, 0));
    if (!file)
    {
        zip_error_t* error = zip_get_error(archive);
        Log(L"Failed to open zip file %s; zip error code: %d; message: %s", entry.name,
            zip_error_code_zip(error), QString::fromUtf8(zip_error_strerror(error)));
        return false;
    }
    const Descriptor parent = OpenFoldersInside(base, entry.parts.mid(0, entry.parts.size() - 1));
    if (!parent.valid())
    {
        Log(L"Failed to open file %s", target);
        return false;
    }
    FileBeside out(parent.get(), entry.parts.last());
    if (!out.open())
    {
        Log(L"Failed to open file %s", target);
        return false;
    }
    std::vector<char> buffer(chunkSize);
    zip_uint64_t remaining = entry.size;
    while (remaining > 0)
    {
        const zip_uint64_t wanted = std::min<zip_uint64_t>(remaining, chunkSize);
        const zip_int64_t read = zip_fread(file.get(), buffer.data(), wanted);
        if (read <= 0)
        {
            // A short entry reads as its end before its stated size.
            Log(L"Failed to read zip file %s; zip error message: %s", entry.name,
                QString::fromUtf8(read < 0 ? zip_file_strerror(file.get()) : "unexpected end of data"));
            return false;
        }
        if (!out.write(buffer.data(), read))
        {
            Log(L"Failed to write file %s", target);
            return false;
        }
        remaining -= static_cast<zip_uint64_t>(read);
        written(static_cast<std::uint64_t>(read));
    }
    // The entry's checksum is checked once its last byte was read.
    char probe = 0;
    if (entry.size > 0 && zip_fread(file.get(), &probe, 1) < 0)
    {
        Log(L"Failed to read zip file %s; zip error message: %s", entry.name,
            QString::fromUtf8(zip_file_strerror(file.get())));
        return false;
    }
    if (!out.commit())
    {
        Log(L"Failed to write file %s", target);
        return false;
    }
    return true;
}

// Where an entry goes, in native separators.
QString EntryTarget(const QString& hostFolder, const ZipEntry& entry)
{
    return QDir::toNativeSeparators(hostFolder + QLatin1Char('/') + entry.parts.join(QLatin1Char('/')));
}

bool MakePrivateFolders(const QString& base, const QString& folder)
{
    QString path = base;
    const QStringList parts = folder.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
    {
        path += QLatin1Char('/') + part;
        if (::mkdir(NativeBytes(path).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

char DriveLetterOf(const QString& launchFolder)
{
    if (IsDriveRooted(launchFolder))
        return launchFolder[0].toUpper().toLatin1();
    return '_';
}
} // namespace

CTBMApp::CTBMApp() : CTBMApp(QCoreApplication::arguments(), QCoreApplication::applicationFilePath()) {}

CTBMApp::CTBMApp(const QStringList& arguments, const QString& programPath)
    : arguments_(arguments), programPath_(programPath)
{
}

QString CTBMApp::InstanceIdOf(const QStringList& arguments)
{
    QString id;
    for (int i = 1; i < arguments.size(); ++i)
    {
        if (arguments[i].contains(QLatin1String("-m=")))
        {
            id = arguments[i];
            id.remove(QLatin1String("-m="));
            break;
        }
    }
    id.replace(QLatin1Char('_'), QLatin1Char('x'));
    // Character by character rather than by pattern: a pattern does not
    // match at all in text that is not valid UTF-16, and would leave it whole.
    QString kept;
    kept.reserve(id.size());
    for (const QChar c : id)
    {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            kept += c;
    }
    id = kept;
    return id;
}

void CTBMApp::ScanCommandLine()
{
    for (int i = 0; i < arguments_.size(); ++i)
    {
        QString s = arguments_[i];
        // A switch takes the plain arguments after it, as a path with blanks
        // was split into them; the exact tests below see the last one.
        if (s.startsWith(QLatin1Char('-')))
        {
            while (i + 1 < arguments_.size() && !arguments_[i + 1].startsWith(QLatin1Char('-')))
                s += QLatin1Char(' ') + arguments_[++i];
        }
        const QString& current = arguments_[i];
        if (s.contains(QLatin1String("-l=")))
            relaunched_ = true;
        if (s.startsWith(QLatin1String("-p=")))
            launchPathOverride_ = s.mid(3);
        if (current == QLatin1String("-log"))
        {
            logging_ = true;
            if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
                app->SetLoggingRequested(true);
        }
        else if (current == QLatin1String("-u"))
            unmountRequest_ = true;
    }
    Log(L"CTBMApp::ScanCommandLine - unmount request: %d, logging: %d", unmountRequest_, logging_);
}

bool CTBMApp::Run()
{
    ScanCommandLine();
    if (unmountRequest_)
    {
        registeredMessage_ = CTovarelBastynManagerApp::RegisterUnmountMessage();
        CTovarelBastynManagerApp::BroadcastMessage(registeredMessage_, 1, 0);
        return false;
    }
    if (relaunched_)
        return true;

    LaunchPaths paths;
    if (!PreparePaths(paths))
    {
        // Unpacking into a folder others may change would let them plant a
        // library the copy loads.
        Log(L"TBM::InitInstance - no temporary folder that only this user may write, quitting");
        return false;
    }

    {
        // The copy for this drive runs from the folder already: this system
        // deletes files in use, so the folder stays as it is and the copy
        // started now asks the user about the running one.
        SingleInstance probe(CopyInstanceId(paths));
        if (probe.isRunning())
        {
            Log(L"TBM::InitInstance - the copy for this drive is running, starting it from %s as it is",
                paths.tempFolder);
            LaunchCopy(paths, false);
            return false;
        }
    }

    const std::wstring temp = paths.tempFolder.toStdWString();
    quor::DeleteDirectoryTree(temp);
    if (const std::uint32_t error = quor::CreateDirectoryTree(temp, false))
        Log(L"Failed to create temp folder %s. Error code: %d", paths.tempFolder, error);
    else
        ::chmod(NativeBytes(paths.tempFolder).constData(), 0700);
    Log(L"TBM::InitInstance checkpoint #7. Temp exis. Extracting...");

    if (!ExtractDependencies(paths.tempFolder))
    {
        Log(L"TBM::InitInstance checkpoint #11 ExtractDependencies failed.");
        ShowError("Failed to extract application dependencies.");
        return false;
    }
    Log(L"TBM::InitInstance checkpoint #8. Preparing to launch from temp");
    QFile::remove(paths.copyPath);
    if (QFile::copy(paths.programPath, paths.copyPath))
        Launch(paths);
    return false;
}

bool CTBMApp::IsFolderWritable(const QString& folder)
{
    const QString probe = folder + QDir::separator() + QStringLiteral("test_write");
    const bool writable = quor::CreateDirectoryTree(probe.toStdWString(), false) == 0;
    quor::RemoveDirectoryForce(probe.toStdWString());
    return writable;
}

bool CTBMApp::IsFolderPrivate(const QString& base, const QString& folder)
{
    const uid_t self = ::geteuid();
    struct stat info;
    if (::stat(NativeBytes(base).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (info.st_uid != self && info.st_uid != 0)
        return false;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX))
        return false;
    if (!folder.startsWith(base))
        return false;

    QString path = base;
    const QStringList parts = folder.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
    {
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
        path += QLatin1Char('/') + part;
        // A link could send the files anywhere; only real folders count.
        if (::lstat(NativeBytes(path).constData(), &info) != 0)
            return errno == ENOENT;
        if (!S_ISDIR(info.st_mode) || info.st_uid != self || (info.st_mode & (S_IWGRP | S_IWOTH)))
            return false;
    }
    return true;
}

bool CTBMApp::GetTempFolder(QString& folder)
{
    LaunchPaths paths;
    const QString programFolder = QFileInfo(programPath_).absolutePath();
    const QString letter = QString(QChar(DriveLetterOf(DriveFormOf(programFolder))));

    // A folder qualifies when it stays private once made and takes files.
    auto qualifies = [&](const QString& base, const QString& relative)
    {
        folder = QDir::toNativeSeparators(base + relative);
        return IsFolderPrivate(base, folder) && MakePrivateFolders(base, folder) &&
               IsFolderPrivate(base, folder) && IsFolderWritable(folder);
    };

    platform::KnownFolders& known = platform::KnownFolders::instance();
    const QString temp = QString::fromStdString(known.path(platform::KnownFolder::Temp));
    if (!temp.isEmpty() && qualifies(temp, QStringLiteral("/Tovarel/TBMH/drive") + letter))
        return true;
    const QString relative = QStringLiteral("/Tovarel/TBMH/Temp/drive") + letter;
    const QString roaming = QString::fromStdString(known.path(platform::KnownFolder::RoamingAppData));
    if (!roaming.isEmpty() && qualifies(roaming, relative))
        return true;
    const QString documents = QString::fromStdString(known.path(platform::KnownFolder::Documents));
    if (!documents.isEmpty() && qualifies(documents, relative))
        return true;
    PlainMessageBox::Show(
        QStringLiteral("Error"),
        QStringLiteral("Not enough permissions to extract application data on temporary folder!"),
        QMessageBox::Ok);
    return false;
}

bool CTBMApp::PreparePaths(LaunchPaths& paths)
{
    paths.programPath = QDir::toNativeSeparators(programPath_);
    paths.programFileName = paths.programPath.mid(paths.programPath.lastIndexOf(QDir::separator()) + 1);
    const QString programFolder = QFileInfo(programPath_).absolutePath();
    QString launchFolder = DriveFormOf(programFolder);
    if (launchFolder.isEmpty())
        launchFolder = QDir::toNativeSeparators(programFolder);
    if (launchFolder.size() > 1 &&
        (launchFolder.endsWith(QLatin1Char('\\')) || launchFolder.endsWith(QLatin1Char('/'))))
        launchFolder.chop(1);
    paths.launchFolder = launchFolder;
    const bool found = GetTempFolder(paths.tempFolder);
    paths.copyPath = paths.tempFolder + QDir::separator() + paths.programFileName;
    return found;
}

bool CTBMApp::ExtractDependencies(const QString& folder)
{
    Log(L"CTBMApp::ExtractDependencies #1 %s", folder);
    const QString zip = folder + QStringLiteral("/dependencies.zip");
    bool ok = ExtractResourceFile(zip);
    if (ok && QFile::exists(zip))
        Log(L"dependencies.zip deployed and existing on temp.");
    else
        Log(L"FAILED to deploy %s", zip);
    Log(L"CTBMApp::ExtractDependencies #2 - Inflating zip");
    if (ok)
        ok = InflateZip(zip, folder);
    LogBool(L"CTBMApp::ExtractDependencies", ok);
    return ok;
}

bool CTBMApp::ExtractResourceFile(const QString& destination)
{
    Log(L"CTBMApp::ExtractResourceFile #1");
    QFile resource(dependenciesResource_);
    if (!resource.open(QIODevice::ReadOnly))
    {
        Log(L"Failed to find :/TBM/res/dependencies.zip; error: %d", errno);
        return false;
    }
    Log(L"CTBMApp::ExtractResourceFile #2");
    Log(L"CTBMApp::ExtractResourceFile #3: size=%ld", static_cast<long>(resource.size()));

    const QFileInfo place(destination);
    const Descriptor folder(
        ::open(NativeBytes(place.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    FileBeside out(folder.get(), place.fileName());
    bool ok = folder.valid() && out.open();
    while (ok && !resource.atEnd())
    {
        const QByteArray chunk = resource.read(1 << 20);
        ok = !chunk.isEmpty() && out.write(chunk.constData(), chunk.size());
    }
    ok = ok && out.commit();
    if (ok)
        Log(L"CTBMApp::ExtractResourceFile #5: dependencies.zip creation succeeded");
    else
        Log(L"CTBMApp::ExtractResourceFile #4: dependencies.zip creation FAILED! %d", errno);
    LogBool(L"CTBMApp::ExtractResourceFile: ", ok);
    return ok;
}

QString CTBMApp::CopyInstanceId(const LaunchPaths& paths) const
{
    return InstanceIdOf({paths.copyPath, QStringLiteral("-m=") + paths.programPath.toLower()});
}

bool CTBMApp::Launch(const LaunchPaths& paths)
{
    return LaunchCopy(paths, true);
}

bool CTBMApp::LaunchCopy(const LaunchPaths& paths, bool ownsFolder)
{
    std::vector<std::string> arguments;
    const QString launchPath = launchPathOverride_.isEmpty() ? paths.launchFolder : launchPathOverride_;
    arguments.push_back((QStringLiteral("-l=\"") + launchPath + QLatin1Char('"')).toStdString());
    if (logging_)
        arguments.push_back("-log");
    arguments.push_back((QStringLiteral("-m=") + paths.programPath.toLower()).toStdString());

    // The copy finds its device library and translations in its working folder.
    if (platform::Processes::instance().startDetached(NativeBytes(paths.copyPath).toStdString(), arguments,
                                                      NativeBytes(paths.tempFolder).toStdString()))
    {
        Log(L"TBM::InitInstance checkpoint #9. Launched succeeded.");
        return true;
    }
    Log(L"TBM::InitInstance checkpoint #10. launch FAILED");
    ShowError("Failed to start TBMH");
    if (ownsFolder)
        quor::DeleteDirectoryTree(paths.tempFolder.toStdWString());
    return false;
}

void CTBMApp::ShowError(const char* text)
{
    PlainMessageBox::Show(QString(), QString::fromLatin1(text), QMessageBox::Ok);
}

bool CTBMApp::IsSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    if (name.size() >= 2 && name[1] == QLatin1Char(':'))
        return false;
    // Either separator counts: the archive may come from any system.
    QString parts = name;
    parts.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString& part : parts.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

std::uint32_t CTBMApp::InflateChunkSize(std::uint64_t total)
{
    if (total < 0x100000ull)
        return 10240;
    if (total < 0xA00000ull)
        return 102400;
    if (total < 0x6400000ull)
        return 1048576;
    return 10485760;
}

bool CTBMApp::InflateZip(const QString& zipPath, const QString& folder)
{
    QStringList extracted;
    return InflateZip(zipPath, folder, extracted);
}

bool CTBMApp::InflateZip(const QString& zipPath, const QString& folder, QStringList& extracted)
{
    Log(L"CTBMApp::InflateZip #1");
    int error = 0;
    ZipHandle archive(
        zip_open(NativeBytes(HostFolder(zipPath)).constData(), ZIP_CHECKCONS | ZIP_RDONLY, &error));
    if (!archive)
    {
        Log(L"Failed to open zip; zip error code: %d", error);
        return false;
    }
    Log(L"CTBMApp::InflateZip #2");
    std::vector<ZipEntry> entries;
    if (!ReadEntries(archive.get(), folder, entries))
        return false;
    const QString hostFolder = HostFolder(folder);
    const Descriptor base = entries.empty() ? Descriptor() : OpenTargetFolder(hostFolder);
    if (!entries.empty() && !base.valid())
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        Log(L"CTBMApp::InflateZip #3 Extracting %d %s", static_cast<int>(i), folder);
        const QString target = EntryTarget(hostFolder, entries[i]);
        if (!ExtractEntry(archive.get(), entries[i], base.get(), target, 1 << 20, [](std::uint64_t) {}))
            return false;
        if (!entries[i].folder)
            extracted.append(target);
        Log(L"CTBMApp::InflateZip #3 Extracting %d done.", static_cast<int>(i));
    }
    LogBool(L"CTBMApp::InflateZip #4", true);
    return true;
}

HRESULT CTBMApp::InflateZip(const QString& zipPath, const QString& folder, QStringList* extracted,
                            IProgressDlg* progress)
{
    Log(L"CTBMApp::InflateZip #1");
    int error = 0;
    ZipHandle archive(
        zip_open(NativeBytes(HostFolder(zipPath)).constData(), ZIP_CHECKCONS | ZIP_RDONLY, &error));
    if (!archive)
    {
        Log(L"Failed to open zip; zip error code: %d", error);
        return kExtractionFailed;
    }
    Log(L"CTBMApp::InflateZip #2");
    std::vector<ZipEntry> entries;
    if (!ReadEntries(archive.get(), folder, entries))
        return kExtractionFailed;
    std::uint64_t total = 0;
    for (const ZipEntry& entry : entries)
        total += entry.size;

    if (progress)
        progress->JobIoBegin(100);

    std::uint64_t available = 0;
    if (AvailableBytes(folder, available) && available < total)
    {
        QString text;
        FormatPrintf(
            TranslateTextQ("New file received from TRMC server. There is not enough space available for "
                           "extraction, please extract it locally.\nFile location: %s"),
            {zipPath}, text);
        AppUtil::ShowMessageBox(nullptr, QStringLiteral("Attention!"), text.left(5000), true, AppUtil::MbOk,
                                1);
        return kNotEnoughSpace;
    }

    const std::uint32_t chunkSize = InflateChunkSize(total);
    const QString hostFolder = HostFolder(folder);
    const Descriptor base = entries.empty() ? Descriptor() : OpenTargetFolder(hostFolder);
    if (!entries.empty() && !base.valid())
        return kExtractionFailed;
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        Log(L"CTBMApp::InflateZip #3 Extracting %d %s", static_cast<int>(i), folder);
        const QString target = EntryTarget(hostFolder, entries[i]);
        auto report = [&](std::uint64_t written)
        {
            done += written;
            if (!progress || total == 0)
                return;
            const int percent = static_cast<int>(done * 100 / total);
            QString text;
            if (FormatPrintf(TranslateTextQ("Extracting files: %d %% completed"), {percent}, text))
                progress->SetSubText(text.left(8192).toStdWString().c_str());
            progress->JobIoSetSteps(percent);
        };
        if (!ExtractEntry(archive.get(), entries[i], base.get(), target, chunkSize, report))
            return kExtractionFailed;
        if (extracted && !entries[i].folder)
            extracted->append(target);
        Log(L"CTBMApp::InflateZip #3 Extracting %d done.", static_cast<int>(i));
    }
    LogBool(L"CTBMApp::InflateZip #4", true);
    return S_OK;
}
