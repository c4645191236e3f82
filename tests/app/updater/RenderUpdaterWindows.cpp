// Renders the update wizard's pages to PNG files under the headless platform,
// against simulated drives in a world of its own, so that a person can look
// at them without a display:
//   updater_screenshots [folder]   (default: ./updater-screenshots)
#include "AppUtilMessageBox.h"
#include "CMessageBoxDlg.h"
#include "UpdaterSession.h"
#include "UpdaterTempFolder.h"
#include "UpdaterWizardDlg.h"

#include "sim/Drive.h"
#include "sim/Host.h"
#include "sim/World.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{
QString g_folder;
int g_failures = 0;

void shoot(QWidget& window, const QString& name)
{
    window.activateWindow();
    QApplication::processEvents();
    const QString path = g_folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!window.grab().save(path))
    {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++g_failures;
    }
    else
    {
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
    }
}

bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > 120000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

bool addDrive(const QTemporaryDir& world, const char* serial, const char* version)
{
    const QString cd = world.filePath(QStringLiteral("cd-") + QLatin1String(serial));
    QDir().mkpath(cd);
    QFile file(cd + QStringLiteral("/version.ini"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray("Version Number: ") + version + "\r\nSpecialBuildNo: 2\r\n");
    file.close();
    sim::DriveSettings settings;
    settings.serial = serial;
    settings.cdSource = cd.toStdString();
    return sim::drive::create(settings) && sim::host::plug(serial);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("updater-screenshots");
    QDir().mkpath(g_folder);

    // A world, a temporary folder and a program folder of its own.
    QTemporaryDir world;
    QDir().mkpath(world.filePath("sim"));
    QDir().mkpath(world.filePath("tmp"));
    QDir().mkpath(world.filePath("app"));
    setenv(sim::kRootVariable, world.filePath("sim").toLocal8Bit().constData(), 1);
    setenv("TMPDIR", world.filePath("tmp").toLocal8Bit().constData(), 1);
    UpdaterTempFolder::SetPayloadResource(QStringLiteral(TBM_UPDATER_PAYLOAD_ZIP));

    int result = 1;
    {
        UpdaterSession session(world.filePath("app").toStdWString());
        if (!session.Start())
        {
            std::fprintf(stderr, "the updater could not start\n");
            return 1;
        }
        UpdaterWizardDlg wizard(nullptr);
        wizard.show();
        auto* next = wizard.findChild<QPushButton*>("nextPushButton");
        auto* prev = wizard.findChild<QPushButton*>("prevPushButton");
        auto* result = wizard.findChild<QLabel*>("successLabel");
        waitUntil([&] { return next->isEnabled(); });
        shoot(wizard, "UpdaterWizard_Start");
        next->click();
        waitUntil([&] { return prev->isEnabled() && !next->isEnabled() && wizard.isActiveWindow(); });
        waitUntil([&] { return wizard.findChild<QLabel*>("m_lblStartText")->text().startsWith("No known"); });
        shoot(wizard, "UpdaterWizard_Review_NoDrives");
        if (!addDrive(world, "SHOTDRIVE1", "1.1.1.6") || !addDrive(world, "SHOTDRIVE2", "1.0.9.0"))
            ++g_failures;
        prev->click();
        waitUntil([&] { return next->isEnabled(); });
        next->click();
        waitUntil([&] { return next->isEnabled(); });
        shoot(wizard, "UpdaterWizard_Review_DrivesFound");
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        next->click();
        waitUntil([&] { return next->isEnabled() && result->isVisible(); });
        shoot(wizard, "UpdaterWizard_Finish");
    }
    result = g_failures == 0 ? 0 : 1;
    return result;
}
