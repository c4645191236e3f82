// The diagnostic log as a support tool reads it: records deciphered with
// OpenSSL (AES-256-ECB, key = SHA-256 of the passphrase in UTF-16LE), checked
// for layout, padding and whole records under concurrent writers.
#include "ErrorLogging.h"

#include "CoreFakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

// Writes through ErrorLogging, then reads the file back by separate means: the bytes are
// deciphered, cut into padded records and freed of their header before the text is compared. The
// fixture points the known folders at a temporary directory and destroys the shared log before and
// after each test. GetInstance creates the log when there is none, so folders, old files and the
// failure notifier must be in place before it is called. A new log already holds its opening line,
// which is why the record counts are one higher than the lines written.
std::vector<unsigned char> logKey()
{
    const std::string passphrase = TBM_LOG_PASSPHRASE;
    std::vector<unsigned char> utf16;
    for (char c : passphrase)
    {
        utf16.push_back(static_cast<unsigned char>(c));
        utf16.push_back(0);
    }
    std::vector<unsigned char> key(SHA256_DIGEST_LENGTH);
    SHA256(utf16.data(), utf16.size(), key.data());
    return key;
}

QByteArray decipher(const QByteArray& data)
{
    const std::vector<unsigned char> key = logKey();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key.data(), nullptr);
    // The records are padded with zeros, not in the way OpenSSL expects, so its own padding check
    // has to be off or the final step would fail.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // The spare room covers the extra block that EVP_DecryptUpdate is allowed to write beyond the
    // input length.
    QByteArray out(data.size() + 32, '\0');
    int n = 0, m = 0;
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(data.constData()), data.size());
    EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(n + m);
    return out;
}

// One deciphered record: the line without its CR LF, and its padded size.
struct Record
{
    QByteArray line;
    // Bytes taken in the file, CR LF and zeros included, so a multiple of 16.
    int size = 0;
};

// Splits the plain text into records: each is a line ending in CR LF and
// zero-padded to 16 bytes. Fails the test on anything else.
std::vector<Record> records(const QByteArray& plain)
{
    std::vector<Record> out;
    int pos = 0;
    while (pos < plain.size())
    {
        // A line starts with its date, so a second CR LF right behind the first belongs to the
        // same record and cannot be the start of the next.
        int end = plain.indexOf("\r\n", pos);
        // The closing line carries a line end of its own before the record's.
        while (end >= 0 && end + 2 < plain.size() && plain.mid(end + 2, 2) == "\r\n")
            end += 2;
        if (end < 0)
        {
            ADD_FAILURE() << "record without CR LF at " << pos;
            break;
        }
        const int used = end + 2 - pos;
        // 64 used bytes stay 64, while 65 become 80.
        const int padded = (used + 15) / 16 * 16;
        for (int i = pos + used; i < pos + padded; ++i)
        {
            if (plain[i] != '\0')
            {
                ADD_FAILURE() << "padding byte not zero at " << i;
                return out;
            }
        }
        // Only the last CR LF is cut off, so the closing line keeps its own.
        out.push_back({plain.mid(pos, end - pos), padded});
        pos += padded;
    }
    return out;
}

QByteArray textOf(const QByteArray& line)
{
    static const QRegularExpression header(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\d{4,} \\d{4,} INFO "));
    // Latin-1 gives one character per byte, so the matched length can be used to cut the byte
    // array even when the text is UTF-8.
    const QRegularExpressionMatch match = header.match(QString::fromLatin1(line));
    EXPECT_TRUE(match.hasMatch()) << line.left(60).toStdString();
    return match.hasMatch() ? line.mid(match.capturedLength()) : QByteArray();
}

class ErrorLoggingTest : public ::testing::Test
{
protected:
    ErrorLoggingTest() : folders(std::make_shared<tbmtest::FakeKnownFolders>())
    {
        folders->folders[platform::KnownFolder::RoamingAppData] = appData.path().toStdString();
        InitLogCipher();
        // Drops a log left by an earlier test, so that the next GetInstance looks up the fake
        // folders.
        ErrorLogging::Destroy();
    }
    // This runs before the members go, while the fake folders are installed and the directory
    // still exists.
    ~ErrorLoggingTest() override { ErrorLogging::Destroy(); }

    QString logFolder() const { return QDir(appData.path()).filePath("Tovarel/Logs"); }
    std::vector<Record> readBack(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        // The cipher works on whole 16-byte blocks, so any remainder means a record was written
        // only in part.
        EXPECT_EQ(data.size() % 16, 0);
        return records(decipher(data));
    }

    // Declared before folders, so the directory is there when the constructor asks for its path
    // and is removed last.
    QTemporaryDir appData;
    tbmtest::Installed<platform::KnownFolders, tbmtest::FakeKnownFolders> folders;
};

TEST_F(ErrorLoggingTest, WritesEncipheredRecordsASupportToolCanRead)
{
    ErrorLogging* log = ErrorLogging::GetInstance();
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(log->IsOpen());
    const QString path = log->FilePath();
    EXPECT_TRUE(
        QFileInfo(path).fileName().contains(QRegularExpression("^TBMHdd_\\d{8}-\\d{6}\\.enc\\.log$")));
    EXPECT_EQ(QFileInfo(path).absolutePath(), logFolder());

    ErrorLogging::Log(log, L"Environment.Initialize - command line is: %ws",
                      std::wstring(L"prog -l=\"E:\\\""));
    // %s takes wide text and %S narrow text. The hex value is filled to eight digits, and the
    // umlaut is stored as UTF-8.
    ErrorLogging::Log(log, L"mixed %s %S %d 0x%08X", L"w\u00e4de", "narrow", -5, 0xBEEFu);
    // The argument does not match %d; the line must still be written, beginning with the
    // unformatted text.
    ErrorLogging::Log(log, L"does not fit %d", "text");
    ErrorLogging::WriteBool(log, L"Flag is", false);
    ErrorLogging::Stop(log);
    // This must leave no record: the six are the opening line, three from Log, the flag and the
    // closing line.
    ErrorLogging::Log(log, L"after stop");

    const std::vector<Record> got = readBack(path);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(textOf(got[0].line), "---------------Logging started. --------");
    EXPECT_EQ(textOf(got[1].line), "Environment.Initialize - command line is: prog -l=\"E:\\\"");
    EXPECT_EQ(QString::fromUtf8(textOf(got[2].line)),
              QString::fromUtf8("mixed w\u00e4de narrow -5 0x0000BEEF"));
    EXPECT_TRUE(textOf(got[3].line).startsWith("does not fit %d"));
    EXPECT_EQ(textOf(got[4].line), "Flag is false");
    EXPECT_EQ(textOf(got[5].line), "---------------Logging stopped.\r\n");
}

TEST_F(ErrorLoggingTest, PadsOnlyUpToTheNextBlock)
{
    ErrorLogging* log = ErrorLogging::GetInstance();
    ASSERT_NE(log, nullptr);
    // On the main thread the thread id is the process id.
    ASSERT_EQ(static_cast<long>(syscall(SYS_gettid)), static_cast<long>(getpid()));
    // "yyyy-MM-dd HH:mm:ss.zzz " pid " " tid " INFO "
    const int header = 24 + 2 * std::max<int>(4, QString::number(getpid()).size()) + 1 + 6;
    // With a five-digit process id the header is 24 + 10 + 1 + 6 = 41, leaving 21 characters of
    // text once CR LF is counted.
    const int textFor64 = 64 - header - 2;
    ASSERT_GT(textFor64, 0);
    ErrorLogging::Write(log, std::wstring(textFor64, L'a'), 2);
    // One character more makes 65 bytes and so needs a fifth block, giving 80.
    ErrorLogging::Write(log, std::wstring(textFor64 + 1, L'b'), 2);
    const std::vector<Record> got = readBack(log->FilePath());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].size, 64);
    EXPECT_EQ(textOf(got[1].line), QByteArray(textFor64, 'a'));
    EXPECT_EQ(got[2].size, 80);
}

TEST_F(ErrorLoggingTest, WholeRecordsUnderThreadsAndProcesses)
{
    ErrorLogging* log = ErrorLogging::GetInstance();
    ASSERT_NE(log, nullptr);
    const int perWriter = 150;
    std::vector<pid_t> children;
    // The processes are forked before the threads start, because a child inherits only the calling
    // thread and a lock held by another would never be released in it.
    for (int c = 0; c < 3; ++c)
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            for (int i = 0; i < perWriter; ++i)
                ErrorLogging::Log(log, L"process %d line %d %s", c, i, std::wstring(i % 40, L'p'));
            // _exit skips the destructors, which would otherwise destroy the log and remove the
            // directory the parent still uses.
            _exit(0);
        }
        children.push_back(pid);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [log, t]
            {
                for (int i = 0; i < perWriter; ++i)
                    ErrorLogging::Log(log, L"thread %d line %d %s", t, i, std::wstring(i % 50, L't'));
            });
    for (auto& t : threads)
        t.join();
    // Reading back waits for every child as well as the threads, or late records would be missed.
    for (pid_t pid : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::vector<Record> got = readBack(log->FilePath());
    // Three processes and four threads with 150 lines each, plus the opening line, make 1051.
    EXPECT_EQ(got.size(), 1u + 7u * perWriter);
    // Holds the number expected next from each writer; a new key starts at 0. Writers may
    // interleave freely, but each one's lines must stay in order.
    std::map<QString, int> next;
    static const QRegularExpression line(QStringLiteral("^(process|thread) (\\d) line (\\d+) ([pt]*)$"));
    for (std::size_t i = 1; i < got.size(); ++i)
    {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(textOf(got[i].line)));
        ASSERT_TRUE(m.hasMatch()) << got[i].line.toStdString();
        const QString writer = m.captured(1) + m.captured(2);
        const int n = m.captured(3).toInt();
        EXPECT_EQ(n, next[writer]++) << "lines of one writer keep their order";
        EXPECT_EQ(m.captured(4).size(), n % (m.captured(1) == "process" ? 40 : 50));
    }
}

TEST_F(ErrorLoggingTest, StopAndDeleteRemovesTheFile)
{
    ErrorLogging* log = ErrorLogging::GetInstance();
    ASSERT_NE(log, nullptr);
    const QString path = log->FilePath();
    ASSERT_TRUE(QFileInfo::exists(path));
    ErrorLogging::StopAndDelete(log);
    EXPECT_FALSE(QFileInfo::exists(path));
    // The object outlives its file, and logging to it must not create the file again.
    ErrorLogging::Log(log, L"nothing more");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(log->IsOpen());
}

TEST_F(ErrorLoggingTest, KeepsSevenOldLogsOnceTheyPassTenMegabytes)
{
    // Both limits must be passed before anything is removed: 8 files of 1.5 MB are 12 MB and lose
    // one, 8 of 1 MB stay below ten, and 7 of 3 MB are over the size but not over the count.
    const struct
    {
        int count;
        qint64 size;
        int expectedOld;
    } cases[] = {{8, 1536 * 1024, 7}, {8, 1024 * 1024, 8}, {7, 3 * 1024 * 1024, 7}};
    for (const auto& c : cases)
    {
        // Old logs are thinned out when a log is created, so the existing one has to go first or
        // GetInstance would just return it.
        ErrorLogging::Destroy();
        QDir(logFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(logFolder()));
        for (int i = 0; i < c.count; ++i)
        {
            QFile f(QDir(logFolder()).filePath(QStringLiteral("TBMHdd_2020010%1-000000.enc.log").arg(i + 1)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(c.size));
        }
        ErrorLogging* log = ErrorLogging::GetInstance();
        ASSERT_NE(log, nullptr);
        // The pattern matches only the prepared names, leaving out the new log, which is named
        // after the current time.
        const QStringList old = QDir(logFolder()).entryList({"TBMHdd_2020*"}, QDir::Files, QDir::Name);
        EXPECT_EQ(old.size(), c.expectedOld) << c.count << " x " << c.size;
        if (c.expectedOld < c.count)
        {
            // The file with the earliest date in its name is the one removed.
            EXPECT_FALSE(old.contains("TBMHdd_20200101-000000.enc.log"));
        }
    }
}

TEST_F(ErrorLoggingTest, FallsBackThroughTheKnownFoldersAndReportsWhenNoneWorks)
{
    QTemporaryDir temp;
    std::vector<QString> shown;
    ErrorLogging::SetCreationFailureNotifier([&](const QString& text) { shown.push_back(text); });
    // The installed service is this same object, so changes to the map take effect at the next
    // lookup.
    folders->folders.clear();
    // No directory can be created under /proc, so this folder fails and the search has to move on.
    folders->folders[platform::KnownFolder::RoamingAppData] = "/proc/no-such-folder";
    folders->folders[platform::KnownFolder::Temp] = temp.path().toStdString();
    ErrorLogging* log = ErrorLogging::GetInstance();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->FilePath().startsWith(temp.path() + "/Tovarel/Logs/"));
    // Without this the next GetInstance would return the open log and not search again.
    ErrorLogging::Destroy();

    // The temporary folder, the last resort, is made when it is missing.
    folders->folders[platform::KnownFolder::Temp] = QDir(temp.path()).filePath("Temp").toStdString();
    log = ErrorLogging::GetInstance();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->FilePath().startsWith(temp.path() + "/Temp/Tovarel/Logs/"))
        << log->FilePath().toStdString();
    ErrorLogging::Destroy();
    EXPECT_TRUE(shown.empty());

    // With no entries the fake returns an empty path for every folder, so no place is left to try.
    folders->folders.clear();
    log = ErrorLogging::GetInstance();
    ASSERT_NE(log, nullptr);
    // An object is still returned, only not open, so callers can log to it without a check.
    EXPECT_FALSE(log->IsOpen());
    ErrorLogging::Log(log, L"goes nowhere");
    // The notifier refers to the local vector, so it is taken out before that vector goes away.
    ErrorLogging::SetCreationFailureNotifier(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], QStringLiteral("Failed to create log file.\n"));
}

} // namespace
