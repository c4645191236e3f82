// The entry point: one running manager per instance id, the application's
// style sheet, start-up and the event loop.
#include "ManagerMain.h"

#include "CTBMApp.h"
#include "CTovarelBastynManagerApp.h"
#include "PlainMessageBox.h"
#include "device/DeviceWrapper.h"
#include "ui/UiResources.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdlib>

#include <memory>

// Builds the text only; the caller shows it and acts on the answer. The pid line is added just for
// a non-zero managerPid, so 0 leaves it out.
QString DuplicateInstanceQuestion(bool responding, const QString& lockFile, std::int64_t managerPid)
{
    QString text = QStringLiteral("This TBM instance is already running ");
    text += responding ? QStringLiteral("and is responding.") : QStringLiteral("but is not responding.");
    text += QStringLiteral(" \nThis instance is trying to use file : ") + lockFile + QStringLiteral(" .");
    if (managerPid != 0)
        text += QStringLiteral("\nTBMH is already running with pid : ") + QString::number(managerPid);
    text += QStringLiteral("\nClick Cancel to quit this login attempt (recommended).");
    text += QStringLiteral("\nIf you are certain that the application for this drive is not already");
    text += QStringLiteral("\nrunning (please verify using Task Manager), click Ok to continue to login.");
    return text;
}

namespace
{
// Tells whether one of three environment variables holds a non-empty value. QT_QPA_PLATFORM counts
// too, so a platform chosen there is not replaced by the offscreen one in ManagerMain.
bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}
} // namespace

// Qt picks its platform when the application object is constructed, so the instance id and the
// headless choice are worked out from the raw arguments before that.
int ManagerMain(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString instanceId = CTBMApp::InstanceIdOf(arguments);

    // A close request shows nothing, so it must not need a display (a
    // log-off script, a console): without one it runs on the platform that
    // draws nowhere.
    CTBMApp request(arguments, QString());
    request.ScanCommandLine();
    const bool headless = request.IsUnmountRequest() && !HasDisplay();
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    auto app = std::make_unique<CTovarelBastynManagerApp>(instanceId, argc, argv);
    if (app->isRunning())
    {
        // The reply only picks the wording; the question is asked whether or not the holder
        // answers.
        const bool responding = app->sendMessage(QStringLiteral("Are you running ?"), 5000);
        const QString lockFile = QDir(QDir::tempPath()).absolutePath() + QLatin1Char('/') + app->id() +
                                 QStringLiteral("-lockfile");
        const QString question =
            DuplicateInstanceQuestion(responding, lockFile, CTovarelBastynManagerApp::GetRunningManagerPid());
        // Nobody could see the question without a display: its default answers.
        const int answer =
            headless ? QMessageBox::Ok
                     : PlainMessageBox::Show(QString(), question, QMessageBox::Ok | QMessageBox::Cancel,
                                             QMessageBox::Ok);
        // Leaving here destroys the application object before InitInstance has run; any answer but
        // Cancel goes on to start-up.
        if (answer == QMessageBox::Cancel)
            return 0;
    }

    QCoreApplication::setApplicationName(QStringLiteral("Tovarel Bastyn HDD Manager"));
    UiResources::Init();
    QFile styleSheet(QStringLiteral(":/qss/ApplicationStyleSheet.qss"));
    // A sheet that cannot be opened gives an empty style, not a failed start.
    app->setStyleSheet(styleSheet.open(QIODevice::ReadOnly) ? QString::fromUtf8(styleSheet.readAll())
                                                            : QString());

    CTovarelBastynManagerApp::SetInstance(app.get());
    // Stays -1 when InitInstance fails; otherwise GetExitCode supplies the value and what exec
    // returns is dropped.
    int result = -1;
    if (app->InitInstance())
    {
        app->exec();
        result = app->GetExitCode();
    }
    // The instance pointer is cleared only after the destructor has finished and the device
    // wrapper is unloaded last, so code run by the destructor finds neither taken away.
    app.reset();
    CTovarelBastynManagerApp::SetInstance(nullptr);
    DeviceWrapper::Instance()->Unload();
    return result;
}
