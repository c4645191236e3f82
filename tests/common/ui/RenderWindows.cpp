// Renders every window of the UI kit to PNG files under the headless platform,
// so that a person can look at them without a display:
//   ui_screenshots [folder]   (default: ./ui-screenshots)
#include "AppUtilMessageBox.h"
#include "CustomMessageBox.h"
#include "KSqueezedTextLabel.h"
#include "NewProgressDlg.h"
#include "SplashScreen.h"
#include "TTitleBar.h"
#include "WideScreen.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace
{
// Set once in main before the first picture is taken; shoot puts it in front of each file name.
QString g_folder;
// Counts the pictures that could not be written. One failure does not stop the others, but it
// makes the exit code 1.
int g_failures = 0;

// Shows the window without a modal loop, takes its picture and hides it again, so nobody has to
// answer or close anything.
void shoot(QWidget& window, const QString& name)
{
    window.show();
    window.activateWindow();
    // Layout, styling and the window's own placement happen in events. Grabbed before these have
    // run, the picture could show an unfinished window.
    QApplication::processEvents();
    const QString path = g_folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // save() picks the format from the .png ending and returns false when the file cannot be
    // written, for example because the folder is missing.
    if (!window.grab().save(path))
    {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++g_failures;
    }
    else
    {
        std::printf("%s\n", qPrintable(path));
    }
    window.hide();
}

void messageBoxes(const QString& suffix)
{
    struct Box
    {
        const char* name;
        const char* title;
        const char* text;
        const char* detail;
        int buttons;
        int icon;
        int mode;
    };
    // Between them the rows use icons 1 to 5 and label modes 0 to 3. Each name becomes a file
    // name, so it must be unique or a later picture would replace an earlier one.
    const Box boxes[] = {
        {"MessageBoxInformation", "Attention!",
         "The Setup Wizard did not complete. Your device is not yet configured.", "", AppUtil::MbOk, 1, 0},
        {"MessageBoxWarning", "Attention!",
         "Please close the application before unplugging by using the Unmount option.\nOtherwise you risk "
         "data "
         "loss or corruption.",
         "", AppUtil::MbOk, 2, 0},
        {"MessageBoxCritical", "Error", "USB initialization failed.",
         "Os error (0x80070015): The device is not ready.", AppUtil::MbOk, 3, 0},
        {"MessageBoxRetryAbort", "Error",
         "The application failed to determine if letter E: belongs to a CD-ROM drive.", "",
         AppUtil::MbRetry | AppUtil::MbAbort, 4, 0},
        {"MessageBoxUpdateLater", "Update", "A new version of the application is available. Install it now?",
         "", AppUtil::MbYes | AppUtil::MbNo, 4, 1},
        {"MessageBoxPasswordLater", "Attention!", "Your password expires in 3 days. Change it now?", "",
         AppUtil::MbOk | AppUtil::MbCancel, 2, 2},
        {"MessageBoxNewDriveOrLogin", "Attention!",
         "If this is the first time you are using this drive, click the New Drive Setup button below.\nIf "
         "this drive "
         "was setup previously, please click the Login to Drive button.",
         "", AppUtil::MbYes | AppUtil::MbNo, 2, 3},
        {"MessageBoxSuccess", "Attention!", "The password was changed.", "", AppUtil::MbOk, 5, 0},
    };
    for (const Box& b : boxes)
    {
        CustomMessageBox box(QString::fromUtf8(b.title), QString::fromUtf8(b.text),
                             QString::fromUtf8(b.detail), b.buttons, b.icon, nullptr, b.mode);
        // The suffix separates the two passes: MessageBoxWarning.png comes from the first and
        // MessageBoxWarning_uhd.png from the second.
        shoot(box, QString::fromLatin1(b.name) + suffix);
    }
}

void progressDialogs(const QString& suffix)
{
    {
        NewProgressDlg dialog(nullptr, nullptr);
        dialog.SetTitle(QStringLiteral("Tovarel Bastyn HDD Manager"));
        dialog.SetText(QStringLiteral("Searching for USB device..."));
        // Steps are accepted only from the owner thread. Without this call the reports below would
        // be dropped and the bar would stay at 0.
        dialog.SetOwnerThread(QThread::currentThreadId());
        dialog.JobIoBegin(100);
        dialog.JobIoCompletedSteps(37);
        QApplication::processEvents();
        shoot(dialog, QStringLiteral("ProgressDialog") + suffix);
    }
    {
        NewProgressDlg dialog(nullptr, nullptr);
        dialog.SetCancelable(true);
        dialog.SetShowPartial(true);
        dialog.SetText(QStringLiteral("Extracting the received files..."));
        dialog.SetSubText(QStringLiteral("report-2031-03-05.zip"));
        dialog.SetStatusText(QStringLiteral("12 of 40 files"));
        dialog.SetOwnerThread(QThread::currentThreadId());
        dialog.JobIoBegin(40);
        dialog.JobIoCompletedSteps(12);
        // The partial bar has a range of its own, so the picture shows 6 of 10 beside 12 of 40 on
        // the main bar.
        dialog.JobIoBeginPartial(10);
        dialog.JobIoCompletedStepsPartial(6);
        // What Exec does before its modal run, without running it.
        dialog.findChild<QWidget*>(QStringLiteral("partialRow"))->setVisible(true);
        dialog.findChild<QWidget*>(QStringLiteral("cancelRow"))->setVisible(true);
        dialog.CancelButton()->setEnabled(true);
        QApplication::processEvents();
        shoot(dialog, QStringLiteral("ProgressDialogCancelable") + suffix);
    }
}

void chrome(const QString& suffix)
{
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setStyleSheet(QStringLiteral("QWidget#window { background-color: grey; }"));
    // Must match the name in the style sheet's selector QWidget#window, or the grey background
    // would not apply.
    window.setObjectName(QStringLiteral("window"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->insertWidget(0, new TTitleBar(&window, QStringLiteral("Tovarel Bastyn HDD Manager"), true));
    auto* label = new KSqueezedTextLabel(&window);
    label->setText(
        QStringLiteral("E:\\Documents\\Reports\\2031\\Quarterly figures for the board meeting.xlsx"));
    layout->addWidget(label);
    // The size goes through WideScreen so that it follows the screen width override of the second
    // pass.
    window.resize(WideScreen::Scaled(QSize(320, 70)));
    shoot(window, QStringLiteral("TitleBarAndSqueezedLabel") + suffix);

    SplashScreen* splash = SplashScreen::Instance();
    splash->SetText(QStringLiteral("Initializing USB..."));
    QApplication::processEvents();
    shoot(*splash, QStringLiteral("SplashScreen") + suffix);
    // The second pass calls Instance() again after this, so it relies on getting a new splash
    // screen there and not the deleted one.
    delete splash;
}

void renderAll(const QString& suffix)
{
    chrome(suffix);
    messageBoxes(suffix);
    progressDialogs(suffix);
}
} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform that the caller has already chosen. The variable has to
    // be set before QApplication is constructed, because the platform plugin is loaded there.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("ui-screenshots");
    // Also succeeds when the folder already exists. If it cannot be created, the failing saves are
    // counted one by one.
    QDir().mkpath(g_folder);

    renderAll(QString());
    // Has to precede the second pass, as the windows are built anew there and take their sizes
    // from the overridden width.
    WideScreen::SetScreenWidthOverride(3840);
    renderAll(QStringLiteral("_uhd"));
    return g_failures == 0 ? 0 : 1;
}
