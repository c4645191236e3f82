// Prints what the updater program costs beside plain tools on the same bytes:
// the extraction of an archive laid out like the payload (a 64 MiB image, its
// signature, the key files and two libraries) beside `unzip -o`, and the
// update of three simulated drives with the image named by Config.enc beside
// three plain copies of the image, medians of five rounds each. Not a test:
// run it and read the figures.
// Goals: extraction at most 1.5 times unzip, update at most 2.5 times the copies.
#include "AppUtilMessageBox.h"
#include "CMessageBoxDlg.h"
#include "ICrypt.h"
#include "UpdaterAppSupport.h"
#include "UpdaterConfigPassword.h"
#include "UpdaterConfigRecord.h"
#include "UpdaterManager.h"
#include "UpdaterTempFolder.h"

#include "sim/Drive.h"
#include "sim/Host.h"
#include "sim/World.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace updatertest;

namespace
{

constexpr int kImageSize = 64 * 1024 * 1024;

QByteArray Random(int size, unsigned seed)
{
    QByteArray bytes(size, '\0');
    std::mt19937 generator(seed);
    auto* words = reinterpret_cast<std::uint32_t*>(bytes.data());
    for (int i = 0; i < size / 4; ++i)
        words[i] = generator();
    return bytes;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Ms(QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

bool WriteConfig(const QString& path)
{
    QByteArray record(static_cast<int>(UpdaterConfigRecord::kSize), '\0');
    record[0] = 3;
    record.replace(450, 32, QCryptographicHash::hash(record.left(450), QCryptographicHash::Sha256));
    ICrypt* crypt = nullptr;
    if (CreateCrypt(0, &crypt) != S_OK)
        return false;
    bool ok = crypt->SetPassword(kUpdaterConfigPassword,
                                 static_cast<std::uint16_t>(kUpdaterConfigPasswordLength)) == S_OK &&
              crypt->EncryptBufferToFile(record.constData(), static_cast<std::uint32_t>(record.size()),
                                         path.toStdWString().c_str()) == S_OK;
    crypt->Release();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir root;
    const QByteArray image = Random(kImageSize, 1);
    const QString archive = root.filePath("payload.zip");
    if (!MakeZip(archive, {{"TBMH_updater.iso", image},
                           {"TBMH_updater.iso.sig", QByteArray(80, 'a')},
                           {"dsa_pub", QByteArray(900, '1')},
                           {"tcmp_dsa_pub", QByteArray(900, '2')},
                           {"libDWVega_ms.so", Random(5 << 20, 2)},
                           {"libDWVega_hid.so", Random(5 << 20, 3)}}))
    {
        std::fprintf(stderr, "cannot make the archive\n");
        return 1;
    }

    // Extraction, five rounds each, alternating, into fresh folders.
    std::vector<double> ours, unzip;
    for (int round = 0; round < 5; ++round)
    {
        const QString a = root.filePath(QStringLiteral("ours%1").arg(round));
        const QString b = root.filePath(QStringLiteral("unzip%1").arg(round));
        QDir().mkpath(a);
        QDir().mkpath(b);
        QElapsedTimer timer;
        timer.start();
        if (!UpdaterTempFolder::InflateZip(archive, a))
            return std::fprintf(stderr, "InflateZip failed\n"), 1;
        ours.push_back(Ms(timer));
        timer.restart();
        if (QProcess::execute("unzip", {"-o", "-q", archive, "-d", b}) != 0)
            return std::fprintf(stderr, "unzip failed\n"), 1;
        unzip.push_back(Ms(timer));
        QDir(a).removeRecursively();
        QDir(b).removeRecursively();
    }
    const double extractRatio = Median(ours) / Median(unzip);
    std::printf("extraction: InflateZip %.1f ms, unzip -o %.1f ms, ratio %.2f (goal <= 1.5)\n", Median(ours),
                Median(unzip), extractRatio);

    // Update of three drives, the image beside the updater named by Config.enc.
    const QString world = root.filePath("world");
    const QString appDir = root.filePath("app");
    QDir().mkpath(world);
    QDir().mkpath(appDir);
    setenv(sim::kRootVariable, world.toLocal8Bit().constData(), 1);
    if (!Write(appDir + "/TBMH_updater.iso", image) || !WriteConfig(appDir + "/Config.enc"))
        return std::fprintf(stderr, "cannot lay the program folder\n"), 1;
    const QString cd = root.filePath("cd");
    QDir().mkpath(cd);
    if (!Write(cd + "/VERSION.INI", "Version Number: 1.1.1.6\r\nSpecialBuildNo: 2\r\n"))
        return std::fprintf(stderr, "cannot lay the CD files\n"), 1;
    for (const char* serial : {"BENCH1", "BENCH2", "BENCH3"})
    {
        sim::DriveSettings settings;
        settings.serial = serial;
        settings.cdSource = cd.toStdString();
        if (!sim::drive::create(settings) || !sim::host::plug(serial))
            return std::fprintf(stderr, "cannot make drive %s\n", serial), 1;
    }
    // Five rounds, the update first in each and then the copies into new
    // files; the medians count, as a machine shared with other work makes
    // single runs wander.
    std::vector<double> updates, copies;
    for (int round = 0; round < 5; ++round)
    {
        UpdaterManager manager(appDir.toStdWString());
        manager.SetTempFolder(QStringLiteral(TBM_DWVEGA_MS_DIR).toStdWString());
        // Each drive is asked whether to update at its own version; then one success box.
        CMessageBoxDlg::ClearNextAnswers();
        for (int i = 0; i < 3; ++i)
            CMessageBoxDlg::SetNextAnswer(AppUtil::MbYes);
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        QElapsedTimer timer;
        timer.start();
        std::wstring mounts;
        int updated = 0;
        if (manager.GetConnectedDevices(mounts, nullptr) != S_OK ||
            manager.UpdateDevices(nullptr, updated) != S_OK || updated != 3)
            return std::fprintf(stderr, "the update failed (%d updated)\n", updated), 1;
        updates.push_back(Ms(timer));
        for (int i = 0; i < 3; ++i)
            QFile::remove(root.filePath(QStringLiteral("copy%1.iso").arg(i)));
        timer.restart();
        for (int i = 0; i < 3; ++i)
        {
            const QString copy = root.filePath(QStringLiteral("copy%1.iso").arg(i));
            if (!QFile::copy(appDir + "/TBMH_updater.iso", copy))
                return std::fprintf(stderr, "copy failed\n"), 1;
        }
        copies.push_back(Ms(timer));
    }
    std::printf("update of three drives: %.1f ms, three copies %.1f ms, ratio %.2f (goal <= 2.5)\n",
                Median(updates), Median(copies), Median(updates) / Median(copies));
    return 0;
}
