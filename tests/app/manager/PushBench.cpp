// Prints what a file push costs beside the system's own tools, measured in the
// same run on the same disk: a 200 MiB archive of mixed files pushed from the
// loopback updates server into the simulated drive's Downloads folder (the
// download, the unpacking and the announcement, behind the push's dialog)
// against the curl program's download of the same archive plus unzip of it.
// Not a test: run it by hand after a build and read the ratio.
//   QT_QPA_PLATFORM=offscreen <build>/bin/push_bench [rounds]
#include "CTovarelBastynManagerApp.h"
#include "DeviceDefaults.h"
#include "SimWorld.h"
#include "UpdateTestServer.h"
#include "device/DeviceWrapper.h"
#include "device/PropertyIndex.h"
#include "remote/HtmlClient.h"
#include "remote/TestCertificates.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/CMessageBoxDlg.h"

#include "platform/KnownFolders.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{

// Builds a simulated drive, a loopback server and one archive, then times both ways of fetching
// and unpacking it in alternating order. The set-up in main runs in dependency order: Folders
// points the temporary and roaming folders into the scratch folder before the application exists,
// the server stands before the deployment that names its CA file, and the drive, the device
// library and the login come before the first push. Helpers report failure through a bool, and
// main turns that into exit code 1. Each round adds one time per side, and the medians are
// compared at the end.
class Folders : public platform::KnownFolders
{
public:
    explicit Folders(std::string temp) : temp_(std::move(temp)) {}
    std::string path(platform::KnownFolder folder) override
    {
        return folder == platform::KnownFolder::Temp || folder == platform::KnownFolder::RoamingAppData
                   ? temp_
                   : std::string();
    }

private:
    std::string temp_;
};

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The limit is ten minutes for each program. The exit status is checked before the exit code,
    // because the code means nothing after a crash.
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Takes a copy, so the caller's list keeps its order. With an even count it picks the upper of the
// two middle values: four values give index 2, the third smallest. The list must not be empty,
// which main ensures by running at least one round.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The generator fills whole 32-bit words, so size should be a multiple of 4; a remainder would
// stay as zero bytes at the end. Both callers keep to this, with 65536 + 4 * n and 16 << 20.
QByteArray randomBytes(int size, QRandomGenerator& generator)
{
    QByteArray bytes(size, '\0');
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Text-like: compressible, but not trivially.
QByteArray text(int size, QRandomGenerator& generator)
{
    static const char words[][8] = {"drive", "secure", "volume", "lock", "push", "file", "data", "server"};
    QByteArray bytes;
    // One pass adds at most 17 bytes: a word of 6 letters, a separator and a number of 10 digits.
    // The last pass starts at size - 1 or less and so ends at size + 16 or less, which the reserve
    // covers without growing.
    bytes.reserve(size + 16);
    while (bytes.size() < size)
    {
        bytes += words[generator.bounded(8)];
        bytes += generator.bounded(10) == 0 ? '\n' : ' ';
        if (generator.bounded(4) == 0)
            bytes += QByteArray::number(generator.generate());
    }
    bytes.truncate(size);
    return bytes;
}

bool write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// About 200 MiB of archive: many small documents, a few hundred pictures'
// worth of random bytes, and some large files, in folders.
bool makeArchive(const QString& folder, const QString& archive)
{
    // The fixed seed gives the same sizes and contents in every run, so the results of two runs
    // can be compared.
    QRandomGenerator generator(20261218);
    for (int i = 0; i < 1500; ++i)
        if (!write(QString("%1/docs/%2/note%3.txt").arg(folder).arg(i % 15).arg(i),
                   text(4096 + int(generator.bounded(28672)), generator)))
            return false;
    // Sizes run from 65536 to 196604 bytes, about 81 MiB for the 650 files. With the 112 MiB of
    // large files below, this random data hardly compresses and makes up most of the archive.
    for (int i = 0; i < 650; ++i)
        if (!write(QString("%1/media/img%2.jpg").arg(folder).arg(i),
                   randomBytes(65536 + 4 * int(generator.bounded(32768)), generator)))
            return false;
    for (int i = 0; i < 7; ++i)
        if (!write(QString("%1/big/part%2.bin").arg(folder).arg(i), randomBytes(16 << 20, generator)))
            return false;
    QProcess zip;
    // Zipping from inside the folder keeps the entry names relative, such as docs/3/note3.txt,
    // with no scratch path in them.
    zip.setWorkingDirectory(folder);
    zip.start("zip", {"-q", "-r", archive, "docs", "media", "big"});
    return zip.waitForFinished(600000) && zip.exitCode() == 0;
}

// Counts files through all levels; a folder adds what lies under it but not itself. A folder that
// does not exist counts as 0.
int fileCount(const QString& folder)
{
    int count = 0;
    QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        count += info.isDir() ? fileCount(info.filePath()) : 1;
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Text that is no number reads as 0 and is raised to 1, so the medians have a value to work
    // on.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    tbmtest::SimWorld world;
    QTemporaryDir scratch(QDir::tempPath() + "/push-bench-XXXXXX");
    if (!scratch.isValid())
        return 1;
    platform::KnownFolders::install(std::make_shared<Folders>(scratch.path().toStdString()));

    std::printf("making the archive...\n");
    const QString archive = scratch.filePath("bench.zip");
    if (!makeArchive(scratch.filePath("source"), archive))
    {
        std::printf("zip failed\n");
        return 1;
    }
    QDir(scratch.filePath("source")).removeRecursively();
    QFile archiveFile(archive);
    archiveFile.open(QIODevice::ReadOnly);
    const std::string bytes = archiveFile.readAll().toStdString();
    archiveFile.close();

    const tbmtest::TestCertificates certificates;
    tbmtest::UpdateTestServer server(certificates.ServerCert(), certificates.ServerKey());
    server.SetPushedFile("bench.zip", bytes);
    // Starts from the current deployment, so that only the extra CA file changes. Both sides check
    // the server against this same file: the push through the deployment, curl through --cacert.
    HtmlClient::Deployment deployment = HtmlClient::GetDeployment();
    deployment.extraCaFile = certificates.CaFile();
    HtmlClient::SetDeployment(deployment);

    if (!world.addDriveWithLetters("TBPUSHBENCH1"))
        return 1;
    char name[] = "TBMH";
    char* arguments[] = {name, nullptr};
    int count = 1;
    auto app = std::make_unique<CTovarelBastynManagerApp>(QStringLiteral("PushBench%1").arg(getpid()), count,
                                                          arguments);
    CTovarelBastynManagerApp::SetInstance(app.get());
    // The property bag is initialised on the device library, so it is tried only after the library
    // has loaded.
    if (!DeviceWrapper::Instance()->Initialize(QString::fromUtf8(TBM_BIN_DIR).toStdWString().c_str(),
                                               nullptr) ||
        app->GetPropertyBag()->Init(DeviceWrapper::Instance(), nullptr) != S_OK)
        return 1;
    app->GetPropertyBag()->SetStringProperty(
        UPDATES_URL, QStringLiteral("127.0.0.1:%1").arg(server.Port()).toStdWString());
    app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"E:");
    // The login below is given no password of its own, so the password has to be in the
    // application before it.
    app->GetLoginPassword().Set(DeviceDefaults::kDefaultUserPassword,
                                std::strlen(DeviceDefaults::kDefaultUserPassword));
    if (app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr) != S_OK)
        return 1;
    const QString downloads =
        QString::fromStdString(platform::Volumes::instance().hostPath("E:")) + "/Downloads";
    const QString reference = scratch.filePath("reference");
    const QString url = QString::fromStdString(server.BaseUrl()) + "/online.php/filepush/get/bench.zip";
    // 2157 files. A side that unpacks fewer or more fails the whole run instead of giving a
    // flattering time.
    const int expectedFiles = 1500 + 650 + 7;

    std::vector<double> oursMs, referenceMs;
    for (int round = 0; round < rounds; ++round)
    {
        for (int side = 0; side < 2; ++side)
        {
            // The order swaps each round: the push goes first in round 0, curl in round 1, so
            // neither side always profits from what the other left in the disk cache.
            const bool ours = (side == 0) == (round % 2 == 0);
            // Clearing happens before the timer starts. The reference folder is made again because
            // curl does not create the folder of its output file.
            QDir(downloads).removeRecursively();
            QDir(reference).removeRecursively();
            QDir().mkpath(reference);
            QElapsedTimer timer;
            timer.start();
            bool ok;
            if (ours)
            {
                // Queued before the push, so that its box gets an answer with nobody at the
                // screen.
                CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
                ok = app->PushFile(std::to_string(round), "", "bench.zip",
                                   [](const std::string&) { return S_OK; }) == S_OK &&
                     fileCount(downloads) == expectedFiles;
            }
            else
            {
                const QString saved = reference + "/bench.zip";
                // The saved archive lies in the reference folder itself, so it is removed before
                // counting; otherwise the count would be 2158. The count is inside the timed span
                // on both sides.
                ok = run("curl", {"-s", "-f", "--cacert", QString::fromStdString(certificates.CaFile()), "-o",
                                  saved, url}) &&
                     run("unzip", {"-q", "-o", saved, "-d", reference}) && QFile::remove(saved) &&
                     fileCount(reference) == expectedFiles;
            }
            const double ms = timer.nsecsElapsed() / 1e6;
            if (!ok)
            {
                std::printf("the %s run failed\n", ours ? "push" : "curl + unzip");
                return 1;
            }
            (ours ? oursMs : referenceMs).push_back(ms);
        }
    }
    CMessageBoxDlg::ClearNextAnswers();
    const double a = median(oursMs);
    const double b = median(referenceMs);
    std::printf("archive: %.1f MiB, %d files; median of %d rounds\n", bytes.size() / 1048576.0, expectedFiles,
                rounds);
    // Below 1 the push is the faster one: 1300 ms against 1000 ms prints 1.30x.
    std::printf("%-52s %10.1f ms %10.1f ms %8.2fx\n", "push vs curl + unzip (goal: at most 1.3x)", a, b,
                a / b);

    // The application goes first, while its instance pointer is still set and the device library
    // is still loaded, because its property bag was initialised on that library.
    app.reset();
    CTovarelBastynManagerApp::SetInstance(nullptr);
    DeviceWrapper::Instance()->Unload();
    return 0;
}
