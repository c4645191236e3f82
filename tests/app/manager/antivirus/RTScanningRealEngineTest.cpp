// Real-time scanning of an unlocked simulated drive with the engine over
// libclamav: an infected file is deleted unasked, lock files and temporary
// names are dropped, the antivirus's own folder is skipped but a folder that
// merely begins like it is not, and every other file is scanned once.
#include "AvTestFiles.h"
#include "HostPath.h"
#include "HostTestSupport.h"
#include "QueuedSignalSpy.h"
#include "RTScanning.h"
#include "ScanEngine.h"
#include "ScanLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace
{

using RealTimeScanning::RTScanning;

struct Verdict
{
    QString object, status;
    ThreatTransition initial, final;
};

TEST(RTScanningRealEngineTest, ScansTheUnlockedDrive)
{
    tbmtest::SimWorld world;
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("RTSCAN01")));
    ASSERT_TRUE(tbmtest::setDriveUnlocked("RTSCAN01", true));
    const char letter = sim::drive::status("RTSCAN01")->secureLetter;
    ASSERT_NE(letter, 0);
    const QString drive = QString("%1:\\").arg(letter);
    const QString host = quor::HostPath(drive);
    ASSERT_FALSE(host.isEmpty());
    QDir().mkpath(host + "/SYSTEM/AvLogs");

    QTemporaryDir signatures;
    avtest::WriteSignatures(signatures.path());
    ScanLibrary::SetLibraryPath(QString()); // libscan.so beside the program
    ScanLibrary library;
    ASSERT_TRUE(library.Initialize("", signatures.path()));

    RTScanning scanner;
    std::vector<Verdict> verdicts;
    int questions = 0;
    QObject::connect(&scanner, &RTScanning::ScanProgress, &scanner,
                     [&](bool, QString object, QString status, ThreatTransition initial,
                         ThreatTransition final, StatisticInfo) {
                         verdicts.push_back({object, status, initial, final});
                     });
    QObject::connect(&scanner, &RTScanning::AskUserFeedback, &scanner,
                     [&](bool, FileScanAction*) { ++questions; });
    QueuedSignalSpy started(&scanner, &RTScanning::RTStarted);
    scanner.SetFolders(drive, drive + "SYSTEM");
    ASSERT_TRUE(scanner.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() > 0; }, 10000));

    auto write = [&](const QString& relative, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(host + "/" + relative).path());
        ASSERT_TRUE(avtest::WriteFile(host + "/" + relative, data));
    };
    write("docs/bad.txt", avtest::kHashedBody);
    write("docs/~$x.docx", "lock");
    write("docs/x.docx", "document");
    write("0A1B2C3D", "temporary");
    write("0A1B2C3G", "kept");
    write("SYSTEM/AvLogs/log.txt", "log");
    write("SYSTEMX/y.txt", "beside the system folder");
    write("last.txt", "the end");

    auto seen = [&](const QString& relative)
    {
        const QString object = drive + QString(relative).replace('/', '\\');
        return std::count_if(verdicts.begin(), verdicts.end(),
                             [&](const Verdict& v) { return v.object == object; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen("last.txt") > 0; }, 20000));
    // Anything queued before last.txt is done by now.
    EXPECT_EQ(seen("docs/x.docx"), 1);
    EXPECT_EQ(seen("0A1B2C3G"), 1);
    EXPECT_EQ(seen("SYSTEMX/y.txt"), 1);
    EXPECT_EQ(seen("docs/~$x.docx"), 0);
    EXPECT_EQ(seen("0A1B2C3D"), 0);
    EXPECT_EQ(seen("SYSTEM/AvLogs/log.txt"), 0);
    ASSERT_EQ(seen("docs/bad.txt"), 1);
    const auto bad = std::find_if(verdicts.begin(), verdicts.end(),
                                  [&](const Verdict& v) { return v.object.endsWith("bad.txt"); });
    EXPECT_EQ(bad->initial, TT_INFECTED);
    EXPECT_EQ(bad->final, TT_DELETED);
    EXPECT_FALSE(QFile::exists(host + "/docs/bad.txt"));
    EXPECT_EQ(questions, 0);
}

} // namespace
