// The encrypted diagnostic log: its file, record layout, cipher and locking.
#include "ErrorLogging.h"

#include "Quor.h"

#include "platform/Clock.h"
#include "platform/KnownFolders.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef TBM_LOG_PASSPHRASE
#error "TBM_LOG_PASSPHRASE must come from the build (see core.cmake)"
#endif

namespace
{

const char* const kCaption = "Tovarel Bastyn HDD Manager";
// A blocked line waits about 5 seconds at most: a try every 200 ms until 5000 ms have passed, then
// it is written without the lock.
const std::uint64_t kLockRetryMs = 200;
const std::uint64_t kLockWaitMs = 5000;
// Bytes locked beyond the current end, so the region also covers the record about to be appended:
// a file of 12000 bytes is locked from 0 to 16999.
const off_t kLockSlack = 5000;
const std::size_t kBlock = 16;
const std::size_t kMaxHeader = 127;
const int kKeepLogs = 7;
const qint64 kCleanupBytes = 0xA00000;

std::atomic<bool> g_enabled{false};
std::unique_ptr<CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption> g_cipher;
// GetInstance and Destroy take a log's mutex_ while they hold this one, so code that holds mutex_
// must not take it.
std::mutex g_instanceMutex;
ErrorLogging* g_instance = nullptr;
bool g_exitHookRegistered = false;
std::mutex g_notifierMutex;
std::function<void(const QString&)> g_notifier;

// The volatile pointer keeps the compiler from dropping the stores to a buffer that is not read
// again.
void wipe(void* data, std::size_t size)
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--)
        *p++ = 0;
}

// GetInstance calls this with g_instanceMutex held. That mutex is not recursive, so a notifier
// must not call GetInstance or Destroy.
void showCreationFailure(const QString& text)
{
    std::function<void(const QString&)> notifier;
    {
        // The copy is called after the lock is released, so a notifier may replace itself without
        // a deadlock.
        std::lock_guard<std::mutex> guard(g_notifierMutex);
        notifier = g_notifier;
    }
    if (notifier)
    {
        notifier(text);
        return;
    }
    // A box needs the GUI thread; elsewhere the failure stays silent.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app && QThread::currentThread() == app->thread())
        QMessageBox::warning(nullptr, QString::fromLatin1(kCaption), text, QMessageBox::Ok);
}

void destroyLog()
{
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    // The log goes before the cipher, because its destructor still enciphers the closing line.
    // g_enabled stays set, which is why WriteLocked tests g_cipher as well.
    delete g_instance;
    g_instance = nullptr;
    g_cipher.reset();
}

// Takes the region lock, retrying for a bounded time; false when it was not
// obtained (the line is written anyway).
bool lockRegion(int fd, off_t length)
{
    struct flock region
    {
    };
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = length;
    platform::Clock& clock = platform::Clock::instance();
    const std::uint64_t start = clock.nowMs();
    for (;;)
    {
        // F_SETLK returns at once instead of waiting, so the loop can keep its own time limit. The
        // lock belongs to the process: it holds off other processes, while mutex_ keeps this one's
        // threads apart.
        if (fcntl(fd, F_SETLK, &region) == 0)
            return true;
        if (errno != EACCES && errno != EAGAIN && errno != EINTR)
            return false;
        if (clock.nowMs() - start >= kLockWaitMs)
            return false;
        clock.sleepMs(kLockRetryMs);
    }
}

void unlockRegion(int fd, off_t length)
{
    struct flock region
    {
    };
    region.l_type = F_UNLCK;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = length;
    fcntl(fd, F_SETLK, &region);
}

// With four-digit process and thread ids the header has 39 characters; longer ids widen it, so the
// text has no fixed offset.
std::string header()
{
    struct timespec now
    {
    };
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    localtime_r(&now.tv_sec, &tm);
    char buffer[kMaxHeader + 1];
    std::snprintf(
        buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d %04d %04d INFO ", tm.tm_year + 1900,
        tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(now.tv_nsec / 1000000),
        static_cast<int>(QCoreApplication::applicationPid()), static_cast<int>(syscall(SYS_gettid)));
    return buffer;
}

} // namespace

void InitLogCipher()
{
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (g_enabled)
        return;
    // The key is the SHA-256 of the passphrase's UTF-16LE bytes.
    static const char kPassphrase[] = TBM_LOG_PASSPHRASE;
    // The array includes the terminating zero, hence 15. The 28 and 14 below depend on this
    // length.
    static_assert(sizeof(kPassphrase) == 15, "the log passphrase has 14 characters");
    CryptoPP::SecByteBlock utf16(28);
    for (std::size_t i = 0; i < 14; ++i)
    {
        utf16[2 * i] = static_cast<CryptoPP::byte>(kPassphrase[i]);
        // A zero high byte is right for ASCII characters only, so the passphrase has to stay
        // within ASCII.
        utf16[2 * i + 1] = 0;
    }
    CryptoPP::SecByteBlock key(CryptoPP::SHA256::DIGESTSIZE);
    {
        CryptoPP::SHA256 digest;
        digest.CalculateDigest(key, utf16, utf16.size());
    }
    g_cipher = std::make_unique<CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption>(key, key.size());
    // Set last: GetInstance reads the flag before taking the mutex, so it must not be true until
    // the cipher exists.
    g_enabled = true;
}

ErrorLogging::ErrorLogging() = default;

ErrorLogging::~ErrorLogging()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    // Stop clears open_, so a log stopped earlier gets no second closing line.
    if (open_)
        WriteLocked(L"---------------Logging stopped.\r\n", 0);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    open_ = false;
}

ErrorLogging* ErrorLogging::GetInstance()
{
    if (!g_enabled)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (g_instance)
        return g_instance;

    auto* log = new ErrorLogging;
    // The fixed-width time makes names sort by age, which CleanupOldLogs relies on. Processes
    // started in the same second get the same name and can share a file.
    const QString name = QStringLiteral("%1_%2%3").arg(
        QStringLiteral("TBMHdd"), QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"),
        QStringLiteral(".enc.log"));
    const platform::KnownFolder bases[] = {platform::KnownFolder::RoamingAppData,
                                           platform::KnownFolder::Documents, platform::KnownFolder::Desktop,
                                           platform::KnownFolder::Temp};
    bool opened = false;
    for (platform::KnownFolder base : bases)
    {
        const QString folder = QString::fromStdString(platform::KnownFolders::instance().path(base));
        if (folder.isEmpty())
            continue;
        // The user's folders must be there already; the temporary folder, the
        // last resort, is made when it is missing.
        QDir dir(folder);
        if ((base != platform::KnownFolder::Temp && !dir.exists()) ||
            !dir.mkpath(QStringLiteral("Tovarel/Logs")))
            continue;
        const QString logFolder = dir.filePath(QStringLiteral("Tovarel/Logs"));
        if (log->Open(QDir(logFolder).filePath(name)))
        {
            opened = true;
            break;
        }
    }
    // Kept even when no folder took the file: later calls return this closed log, whose writes do
    // nothing, instead of trying the folders and reporting again.
    g_instance = log;
    if (!opened)
        showCreationFailure(QStringLiteral("Failed to create log file.\n"));
    if (!g_exitHookRegistered)
    {
        g_exitHookRegistered = true;
        std::atexit(destroyLog);
    }
    return g_instance;
}

bool ErrorLogging::Open(const QString& path)
{
    CleanupOldLogs(QFileInfo(path).absolutePath());
    // O_APPEND puts each write at the current end even if another process has added to the file
    // meanwhile.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    fd_ = fd;
    path_ = path;
    open_ = true;
    // The fields above must be set first, since WriteLocked returns early on a closed log.
    WriteLocked(L"---------------Logging started. --------", 0);
    return true;
}

void ErrorLogging::CleanupOldLogs(const QString& folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("TBM*.enc.log")}, QDir::Files,
                                                           QDir::Name | QDir::Reversed);
    if (files.size() < kKeepLogs + 1)
        return;
    qint64 total = 0;
    for (const QFileInfo& file : files)
        total += file.size();
    if (total < kCleanupBytes)
        return;
    // Reverse name order puts the latest times first: of 10 files, indexes 0 to 6 stay and 7 to 9
    // are deleted.
    for (int i = kKeepLogs; i < files.size(); ++i)
    {
        // QDir matches name filters without regard to case, so this test spares files with a
        // lower-case prefix.
        if (files[i].fileName().startsWith(QLatin1String("TBM")))
            quor::DeleteFileForce(files[i].absoluteFilePath().toStdWString());
    }
}

void ErrorLogging::Write(const std::wstring& text, int level)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    WriteLocked(text, level);
}

void ErrorLogging::WriteLocked(const std::wstring& text, int level)
{
    // The caller must hold mutex_. A line that fails this test is dropped without a report.
    if (!g_enabled || !g_cipher || !open_ || fd_ < 0 || level > threshold_)
        return;

    struct stat info
    {
    };
    const off_t length = (fstat(fd_, &info) == 0 ? info.st_size : 0) + kLockSlack;
    const bool locked = lockRegion(fd_, length);

    const std::string head = header();
    std::string body = quor::WStringToUtf8(text);
    const std::size_t used = head.size() + body.size() + 2;
    // Rounds up to whole cipher blocks: a 39-byte header, 20 bytes of text and CR LF make 61,
    // padded to 64. A multiple of 16 gets no padding.
    const std::size_t padded = (used + kBlock - 1) / kBlock * kBlock;
    // Zero padding after CR LF; SecByteBlock wipes itself when freed.
    CryptoPP::SecByteBlock record(padded);
    std::memset(record.data(), 0, padded);
    std::memcpy(record.data(), head.data(), head.size());
    std::memcpy(record.data() + head.size(), body.data(), body.size());
    record[head.size() + body.size()] = '\r';
    record[head.size() + body.size() + 1] = '\n';
    wipe(&body[0], body.size());
    // Enciphering in place replaces the plain text in record. ECB carries no state between
    // records, so each can be deciphered alone.
    g_cipher->ProcessData(record.data(), record.data(), padded);

    std::size_t written = 0;
    // A short write continues where it stopped. The lock spans the whole loop, so another process
    // that obtains it can't put its record in between.
    while (written < padded)
    {
        const ssize_t n = ::write(fd_, record.data() + written, padded - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    if (locked)
        unlockRegion(fd_, length);
}

void ErrorLogging::WriteBool(const std::wstring& text, bool value)
{
    Write(text + (value ? L" true" : L" false"), value ? 2 : 0);
}

void ErrorLogging::LogArgs(const wchar_t* format, const FormatArgs& args)
{
    if (!format)
        return;
    const QString f = QString::fromWCharArray(format);
    QString text;
    if (!FormatPrintf(f, args, text))
        text = f + QStringLiteral(" [arguments do not fit the format]");
    Write(text.toStdWString(), 2);
}

void ErrorLogging::Stop()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (!open_)
        return;
    WriteLocked(L"---------------Logging stopped.\r\n", 0);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    open_ = false;
}

void ErrorLogging::StopAndDelete()
{
    // Stop locks mutex_ again, which is why it is recursive. path_ outlives Stop, so a log already
    // stopped can still be deleted.
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (path_.isEmpty())
        return;
    Stop();
    quor::DeleteFileForce(path_.toStdWString());
}

void ErrorLogging::Write(ErrorLogging* log, const std::wstring& text, int level)
{
    if (log)
        log->Write(text, level);
}

void ErrorLogging::WriteBool(ErrorLogging* log, const std::wstring& text, bool value)
{
    if (log)
        log->WriteBool(text, value);
}

void ErrorLogging::Stop(ErrorLogging* log)
{
    if (log)
        log->Stop();
}

void ErrorLogging::StopAndDelete(ErrorLogging* log)
{
    if (log)
        log->StopAndDelete();
}

void ErrorLogging::SetCreationFailureNotifier(std::function<void(const QString&)> notifier)
{
    // Only later failures reach the new notifier, so set it before the first GetInstance. An empty
    // function brings back the message box.
    std::lock_guard<std::mutex> guard(g_notifierMutex);
    g_notifier = std::move(notifier);
}

void ErrorLogging::Destroy()
{
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    // Pointers from earlier GetInstance calls are invalid after this. Unlike destroyLog, this
    // keeps the cipher, so the next log can write.
    delete g_instance;
    g_instance = nullptr;
}
