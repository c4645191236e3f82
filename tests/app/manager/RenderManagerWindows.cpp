// Renders the device manager's windows to PNG files under the headless
// platform, so that a person can look at them without a display:
//   manager_screenshots [folder]   (default: ./manager-screenshots)
#include "AboutDialog.h"
#include "KeyboardDlg.h"
#include "ManagerMain.h"
#include "PlainMessageBox.h"
#include "ProxyLoginDlg.h"
#include "ProxyOptionsDialog.h"
#include "WideScreen.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

namespace
{
QString g_folder;
int g_failures = 0;

void shoot(QWidget& window, const QString& name)
{
    window.show();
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
    }
    window.hide();
}

// A click as the mouse makes it: press and release in the key's middle.
void click(QPushButton* key)
{
    const QPoint centre = key->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, key->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(key, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, key->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(key, &release);
}

void renderKeyboard(const QString& suffix)
{
    QDialog owner;
    QLineEdit edit(&owner);
    owner.show();
    KeyboardDlg* keyboard = new KeyboardDlg(&owner, &edit);
    shoot(*keyboard, QStringLiteral("KeyboardDlg") + suffix);
    if (!suffix.isEmpty())
        return;
    click(keyboard->findChild<QPushButton*>(QStringLiteral("shiftPushButton")));
    shoot(*keyboard, QStringLiteral("KeyboardDlgShifted"));
    click(keyboard->findChild<QPushButton*>(QStringLiteral("shiftPushButton")));
    click(keyboard->findChild<QPushButton*>(QStringLiteral("pushButton_39")));
    shoot(*keyboard, QStringLiteral("KeyboardDlgShuffled"));
}

void renderAll(const QString& suffix)
{
    renderKeyboard(suffix);

    AboutDialog about;
    shoot(about, QStringLiteral("AboutDialog") + suffix);

    ProxyLoginDlg* proxy = ProxyLoginDlg::Instance();
    shoot(*proxy, QStringLiteral("ProxyLoginDlg") + suffix);
    proxy->SetProxySettings("gate.example:1080", ProxyLoginDlg::kSocks5Index);
    shoot(*proxy, QStringLiteral("ProxyLoginDlgAuthentication") + suffix);
    // A fresh one for the next screen width.
    ProxyLoginDlg::Destroy();

    ProxyOptionsDialog options;
    shoot(options, QStringLiteral("ProxyOptionsDialog") + suffix);
    options.SetConnectionInfo(QStringLiteral("Connection failed."));
    shoot(options, QStringLiteral("ProxyOptionsDialogFailed") + suffix);
}

// The toolkit's own boxes of the entry point and the launcher, which show
// before the program's styled boxes can.
void renderPlainBoxes()
{
    const auto duplicate = PlainMessageBox::Make(
        QString(),
        DuplicateInstanceQuestion(true, QStringLiteral("/tmp/tbm-0123456789abcdef-lockfile"), 4242),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    shoot(*duplicate, QStringLiteral("DuplicateInstanceQuestion"));
    const auto permissions = PlainMessageBox::Make(
        QStringLiteral("Error"),
        QStringLiteral("Not enough permissions to extract application data on temporary folder!"),
        QMessageBox::Ok);
    shoot(*permissions, QStringLiteral("LauncherNoTemporaryFolder"));
    const auto extraction = PlainMessageBox::Make(
        QString(), QStringLiteral("Failed to extract application dependencies."), QMessageBox::Ok);
    shoot(*extraction, QStringLiteral("LauncherExtractionFailed"));
}
} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("manager-screenshots");
    QDir().mkpath(g_folder);

    renderAll(QString());
    renderPlainBoxes();
    WideScreen::SetScreenWidthOverride(3840);
    renderAll(QStringLiteral("_uhd"));
    return g_failures == 0 ? 0 : 1;
}
