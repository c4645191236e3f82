// Prints what the launcher's unpacking costs beside the system's own tools,
// measured in the same run on the same disk:
// - the first stage (temporary folder, payload unpacked, program copied, copy
//   started) against unzip of the same archive plus cp of the program;
// - a 200 MiB pushed archive unpacked by the pushed form against unzip of it.
// Not a test: run it by hand after a build and read the ratios.
//   <build>/bin/launcher_bench [work folder]
#include "CTBMApp.h"
#include "SimWorld.h"

#include "platform/KnownFolders.h"
#include "platform/Processes.h"

#include "sim/Drive.h"
#include "sim/World.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{

// An odd number gives the median a true middle value: with 5 rounds it is the third smallest time.
constexpr int kRounds = 5;

// The machine's processes, with the copy's start replaced by a program that
// ends at once: the start's cost stays, the manager does not run.
class StartTrue : public platform::Processes
{
public:
    explicit StartTrue(std::shared_ptr<platform::Processes> machine) : machine_(std::move(machine)) {}
    bool startWaited(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingFolder, int& exitCode) override
    {
        return machine_->startWaited(program, arguments, workingFolder, exitCode);
    }
    bool startDetached(const std::string&, const std::vector<std::string>& arguments,
                       const std::string& workingFolder, std::int64_t* pid) override
    {
        // Only the program's name is replaced; the arguments and the working folder go through as
        // given. `true` ignores its arguments and ends with 0.
        return machine_->startDetached("true", arguments, workingFolder, pid);
    }
    std::vector<platform::ProcessInfo> list() override { return machine_->list(); }
    std::int64_t currentPid() override { return machine_->currentPid(); }

private:
    std::shared_ptr<platform::Processes> machine_;
};

// Only the temporary folder has a path here and every other one is empty, so the launcher can
// unpack nowhere but in the scratch folder.
class Folders : public platform::KnownFolders
{
public:
    explicit Folders(std::string temp) : temp_(std::move(temp)) {}
    std::string path(platform::KnownFolder folder) override
    {
        return folder == platform::KnownFolder::Temp ? temp_ : std::string();
    }

private:
    std::string temp_;
};

// True only if the program started, ended by itself within ten minutes and returned 0. A program
// that cannot be started makes waitForFinished() return false as well.
bool run(const QString& program, const QStringList& arguments, const QString& folder = QString())
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Takes a copy because it sorts. The list must not be empty; with an even count the upper of the
// two middle values is returned: {4, 1, 3, 2} gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds of `step`, after `prepare`, in rounds that alternate with the
// reference so that neither always runs on a warmer cache.
void compare(const char* what, const std::function<void()>& prepare, const std::function<bool()>& ours,
             const std::function<bool()>& reference, int rounds)
{
    std::vector<double> oursMs;
    std::vector<double> referenceMs;
    for (int round = 0; round < rounds; ++round)
    {
        for (int side = 0; side < 2; ++side)
        {
            // Round 0 runs the launcher first and then the reference. In round 1 side 0 gives
            // (true == false), the reference, and side 1 gives (false == false), the launcher.
            const bool oursFirst = round % 2 == 0;
            const bool isOurs = (side == 0) == oursFirst;
            // Runs before each side and outside the timed part, so that neither side finds files
            // of an earlier run or pays for deleting them.
            prepare();
            QElapsedTimer timer;
            timer.start();
            const bool ok = isOurs ? ours() : reference();
            // The time is taken before the result is looked at, so no printing gets into it.
            const double ms = timer.nsecsElapsed() / 1e6;
            // One failed run ends the whole comparison without a ratio, since a run cut short
            // would look fast.
            if (!ok)
            {
                std::printf("%s: the %s run failed\n", what, isOurs ? "launcher's" : "reference");
                return;
            }
            (isOurs ? oursMs : referenceMs).push_back(ms);
        }
    }
    const double a = median(oursMs);
    const double b = median(referenceMs);
    // The launcher's median is divided by the reference's, so above 1 the launcher is slower: 150
    // ms against 100 ms prints 1.50x.
    std::printf("%-58s %10.1f ms %10.1f ms %8.2fx\n", what, a, b, a / b);
}

// The same seed gives the same bytes, so runs of the benchmark on different days unpack the same
// data. The row length of `words` leaves room for seven letters and the closing zero, and
// bounded(8) below must match the number of words.
QByteArray fill(int size, quint32 seed)
{
    // Text-like: compressible, but not trivially.
    static const char words[][8] = {"drive", "secure", "volume", "lock", "push", "file", "data", "server"};
    QRandomGenerator generator(seed);
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size)
    {
        bytes += words[generator.bounded(8)];
        bytes += generator.bounded(10) == 0 ? '\n' : ' ';
        // Random numbers after about a quarter of the words keep the text from compressing down to
        // almost nothing.
        if (generator.bounded(4) == 0)
            bytes += QByteArray::number(generator.generate());
    }
    // The loop ends only once the size is reached and can overshoot by part of a word or number;
    // the callers count on the exact size.
    bytes.truncate(size);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform that the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QCoreApplication app(argc, argv);
    // The folder given on the command line decides which disk is measured, as both sides write
    // below it. It gets a unique name and is deleted when main() returns.
    QTemporaryDir scratch(argc > 1 ? QString::fromLocal8Bit(argv[1]) + "/launcher-bench-XXXXXX"
                                   : QDir::tempPath() + "/launcher-bench-XXXXXX");
    if (!scratch.isValid())
    {
        std::printf("no work folder\n");
        return 1;
    }
    tbmtest::SimWorld world;
    sim::DriveSettings settings;
    settings.serial = "TBBENCH00001";
    // This letter comes back in the "driveD" of the stage folder below; the two must change
    // together.
    settings.cdLetter = 'D';
    settings.secureLetter = 'E';
    if (!world.addDrive(settings))
    {
        std::printf("no simulated drive\n");
        return 1;
    }
    const QString binFolder = QString::fromUtf8(TBM_BIN_DIR);
    const QString program = QString::fromStdString(sim::driveFolder(settings.serial)) + "/cd/TBMH";
    const QString archive = QString::fromUtf8(TBM_DEPENDENCIES_ZIP);
    if (!QFile::copy(binFolder + "/TBMH", program) || !QFile::exists(archive))
    {
        std::printf("build TBMH first: %s, %s\n", qPrintable(binFolder + "/TBMH"), qPrintable(archive));
        return 1;
    }
    QFile::setPermissions(program, QFile::permissions(binFolder + "/TBMH"));

    const QString temp = scratch.filePath("tmp");
    QDir().mkpath(temp);
    platform::KnownFolders::install(std::make_shared<Folders>(temp.toStdString()));
    // The inner install(nullptr) hands over the service now in place, which StartTrue wraps before
    // it is installed itself. instance() comes first so that there is a service to hand over.
    platform::Processes::instance();
    platform::Processes::install(std::make_shared<StartTrue>(platform::Processes::install(nullptr)));

    std::printf("%-58s %13s %13s %9s\n", "", "launcher", "reference", "ratio");
    const QString stageFolder = temp + "/Tovarel/TBMH/driveD";
    const QString referenceFolder = scratch.filePath("reference");
    compare(
        "first stage vs unzip + cp (goal: at most 1.5x)",
        [&]
        {
            QDir(stageFolder).removeRecursively();
            QDir(referenceFolder).removeRecursively();
        },
        [&]
        {
            // Run() returns false after a good first stage too, so its result says nothing here.
            // The copied program and an unpacked library tell success instead; `prepare` has
            // removed both, so old files cannot count.
            CTBMApp launcher({program}, program);
            launcher.SetDependenciesResource(archive);
            launcher.Run();
            return QFile::exists(stageFolder + "/TBMH") && QFile::exists(stageFolder + "/libDWVega_ms.so");
        },
        [&]
        {
            // Making the folder is timed here because the launcher has to make its own folder
            // within its time as well.
            QDir().mkpath(referenceFolder);
            return run("unzip", {"-q", "-o", archive, "-d", referenceFolder}) &&
                   run("cp", {program, referenceFolder + "/TBMH"});
        },
        kRounds);

    // 200 MiB in four files.
    const QString pushSource = scratch.filePath("push-source");
    QDir().mkpath(pushSource);
    QStringList names;
    for (int i = 0; i < 4; ++i)
    {
        const QString name = QString("part%1.dat").arg(i);
        QFile file(pushSource + "/" + name);
        // 50 << 20 is 52,428,800 bytes, four times that is 200 MiB. Seeds 1 to 4 make the files
        // differ, and comparing the written count catches a full disk.
        if (!file.open(QIODevice::WriteOnly) || file.write(fill(50 << 20, quint32(i + 1))) != (50 << 20))
            return 1;
        names << name;
    }
    const QString pushed = scratch.filePath("pushed.zip");
    // zip runs inside the source folder so that the entries are bare names such as "part0.dat",
    // without a path.
    if (!run("zip", QStringList{"-q", pushed} << names, pushSource))
    {
        std::printf("zip failed\n");
        return 1;
    }
    const QString ourTarget = scratch.filePath("pushed-ours");
    const QString referenceTarget = scratch.filePath("pushed-unzip");
    compare(
        "pushed 200 MiB archive vs unzip (goal: at most 1.3x)",
        [&]
        {
            QDir(ourTarget).removeRecursively();
            QDir(referenceTarget).removeRecursively();
            // Unlike in the first comparison, both targets are made outside the timed part, which
            // leaves the unpacking alone to be compared.
            QDir().mkpath(ourTarget);
            QDir().mkpath(referenceTarget);
        },
        [&]
        {
            QStringList extracted;
            // 0 means success; the list must also name all four parts.
            return CTBMApp::InflateZip(pushed, ourTarget, &extracted, nullptr) == 0 && extracted.size() == 4;
        },
        [&] {
            return run("unzip", {"-q", "-o", pushed, "-d", referenceTarget});
        },
        3);
    // A failed or slow comparison is only printed; a return value of 1 is kept for failures while
    // preparing.
    return 0;
}
