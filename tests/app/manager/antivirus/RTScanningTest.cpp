// Real-time scanning against the scripted engine: the filters, the queue
// without duplicates, retries of a file that cannot be opened for 30 s on a
// manual clock, lost changes and watches raising the missed-changes error,
// a failed consumer start, and destruction during a hand-over.
#include "CaseName.h"
#include "FakeEngine.h"
#include "RTScanning.h"
#include "QueuedSignalSpy.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>

namespace
{

using avtest::Events;
using RealTimeScanning::RTScanning;

struct NameCase
{
    std::string name;
    // A path in the program's notation, with a drive letter and backslashes; no file needs to
    // exist for it.
    const char* path;
    bool temporary;
};

class TemporaryNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(TemporaryNameTest, Recognises)
{
    EXPECT_EQ(RTScanning::IsTemporaryName(GetParam().path), GetParam().temporary);
}

// The rows come in near pairs that mark the limits of the rule. The suffix .tmp counts in lower
// case only. Eight hex digits count, but not with a G among them (0A1B2C3G) nor with a dot in the
// middle (0A1B.C3D). A leading ~$ marks a lock file, while a single tilde, as in ~notes.txt, does
// not.
INSTANTIATE_TEST_SUITE_P(Names, TemporaryNameTest,
                         ::testing::Values(NameCase{"Tmp", "E:\\a\\x.tmp", true},
                                           NameCase{"TmpUpper", "E:\\a\\x.TMP", false},
                                           NameCase{"TildeSuffix", "E:\\a\\x.~ab", true},
                                           NameCase{"HashSuffix", "E:\\x.doc#", true},
                                           NameCase{"HexName", "E:\\0A1B2C3D", true},
                                           NameCase{"NotHex", "E:\\0A1B2C3G", false},
                                           NameCase{"HexWithDot", "E:\\0A1B.C3D", false},
                                           NameCase{"WordLock", "E:\\~$x.docx", true},
                                           NameCase{"ExcelLock", "E:\\d\\~$y.xlsx", true},
                                           NameCase{"Document", "E:\\x.docx", false},
                                           NameCase{"TildeText", "E:\\~notes.txt", false}),
                         tbmtest::CaseName());

class RTScanningTest : public avtest::FakeEngineTest
{
protected:
    void SetUp() override
    {
        FakeEngineTest::SetUp();
        ASSERT_TRUE(library.Initialize("", "/db"));
        root = dir.filePath("secure");
        QDir().mkpath(root + "/SYSTEM");
        // root and program are the same folder with slashes and with backslashes. Files and
        // journal lines use root; folders and changes handed to the scanner use program.
        program = QString(root).replace('/', '\\');
    }

    // Creates the parent folders and replaces any earlier content with one byte. While a scanner
    // is started on the folder, this is a real change on the disk.
    void Write(const QString& relative)
    {
        QDir().mkpath(QFileInfo(root + "/" + relative).path());
        QFile file(root + "/" + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    int Scans(const QString& relative)
    {
        const std::string path = (root + "/" + relative).toStdString();
        int n = 0;
        // Compares the whole line, not a part of it, so a path that merely contains this one is
        // not counted.
        for (const std::string& line : fakescan::Journal())
            n += line == "ScanObject " + path;
        return n;
    }

    // Builds a change by hand, so that a test can feed OnFileChange at an exact moment without
    // waiting for the file system. The name is relative to the folder and uses backslashes.
    FileWatching::FileChange Change(const QString& name, int action = FileWatching::FILE_CHANGE_MODIFIED)
    {
        FileWatching::FileChange change;
        change.folder = program.toStdWString();
        change.name = name.toStdWString();
        change.action = action;
        return change;
    }

    ScanLibrary library;
    QTemporaryDir dir;
    QString root, program;
};

TEST_F(RTScanningTest, FiltersAndQueuesEachPathOnce)
{
    Write("a.txt");
    Write("~$a.docx");
    Write("SYSTEMX/x.txt");
    Write("SYSTEM/AvLogs/log.txt");
    QDir().mkpath(root + "/folder");
    RTScanning scanner;
    // The root is given with a trailing backslash here, while the folder in Change has none. Both
    // spellings must lead to the same queued path, or a.txt would be counted twice.
    scanner.SetFolders(program + "\\", program + "\\SYSTEM");
    // Not started: the queue only fills.
    EXPECT_TRUE(scanner.UniquePush({0, (program + "\\a.txt").toStdWString(), 0, 0}));
    // The same path as the item pushed by hand, so it must merge with that item instead of adding
    // a second one.
    scanner.OnFileChange(Change("a.txt"));
    scanner.OnFileChange(Change("~$a.docx"));
    scanner.OnFileChange(Change("SYSTEM\\AvLogs\\log.txt"));
    // Begins like the excluded SYSTEM folder but is a different one, so it must be queued.
    scanner.OnFileChange(Change("SYSTEMX\\x.txt", FileWatching::FILE_CHANGE_ADDED));
    // A directory, then a name that does not exist, then a removal: there is nothing to scan in
    // any of the three, so the queue must not grow.
    scanner.OnFileChange(Change("folder"));
    scanner.OnFileChange(Change("gone.txt"));
    scanner.OnFileChange(Change("a.txt", FileWatching::FILE_CHANGE_REMOVED));
    EXPECT_EQ(scanner.QueueSize(), 2u) << "a.txt once, SYSTEMX\\x.txt";
}

TEST_F(RTScanningTest, ScansChangedFilesOnTheConsumer)
{
    // Outlives the scanner, whose stop still hands results over.
    Events events;
    RTScanning scanner;
    events.Attach(&scanner, &scanner, Qt::AutoConnection);
    QueuedSignalSpy started(&scanner, &RTScanning::RTStarted);
    scanner.SetFolders(program, program + "\\SYSTEM");
    ASSERT_TRUE(scanner.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() > 0; }, 10000));
    // Written to the disk rather than passed to OnFileChange, so this test covers the whole way
    // from the folder watch to the result.
    Write("docs/new.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.progress.empty(); }, 10000));
    EXPECT_EQ(events.progress[0].object, program + "\\docs\\new.txt");
    EXPECT_TRUE(events.progress[0].realTime);
}

// A file changed while it is scanned is scanned again, after what waited
// before it; the waiting items keep their order and their merging.
TEST_F(RTScanningTest, AChangeDuringTheScanQueuesTheFileAgain)
{
    for (const char* name : {"grow.txt", "a.txt", "b.txt"})
        Write(name);
    // Outlives the scanner, whose stop still hands results over.
    Events events;
    RTScanning scanner;
    events.Attach(&scanner, &scanner, Qt::AutoConnection);
    bool first = true;
    fakescan::Current().onScan = [&](const std::wstring& path)
    {
        // Only the first scan of grow.txt injects changes. Without the flag its second scan would
        // queue it once more, and so on without end.
        if (!first || !QString::fromStdWString(path).endsWith("grow.txt"))
            return;
        first = false;
        // The writer goes on while the first, part-written content is scanned.
        for (const char* name : {"b.txt", "grow.txt", "a.txt", "b.txt"})
            scanner.OnFileChange(Change(name));
    };
    scanner.SetFolders(program, QString());
    QSignalSpy started(&scanner, &RTScanning::RTStarted);
    ASSERT_TRUE(scanner.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() > 0; }, 10000));
    // Whatever was scanned during the start is dropped, so that the order below begins with the
    // change to grow.txt.
    fakescan::ClearJournal();
    scanner.OnFileChange(Change("grow.txt"));
    // a.txt is the last file expected, so its line in the journal means the sequence is complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Scans("a.txt") > 0; }, 10000));
    std::vector<std::string> order;
    for (const std::string& line : fakescan::Journal())
        if (line.rfind("ScanObject ", 0) == 0)
            order.push_back(line.substr(line.rfind('/') + 1));
    // During the first scan the changes b, grow, a, b come in. The second b merges with the
    // waiting one, which keeps its place; grow.txt is accepted because its first item is being
    // scanned and no longer waits. That leaves b, grow, a.
    EXPECT_EQ(order, (std::vector<std::string>{"grow.txt", "b.txt", "grow.txt", "a.txt"}));
}

TEST_F(RTScanningTest, FileThatCannotBeOpenedIsRetriedFor30Seconds)
{
    // Installed before the scanner exists, so that its retry waits are counted on this clock and
    // 30 s pass without real waiting.
    auto clock = std::make_shared<platform::ManualClock>(0);
    auto previous = platform::Clock::install(clock);
    {
        Write("busy.txt");
        // The result stays the same for every scan of this path, so no retry can succeed and only
        // the time limit ends them.
        fakescan::Current().scanResults[(root + "/busy.txt").toStdWString()] = TS_E_FILE_OPEN;
        Events events;
        RTScanning scanner;
        events.Attach(&scanner, &scanner, Qt::AutoConnection);
        scanner.SetFolders(program, QString());
        QueuedSignalSpy started(&scanner, &RTScanning::RTStarted);
        ASSERT_TRUE(scanner.Start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() > 0; }, 10000));
        scanner.OnFileChange(Change("busy.txt"));
        // An empty queue means the scanner has given the file up; until then it goes back in after
        // each failed try.
        ASSERT_TRUE(QTest::qWaitFor([&] { return scanner.QueueSize() == 0; }, 20000));
        const int tries = Scans("busy.txt");
        // One try for each 200 ms of the 30000 ms makes 150. Up to 152 are accepted, which leaves
        // room for the tries at both ends of the period.
        EXPECT_GE(tries, 30000 / 200);
        EXPECT_LE(tries, 30000 / 200 + 2);
        EXPECT_TRUE(events.errors.empty()) << "real time reports nothing for a file it will retry";
    }
    platform::Clock::install(previous);
}

TEST_F(RTScanningTest, LostChangesAndWatchesRaiseTheMissedChangesError)
{
    RTScanning scanner;
    scanner.SetFolders(program, QString());
    QSignalSpy errors(&scanner, &RTScanning::AvError);
    ASSERT_TRUE(scanner.Start());
    // The error is expected before any event is served, so it must be raised within the call
    // itself.
    scanner.OnFileChange(Change("", FileWatching::FILE_CHANGE_FAILURE));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].value<AvErrorId>(), AV_ERR_RT_MISSED_CHANGES);
    scanner.OnWatchRemoved(Change("", FileWatching::FILE_CHANGE_FAILURE));
    scanner.OnWatchRemoved(Change("", FileWatching::FILE_CHANGE_FAILURE));
    // One error from the lost changes and one from the lost watch make 2; the repeated
    // OnWatchRemoved must add none.
    EXPECT_EQ(errors.count(), 2) << "once for the lost watch";

    RTScanning unwatched;
    // A folder that cannot be watched: Start must return false and also raise the error, once.
    unwatched.SetFolders("Q:\\nowhere", QString());
    QSignalSpy unwatchedErrors(&unwatched, &RTScanning::AvError);
    EXPECT_FALSE(unwatched.Start());
    ASSERT_EQ(unwatchedErrors.count(), 1);
    EXPECT_EQ(unwatchedErrors[0][0].value<AvErrorId>(), AV_ERR_RT_MISSED_CHANGES);
}

TEST_F(RTScanningTest, FailedConsumerStopsQueueing)
{
    // Has to be set before Start, because the instance is created for the consumer when it starts
    // up.
    fakescan::Current().createResult = TS_E_OUT_OF_MEMORY;
    Write("a.txt");
    RTScanning scanner;
    QueuedSignalSpy started(&scanner, &RTScanning::RTStarted);
    QueuedSignalSpy errors(&scanner, &RTScanning::AvError);
    scanner.SetFolders(program, QString());
    // The return value is not checked: the failure of the consumer is awaited as an AvError
    // instead.
    scanner.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() > 0; }, 10000));
    EXPECT_EQ(errors[0][0].value<AvErrorId>(), AV_ERR_NO_MEMORY);
    scanner.OnFileChange(Change("a.txt"));
    // With no consumer left nobody would take items out, so a later change must be dropped rather
    // than collected.
    EXPECT_EQ(scanner.QueueSize(), 0u);
    EXPECT_EQ(started.count(), 0);
}

TEST_F(RTScanningTest, DestroyingDuringAHandOverCompletes)
{
    Write("held.txt");
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false;
    // The hook only signals that the scan was reached and does not hold it, so the consumer moves
    // on to its hand-over while this thread is outside the event loop.
    fakescan::Current().onScan = [&](const std::wstring&)
    {
        std::lock_guard<std::mutex> lock(mutex);
        arrived = true;
        changed.notify_all();
    };
    // Held by pointer so that the test can destroy the scanner at a chosen moment, while events is
    // still alive to take the last result.
    auto scanner = std::make_unique<RTScanning>();
    Events events;
    events.Attach(scanner.get(), scanner.get(), Qt::AutoConnection);
    scanner->SetFolders(program, QString());
    QueuedSignalSpy started(scanner.get(), &RTScanning::RTStarted);
    ASSERT_TRUE(scanner->Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() > 0; }, 10000));
    scanner->OnFileChange(Change("held.txt"));
    {
        // The GUI thread does not serve events here: the consumer's
        // ScanProgress hand-over waits for it.
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers a scan that arrived before this wait began, whose notification
        // would otherwise be lost.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return arrived; }));
    }
    // The consumer may be standing in a hand-over that waits for this very thread. The destructor
    // must let it finish before it joins the consumer, or the two would wait for each other
    // forever.
    scanner.reset();
    SUCCEED();
}

} // namespace
