// Renders the device manager's windows to PNG files under the headless
// platform, so that a person can look at them without a display:
//   manager_screenshots [folder]   (default: ./manager-screenshots)
#include "AboutDialog.h"
#include "AntivirusDlg.h"
#include "AntivirusTab.h"
#include "AvUiManager.h"
#include "CMainFrame.h"
#include "CAntivirusScanInfoDlg.h"
#include "CSetupWizzard.h"
#include "CUserInfoDlg.h"
#include "ConfigurationDlg.h"
#include "ConfigurationPageUserInfo.h"
#include "KeyboardDlg.h"
#include "ManagerMain.h"
#include "PlainMessageBox.h"
#include "ProxyLoginDlg.h"
#include "ProxyOptionsDialog.h"
#include "SplashScreen.h"
#include "NewProgressDlg.h"
#include "SysTray.h"
#include "WideScreen.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTabWidget>
#include <QLineEdit>
#include <QMenu>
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

// The setup wizard on each of its pages, moved on as a completed page would.
void renderWizard(const QString& suffix)
{
    CSetupWizzard wizard(nullptr);
    const char* const names[] = {"Start", "Cloud", "ContactInfo", "Password", "Finish"};
    for (int page = 0; page < wizard.PageCount() && page < 5; ++page)
    {
        shoot(wizard, QStringLiteral("SetupWizzard") + QString::fromLatin1(names[page]) + suffix);
        wizard.OnWndMsg(WM_PAGE_APPLIED, kPageComplete, 0, nullptr);
        wizard.OnBnClickedBtnNext();
    }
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

// The antivirus dialog before and after its tabs came, during a scan and on
// the path tab; the scan log with every state colour; the tray's submenu.
void renderAntivirus(const QString& suffix)
{
    AntivirusDlg antivirus(nullptr);
    shoot(antivirus, QStringLiteral("AntivirusDlgNoTabs") + suffix);
    antivirus.InsertScanTabs();
    shoot(antivirus, QStringLiteral("AntivirusDlg") + suffix);
    AntivirusTab* device = antivirus.Tab(ScanTabDevice);
    device->OnClickedAvStartScan();
    antivirus.ODStarted();
    StatisticInfo counters;
    counters.objectsScanned = 1280;
    counters.cleanObjects = 1277;
    counters.infectedObjects = 3;
    counters.virusesFound = 2;
    counters.adwareFound = 1;
    antivirus.UpdateStatistics(QStringLiteral("E:\\Documents\\report.pdf"), QStringLiteral("[CLEAN]"),
                               counters);
    shoot(antivirus, QStringLiteral("AntivirusDlgScanning") + suffix);
    static const char* const states[] = {"scan failed", "clean",
                                         "disinfected", "infected",
                                         "suspicious",  "renamed",
                                         "deleted",     "deletion failed",
                                         "moved",       "password protected",
                                         "move failed", "archive repack failed",
                                         "skipped",     ""};
    int row = 0;
    for (const char* state : states)
    {
        ++row;
        antivirus.AddScanResult(QStringLiteral("E:\\Documents\\file%1.doc").arg(row),
                                QStringLiteral("[%1]").arg(QLatin1String(*state ? state : "none")),
                                QLatin1String(state), row % 2 ? QString() : QStringLiteral("deleted"));
    }
    shoot(*device->ScanInfo(), QStringLiteral("AntivirusScanInfoDlg") + suffix);
    antivirus.ODStopped(true);
    antivirus.findChild<QTabWidget*>()->setCurrentIndex(1);
    shoot(antivirus, QStringLiteral("AntivirusDlgPathTab") + suffix);

    QMenu tray;
    AvUiManager av;
    tray.addAction(QStringLiteral("Open"));
    tray.addSeparator();
    av.CreateTrayActions();
    av.AddTrayMenu(&tray);
    av.RetranslateTrayMenu();
    tray.addAction(QStringLiteral("Exit"));
    shoot(*av.GetTrayMenu(), QStringLiteral("TrayAntivirusSubmenu") + suffix);
}

// The main window's tray menu, the window that stands in for the icon where
// the desktop has no notification area, and the splash screen with the
// device bring-up's progress.
void renderMainWindow(const QString& suffix)
{
    CMainFrame frame;
    frame.Init(nullptr, true);
    frame.ShowDeviceContents();
    shoot(*frame.GetTrayMenu(), QStringLiteral("TrayMenu") + suffix);
    if (QWidget* standIn = frame.GetSysTray()->StandInWindow())
        shoot(*standIn, QStringLiteral("TrayStandIn") + suffix);
    frame.HideTrayIcon();

    SplashScreen* splash = SplashScreen::Instance();
    splash->SetEnabled(true);
    splash->SetText(L"Initializing USB...");
    splash->ShowSplash();
    NewProgressDlg progress(nullptr, splash);
    progress.SetTitle(QStringLiteral("Tovarel Bastyn HDD Manager"));
    progress.SetText(QStringLiteral("Enumerating USB devices..."));
    progress.SetSubText(L"Refreshing USB device list...");
    progress.SetStatusText(L"Timeout in 117 seconds");
    progress.show();
    QApplication::processEvents();
    shoot(*splash, QStringLiteral("SplashBringUp") + suffix);
    shoot(progress, QStringLiteral("BringUpProgress") + suffix);
    splash->HideSplash();
}

void renderAll(const QString& suffix)
{
    renderMainWindow(suffix);
    renderAntivirus(suffix);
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

    renderWizard(suffix);

    ConfigurationDlg configuration(true, true, nullptr);
    shoot(configuration, QStringLiteral("ConfigurationDlg") + suffix);
    configuration.findChild<QTabWidget*>()->setCurrentIndex(1);
    shoot(configuration, QStringLiteral("ConfigurationDlgCloud") + suffix);
    ConfigurationDlg forced(false, false, nullptr);
    shoot(forced, QStringLiteral("ConfigurationDlgForced") + suffix);
    // The contact tab appears only while the drive says remote management
    // was switched off; shown here on its own.
    ConfigurationPageUserInfo contact(nullptr);
    contact.resize(WideScreen::Scaled(QSize(490, 395)));
    shoot(contact, QStringLiteral("ConfigurationPageUserInfo") + suffix);

    const QString name = QStringLiteral("Ana Example");
    const QString phone = QStringLiteral("+1 555 0100");
    CUserInfoDlg limited(true, name, phone, QString(), QString(), QString(), nullptr);
    shoot(limited, QStringLiteral("UserInfoDlgLimited") + suffix);
    CUserInfoDlg full(false, name, phone, QStringLiteral("ana@example.org"), QStringLiteral("Sales"),
                      QStringLiteral("Return to the front desk"), nullptr);
    shoot(full, QStringLiteral("UserInfoDlg") + suffix);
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
