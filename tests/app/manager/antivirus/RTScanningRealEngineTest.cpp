// Real-time scanning of an unlocked simulated drive with the engine over
// libclamav: an infected file is deleted unasked, lock files and temporary
// names are dropped, the antivirus's own folder is skipped but a folder that
// merely begins like it is not, every other file is scanned, and an
// infected zip member is removed from its archive, the clean ones kept; the
// same for an on-demand scan, with either answer that removes.
#include "AvTestFiles.h"
#include "HostPath.h"
#include "HostTestSupport.h"
#include "ODScanning.h"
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

// One ScanProgress signal, copied by value so that it can be checked after the signal is gone. The
// success flag and the statistics are not kept.
struct Verdict
{
    QString object, status;
    // In C++ final is a keyword only in certain places, so it is a legal member name.
    ThreatTransition initial, final;
};

TEST(RTScanningRealEngineTest, ScansTheUnlockedDrive)
{
    tbmtest::SimWorld world;
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("RTSCAN01")));
    ASSERT_TRUE(tbmtest::setDriveUnlocked("RTSCAN01", true));
    const char letter = sim::drive::status("RTSCAN01")->secureLetter;
    // The letter is used to build paths below, so a drive without one ends the test here.
    ASSERT_NE(letter, 0);
    const QString drive = QString("%1:\\").arg(letter);
    const QString host = quor::HostPath(drive);
    ASSERT_FALSE(host.isEmpty());
    QDir().mkpath(host + "/SYSTEM/AvLogs");

    QTemporaryDir signatures;
    // The signatures must be on disk before Initialize, which is given this directory.
    avtest::WriteSignatures(signatures.path());
    ScanLibrary::SetLibraryPath(QString()); // libscan.so beside the program
    ScanLibrary library;
    ASSERT_TRUE(library.Initialize("", signatures.path()));

    // Before the scanner: its end still delivers verdicts to these.
    std::vector<Verdict> verdicts;
    int questions = 0;
    RTScanning scanner;
    // With the scanner as context object, Qt runs the lambda in the scanner's thread, which is
    // this test's thread. The verdicts therefore need no lock, but they arrive only while events
    // are served.
    QObject::connect(&scanner, &RTScanning::ScanProgress, &scanner,
                     [&](bool, QString object, QString status, ThreatTransition initial,
                         ThreatTransition final, StatisticInfo) {
                         verdicts.push_back({object, status, initial, final});
                     });
    QObject::connect(&scanner, &RTScanning::AskUserFeedback, &scanner,
                     [&](bool, FileScanAction*) { ++questions; });
    QueuedSignalSpy started(&scanner, &RTScanning::RTStarted);
    // The drive already ends in a backslash, so the excluded folder becomes E:\SYSTEM for the
    // letter E.
    scanner.SetFolders(drive, drive + "SYSTEM");
    ASSERT_TRUE(scanner.Start());
    // Files are written only after RTStarted, so each of them is a change made while the scanner
    // runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() > 0; }, 10000));

    // Creates the parent folders first, so a relative name may lead into a new folder. A failing
    // ASSERT_TRUE leaves only this lambda; the test is marked failed but goes on.
    auto write = [&](const QString& relative, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(host + "/" + relative).path());
        ASSERT_TRUE(avtest::WriteFile(host + "/" + relative, data));
    };
    write("docs/bad.txt", avtest::kHashedBody);
    write("docs/~$x.docx", "lock");
    write("docs/x.docx", "document");
    write("0A1B2C3D", "temporary");
    // Differs from the dropped name before it only in its last character: G is no hex digit, so
    // this file must be scanned.
    write("0A1B2C3G", "kept");
    write("SYSTEM/AvLogs/log.txt", "log");
    write("SYSTEMX/y.txt", "beside the system folder");
    write("docs/archive.zip",
          avtest::MakeZip({{"readme.txt", "plain words"}, {"eicar.com", avtest::TestVirus()}}));
    // Written last to serve as the end mark: once its verdict is in, the changes queued before it
    // have been dealt with, and a count of 0 means dropped rather than not yet scanned.
    write("last.txt", "the end");

    // Counts exact matches in the program's notation: docs/x.docx becomes E:\docs\x.docx for the
    // letter E. A verdict on an archive member is not counted for the archive, because its name
    // goes on after the path.
    auto seen = [&](const QString& relative)
    {
        const QString object = drive + QString(relative).replace('/', '\\');
        return std::count_if(verdicts.begin(), verdicts.end(),
                             [&](const Verdict& v) { return v.object == object; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen("last.txt") > 0; }, 20000));
    // Anything queued before last.txt is done by now.
    // Once, or again when its writing went on during the first scan.
    EXPECT_GE(seen("docs/x.docx"), 1);
    EXPECT_GE(seen("0A1B2C3G"), 1);
    EXPECT_GE(seen("SYSTEMX/y.txt"), 1);
    EXPECT_EQ(seen("docs/~$x.docx"), 0);
    EXPECT_EQ(seen("0A1B2C3D"), 0);
    EXPECT_EQ(seen("SYSTEM/AvLogs/log.txt"), 0);
    // An ASSERT rather than an EXPECT, since the iterator found next is dereferenced without a
    // comparison with end().
    ASSERT_EQ(seen("docs/bad.txt"), 1);
    const auto bad = std::find_if(verdicts.begin(), verdicts.end(),
                                  [&](const Verdict& v) { return v.object.endsWith("bad.txt"); });
    EXPECT_EQ(bad->initial, TT_INFECTED);
    EXPECT_EQ(bad->final, TT_DELETED);
    EXPECT_FALSE(QFile::exists(host + "/docs/bad.txt"));

    // A member is named by the path of its archive, then =>, then its name inside the archive.
    const QString member = drive + "docs\\archive.zip=>eicar.com";
    const auto removed =
        std::find_if(verdicts.begin(), verdicts.end(), [&](const Verdict& v) { return v.object == member; });
    ASSERT_NE(removed, verdicts.end());
    EXPECT_EQ(removed->initial, TT_INFECTED);
    EXPECT_EQ(removed->final, TT_DELETED);
    QFile archive(host + "/docs/archive.zip");
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly)) << "the archive stays";
    // Comparing the whole listing proves two things at once: the infected member is gone and the
    // clean one was kept.
    EXPECT_EQ(avtest::ZipListing(archive.readAll()), std::vector<std::string>{"readme.txt"});
    // Real time deletes on its own, so the question counter must still be 0 after both infections.
    EXPECT_EQ(questions, 0);
}

// One answer that removes the threat. The name becomes the ending of the test's name and must
// therefore be unique and free of blanks and punctuation.
struct RemovalCase
{
    std::string name;
    std::uint32_t answer;
};

// GoogleTest finds this by argument-dependent lookup; without it, failures would show the
// parameter as raw bytes.
void PrintTo(const RemovalCase& row, std::ostream* out)
{
    *out << row.name;
}

class OnDemandArchiveTest : public ::testing::TestWithParam<RemovalCase>
{
};

TEST_P(OnDemandArchiveTest, RemovesOnlyTheInfectedMember)
{
    tbmtest::SimWorld world;
    ASSERT_TRUE(world.addDrive(tbmtest::testDrive("ODSCAN01")));
    ASSERT_TRUE(tbmtest::setDriveUnlocked("ODSCAN01", true));
    const char letter = sim::drive::status("ODSCAN01")->secureLetter;
    ASSERT_NE(letter, 0);
    const QString drive = QString("%1:\\").arg(letter);
    const QString host = quor::HostPath(drive);
    ASSERT_FALSE(host.isEmpty());
    QDir().mkpath(host + "/od");
    // The archive must exist before Start, as an on-demand scan walks what is there and does not
    // watch for new files.
    ASSERT_TRUE(avtest::WriteFile(
        host + "/od/archive.zip",
        avtest::MakeZip({{"readme.txt", "plain words"}, {"eicar.com", avtest::TestVirus()}})));

    QTemporaryDir signatures;
    avtest::WriteSignatures(signatures.path());
    ScanLibrary::SetLibraryPath(QString());
    ScanLibrary library;
    ASSERT_TRUE(library.Initialize("", signatures.path()));

    OnDemandScanning::ODScanning job;
    std::vector<Verdict> verdicts;
    bool stopped = false;
    // Plays the user: the answer has to be in the action before the slot returns, because the scan
    // thread waits for the hand-over and then reads it.
    QObject::connect(&job, &OnDemandScanning::ODScanning::AskUserFeedback, &job,
                     [&](bool, FileScanAction* action) { action->answer = GetParam().answer; });
    QObject::connect(&job, &OnDemandScanning::ODScanning::ScanProgress, &job,
                     [&](bool, QString object, QString status, ThreatTransition initial,
                         ThreatTransition final, StatisticInfo) {
                         verdicts.push_back({object, status, initial, final});
                     });
    QObject::connect(&job, &OnDemandScanning::ODScanning::Stopped, &job, [&](bool) { stopped = true; });
    ASSERT_TRUE(job.Start({drive + "od"}, drive + "SYSTEM"));
    // Results are delivered before Stopped, so the list of verdicts is complete once this flag is
    // set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, 20000));

    // Exactly one result: neither the clean member nor the archive itself gets an entry. The
    // assert also guards the index used below.
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].object, drive + "od\\archive.zip=>eicar.com");
    EXPECT_EQ(verdicts[0].initial, TT_INFECTED);
    EXPECT_EQ(verdicts[0].final, TT_DELETED);
    QFile archive(host + "/od/archive.zip");
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly)) << "the archive stays";
    EXPECT_EQ(avtest::ZipListing(archive.readAll()), std::vector<std::string>{"readme.txt"});
}

// Both answers share one body and must both end in TT_DELETED: disinfecting an infected member
// removes it as well.
INSTANTIATE_TEST_SUITE_P(Answers, OnDemandArchiveTest,
                         ::testing::Values(RemovalCase{"Delete", SCAN_ACTION_DELETE},
                                           RemovalCase{"Disinfect", SCAN_ACTION_DISINFECT}),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

} // namespace
