// Antivirus benchmark, run by hand (not a test): throughput of an on-demand
// scan with the binding and the GUI hand-overs against clamscan over the same
// tree and signatures with the same temporary folder, the real-time queue's
// cost as it grows, and the latency of real-time scanning.
//
//   scripts/unpack-clamscan build && build/bin/antivirus_benchmark
//
// clamscan is taken from $TBM_CLAMSCAN, else from the unpacked package in the
// build folder.
#include "AvTestFiles.h"
#include "ODScanning.h"
#include "RTScanning.h"
#include "ScanLibrary.h"
#include "ThreatScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

namespace
{

// The small files number 100 * 100 = 10,000; with 20 zips and 3 loose infected files MakeTree
// answers 10,023. Zips go to folders 0, 5, ... 95, so with fewer than 96 folders some would be
// written to folders that the first loop has not made.
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
// One zip is planted by its index 7, so at least 8 are needed for the tree to hold an infected
// archive.
constexpr int kZips = 20;
// MakeTree overwrites member 5 of the planted zip, so this has to stay above 5.
constexpr int kMembers = 20;
constexpr int kSignatures = 3000;
constexpr int kLatencyFiles = 1000;

// The text depends on the index alone, so every run builds the same tree, and the number in the
// first line keeps any two files different.
QByteArray SmallFile(int i)
{
    QByteArray text = "File " + QByteArray::number(i) + " of the benchmark tree.\n";
    // The least size goes through seven steps from 512 to 2312 bytes: index 8 gives 8 % 7 = 1, so
    // lines are added until the text has 812 bytes or more.
    while (text.size() < 512 + (i % 7) * 300)
        text +=
            "Lorem ipsum dolor sit amet, consectetur adipiscing elit " + QByteArray::number(i * 31) + ".\n";
    return text;
}

// The tree: kFolders folders of small files, kZips zips, a few infected
// files and one infected zip member. Answers the number of files.
int MakeTree(const QString& root, std::set<QString>& infected)
{
    int files = 0;
    for (int f = 0; f < kFolders; ++f)
    {
        // The number is padded to three digits, as in folder007. The zips and infected files below
        // build their folder names with the same padding and so land in these folders.
        const QString folder = root + QString("/folder%1").arg(f, 3, 10, QChar('0'));
        QDir().mkpath(folder);
        for (int i = 0; i < kFilesPerFolder; ++i, ++files)
            avtest::WriteFile(folder + QString("/file%1.txt").arg(i, 3, 10, QChar('0')),
                              SmallFile(f * kFilesPerFolder + i));
    }
    for (int z = 0; z < kZips; ++z)
    {
        std::vector<std::pair<std::string, QByteArray>> members;
        // Starting at 100000 keeps the members' texts apart from those of the small files, which
        // use 0 to 9999.
        for (int m = 0; m < kMembers; ++m)
            members.push_back({"member" + std::to_string(m) + ".txt", SmallFile(100000 + z * kMembers + m)});
        if (z == 7)
            members[5].second = "zipped " + avtest::kBodyMarker;
        const QString path = root + QString("/folder%1/archive%2.zip").arg(z * 5, 3, 10, QChar('0')).arg(z);
        avtest::WriteFile(path, avtest::MakeZip(members));
        ++files;
        // The archive's own path is noted, not the member's, because both scan runs reduce a find
        // to the outer file before the sets are compared.
        if (z == 7)
            infected.insert(path);
    }
    // These land in folders 000, 033 and 066. The middle one carries the body marker inside other
    // text, the other two are exactly the hashed body. With the zip that makes four planted paths.
    for (int k = 0; k < 3; ++k)
    {
        const QString path = root + QString("/folder%1/infected%2.bin").arg(k * 33, 3, 10, QChar('0')).arg(k);
        avtest::WriteFile(path, k == 1 ? "x " + avtest::kBodyMarker : avtest::kHashedBody);
        infected.insert(path);
        ++files;
    }
    return files;
}

// Reads every file once and drops the content, so that the first timed scan does not pay for disk
// reads that later ones find in the system's cache.
void WarmCache(const QString& root)
{
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
    }
}

struct ClamscanRun
{
    double seconds = -1;
    std::set<QString> infected;
};

// An empty tempdir leaves the option out, and clamscan then uses its own default folder. The time
// runs from before the launch to the exit, so it includes loading the signatures.
ClamscanRun RunClamscan(const QString& clamscan, const QString& db, const QString& root,
                        const QString& tempdir)
{
    QStringList arguments{"-d", db, "-r", "-i", "--no-summary"};
    if (!tempdir.isEmpty())
        arguments << "--tempdir=" + tempdir;
    arguments << root;
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(clamscan, arguments);
    // -1 waits without a limit; the default would give up after 30 seconds.
    process.waitForFinished(-1);
    ClamscanRun run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    // A find is printed as "path: name FOUND", so the text before the first ": " is the path.
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (line.endsWith(" FOUND"))
            run.infected.insert(QString::fromUtf8(line.left(line.indexOf(": "))));
    return run;
}

struct OnDemandRun
{
    double seconds = -1;
    // Counts progress signals, which can name objects inside an archive, so it need not equal the
    // number of files.
    int objects = 0;
    std::set<QString> infected;
};

// Needs the engine already initialized, so its start is not part of the time. The job reports
// through signals, and the event loop runs here until Stopped arrives.
OnDemandRun RunOnDemand(const QString& root)
{
    OnDemandRun run;
    OnDemandScanning::ODScanning job;
    bool stopped = false;
    QObject::connect(&job, &OnDemandScanning::ODScanning::Stopped, [&](bool) { stopped = true; });
    // Every question is answered at once with continue, so the run never waits for a user.
    QObject::connect(&job, &OnDemandScanning::ODScanning::AskUserFeedback,
                     [](bool, FileScanAction* action) { action->answer = SCAN_ACTION_CONTINUE; });
    QObject::connect(
        &job, &OnDemandScanning::ODScanning::ScanProgress,
        [&](bool, QString object, QString, ThreatTransition initial, ThreatTransition, StatisticInfo)
        {
            ++run.objects;
            // An object inside an archive is named "archive=>member". Keeping the part before the
            // first "=>" and turning backslashes into slashes gives the form clamscan prints, and
            // the set folds several finds in one archive into one path.
            if (initial == TT_INFECTED)
                run.infected.insert(object.section("=>", 0, 0).replace('\\', '/'));
        });
    QElapsedTimer timer;
    timer.start();
    job.Start({root}, QString());
    // Sleeps until an event comes instead of spinning; if Stopped was already raised during Start,
    // the loop is skipped.
    while (!stopped)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.seconds = timer.nsecsElapsed() / 1e9;
    return run;
}

void NoReport(const ThreatScannerReport*, std::uint32_t* answer, void*)
{
    *answer = TS_ANSWER_CONTINUE;
}

// The engine library alone: one instance, every file in walk order.
double RunEngineAlone(const QString& root)
{
    // The function table is used only after main has initialized the library. Creating the
    // instance stays outside the timed part.
    const ThreatScannerFunctions* engine = ScanLibrary::Functions();
    ThreatScannerHandle handle = nullptr;
    engine->CreateInstance(&handle);
    engine->SetScanCallback2(handle, &NoReport, nullptr);
    QElapsedTimer timer;
    timer.start();
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    std::uint32_t a, b, c;
    while (it.hasNext())
    {
        const std::wstring path = it.next().toStdWString();
        // The three results are not read, as only the time counts here.
        engine->ScanObject(handle, 0, path.c_str(), 0, &a, &b, &c, 0, path.c_str());
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    engine->DestroyInstance(handle);
    return seconds;
}

double Percentile(std::vector<double> values, double p)
{
    // Without this, size() - 1 would wrap around for an empty list and the index would be out of
    // range.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5))];
}

// The real-time queue's cost per change as it grows: distinct files queued
// into a scanner that is not started, then each queued file changed again.
// Linear growth keeps the time per file the same at both sizes.
void QueueFigures()
{
    double perFile[2] = {0, 0};
    const int sizes[2] = {10000, 100000};
    for (int k = 0; k < 2; ++k)
    {
        // The paths are built before the timer starts, so making the strings is not counted.
        std::vector<std::wstring> paths;
        for (int i = 0; i < sizes[k]; ++i)
            paths.push_back(L"E:\\copy\\folder" + std::to_wstring(i / 100) + L"\\file" + std::to_wstring(i) +
                            L".txt");
        RealTimeScanning::RTScanning scanner;
        QElapsedTimer timer;
        timer.start();
        for (int pass = 0; pass < 2; ++pass)
            for (const std::wstring& path : paths)
                scanner.UniquePush({0, path, 0, 0});
        // Microseconds per file, not per push: each file is pushed twice. 20 ms for 10,000 files
        // gives 2 us.
        perFile[k] = timer.nsecsElapsed() / 1e3 / sizes[k];
        std::printf("real-time queue, %6d files queued and changed again: %8.3f ms, %.3f us per file\n",
                    sizes[k], perFile[k] * sizes[k] / 1e3, perFile[k]);
    }
    // Ten times the files at linear cost gives about 1; quadratic cost would give about 10.
    const double growth = perFile[1] / perFile[0];
    std::printf(
        "real-time queue, time per file at 100,000 against 10,000: %.2f (goal at most 2.0: linear) %s\n",
        growth, growth <= 2.0 ? "ok" : "MISSED");
}

} // namespace

// Returns 2 without clamscan and 1 when the engine or the real-time scanner does not start. A
// missed goal is only printed and still returns 0.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString clamscan = qEnvironmentVariable("TBM_CLAMSCAN");
    if (clamscan.isEmpty())
        clamscan = QCoreApplication::applicationDirPath() + "/../clamscan/usr/bin/clamscan";
    if (!QFile::exists(clamscan))
    {
        std::fprintf(stderr, "clamscan not found at %s: run scripts/unpack-clamscan <build folder> first\n",
                     qPrintable(clamscan));
        return 2;
    }

    // Deletes its whole content when it goes. Being declared before the library and the scanner,
    // it outlives both.
    QTemporaryDir work;
    const QString db = work.filePath("db");
    const QString tree = work.filePath("tree");
    avtest::WriteSignatures(db, kSignatures);
    std::set<QString> planted;
    const int files = MakeTree(tree, planted);
    WarmCache(tree);

    // Has to live until the end of main: the on-demand runs, the engine-alone runs and the
    // real-time part all use the engine it starts.
    ScanLibrary library;
    QElapsedTimer init;
    init.start();
    if (!library.Initialize("", db))
    {
        std::fprintf(stderr, "the engine did not start on %s\n", qPrintable(db));
        return 1;
    }
    std::printf("files: %d (%d zips of %d members), signatures: %d, engine start %.3f s\n", files, kZips,
                kMembers, kSignatures + 2, init.nsecsElapsed() / 1e9);

    // The engine library keeps libclamav's temporary files in memory where it
    // can; clamscan gets the same folder, so that both do the same work.
    const QString tempdir = QDir("/dev/shm").exists() ? QString("/dev/shm") : QDir::tempPath();
    std::vector<double> clamTimes, odTimes, engineAloneTimes, clamDefaultTimes;
    ClamscanRun clam;
    OnDemandRun od;
    // The four kinds of run take turns within a round, so a slow spell of the machine does not hit
    // just one of them. clam and od keep the last round's result, which is the one whose infected
    // files are compared below.
    for (int round = 0; round < 3; ++round)
    {
        clam = RunClamscan(clamscan, db, tree, tempdir);
        clamTimes.push_back(clam.seconds);
        od = RunOnDemand(tree);
        odTimes.push_back(od.seconds);
        engineAloneTimes.push_back(RunEngineAlone(tree));
        clamDefaultTimes.push_back(RunClamscan(clamscan, db, tree, QString()).seconds);
    }
    const double medianClam = Percentile(clamTimes, 0.5), medianOd = Percentile(odTimes, 0.5);
    const double medianEngine = Percentile(engineAloneTimes, 0.5);
    std::printf("medians of 3 rounds\n");
    std::printf("clamscan -r -i --tempdir=%s: %8.3f s %10.0f files/s\n", qPrintable(tempdir), medianClam,
                files / medianClam);
    std::printf("on-demand scan:           %8.3f s %10.0f files/s  (%d objects)\n", medianOd,
                files / medianOd, od.objects);
    std::printf("engine alone:             %8.3f s %10.0f files/s\n", medianEngine, files / medianEngine);
    std::printf("clamscan, default temporary folder: %8.3f s (information)\n",
                Percentile(clamDefaultTimes, 0.5));
    // Above 1 the on-demand scan is the faster: 6 s against 4 s gives 1.50.
    const double ratio = medianClam / medianOd;
    std::printf("ratio clamscan / on-demand, same temporary folder: %.2f (goal at least 1.0) %s\n", ratio,
                ratio >= 1.0 ? "ok" : "MISSED");
    // The yes or NO compares the two scans with each other; of the planted files only the number
    // is printed beside them.
    std::printf("same infected files: %s (clamscan %zu, on-demand %zu, planted %zu)\n",
                clam.infected == od.infected ? "yes" : "NO", clam.infected.size(), od.infected.size(),
                planted.size());

    QueueFigures();

    // Latency: files written one at a time, close to ScanProgress.
    const QString watched = work.filePath("watched");
    QDir().mkpath(watched);
    // Before the scanner: its end still delivers verdicts to these.
    QString lastObject;
    int verdicts = 0;
    bool missed = false;
    RealTimeScanning::RTScanning scanner;
    QObject::connect(&scanner, &RealTimeScanning::RTScanning::ScanProgress,
                     [&](bool, QString object, QString, ThreatTransition, ThreatTransition, StatisticInfo)
                     {
                         lastObject = object;
                         ++verdicts;
                     });
    QObject::connect(&scanner, &RealTimeScanning::RTScanning::AvError,
                     [&](AvErrorId id) { missed = missed || id == AV_ERR_RT_MISSED_CHANGES; });
    scanner.SetFolders(QString(watched).replace('/', '\\'), QString());
    if (!scanner.Start())
        return 1;
    std::vector<double> latencies, engineTimes;
    const ThreatScannerFunctions* engine = ScanLibrary::Functions();
    // A separate instance for timing the bare engine on the same files, beside the scanner's own
    // work.
    ThreatScannerHandle handle = nullptr;
    engine->CreateInstance(&handle);
    engine->SetScanCallback2(handle, &NoReport, nullptr);
    for (int i = 0; i < kLatencyFiles; ++i)
    {
        const QString path = watched + QString("/latency%1.txt").arg(i);
        // The scanner is given its folder with backslashes and reports objects that way, so the
        // path is converted before it is compared.
        const QString expected = QString(path).replace('/', '\\');
        QElapsedTimer timer;
        // Started before the write, so the latency includes writing the file.
        timer.start();
        avtest::WriteFile(path, SmallFile(i));
        // Waits for this very file's name rather than for a count, so another verdict on an
        // earlier file does not end the wait.
        while (lastObject != expected)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        latencies.push_back(timer.nsecsElapsed() / 1e6);
        // The file is scanned again directly once its verdict is in, which shows how much of the
        // latency is the engine's own work.
        QElapsedTimer own;
        own.start();
        std::uint32_t a, b, c;
        const std::wstring wide = path.toStdWString();
        engine->ScanObject(handle, 0, wide.c_str(), 0, &a, &b, &c, 0, wide.c_str());
        engineTimes.push_back(own.nsecsElapsed() / 1e6);
    }
    engine->DestroyInstance(handle);
    std::printf(
        "real-time latency, %d files one at a time: median %.2f ms, 95th percentile %.2f ms (goal 20 and "
        "100); the engine alone: median %.2f ms\n",
        kLatencyFiles, Percentile(latencies, 0.5), Percentile(latencies, 0.95), Percentile(engineTimes, 0.5));

    // The whole tree copied in at once.
    verdicts = 0;
    // Runs from before the copy, so the time of the last verdict includes the copying itself.
    QElapsedTimer copy;
    copy.start();
    QProcess::execute("cp", {"-r", tree, watched + "/copy"});
    double lastVerdict = 0;
    QElapsedTimer idle;
    idle.start();
    // Ends when there are as many verdicts as files, on a missed-changes error, or after 60
    // seconds without a new verdict. Each new verdict restarts the idle timer, so a slow scan that
    // still moves is not cut off.
    while (verdicts < files && !missed && idle.elapsed() < 60000)
    {
        const int before = verdicts;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (verdicts != before)
        {
            // Taken only when the count has moved, so a final idle minute does not add to the
            // figure.
            lastVerdict = copy.nsecsElapsed() / 1e9;
            idle.restart();
        }
    }
    // The goal is twice the on-demand median: with a median of 4 s the last verdict may come 8 s
    // after the copy began. All files need a verdict and no change may have been missed.
    std::printf("tree copied in at once: %d of %d verdicts%s, last after %.3f s (goal within %.3f s) %s\n",
                verdicts, files, missed ? ", missed-changes error raised" : "", lastVerdict, 2 * medianOd,
                !missed && verdicts >= files && lastVerdict <= 2 * medianOd ? "ok" : "MISSED");
    return 0;
}
