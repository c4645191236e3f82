// The scan log: its lines byte for byte, the rotation at 8 MiB into gzip
// archives that the gzip program reads back, the clean-up to the newest 29
// archives, and rotations that fail without losing the log.
#include "AvScanLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zlib.h>

namespace
{
// Runs a log object on files in a temporary folder and compares the bytes it leaves there. The
// fixture fixes the rotation clock at one moment, so line stamps and the archive's name are known
// in advance. The tests fill, remove or block the log file behind the object's back, write lines
// through the object and then read the log or the archive from disk. The clock and the remove
// function are static hooks shared by the whole process, so they have to be reset after each test.
const QDateTime kRotationTime(QDate(2016, 5, 4), QTime(13, 2, 59));

class AvScanLogTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        AvLogRotation::SetNowFunction([] { return kRotationTime; });
        folder = dir.path() + QStringLiteral("/SYSTEM/AvLogs");
        logPath = folder + QStringLiteral("/TovarelAv.log");
        ASSERT_TRUE(log.Open(logPath));
    }
    void TearDown() override
    {
        // Null takes the hooks out again. Left in place, the remove function that returns false
        // would make rotations in later tests fail.
        AvLogRotation::SetNowFunction(nullptr);
        AvLogRotation::SetRemoveFunction(nullptr);
    }

    // A file that cannot be opened gives the same empty array as an empty file, so a missing log
    // shows as a mismatch with the expected bytes.
    QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A log of exactly `size` bytes of CR LF lines.
    QByteArray FillLog(qint64 size)
    {
        // Each line is 99 + 2 = 101 bytes. For a limit of 8388608 bytes, 83055 lines give 8388555
        // bytes and 53 bytes of 'y' fill the rest, so the file ends without a line end and the
        // next line written joins that tail.
        QByteArray line(99, 'x');
        line += "\r\n";
        QByteArray bytes;
        bytes.reserve(static_cast<int>(size));
        while (bytes.size() + line.size() <= size)
            bytes += line;
        bytes += QByteArray(static_cast<int>(size - bytes.size()), 'y');
        Write(logPath, bytes);
        return bytes;
    }
    QString ArchivePath() const { return folder + QStringLiteral("/TovarelAv_2016-05-04_13-02-59.log.gz"); }

    QTemporaryDir dir;
    QString folder;
    QString logPath;
    // Declared after dir, so it is destroyed before the temporary folder is removed.
    AvScanLog log;
};

// One call and the exact bytes it must leave. With database set, text is the database time given
// to WriteDbVersion and realTime is not used; otherwise text is the scan event itself.
struct LineCase
{
    const char* name;
    bool database;
    bool realTime;
    QString text;
    QByteArray expected;
};

TEST_F(AvScanLogTest, LinesAreWrittenAsTheTableSays)
{
    const LineCase cases[] = {
        {"on demand", false, false, QStringLiteral("status: 'clean' File 'E:\\a.txt'"),
         "2016.05.04 13:02:59 On-Demand-Scan status: 'clean' File 'E:\\a.txt'\r\n"},
        {"real time, CR dropped", false, true, QStringLiteral("was 'infected'\r and now"),
         "2016.05.04 13:02:59 Real-Time-Scan was 'infected' and now\r\n"},
        {"line feed and other controls escaped", false, false,
         QStringLiteral("File 'a\n2016.05.04 13:02:59 On-Demand-Scan forged\t\x1b") + QChar(0x2028) + "'",
         "2016.05.04 13:02:59 On-Demand-Scan File 'a\\x0A2016.05.04 13:02:59 On-Demand-Scan forged\\x09\\x1B"
         "\\u2028'\r\n"},
        {"local 8-bit text keeps every name", false, false,
         QString::fromUtf8("File 'E:\\\xc3\xbc\xe6\x96\x87'"),
         "2016.05.04 13:02:59 On-Demand-Scan File 'E:\\\xc3\xbc\xe6\x96\x87'\r\n"},
        {"database time cut to its date", true, false, QStringLiteral("2016-05-03 22:10:01"),
         "2016.05.04 13:02:59 -------- using ClamAV db ver.26543 from 2016-05-03 md5=0123abcd\r\n"},
    };
    for (const LineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts without a file, so the comparison sees its line alone. This also
        // requires the log to create the file anew on a write instead of holding the removed one
        // open.
        QFile::remove(logPath);
        if (c.database)
            log.WriteDbVersion(QStringLiteral("26543"), c.text, QStringLiteral("0123abcd"));
        else
            log.WriteScanEvent(c.realTime, c.text);
        EXPECT_EQ(Read(logPath), c.expected);
    }
}

TEST_F(AvScanLogTest, OpenCreatesTheFolderAndReportsAnUnusablePath)
{
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(log.LogClean());
    EXPECT_TRUE(log.LogSkipped());
    AvScanLog blocked;
    // A folder that bears the log's own name cannot be opened for writing, whatever rights the
    // test runs with.
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/taken/TovarelAv.log")));
    EXPECT_FALSE(blocked.Open(dir.path() + QStringLiteral("/taken/TovarelAv.log")));
    // Later lines are still tried and simply lost.
    blocked.WriteScanEvent(false, QStringLiteral("lost"));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/taken/TovarelAv.log")).isDir());
}

TEST_F(AvScanLogTest, RotatesOnlyOnceTheLogHeldTheLimitAndTheNextLineStartsANewFile)
{
    // The size counts as it was before the line: 8388607 bytes plus this line's 45 give 8388652,
    // past the limit, and still nothing is archived. At exactly the limit, below, the line is
    // appended first and then packed with the rest.
    FillLog(AvLogRotation::kSizeLimit - 1);
    log.WriteScanEvent(false, QStringLiteral("one more"));
    EXPECT_FALSE(QFile::exists(ArchivePath()));
    EXPECT_GT(QFileInfo(logPath).size(), AvLogRotation::kSizeLimit);

    const QByteArray full = FillLog(AvLogRotation::kSizeLimit);
    log.WriteScanEvent(false, QStringLiteral("the last line"));
    ASSERT_TRUE(QFile::exists(ArchivePath()));
    EXPECT_FALSE(QFile::exists(logPath));

    // The archive holds the full log with the line that ended it.
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), ArchivePath()});
    ASSERT_TRUE(gzip.waitForFinished(60000));
    const QByteArray expected = full + "2016.05.04 13:02:59 On-Demand-Scan the last line\r\n";
    const QByteArray unpacked = gzip.readAllStandardOutput();
    EXPECT_EQ(gzip.exitCode(), 0);
    // Compared as a bool so that a failure prints two sizes and not megabytes of log.
    EXPECT_TRUE(unpacked == expected) << unpacked.size() << " bytes, expected " << expected.size();
    EXPECT_EQ(QProcess::execute(QStringLiteral("gzip"), {QStringLiteral("-t"), ArchivePath()}), 0);

    const QByteArray archive = Read(ArchivePath());
    ASSERT_GT(archive.size(), 18);
    // The length is given because the header holds zero bytes, at which a plain C string would
    // end. The 18 above is this 10-byte header plus the 8-byte trailer.
    EXPECT_EQ(archive.left(10), QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x0b", 10));
    const auto le32 = [&](int at)
    {
        // Builds the value from the highest byte down: bytes 01 02 00 00 give 0x201 = 513. The
        // cast keeps a byte above 0x7F from being sign-extended over the others.
        quint32 v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<quint8>(archive[at + i]);
        return v;
    };
    EXPECT_EQ(le32(archive.size() - 4), static_cast<quint32>(expected.size()));
    EXPECT_EQ(le32(archive.size() - 8),
              static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(expected.constData()),
                                         static_cast<uInt>(expected.size()))));

    log.WriteScanEvent(true, QStringLiteral("fresh"));
    EXPECT_EQ(Read(logPath), QByteArray("2016.05.04 13:02:59 Real-Time-Scan fresh\r\n"));
}

TEST_F(AvScanLogTest, KeepsTheNewest29ArchivesPlainAndCompressedAlike)
{
    // Odd days are compressed and even days plain. With the new archive there are 31, so two must
    // go: 04-01 and 04-02, one of each form.
    QStringList existing;
    for (int day = 1; day <= 30; ++day)
    {
        const QString name = QStringLiteral("%1/TovarelAv_2016-04-%2_10-00-00.log%3")
                                 .arg(folder)
                                 .arg(day, 2, 10, QLatin1Char('0'))
                                 .arg(day % 2 ? QStringLiteral(".gz") : QString());
        Write(name, "old");
        existing << name;
    }
    // Neither the log itself nor an unrelated file counts.
    Write(folder + QStringLiteral("/Other_2016-01-01_10-00-00.log"), "other");
    FillLog(AvLogRotation::kSizeLimit);
    log.WriteScanEvent(false, QStringLiteral("rotate"));

    AvLogRotation rotation;
    rotation.Configure(logPath);
    const QStringList kept = rotation.ListArchives();
    ASSERT_EQ(kept.size(), 29);
    EXPECT_EQ(kept.first(), ArchivePath());
    EXPECT_EQ(kept.last(), existing[2]); // 04-03: the two oldest went
    EXPECT_FALSE(QFile::exists(existing[0]));
    EXPECT_FALSE(QFile::exists(existing[1]));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Other_2016-01-01_10-00-00.log")));
}

TEST_F(AvScanLogTest, AFailedRotationKeepsTheWholeLogAndLeavesNoCutArchive)
{
    struct Case
    {
        const char* name;
        std::function<void(AvScanLogTest&)> arrange;
        bool archiveStays;
    };
    // The cases fail at successive stages: the archive cannot be opened, it opens but writes to it
    // fail for lack of space, and it is complete but the log cannot be deleted. In the last one
    // the lines exist twice, which loses nothing.
    const Case cases[] = {
        {"archive name taken by a folder",
         [](AvScanLogTest& t) { ASSERT_TRUE(QDir().mkpath(t.ArchivePath())); }, false},
        {"archive name a link to a full device",
         [](AvScanLogTest& t) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), t.ArchivePath())); },
         false},
        {"log not removable",
         [](AvScanLogTest&) { AvLogRotation::SetRemoveFunction([](const QString&) { return false; }); },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the obstacle of the case before. The link itself is removed, not the device it
        // points to.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        AvLogRotation::SetRemoveFunction(nullptr);
        const QByteArray full = FillLog(AvLogRotation::kSizeLimit);
        c.arrange(*this);
        log.WriteScanEvent(false, QStringLiteral("end"));
        const QByteArray expected = full + "2016.05.04 13:02:59 On-Demand-Scan end\r\n";
        EXPECT_TRUE(Read(logPath) == expected);
        const QFileInfo archive(ArchivePath());
        if (c.archiveStays)
        {
            ASSERT_TRUE(archive.isFile());
            QProcess gzip;
            gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), ArchivePath()});
            ASSERT_TRUE(gzip.waitForFinished(60000));
            EXPECT_TRUE(gzip.readAllStandardOutput() == expected);
        }
        else
        {
            // The folder of the first case may stay, so just an ordinary file is ruled out here; a
            // leftover link has its own check.
            EXPECT_FALSE(archive.isFile() && !archive.isSymLink());
            EXPECT_FALSE(archive.isSymLink());
        }
    }
}
} // namespace
