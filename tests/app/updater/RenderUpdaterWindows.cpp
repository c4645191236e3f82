// Renders the update wizard's pages to PNG files under the headless platform,
// against simulated drives in a world of its own, so that a person can look
// at them without a display:
//   updater_screenshots [folder]   (default: ./updater-screenshots)
#include "AppUtilMessageBox.h"
#include "CMessageBoxDlg.h"
#include "CustomMessageBox.h"
#include "NewProgressDlg.h"
#include "UpdaterSession.h"
#include "UpdaterAppSupport.h"
#include "UpdaterTempFolder.h"
#include "UpdaterWizardDlg.h"

#include "sim/Drive.h"
#include "sim/Host.h"
#include "sim/World.h"

#include "platform/Processes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>

namespace
{
// Runs the real updater session and wizard against a simulated world and saves a picture at each
// stage. main prepares the folders and the environment, clicks through the wizard and waits for
// each page by watching its buttons and labels. Meanwhile a ProgressShots timer catches the
// progress dialogs that appear while the updater works. Both go through shoot, which writes into
// g_folder and counts failures in g_failures, and that count decides the exit code.
QString g_folder;
int g_failures = 0;

// Pending events are handled before the grab so that the window is laid out and painted in its
// current state. A picture that cannot be saved is counted, and the run goes on to the next one.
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

// Keeps the event loop running while it waits, since the awaited state comes about through events.
// The condition is tested first, so one that already holds returns without handling any event. It
// gives up with false after two minutes.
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

// Makes a source folder for one drive, with a version.ini in it, then creates the drive from that
// folder and plugs it in. A drive that could not be created is not plugged.
bool addDrive(const QTemporaryDir& world, const char* serial, const char* version)
{
    const QString cd = world.filePath(QStringLiteral("cd-") + QLatin1String(serial));
    QDir().mkpath(cd);
    QFile file(cd + QStringLiteral("/version.ini"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The QByteArray at the front makes the plus signs join texts, as two plain character pointers
    // cannot be added.
    file.write(QByteArray("Version Number: ") + version + "\r\nSpecialBuildNo: 2\r\n");
    // Closing writes out what is buffered, so the file is complete before the drive is created
    // from its folder.
    file.close();
    sim::DriveSettings settings;
    settings.serial = serial;
    settings.cdSource = cd.toStdString();
    return sim::drive::create(settings) && sim::host::plug(serial);
}

// Each progress dialog shown, once per drawn caption, while the wizard works.
class ProgressShots
{
public:
    ProgressShots()
    {
        // The timer fires in whatever event loop is running, so dialogs that are shown while main
        // is inside a call, such as session.Start, are caught too.
        QObject::connect(&poll_, &QTimer::timeout,
                         [this]
                         {
                             for (QWidget* window : QApplication::topLevelWidgets())
                             {
                                 auto* dialog = qobject_cast<NewProgressDlg*>(window);
                                 // The caption is recorded last in this test, so a dialog still
                                 // hidden or without a caption gets another chance at the next
                                 // tick. It is also recorded before the shot: shoot handles
                                 // events, so this handler can be entered again, and the caption
                                 // must already be taken by then.
                                 if (!dialog || !dialog->isVisible() || dialog->Caption().isEmpty() ||
                                     !shot_.insert(dialog->Caption()).second)
                                     continue;
                                 // Splitting at everything that is not a word character leaves a
                                 // usable file name: "Updating applications ..." becomes
                                 // UpdaterProgress_Updating_applications. The empty part after the
                                 // dots is skipped.
                                 QString name = QStringLiteral("UpdaterProgress");
                                 for (const QString& word : dialog->Caption().split(
                                          QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts))
                                     name += QLatin1Char('_') + word;
                                 shoot(*dialog, name);
                                 // Called after the shot, so a handler can end what the dialog is
                                 // waiting for without spoiling the picture.
                                 if (onShot)
                                     onShot(*dialog);
                             }
                         });
        poll_.start(1);
    }
    // The caption has to match exactly, with its punctuation, because the set holds captions and
    // not file names.
    bool Shot(const QString& caption) const { return shot_.count(caption) != 0; }
    std::function<void(NewProgressDlg&)> onShot;

private:
    QTimer poll_;
    std::set<QString> shot_;
};

} // namespace

int main(int argc, char** argv)
{
    // This must come before QApplication, which chooses its platform when it is built. The final 0
    // keeps a platform the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("updater-screenshots");
    QDir().mkpath(g_folder);

    // A world, a temporary folder and a program folder of its own.
    QTemporaryDir world;
    QDir().mkpath(world.filePath("sim"));
    QDir().mkpath(world.filePath("tmp"));
    QDir().mkpath(world.filePath("app"));
    // Unlike the platform above, these two replace what the caller has set, so the run stays
    // inside its own world. They are set before the session starts and looks for its folders.
    setenv(sim::kRootVariable, world.filePath("sim").toLocal8Bit().constData(), 1);
    setenv("TMPDIR", world.filePath("tmp").toLocal8Bit().constData(), 1);
    UpdaterTempFolder::SetPayloadResource(QStringLiteral(TBM_UPDATER_PAYLOAD_ZIP));

    int result = 1;
    {
        ProgressShots progress;
        // The wait for a running manager is shown first; the manager then ends.
        auto manager = std::make_shared<updatertest::FakeProcesses>();
        manager->listings = {{"TBMH"}};
        // Installing returns the process list used before, which is kept so that it can be put
        // back after the start.
        const auto realProcesses = platform::Processes::install(manager);
        progress.onShot = [&manager](NewProgressDlg&)
        {
            // The updater may be listing processes on another thread while this handler runs, so
            // the change is made under the fake's lock.
            std::lock_guard<std::mutex> guard(manager->mutex);
            manager->listings = {{}};
        };
        UpdaterSession session(world.filePath("app").toStdWString());
        const bool started = session.Start();
        // Put back before `started` is looked at, so the early return below leaves no fake
        // installed either.
        platform::Processes::install(realProcesses);
        // The handler refers to the fake manager, and the dialogs of the later update have no need
        // to change it.
        progress.onShot = nullptr;
        if (!started)
        {
            std::fprintf(stderr, "the updater could not start\n");
            return 1;
        }
        UpdaterWizardDlg wizard(nullptr);
        wizard.show();
        // The widgets are found by object name, so renaming one in the wizard's form makes
        // findChild return null here.
        auto* next = wizard.findChild<QPushButton*>("nextPushButton");
        auto* prev = wizard.findChild<QPushButton*>("prevPushButton");
        auto* result = wizard.findChild<QLabel*>("successLabel");
        waitUntil([&] { return next->isEnabled(); });
        shoot(wizard, "UpdaterWizard_Start");
        next->click();
        // A disabled Next beside an enabled Prev marks the review page with nothing to update.
        // Waiting for the wizard to be the active window also lets a dialog in front of it go away
        // first.
        waitUntil([&] { return prev->isEnabled() && !next->isEnabled() && wizard.isActiveWindow(); });
        waitUntil([&] { return wizard.findChild<QLabel*>("m_lblStartText")->text().startsWith("No known"); });
        shoot(wizard, "UpdaterWizard_Review_NoDrives");
        // The drives are added only after the empty review page has been drawn. If the first
        // cannot be added, the second is not tried and one failure is counted.
        if (!addDrive(world, "SHOTDRIVE1", "1.1.1.6") || !addDrive(world, "SHOTDRIVE2", "1.0.9.0"))
            ++g_failures;
        // Going back and forward again makes the wizard search anew, which is how it finds the
        // drives just plugged in.
        prev->click();
        waitUntil([&] { return next->isEnabled(); });
        next->click();
        waitUntil([&] { return next->isEnabled(); });
        shoot(wizard, "UpdaterWizard_Review_DrivesFound");
        // The answer is set before the click because the question is asked while the click is
        // being handled, and nobody is there to answer it.
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        next->click();
        // Next is already enabled on the review page, so the visible result label is what tells
        // the finish page apart.
        waitUntil([&] { return next->isEnabled() && result->isVisible(); });
        shoot(wizard, "UpdaterWizard_Finish");
        // The search is often over before a shot can be taken; the update never is.
        for (const char* caption : {"Attention!", "Updating applications ..."})
            if (!progress.Shot(QString::fromLatin1(caption)))
            {
                std::fprintf(stderr, "no progress dialog drawn with the caption %s\n", caption);
                ++g_failures;
            }
    }
    {
        // The end of an update on a drive that had lost settings to a save cut
        // off by its removal: the success is never told alone.
        CustomMessageBox box(
            QStringLiteral("Success"),
            QStringLiteral(
                "Successfully updated application on Bastyn device(s) E: to version 1.1.1.6.\nYou need "
                "to replug the device(s) for the changes to take effect.\nSome settings on Bastyn device "
                "E: were lost when the device was removed during an earlier save,\nand were reset:\n"
                "USER_EMAIL, USER_NUMBER, PASSWORD_MIN_LENGTH, PASSWORD_CHANGE_DAYS,\nLIVE_UPDATE_STATE, "
                "TRMC_URL"),
            QString(), QMessageBox::Ok, CustomMessageBox::Warning, nullptr, CustomMessageBox::NoLabels);
        // The box is shown and not executed, so the call returns and the picture can be taken.
        box.show();
        shoot(box, "UpdaterSuccessWithResetSettings");
    }
    result = g_failures == 0 ? 0 : 1;
    return result;
}
