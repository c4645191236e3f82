// Renders the device manager's windows to PNG files under the headless
// platform, so that a person can look at them without a display:
//   manager_screenshots [folder]   (default: ./manager-screenshots)
#include "AboutDialog.h"
#include "AntivirusDlg.h"
#include "AntivirusTab.h"
#include "AvUiHost.h"
#include "AvUiManager.h"
#include "CMainFrame.h"
#include "CAntivirusScanInfoDlg.h"
#include "CSetupPagePassword.h"
#include "CSetupWizzard.h"
#include "CUserInfoDlg.h"
#include "CustomMessageBox.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/CMessageBoxDlg.h"
#include "ConfigurationDlg.h"
#include "ConfigurationPageUserInfo.h"
#include "KeyboardDlg.h"
#include "LanguageManager.h"
#include "NewProgressDlg.h"
#include "ManagerMain.h"
#include "PlainMessageBox.h"
#include "ProxyLoginDlg.h"
#include "ProxyOptionsDialog.h"
#include "SplashScreen.h"
#include "NewProgressDlg.h"
#include "SysTray.h"
#include "UiResources.h"
#include "WideScreen.h"
#include "WizardServices.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <memory>

#include <cstdio>
#include <cstdlib>

namespace
{
// Brings each window into a chosen state through its own methods, grabs it and saves it as a PNG.
// After setting the output folder and the style sheet, main calls renderAll for every language at
// the normal width and again at 3840; the suffix handed down tells the passes apart in the file
// names. Pictures go through savePicture, mostly by way of shoot, and a failed write raises
// g_failures, from which main makes the exit code. Antivirus and configuration windows ask a
// global host or service, which is installed before they are built and taken back after they are
// gone.
QString g_folder;
// Raised by savePicture and by the result of renderLoginDialogs. A failure does not stop the run,
// so the other pictures are still made.
int g_failures = 0;

// The translations lie beside the program, as the launcher unpacks them.
const char* const kLanguageCodes[] = {"en", "de", "fr", "es"};

// Needs the application object, which knows the program's folder. The slot number indexes
// kLanguageCodes, so that array must have an entry for every slot, in the slots' order. The name
// is passed without an extension: slot 0 gets TBMH_en.
void SetLanguageFiles(LanguageManager& languages)
{
    for (int slot = 0; slot < LanguageManager::kLanguageCount; ++slot)
        languages.SetLanguageFile(slot, (QCoreApplication::applicationDirPath() + QStringLiteral("/TBMH_") +
                                         QLatin1String(kLanguageCodes[slot]))
                                            .toStdWString());
}

// Saves a picture under the shots folder and prints its path; a picture that
// cannot be written counts as a failure of the run.
void savePicture(const QPixmap& picture, const QString& name)
{
    // The name alone decides the file, so two pictures with the same name and suffix overwrite
    // each other.
    const QString path = g_folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!picture.save(path))
    {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++g_failures;
    }
    else
    {
        std::printf("%s\n", qPrintable(path));
    }
}

// Leaves the window hidden but alive, so a caller can change it and photograph it again. Code that
// a window runs on hiding therefore runs here, after the picture is taken.
void shoot(QWidget& window, const QString& name)
{
    window.show();
    window.activateWindow();
    // Showing only queues much of the work; without this the grab could miss the layout or what
    // the window does when it is shown.
    QApplication::processEvents();
    savePicture(window.grab(), name);
    window.hide();
}

// Expects the wizard to be on its Password page already. If the page is of another class, it
// returns without a picture and without counting a failure.
void renderWizardKeyboard(CSetupWizzard& wizard, const QString& suffix)
{
    auto* page = qobject_cast<CSetupPagePassword*>(wizard.Page(wizard.PasswordPageIndex()));
    if (!page)
        return;
    // The wizard was hidden by the shoot before, and the keyboard is to open over a visible page.
    wizard.show();
    QPushButton* button = page->findChild<QPushButton*>(QStringLiteral("m_keyboardButton"));
    button->click();
    QApplication::processEvents();
    shoot(wizard, QStringLiteral("SetupWizzardPasswordKeyboard") + suffix);
    // The button toggles the keyboard, so it is clicked again only while the keyboard is open;
    // otherwise this click would open it.
    if (page->GetKeyboard())
        button->click();
}

// The setup wizard on each of its pages, moved on as a completed page would;
// on the Password page also with the on-screen keyboard open and Next disabled.
void renderWizard(const QString& suffix)
{
    CSetupWizzard wizard(nullptr);
    const char* const names[] = {"Start", "Cloud", "ContactInfo", "Password", "Finish"};
    // Limited by both the wizard and the list of names, so a sixth page would get no picture. The
    // names have to follow the wizard's page order.
    for (int page = 0; page < wizard.PageCount() && page < 5; ++page)
    {
        shoot(wizard, QStringLiteral("SetupWizzard") + QString::fromLatin1(names[page]) + suffix);
        if (page == wizard.PasswordPageIndex())
            renderWizardKeyboard(wizard, suffix);
        // The wizard is told that the page is complete before Next is pressed. This also runs
        // after the last page, when no picture follows.
        wizard.OnWndMsg(WM_PAGE_APPLIED, kPageComplete, 0, nullptr);
        wizard.OnBnClickedBtnNext();
    }
}

// A click as the mouse makes it: press and release in the key's middle.
void click(QPushButton* key)
{
    // Sends real mouse events instead of calling the button's own click(), so the key's mouse
    // handlers run too. The key must not be null.
    const QPoint centre = key->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, key->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(key, &press);
    // At the release no button is held any more, hence NoButton for the state, while LeftButton
    // still names the one that changed.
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
    // Passes with a suffix stop here, so the shifted and shuffled pictures are taken once, in
    // English at the normal width.
    if (!suffix.isEmpty())
        return;
    click(keyboard->findChild<QPushButton*>(QStringLiteral("shiftPushButton")));
    shoot(*keyboard, QStringLiteral("KeyboardDlgShifted"));
    // A second click takes shift back, so the next picture shows the shuffled keys unshifted.
    click(keyboard->findChild<QPushButton*>(QStringLiteral("shiftPushButton")));
    click(keyboard->findChild<QPushButton*>(QStringLiteral("pushButton_39")));
    shoot(*keyboard, QStringLiteral("KeyboardDlgShuffled"));
}

// The antivirus dialog before and after its tabs came, during a scan and on
// the path tab; the scan log with every state colour; the tray's submenu.
// The secure partition's drive for the antivirus windows, without an application object.
class ScreenshotAvHost : public AvUiHost
{
public:
    std::wstring GetMacro(const std::wstring& name) override
    {
        // Any other macro answers an empty string.
        return name == L"TBL_DEVICE_DOCUMENT_LETTER" ? std::wstring(L"E:") : std::wstring();
    }
};

void renderAntivirus(const QString& suffix)
{
    ScreenshotAvHost host;
    AvUiHost::Set(&host);
    // Locals are destroyed in reverse order: first the dialog, while the host is still registered,
    // then this guard clears the global pointer, and the host goes last. Moving the guard below
    // the dialog would take the host away while the dialog still exists.
    struct Restore
    {
        ~Restore() { AvUiHost::Set(nullptr); }
    } restore;
    AntivirusDlg antivirus(nullptr);
    shoot(antivirus, QStringLiteral("AntivirusDlgNoTabs") + suffix);
    antivirus.InsertScanTabs();
    shoot(antivirus, QStringLiteral("AntivirusDlg") + suffix);
    AntivirusTab* device = antivirus.Tab(ScanTabDevice);
    // The scan is acted out by calling the handlers in the order a scan would: the start click,
    // the started notice, the figures, the results and the stop.
    device->OnClickedAvStartScan();
    antivirus.ODStarted();
    StatisticInfo counters;
    // The figures agree with each other: 1277 clean and 3 infected make 1280 scanned, and 2
    // viruses and 1 adware make the 3 infected.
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
        // Counted up before use, so the 14 states give file1.doc to file14.doc.
        ++row;
        // The empty last state shows as [none] in the result column, while the state itself stays
        // empty. Even rows carry an action and odd rows none, so both forms appear in the log.
        antivirus.AddScanResult(QStringLiteral("E:\\Documents\\file%1.doc").arg(row),
                                QStringLiteral("[%1]").arg(QLatin1String(*state ? state : "none")),
                                QLatin1String(state), row % 2 ? QString() : QStringLiteral("deleted"));
    }
    // Taken before the stop below, so the log appears as it does during a scan.
    shoot(*device->ScanInfo(), QStringLiteral("AntivirusScanInfoDlg") + suffix);
    antivirus.ODStopped(true);
    antivirus.findChild<QTabWidget*>()->setCurrentIndex(1);
    shoot(antivirus, QStringLiteral("AntivirusDlgPathTab") + suffix);

    // The tray menu as the main window fills it, the Antivirus submenu open
    // on its entry.
    QMenu tray;
    QAction* explore = tray.addAction(QStringLiteral("&Explore Security Drive (E:)"));
    // font() returns a copy, so the bold font has to be set back on the action.
    QFont bold = explore->font();
    bold.setBold(true);
    explore->setFont(bold);
    tray.addSeparator();
    AvUiManager av;
    // The actions are made first, then put into the menu, then given their texts in the current
    // language.
    av.CreateTrayActions();
    av.AddTrayMenu(&tray);
    av.RetranslateTrayMenu();
    for (const char* entry : {"&Security Settings...", "Language", "Check for Updates..."})
        tray.addAction(QLatin1String(entry));
    tray.addSeparator();
    for (const char* entry : {"&Quick Start Guide", "Bastyn User &Manual", "&About"})
        tray.addAction(QLatin1String(entry));
    tray.addSeparator();
    tray.addAction(QStringLiteral("&Unmount Tovarel Bastyn HDD"));
    QMenu* submenu = av.GetTrayMenu();
    // show() returns at once, where exec() would wait for a choice. Setting the active action
    // highlights the entry whose submenu is opened by hand.
    tray.show();
    tray.setActiveAction(submenu->menuAction());
    submenu->show();
    QApplication::processEvents();
    const QPixmap menuImage = tray.grab();
    const QPixmap submenuImage = submenu->grab();
    const QRect entry = tray.actionGeometry(submenu->menuAction());
    // Each menu is a window of its own and is grabbed alone, so the two are joined here with the
    // submenu level with its entry. A tray of 200 x 300 with a submenu of 150 x 120 at entry top
    // 250 needs 350 x 370; at top 40 the height stays 300.
    QPixmap both(menuImage.width() + submenuImage.width(),
                 std::max(menuImage.height(), entry.top() + submenuImage.height()));
    // A new pixmap holds undefined content, and the submenu does not cover the whole column beside
    // the tray.
    both.fill(Qt::transparent);
    {
        // The block ends the painter before the picture is saved.
        QPainter painter(&both);
        painter.drawPixmap(0, 0, menuImage);
        painter.drawPixmap(menuImage.width(), entry.top(), submenuImage);
    }
    submenu->hide();
    tray.hide();
    savePicture(both, QStringLiteral("TrayMenuAntivirus") + suffix);
}

// A pushed file on its way (download, then unpacking), its announcement, and
// the live update's download.
void renderServerDownloads(const QString& suffix)
{
    // One dialog serves both phases, as only its title, text and steps change between the two
    // pictures.
    NewProgressDlg push(nullptr, nullptr);
    push.SetSubText(QStringLiteral("Receiving file from TRMC Server: 12 Mb Remaining"));
    // The range is set to 100 before any step, so steps read as percent: 40 here, and 60 below to
    // match the text.
    push.JobIoBegin(100);
    push.JobIoSetSteps(40);
    shoot(push, QStringLiteral("FilePushProgress") + suffix);
    push.SetTitle(QStringLiteral("Extracting files..."));
    push.SetSubText(QStringLiteral("Extracting files: 60 % completed"));
    push.JobIoSetSteps(60);
    shoot(push, QStringLiteral("FilePushExtracting") + suffix);

    CustomMessageBox announcement(
        QStringLiteral("Attention!"),
        QStringLiteral("Quarterly figures for the sales team\nYou have just received those files:\n"
                       "E:\\Downloads\\report.xlsx\nE:\\Downloads\\notes\\summary.txt\n"),
        QString(), QMessageBox::Ok, CustomMessageBox::Information, nullptr, CustomMessageBox::NoLabels);
    shoot(announcement, QStringLiteral("FilePushAnnouncement") + suffix);

    NewProgressDlg update(nullptr, nullptr);
    update.SetTitle(QStringLiteral("Downloading update..."));
    update.SetSubText(QStringLiteral("Receiving file from TRMC Server: 3 Mb Remaining"));
    update.JobIoBegin(100);
    update.JobIoSetSteps(70);
    shoot(update, QStringLiteral("LiveUpdateProgress") + suffix);
}

// The boxes of remote management: cloud enrolment's answers, switching on,
// the setup wizard's re-provisioning check, the lost server, and the server's
// stolen and enable actions.
void renderRemoteManagementBoxes(const QString& suffix)
{
    // Each name becomes a file name, so it must differ from those in the other tables and
    // functions, or one picture replaces the other.
    const struct
    {
        const char* name;
        const char* title;
        const char* text;
        int icon;
    } boxes[] = {
        {"EnrolAccepted", "Attention!", "Device was registered to Cloud Account ID : ACME-1.",
         CustomMessageBox::CheckMark},
        {"EnrolAlreadyRegistered", "Attention!", "The device is already registered.",
         CustomMessageBox::Information},
        {"EnrolAccountNotFound", "Attention!",
         "Device was not registered to Cloud Account ID : ACME-2.\nAccount ID was not found.",
         CustomMessageBox::Critical},
        {"EnrolDeviceNotFound", "Attention!",
         "Current cloud managed device was not found in server database. Please contact Tovarel support",
         CustomMessageBox::Critical},
        {"EnrolTransferFailed", "Attention!", "Failed to register device. Error code: 0x80040601 .",
         CustomMessageBox::Critical},
        {"CloudEnabled", "Attention!",
         "Cloud was enabled for your device , please complete the registration by entering the TRMC Cloud "
         "Account ID in the below form.",
         CustomMessageBox::Information},
        {"NotProvisioned", "Attention!",
         "Your device is registered with TRMC, but has not been provisioned.\nPlease contact your admin for "
         "manually provisioning your drive.",
         CustomMessageBox::Warning},
        {"ServerUnreachable", "Error",
         "The application cannot communicate with the TRMC Server and will now close.",
         CustomMessageBox::Critical},
        {"DeviceStolen", "Attention!",
         "This device was reported as stolen!\nAll password information, and data have all been deleted.\n",
         CustomMessageBox::Information},
        {"DeviceEnabled", "Attention!", "Your device was enabled from the server. You may use it again.",
         CustomMessageBox::Information},
        {"FilePushUnreadable", "Attention!",
         "The file received from TRMC Server could not be unpacked. It may be damaged or not be a ZIP "
         "archive.",
         CustomMessageBox::Warning},
    };
    for (const auto& box : boxes)
    {
        // The box is shown by shoot and not run as a modal dialog, so it needs no answer. The
        // texts go in as they stand in the table, with no translation lookup here.
        CustomMessageBox window(QString::fromUtf8(box.title), QString::fromUtf8(box.text), QString(),
                                QMessageBox::Ok, box.icon, nullptr, CustomMessageBox::NoLabels);
        shoot(window, QString::fromLatin1(box.name) + suffix);
    }
}

// The boxes with which the start-up of remote management ends the run, and the
// start-up's warning after a save that the drive's removal cut off.
void renderRemoteStartupBoxes(const QString& suffix)
{
    const struct
    {
        const char* name;
        const char* title;
        const char* text;
        int icon;
    } boxes[] = {
        {"StartupNotConfigured", "Error", "Your device is not configured yet, please contact your admin.",
         CustomMessageBox::Critical},
        {"StartupHostForbidden", "Attention!",
         "Access is forbidden on current host. Application will close itself now.",
         CustomMessageBox::Warning},
        {"StartupRequiresConnection", "Error",
         "Per your administrative settings, this drive requires an active Internet connection.\nPlease "
         "relaunch the application once a connection to the Internet is available.",
         CustomMessageBox::Critical},
        {"StartupSetupRequiresConnection", "Error",
         "We were unable to download important settings required to continue setup for this managed "
         "drive.\nPlease make sure you have a working internet connection and retry setup.",
         CustomMessageBox::Critical},
        {"StartupDeviceDisabled", "Attention!",
         "You are not authorized to use this device. Please contact your administrator.\nTovarel Bastyn HDD "
         "Manager will now close.",
         CustomMessageBox::Warning},
        {"StartupPanicModeErased", "Attention!",
         "The device has not connected to the server in a long time. The data has been erased.",
         CustomMessageBox::Warning},
        // Not an end: the start goes on after it.
        {"StartupSettingsReset", "Attention!",
         "The drive was removed while its settings were being saved. These settings were reset to their "
         "defaults:\nPRIVATE_CLOSED_GRACEFULL, IS_PASS_SET, TRMC_URL, "
         "RESET_DEVICE_IN_PROGRESS,\nOSS_REFRESH_RATE, "
         "LANG_INDEX, USER_EMAIL, PASSWORD_MIN_LENGTH,\nVERSION, MP_SOURCE",
         CustomMessageBox::Warning},
    };
    for (const auto& box : boxes)
    {
        // Built and shown the same way as the boxes of remote management: one OK button, no modal
        // loop and the picture named after the table entry.
        CustomMessageBox window(QString::fromUtf8(box.title), QString::fromUtf8(box.text), QString(),
                                QMessageBox::Ok, box.icon, nullptr, CustomMessageBox::NoLabels);
        shoot(window, QString::fromLatin1(box.name) + suffix);
    }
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
    // Where the desktop has a notification area there may be no such window; the picture is then
    // left out and not counted as a failure.
    if (QWidget* standIn = frame.GetSysTray()->StandInWindow())
        shoot(*standIn, QStringLiteral("TrayStandIn") + suffix);
    // The icon is taken away before the frame is destroyed at the end of this function.
    frame.HideTrayIcon();

    SplashScreen* splash = SplashScreen::Instance();
    // The splash is one shared instance used by every pass, so it is enabled and given its text
    // anew before it is shown.
    splash->SetEnabled(true);
    splash->SetText(L"Initializing USB...");
    splash->ShowSplash();
    NewProgressDlg progress(nullptr, splash);
    progress.SetTitle(QStringLiteral("Tovarel Bastyn HDD Manager"));
    progress.SetText(QStringLiteral("Enumerating USB devices..."));
    progress.SetSubText(L"Refreshing USB device list...");
    progress.SetStatusText(L"Timeout in 117 seconds");
    // Shown before the splash is photographed, so the splash is caught with its progress dialog
    // already open.
    progress.show();
    QApplication::processEvents();
    shoot(*splash, QStringLiteral("SplashBringUp") + suffix);
    shoot(progress, QStringLiteral("BringUpProgress") + suffix);
    // The instance outlives this function, so it is hidden through its own call before the next
    // pass uses it.
    splash->HideSplash();
}

// A few windows and a notice side by side in one picture.
void shootTogether(const QList<QWidget*>& windows, const QString& name)
{
    // All windows are shown before the events run, so a window that reacts to another one is
    // grabbed in its final state.
    for (QWidget* window : windows)
        window->show();
    QApplication::processEvents();
    QList<QPixmap> images;
    int width = 0;
    int height = 0;
    for (QWidget* window : windows)
    {
        images << window->grab();
        // Each picture is followed by a gap of 8 pixels, the last one too: widths of 200 and 300
        // make 516. The drawing loop below steps by the same amount, so the two must change
        // together.
        width += images.last().width() + 8;
        height = std::max(height, images.last().height());
    }
    // An empty list leaves this 0 x 0, a null pixmap that cannot be saved and so counts as a
    // failure.
    QPixmap together(width, height);
    together.fill(Qt::white);
    {
        QPainter painter(&together);
        int x = 0;
        for (const QPixmap& image : images)
        {
            painter.drawPixmap(x, 0, image);
            x += image.width() + 8;
        }
    }
    // The windows are only hidden; closing or deleting them stays with the caller.
    for (QWidget* window : windows)
        window->hide();
    savePicture(together, name);
}

// The partition the antivirus choosers open on: a folder with a user's files.
class ChooserAvHost : public AvUiHost
{
public:
    explicit ChooserAvHost(const QString& partition) : partition_(partition.toStdWString()) {}
    std::wstring GetMacro(const std::wstring& name) override
    {
        // Answers a real folder in place of a drive letter, so the choosers have something to
        // list.
        return name == L"TBL_DEVICE_DOCUMENT_LETTER" ? partition_ : std::wstring();
    }

private:
    std::wstring partition_;
};

// The antivirus windows of a scan in each language: the scan log window,
// the folder and file choosers as they open, and the stand-in window with
// a notice beside it (no notification area here).
void renderAntivirusLanguages(const QString& suffix)
{
    QTemporaryDir partition;
    // The folders come first, because one of the files below goes into Documents.
    for (const char* folder : {"Documents", "Photos", "SYSTEM"})
        QDir().mkpath(partition.path() + QLatin1Char('/') + QLatin1String(folder));
    for (const char* file : {"report.pdf", "notes.txt", "Documents/budget.xlsx"})
    {
        QFile touch(partition.path() + QLatin1Char('/') + QLatin1String(file));
        // Opening for writing is enough to create the file; it stays empty and is closed at the
        // end of the loop body.
        touch.open(QIODevice::WriteOnly);
    }
    ChooserAvHost host(partition.path());
    // The choosers are created after this, so that they find the folder of this host as the
    // partition.
    AvUiHost::Set(&host);
    LanguageManager languages;
    SetLanguageFiles(languages);
    for (int slot = 0; slot < LanguageManager::kLanguageCount; ++slot)
    {
        languages.SetLanguage(slot);
        // The language code follows the suffix of the pass: with _uhd the German pictures end in
        // _uhd_de.
        const QString tag = suffix + QLatin1Char('_') + QLatin1String(kLanguageCodes[slot]);

        // Declared before the log that has it as parent, so the log is destroyed first and is not
        // deleted a second time by its parent.
        QWidget tab;
        CAntivirusScanInfoDlg log(&tab);
        log.SetPath(QStringLiteral("E:\\"), QStringLiteral("E:\\"));
        log.AddRow(QStringLiteral("E:\\Documents\\budget.xlsx"), QStringLiteral("[CLEAN]"),
                   QStringLiteral("clean"), QString());
        log.AddRow(QStringLiteral("E:\\Downloads\\setup.exe"), QStringLiteral("[Tbm.Test.Hash]"),
                   QStringLiteral("infected"), QStringLiteral("deleted"));
        log.AddRow(QStringLiteral("E:\\archive.zip=>eicar.com"), QStringLiteral("[Tbm.Test.Body]"),
                   QStringLiteral("infected"), QStringLiteral("archive repack failed"));
        log.AddRow(QStringLiteral("E:\\notes.txt"), QStringLiteral("[CLEAN]"), QStringLiteral("clean"),
                   QString());
        shoot(log, QStringLiteral("AntivirusScanLog") + tag);

        // The choosers get no parent and are owned here, so they are gone at the end of each
        // round, before the next language is set. Their titles are looked up in the language
        // chosen above.
        const std::unique_ptr<QFileDialog> folder(AntivirusTab::CreateChooser(
            ScanTabPath, nullptr, QCoreApplication::translate("AntivirusTab", "Pick a Directory:")));
        shoot(*folder, QStringLiteral("AntivirusChooserFolder") + tag);
        const std::unique_ptr<QFileDialog> file(AntivirusTab::CreateChooser(
            ScanTabFile, nullptr, QCoreApplication::translate("AntivirusTab", "Open File")));
        shoot(*file, QStringLiteral("AntivirusChooserFile") + tag);

        // Boxes other pictures left open are not this notice's.
        QList<QWidget*> earlier;
        // Notes the message boxes already visible, so that the search after the balloons can tell
        // the new ones from them.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<CustomMessageBox*>(widget) && widget->isVisible())
                earlier << widget;
        // Declared before the tray that is given its address, so it outlives the tray.
        QMenu menu;
        SysTray tray;
        tray.Init(&menu, QStringLiteral(":/icons/AV_SCAN01_16x16x8.png"), L"Tovarel Bastyn HDD Manager");
        tray.Show();
        tray.ShowBalloon(QCoreApplication::translate("AntivirusTab", "Attention!").toStdWString(),
                         QCoreApplication::translate("AntivirusTab", "Scan completed.").toStdWString(), 1,
                         5000);
        tray.ShowBalloon(
            L"Antivirus",
            L"Virus 'Tbm.Test.Hash' detected in file E:\\Downloads\\setup.exe. The file is "
            L"deleted. Please check AV log file E:/SYSTEM/AvLogs/TovarelAv.log for scan details.",
            1, 5000);
        // Lets the notice appear, since the search below takes only visible boxes.
        QApplication::processEvents();
        QList<QWidget*> windows;
        // Put first, so it stands at the left of the picture with the notice to its right. It may
        // be missing, and then only the notices are drawn.
        if (tray.StandInWindow())
            windows << tray.StandInWindow();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<CustomMessageBox*>(widget);
                box && box->isVisible() && !earlier.contains(box))
                windows << box;
        shootTogether(windows, QStringLiteral("TrayStandInNotice") + tag);
        // Closes the notices alone; the other window in the list belongs to the tray, which is
        // hidden next.
        for (QWidget* window : windows)
            if (auto* box = qobject_cast<CustomMessageBox*>(window))
                box->reject();
        tray.Hide();
        // Handles what the closing has queued while the tray and the menu still exist.
        QApplication::processEvents();
    }
    // The host is a local of this function, so the global pointer must not keep its address after
    // the return.
    AvUiHost::Set(nullptr);
}

// What the configuration dialog asks of the drive, as on a drive whose user
// switched remote management off: all three tabs.
class ThreeTabServices : public WizardServices
{
public:
    bool IsOssSwitchedOffByUser() override { return true; }
};

// The configuration dialog on each of its three tabs.
void renderConfiguration(const QString& suffix)
{
    // Install hands back the services that were in place, which are kept for the end of the
    // function.
    const std::shared_ptr<WizardServices> previous =
        WizardServices::Install(std::make_shared<ThreeTabServices>());
    {
        // The inner block destroys the dialog before the former services return, so it sees the
        // same services for its whole life.
        ConfigurationDlg configuration(true, true, nullptr);
        // The first tab has no name of its own, so its picture is plain ConfigurationDlg. The loop
        // stops at three tabs, the length of this list, or earlier if the dialog has fewer.
        const char* const names[] = {"", "Cloud", "Contact"};
        for (int tab = 0; tab < configuration.findChild<QTabWidget*>()->count() && tab < 3; ++tab)
        {
            configuration.findChild<QTabWidget*>()->setCurrentIndex(tab);
            shoot(configuration,
                  QStringLiteral("ConfigurationDlg") + QString::fromLatin1(names[tab]) + suffix);
        }
        // The cloud tab with Enable chosen shows the account row; hiding it
        // then asks whether to apply, answered No.
        configuration.findChild<QTabWidget*>()->setCurrentIndex(1);
        // If the radio button is not found, this picture is skipped without counting as a failure.
        if (auto* enable = configuration.findChild<QRadioButton*>(QStringLiteral("m_btnEnableOSS")))
        {
            // After the tab's show, which selects the radio of the current state.
            configuration.show();
            QApplication::processEvents();
            enable->click();
            // Queued before shoot, because the question comes from the hide at the end of shoot,
            // when the picture is already taken.
            CMessageBoxDlg::SetNextAnswer(AppUtil::MbNo);
            shoot(configuration, QStringLiteral("ConfigurationDlgCloudEnable") + suffix);
        }
    }
    WizardServices::Install(previous);
}

// A question with the toolkit's standard buttons, named in the language.
void renderStandardButtons(const QString& suffix)
{
    CustomMessageBox question(
        QStringLiteral("Attention!"),
        QStringLiteral("Your device is not yet configured. Are you sure you want to cancel the "
                       "Setup Wizard?"),
        QString(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Retry | QMessageBox::Cancel,
        CustomMessageBox::Question, nullptr, CustomMessageBox::NoLabels);
    shoot(question, QStringLiteral("QuestionStandardButtons") + suffix);
}

// The scan log with paths far wider than the window: the states stay in it.
void renderScanLogLongPaths(const QString& suffix)
{
    QWidget tab;
    CAntivirusScanInfoDlg log(&tab);
    log.SetPath(QStringLiteral("E:\\"), QStringLiteral("E:\\"));
    // Five repeats of 27 characters after the 3 of the drive make 138 characters before the file
    // name starts.
    const QString deep = QStringLiteral("E:\\") + QStringLiteral("Projects\\Quarterly reports\\").repeated(5);
    log.AddRow(deep + QStringLiteral("archive.zip=>eicar.com"), QStringLiteral("[EICAR-Test-File]"),
               QStringLiteral("infected"), QStringLiteral("deleted"));
    log.AddRow(deep + QStringLiteral("protected.zip"), QString(), QStringLiteral("password protected"),
               QString());
    log.AddRow(deep + QStringLiteral("summary.docx"), QString(), QStringLiteral("clean"), QString());
    shoot(log, QStringLiteral("AntivirusScanInfoDlgLongPaths") + suffix);
}

// Runs once for each pair of language and screen width. Windows are built anew on each call, so
// they take up the language and width that main has just set; shared instances are reset or
// destroyed by the code that uses them.
void renderAll(const QString& suffix)
{
    renderMainWindow(suffix);
    renderRemoteManagementBoxes(suffix);
    renderRemoteStartupBoxes(suffix);
    renderServerDownloads(suffix);
    renderAntivirus(suffix);
    renderAntivirusLanguages(suffix);
    renderKeyboard(suffix);

    AboutDialog about;
    shoot(about, QStringLiteral("AboutDialog") + suffix);

    ProxyLoginDlg* proxy = ProxyLoginDlg::Instance();
    shoot(*proxy, QStringLiteral("ProxyLoginDlg") + suffix);
    // The same instance is photographed twice, first without a server and then with a SOCKS5 one
    // set.
    proxy->SetProxySettings("gate.example:1080", ProxyLoginDlg::kSocks5Index);
    shoot(*proxy, QStringLiteral("ProxyLoginDlgAuthentication") + suffix);
    // A fresh one for the next screen width.
    ProxyLoginDlg::Destroy();

    ProxyOptionsDialog options;
    shoot(options, QStringLiteral("ProxyOptionsDialog") + suffix);
    options.SetConnectionInfo(QStringLiteral("Connection failed."));
    shoot(options, QStringLiteral("ProxyOptionsDialogFailed") + suffix);

    renderWizard(suffix);
    renderScanLogLongPaths(suffix);
    renderStandardButtons(suffix);

    renderConfiguration(suffix);
    // Built after renderConfiguration has put the former services back, so it does not see the
    // three-tab answer.
    ConfigurationDlg forced(false, false, nullptr);
    shoot(forced, QStringLiteral("ConfigurationDlgForced") + suffix);
    // The contact tab appears only while the drive says remote management
    // was switched off; shown here on its own.
    ConfigurationPageUserInfo contact(nullptr);
    // Without a surrounding dialog nothing gives the page a size, so it is set by hand and scaled
    // to the current screen width.
    contact.resize(WideScreen::Scaled(QSize(490, 395)));
    shoot(contact, QStringLiteral("ConfigurationPageUserInfo") + suffix);

    const QString name = QStringLiteral("Ana Example");
    const QString phone = QStringLiteral("+1 555 0100");
    // The first argument chooses the limited form, shown here with just the name and phone filled
    // in; the full form below gets all five texts.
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
    // These boxes take no suffix, so main calls this function once, after returning to English.
    // The lock path and the process number are sample values for the question's text.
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

// RenderLoginDialog.cpp: the login dialog on a simulated drive; answers the failures.
int renderLoginDialogs(const QString& folder);

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform the caller has already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Must come before the language files, the style sheet and the windows, as all of them need
    // the application object.
    QApplication app(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("manager-screenshots");
    QDir().mkpath(g_folder);
    // The look every window of the program shares, as the entry point sets it.
    UiResources::Init();
    app.setStyleSheet(UiResources::StyleSheet(QStringLiteral("Application")));

    // Every window in each language, English without a suffix.
    LanguageManager languages;
    SetLanguageFiles(languages);
    // English gives an empty suffix and German _de, so AboutDialog becomes AboutDialog.png and
    // AboutDialog_de.png.
    const auto suffixOf = [&](int slot)
    {
        return slot == LanguageManager::kEnglish ? QString()
                                                 : QStringLiteral("_") + QLatin1String(kLanguageCodes[slot]);
    };

    for (int slot = 0; slot < LanguageManager::kLanguageCount; ++slot)
    {
        // A missing translation is only reported; the pictures are still made and the exit code
        // does not change.
        if (!languages.SetLanguage(slot))
            std::fprintf(stderr, "no translation %s beside the program\n", kLanguageCodes[slot]);
        renderAll(suffixOf(slot));
    }
    // The loop ended on its last slot, and the pictures that follow carry no language in their
    // names.
    languages.SetLanguage(LanguageManager::kEnglish);
    renderPlainBoxes();
    g_failures += renderLoginDialogs(g_folder);
    // Set after the login pictures, because renderLoginDialogs ends by clearing the override.
    WideScreen::SetScreenWidthOverride(3840);
    for (int slot = 0; slot < LanguageManager::kLanguageCount; ++slot)
    {
        languages.SetLanguage(slot);
        // The width mark follows the language: _uhd for English and _de_uhd for German, so no
        // picture of the first loop is overwritten.
        renderAll(suffixOf(slot) + QStringLiteral("_uhd"));
    }
    // One failed picture is enough for exit code 1, whatever the count.
    return g_failures == 0 ? 0 : 1;
}
