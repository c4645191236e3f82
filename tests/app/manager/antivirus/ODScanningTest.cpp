// On-demand scanning with the GUI loop running, the engine's questions and
// errors handed over blocking and its results queued: pause inside a held scan, resume, stop while paused, a
// second pause, a stop during a pause, a stop in a large folder, a busy
// engine and the excluded folder; Stopped comes once every time.
#include "FakeEngine.h"
#include "ODScanning.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using avtest::Events;
using OnDemandScanning::ODScanning;

// Holds the scan thread inside the engine's scan of chosen files.
class Gate
{
public:
    void Close() { Set(false); }
    void Open() { Set(true); }
    // The count is raised and announced before the wait, so WaitForArrival can see a thread
    // already standing here. The wait gives the mutex up, which lets Open in. With the gate open
    // the predicate holds at once and waiting_ goes up and down under one hold of the lock, so
    // such a pass is not noticed as an arrival.
    void Pass()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        --waiting_;
    }
    // Waits until the scan thread stands at the gate, serving the GUI
    // events the scan thread hands over meanwhile.
    bool WaitForArrival()
    {
        // A scan that never reaches the gate ends in false after 10 s instead of hanging the test
        // run.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end)
        {
            {
                // The lock lives in its own block and is released before processEvents. An event
                // served there may call Open, which locks the same non-recursive mutex on this
                // thread and would deadlock.
                std::unique_lock<std::mutex> lock(mutex_);
                if (changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return waiting_ > 0; }))
                    return true;
            }
            QCoreApplication::processEvents();
        }
        return false;
    }

private:
    void Set(bool open)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = open;
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    // Starts open, so Pass blocks nothing until HoldAt closes the gate. Guarded by mutex_, like
    // waiting_.
    bool open_ = true;
    int waiting_ = 0;
};

// Members are destroyed in reverse order of declaration: job goes before gate, dir and library, so
// what its scan thread uses outlives that thread. Moving job above them would break this.
class ODScanningTest : public avtest::FakeEngineTest
{
protected:
    void SetUp() override
    {
        FakeEngineTest::SetUp();
        ASSERT_TRUE(library.Initialize("", "/db"));
        folder = dir.filePath("scan");
        QDir().mkpath(folder);
        // A direct connection runs the recorder inside the emit and adds no queueing of its own,
        // so a delay seen in events.progress comes from the job.
        events.Attach(&job, &job, Qt::DirectConnection);
    }

    void TearDown() override
    {
        // A test that fails an ASSERT leaves before its own Open. Without this call the scan
        // thread would stay at the gate and the job could not end.
        gate.Open();
        FakeEngineTest::TearDown();
    }

    void MakeFiles(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The number is padded to four digits, so 7 gives f0007.txt and the names sort in
            // number order. HoldAt relies on this exact form.
            QFile file(folder + QString("/f%1.txt").arg(i, 4, 10, QChar('0')));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // Holds the scan of the file whose name ends in `suffix`.
    void HoldAt(const QString& suffix)
    {
        // The gate is closed before the hook exists, so the first matching file is certain to be
        // held. The tests call HoldAt before Start, while no scan thread reads the hook.
        gate.Close();
        const std::wstring end = suffix.toStdWString();
        fakescan::Current().onScan = [this, end](const std::wstring& path)
        {
            // The size test must come first: the sizes are unsigned, and a path shorter than the
            // suffix would wrap the subtraction to a huge start position.
            if (path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0)
                gate.Pass();
        };
    }

    int Scanned()
    {
        int n = 0;
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test; the bool adds 0 or 1.
        for (const std::string& line : fakescan::Journal())
            n += line.rfind("ScanObject ", 0) == 0;
        return n;
    }

    ScanLibrary library;
    QTemporaryDir dir;
    QString folder;
    Gate gate;
    ODScanning job;
    Events events;
};

TEST_F(ODScanningTest, RunsToTheEndAndReportsStoppedOnce)
{
    MakeFiles(3);
    QSignalSpy started(&job, &ODScanning::Started);
    QSignalSpy stopped(&job, &ODScanning::Stopped);
    ASSERT_TRUE(job.Start({folder}, QString()));
    EXPECT_FALSE(job.Start({folder}, QString())) << "one scan at a time";
    ASSERT_TRUE(stopped.wait(10000));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(events.progress.size(), 3u);
    EXPECT_TRUE(stopped[0][0].toBool());
    // The scan is already over, so Stop has nothing to end and must not announce Stopped again.
    // Events are served once before the count, so that a late queued signal would show.
    job.Stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(job.Pause());
    EXPECT_FALSE(job.Resume());
}

// The results want no answer: the scanning thread does not wait while the
// GUI thread is busy, and they all arrive, in the scan's order, before Stopped.
TEST_F(ODScanningTest, ResultsDoNotHoldTheScanAndArriveInOrderBeforeStopped)
{
    MakeFiles(50);
    std::size_t progressAtStop = 0;
    // Takes the number of results at the very moment Stopped is delivered; reading it after the
    // wait would not prove the order.
    QObject::connect(&job, &ODScanning::Stopped, [&](bool) { progressAtStop = events.progress.size(); });
    QSignalSpy stopped(&job, &ODScanning::Stopped);
    ASSERT_TRUE(job.Start({folder}, QString()));
    // No event is served here: a thread handing its results over blocking
    // would stand at its first one.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Scanned() < 50 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    EXPECT_EQ(Scanned(), 50);
    // All 50 files are scanned, yet no event has been served, so the results can only be waiting
    // in the queue. They are delivered in the wait below.
    EXPECT_TRUE(events.progress.empty());
    ASSERT_TRUE(stopped.wait(10000));
    EXPECT_EQ(progressAtStop, 50u);
    std::vector<std::wstring> scanned;
    // "ScanObject " is 11 characters long, so substr(11) is the bare path.
    for (const std::string& line : fakescan::Journal())
        if (line.rfind("ScanObject ", 0) == 0)
            scanned.push_back(QString::fromStdString(line.substr(11)).toStdWString());
    // The engine is handed host paths, the results carry the program's.
    const auto name = [](QString path)
    { return path.replace(QLatin1Char('\\'), QLatin1Char('/')).section('/', -1); };
    ASSERT_EQ(events.progress.size(), scanned.size());
    // Only the last path component is compared, since the two sides may differ in separators and
    // leading folders.
    for (std::size_t i = 0; i < scanned.size(); ++i)
        EXPECT_EQ(name(events.progress[i].object), name(QString::fromStdWString(scanned[i])));
}

TEST_F(ODScanningTest, PauseInsideAHeldScanParksAtTheNextReport)
{
    MakeFiles(3);
    HoldAt("f0001.txt");
    QSignalSpy paused(&job, &ODScanning::Paused);
    QSignalSpy resumed(&job, &ODScanning::Resumed);
    QSignalSpy stopped(&job, &ODScanning::Stopped);
    ASSERT_TRUE(job.Start({folder}, QString()));
    ASSERT_TRUE(gate.WaitForArrival()) << ::testing::PrintToString(fakescan::Journal());
    const std::size_t before = events.progress.size();
    // The pause waits with the GUI loop running; the scan goes on meanwhile
    // and parks at its next check point.
    QTimer::singleShot(0, [this] { gate.Open(); });
    EXPECT_TRUE(job.Pause());
    EXPECT_EQ(paused.count(), 1);
    const std::size_t atPause = events.progress.size();
    // The held file may still deliver its own result before the scan parks, but no second one:
    // with one result before, one or two are allowed here, not three.
    EXPECT_LE(atPause, before + 1);
    EXPECT_FALSE(job.Pause()) << "a second pause returns at once";
    EXPECT_TRUE(job.Resume());
    EXPECT_FALSE(job.Resume()) << "nothing is parked any more";
    ASSERT_TRUE(stopped.wait(10000));
    EXPECT_EQ(events.progress.size(), 3u);
    EXPECT_EQ(resumed.count(), 1) << "queued before Stopped by the same thread";
    EXPECT_EQ(stopped.count(), 1);
}

TEST_F(ODScanningTest, StopWhilePausedAsksNothingMore)
{
    MakeFiles(2);
    const QString infected = folder + "/f0000.txt";
    fakescan::Report report;
    report.file = infected.toStdWString();
    report.status = TS_STATUS_INFECTED;
    // The scripted report is keyed by the same path that it names, so scanning f0000.txt reports
    // it infected.
    fakescan::Current().reports[infected.toStdWString()] = {report};
    HoldAt("f0000.txt");
    QSignalSpy stopped(&job, &ODScanning::Stopped);
    ASSERT_TRUE(job.Start({infected, folder + "/f0001.txt"}, QString()));
    ASSERT_TRUE(gate.WaitForArrival());
    QTimer::singleShot(0, [this] { gate.Open(); });
    ASSERT_TRUE(job.Pause());
    job.Stop();
    // Checked with no event served in between, so Stopped must have been delivered by the time
    // Stop returns.
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_TRUE(events.questions.empty()) << "no question after the stop";
    const std::vector<std::string> journal = fakescan::Journal();
    // The held file's report is still answered, with 2, although no question reached the user.
    // StopDuringAReportAborts expects the same answer once the stop check says no.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "answer " + infected.toStdString() + " 2"),
              journal.end());
    QCoreApplication::processEvents();
    EXPECT_EQ(stopped.count(), 1);
}

TEST_F(ODScanningTest, StopDuringAPauseStillStops)
{
    MakeFiles(3);
    HoldAt("f0000.txt");
    QSignalSpy stopped(&job, &ODScanning::Stopped);
    ASSERT_TRUE(job.Start({folder}, QString()));
    ASSERT_TRUE(gate.WaitForArrival());
    // Stop clicked while Pause waits for the work to park.
    QTimer::singleShot(0,
                       [this]
                       {
                           // The gate is still closed here, so this nested Stop must return
                           // without waiting for the held scan; the gate opens only on the next
                           // line.
                           job.Stop();
                           gate.Open();
                       });
    job.Pause();
    // Stopped may have come while Pause was still waiting. QSignalSpy::wait wants a new signal, so
    // waiting for one already counted would run into the 10 s limit.
    if (stopped.count() == 0)
    {
        ASSERT_TRUE(stopped.wait(10000));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_LE(Scanned(), 1);
    EXPECT_TRUE(job.Start({folder}, QString())) << "the job's controls are free again";
    // The hook is still installed, but the gate was left open, so the second scan passes f0000.txt
    // without being held.
    ASSERT_TRUE(stopped.wait(10000));
}

TEST_F(ODScanningTest, StopInALargeFolderDoesNotWaitForTheRest)
{
    MakeFiles(300);
    HoldAt("f0002.txt");
    QSignalSpy stopped(&job, &ODScanning::Stopped);
    ASSERT_TRUE(job.Start({folder}, QString()));
    ASSERT_TRUE(gate.WaitForArrival());
    QTimer::singleShot(0, [this] { gate.Open(); });
    // The timer that opens the gate can fire only from the event loop, so Stop has to serve events
    // while it waits for the thread.
    job.Stop();
    EXPECT_EQ(stopped.count(), 1);
    // f0002.txt is the third name of 300; the limit of 4 leaves room for one more file, not for
    // the rest of the folder.
    EXPECT_LE(Scanned(), 4);
}

TEST_F(ODScanningTest, BusyEngineMakesStoppedCarryFalse)
{
    MakeFiles(1);
    fakescan::Current().scanResults[(folder + "/f0000.txt").toStdWString()] = TS_E_INSTANCE_BUSY;
    QSignalSpy stopped(&job, &ODScanning::Stopped);
    ASSERT_TRUE(job.Start({folder}, QString()));
    ASSERT_TRUE(stopped.wait(10000));
    EXPECT_FALSE(stopped[0][0].toBool());
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].first, AV_ERR_ENGINE_BUSY);
}

TEST_F(ODScanningTest, ExcludedFolderIsSkippedButAStartInsideItIsScanned)
{
    QDir().mkpath(folder + "/SYSTEM/AvLogs");
    QDir().mkpath(folder + "/SYSTEMX");
    for (const char* name : {"SYSTEM/AvLogs/log.txt", "SYSTEMX/x.txt", "SYSTEM/s.txt"})
    {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QSignalSpy stopped(&job, &ODScanning::Stopped);
    // The first start walks the folder and must skip SYSTEM; the second starts inside the
    // exclusion and is scanned all the same. AvLogs below it stays excluded, so log.txt is not
    // expected, and s.txt appears once because only the second start reaches it.
    ASSERT_TRUE(job.Start({folder, folder + "/SYSTEM"}, folder + "/SYSTEM"));
    ASSERT_TRUE(stopped.wait(10000));
    QStringList objects;
    for (const Events::Progress& p : events.progress)
        objects << p.object.mid(folder.size() + 1).replace('\\', '/');
    objects.sort();
    EXPECT_EQ(objects, (QStringList{"SYSTEM/s.txt", "SYSTEMX/x.txt"}));
}

TEST_F(ODScanningTest, DestroyingARunningJobStopsItsThread)
{
    MakeFiles(2);
    HoldAt("f0000.txt");
    auto* other = new ODScanning;
    ASSERT_TRUE(other->Start({folder}, QString()));
    ASSERT_TRUE(gate.WaitForArrival());
    QTimer::singleShot(0, [this] { gate.Open(); });
    // The scan is held at this point and the gate opens only through the timer, so the destructor
    // must keep serving events until the thread has ended. Returning from delete is the whole
    // check.
    delete other;
    SUCCEED();
}

// Ends at once with a return code and never calls a check point, so a pause can never see it park.
class EndingSlave : public ControlableSlave
{
public:
    int Run(int) override { return 7; }
};

TEST(ControlableThreadTest, WaitingPauseReturnsWhenTheWorkEnds)
{
    EndingSlave slave;
    ControlableThread thread("test");
    thread.SetSlave(&slave, 0);
    thread.Start();
    thread.Pause(false); // the work never reaches a check point
    // The return code is read only after the thread has ended, when Run's 7 has been stored.
    thread.wait();
    EXPECT_EQ(thread.GetReturnCode(), 7);
    EXPECT_FALSE(thread.Pause(false)) << "already pausing: returns at once";
}

} // namespace
