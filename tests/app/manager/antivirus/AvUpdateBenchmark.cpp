// Signature-update benchmark, run by hand (not a test): 200 generated files
// (64 MiB) on the loopback update server; each step of the update against
// what curl, md5sum and cp take for the same files in the same run.
//
//   build/bin/antivirus_update_benchmark
//
// Goals: first update and update after 10 changes at most 1.5 times their
// reference, the mix at most 0.5 times cp -r, the sync-map build at most 1.5
// times md5sum. The server hashes a set's files when it is given them, before
// any clock starts, so that neither side's time holds the server's own work.
#include "AvSyncBuilder.h"
#include "AvUpdater.h"
#include "HtmlClient.h"
#include "TestCertificates.h"
#include "UpdateTestServer.h"

#include <platform/Clock.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace
{

constexpr int kFiles = 200;
constexpr std::size_t kFileBytes = 64u * 1024 * 1024 / kFiles;
constexpr int kChanged = 10;

double Run(const QString& program, const QStringList& arguments, const QString& folder = QString())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
    return timer.nsecsElapsed() / 1e9;
}

QStringList Files(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// curl of the named files over one connection into `target`.
double Curl(const tbmtest::UpdateTestServer& server, const tbmtest::TestCertificates& certificates,
            const std::vector<std::string>& names, const QString& target)
{
    QDir().mkpath(target);
    QStringList arguments{"-s", "-f", "--cacert", QString::fromStdString(certificates.CaFile())};
    int i = 0;
    for (const std::string& name : names)
    {
        QString remote = QString::fromStdString(name);
        remote.replace('/', "%7C");
        arguments << QString::fromStdString(server.BaseUrl()) +
                         "/online.php/antiv/file/vid/0001/pid/0002/sn/S/get/" + remote + ".upd"
                  << "-o" << target + QString("/f%1").arg(i++);
    }
    return Run("curl", arguments);
}

double Md5sum(const QStringList& files)
{
    return Run("md5sum", files);
}

void Report(const char* what, double seconds, double reference, double goal)
{
    const double ratio = seconds / reference;
    std::printf("%-40s %8.3f s  reference %8.3f s  ratio %5.2f  (goal <= %.1f) %s\n", what, seconds,
                reference, ratio, goal, ratio <= goal ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const tbmtest::TestCertificates certificates;
    tbmtest::UpdateTestServer server(certificates.ServerCert(), certificates.ServerKey());
    HtmlClient::Deployment deployment = HtmlClient::GetDeployment();
    deployment.extraCaFile = certificates.CaFile();
    deployment.storageAuthUrl = server.StorageAuthUrl();
    HtmlClient::SetDeployment(deployment);
    // The delayed pass's 30 s wait is not what is measured.
    platform::Clock::install(std::make_shared<platform::ManualClock>(2000));

    const tbmtest::UpdateFileSet setA = tbmtest::SignatureSet(1, kFiles, 0, kFileBytes);
    const tbmtest::UpdateFileSet setB = tbmtest::SignatureSet(2, kFiles, kChanged, kFileBytes);
    const tbmtest::UpdateFileSet setC = tbmtest::SignatureSet(3, kFiles, kFiles, kFileBytes);
    std::vector<std::string> all, changed;
    for (const auto& item : setA)
        all.push_back(item.first);
    for (const auto& item : setB)
        if (setA.at(item.first) != item.second)
            changed.push_back(item.first);

    QTemporaryDir dir;
    const QString root = dir.filePath("SYSTEM");
    QDir().mkpath(root);
    auto make = [&](bool offline)
    {
        auto updater = std::make_unique<AvUpdater>();
        updater->Init(root, QString::fromStdString(server.BaseUrl()), 1, 2, "S", "", offline, false);
        return updater;
    };
    QElapsedTimer timer;

    // First update.
    server.SetFiles(setA);
    timer.start();
    if (!make(false)->UpdateDatabase())
        return 1;
    const double first = timer.nsecsElapsed() / 1e9;
    const QString copies = dir.filePath("curl-all");
    const double curlAll = Curl(server, certificates, all, copies);
    const double referenceFirst = curlAll + Md5sum(Files(copies));
    Report("first update", first, referenceFirst, 1.5);

    // The sync-map build alone over the installed set.
    {
        SyncMap map;
        AvSyncBuilder builder(map, root + "/AvCurrentDb", root + "/NewDifDb", make(false)->UpdateListUrl());
        timer.restart();
        builder.Build();
        const double build = timer.nsecsElapsed() / 1e9;
        Report("sync-map build", build, Md5sum(Files(root + "/AvCurrentDb")), 1.5);
    }

    // After 10 files changed: a pass fetches them.
    server.SetFiles(setB);
    {
        auto updater = make(false);
        updater->UpdateDatabase();
        timer.restart();
        if (!updater->DelayedUpdate())
            return 1;
    }
    const double second = timer.nsecsElapsed() / 1e9;
    const double referenceSecond = Md5sum(Files(root + "/AvCurrentDb")) +
                                   Curl(server, certificates, changed, dir.filePath("curl-changed"));
    Report("update after 10 changes", second, referenceSecond, 1.5);
    std::printf("%-40s ratio to the first update %.2f\n", "", second / first);
    make(true)->UpdateDatabase();

    // The mix of a whole new set against copying it.
    server.SetFiles(setC);
    {
        auto updater = make(false);
        updater->UpdateDatabase();
        if (!updater->DelayedUpdate())
            return 1;
    }
    const double copy = Run("cp", {"-r", root + "/NewDifDb", dir.filePath("copied")});
    timer.restart();
    if (!make(true)->UpdateDatabase())
        return 1;
    Report("mix of 200 files", timer.nsecsElapsed() / 1e9, copy, 0.5);
    return 0;
}
