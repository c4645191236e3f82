// The whole run of the program as the launcher's copy makes it, one road per
// process: the entry point on a fresh simulated drive with the copy's
// arguments, the setup wizard and the login filled in through their own
// edits and buttons, and the run ended from the tray, by a suspend of the
// session or by a close request of another process; and each way a run ends
// after the password was changed while the drive was unlocked. Every window
// met is saved as a PNG, into TBM_E2E_SHOTS when that is set.
#include "ApplicationTestSupport.h"
#include "CLoginDlg.h"
#include "CaseName.h"
#include "CSetupPagePassword.h"
#include "CSetupPageUserInfo.h"
#include "CSetupWizzard.h"
#include "CMainFrame.h"
#include "ConfigurationDlg.h"
#include "LogFile.h"
#include "ManagerMain.h"
#include "SanitizerOptions.h"
#include "StartUpTestSupport.h"
#include "SysTray.h"
#include "device/PropertyIndex.h"
#include "device/UsbAdapterLightPrivate.h"
#include "remote/HtmlClient.h"
#include "remote/PingAction.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/CustomMessageBox.h"
#include "ui/SplashScreen.h"

#include "sim/Drive.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace tbmtest;

constexpr const char* kSerial = "TBE2ESTART01";
// Meets the password rules a new drive comes with.
constexpr const char* kChosenPassword = "Bastyn-Road-2026";

// One login attempt: what is typed, and whether the drive is to refuse it.
struct Attempt
{
    QString password;
    bool refused = false;
};

// What a run is to do and what it met. The hand below reads the one the
// running test set.
struct Road
{
    QString shots;
    std::vector<Attempt> attempts;
    // Called once the start-up handed over to the event loop; it ends the run.
    std::function<void(CMainFrame&)> atTray;
    // Called when the login dialog shows again after a refused attempt.
    std::function<void(CLoginDlg&)> afterRefusal;
    // What the configuration dialog's password page is given when it shows:
    // the current password (when the page asks for it) and the new one.
    QString currentPassword;
    QString newPassword;
    // Called once the configuration dialog changed the password and closed.
    std::function<void()> afterChange;
    // Called instead of typing when the login dialog first shows.
    std::function<void()> atLogin;

    // Saves a window as the next picture of the road.
    void shoot(QWidget* widget, const QString& name)
    {
        const QString file =
            QStringLiteral("%1/%2-%3.png").arg(shots).arg(++pictures, 2, 10, QLatin1Char('0')).arg(name);
        EXPECT_TRUE(widget->grab().save(file)) << file.toStdString();
    }

    int pictures = 0;
    QStringList wizardTitles;
    int loginShowings = 0;
    int passwordChanges = 0;
    bool trayReached = false;
    std::wstring closedGracefullyAtTray;
    QStringList unexpectedBoxes;
    QStringList answeredBoxes;
};

Road* g_road = nullptr;

QString fileNamePart(QString text)
{
    text.remove(QLatin1Char('&'));
    for (QChar& c : text)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('-');
    return text;
}

// The person in front of the screen: on a timer of the run's own, it saves
// each window that shows, answers the setup wizard and the login dialog as
// they come, and once the tray is there does what the road asks. Made when
// the run's application object is (it is the application's child), so it
// serves every modal loop of the start-up.
class Hand : public QObject
{
public:
    explicit Hand(Road& road) : QObject(QCoreApplication::instance()), road_(road)
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
        running_.start();
    }

private:
    // Longer than the bring-up's own waits for a drive: a road still running
    // then has stopped where nobody answers.
    static constexpr qint64 kRoadLimitMs = 200000;

    void poll()
    {
        if (running_.elapsed() > kRoadLimitMs)
            return giveUp();
        shootNewWindows();
        // A window this hand opened runs its own loop; this one waits for it.
        if (acting_)
            return;
        acting_ = true;
        act();
        acting_ = false;
    }

    void act()
    {
        takeAnsweredBoxes();
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            if (!widget->isVisible())
                continue;
            if (auto* box = qobject_cast<CustomMessageBox*>(widget))
                return closeUnexpected(box);
            if (auto* wizard = qobject_cast<CSetupWizzard*>(widget))
                return stepWizard(*wizard);
            if (auto* login = qobject_cast<CLoginDlg*>(widget))
                return logIn(*login);
            if (auto* configuration = qobject_cast<ConfigurationDlg*>(widget))
                return changePassword(*configuration);
        }
        if (login_ && !login_->isVisible())
            login_.clear();
        CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
        CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
        // The start-up hides the splash screen as its last step, then runs the loop.
        if (frame && !road_.trayReached && !SplashScreen::Instance()->IsShown() &&
            !QApplication::activeModalWidget())
        {
            road_.trayReached = true;
            takeAnsweredBoxes();
            // A run holds the drive as not closed properly until it locks it.
            app->GetPropertyBag()->GetStringProperty(PRIVATE_CLOSED_GRACEFULL, road_.closedGracefullyAtTray);
            road_.atTray(*frame);
        }
    }

    // Fails with what is on the screen, then ends every loop the run starts.
    void giveUp()
    {
        if (!gaveUp_)
        {
            gaveUp_ = true;
            QStringList visible;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->isVisible())
                    visible << QString::fromLatin1(widget->metaObject()->className());
            ADD_FAILURE() << "the road did not end; on the screen: "
                          << visible.join(QStringLiteral(", ")).toStdString();
        }
        QCoreApplication::exit(1);
    }

    void takeAnsweredBoxes()
    {
        for (const MessageBoxRequest& request : CMessageBoxDlg::TakeAnsweredRequests())
            road_.answeredBoxes << request.text;
    }

    // A box no answer was set for would wait for a person forever.
    void closeUnexpected(CustomMessageBox* box)
    {
        QStringList texts{box->windowTitle()};
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        road_.unexpectedBoxes << texts.join(QLatin1Char('|'));
        box->reject();
    }

    void stepWizard(CSetupWizzard& wizard)
    {
        if (road_.wizardTitles.isEmpty())
            road_.wizardTitles = wizard.TaskTitles();
        const int page = wizard.CurrentPage();
        if (page != filledPage_)
        {
            filledPage_ = page;
            fillPage(wizard.Page(page));
            road_.shoot(&wizard,
                        QStringLiteral("wizard-%1").arg(fileNamePart(wizard.TaskTitles().value(page))));
            return;
        }
        // Pages that save report when they are done; Next is pressed then.
        auto* next = wizard.findChild<QPushButton*>(QStringLiteral("nextPushButton"));
        if (next && next->isEnabled())
            next->click();
    }

    void fillPage(QWidget* page)
    {
        if (qobject_cast<CSetupPageUserInfo*>(page))
        {
            type(page, "m_edtName", QStringLiteral("Drive of Ana Ruiz"));
            type(page, "m_edtEmail", QStringLiteral("ana.ruiz@example.org"));
            CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
            clickIn(page, "m_btApply");
        }
        else if (qobject_cast<CSetupPagePassword*>(page))
        {
            type(page, "m_edtPassword", QString::fromLatin1(kChosenPassword));
            type(page, "m_edtConfirmPassword", QString::fromLatin1(kChosenPassword));
            auto* apply = page->findChild<QPushButton*>(QStringLiteral("m_btnApply"));
            EXPECT_TRUE(apply && apply->isEnabled()) << "the password does not meet the drive's rules";
            clickIn(page, "m_btnApply");
        }
    }

    void logIn(CLoginDlg& dialog)
    {
        if (login_ == &dialog)
            return;
        login_ = &dialog;
        const int showing = road_.loginShowings++;
        if (showing == 0 && road_.atLogin)
        {
            road_.shoot(&dialog, QStringLiteral("login-waiting"));
            return road_.atLogin();
        }
        if (showing > 0 && road_.afterRefusal)
            road_.afterRefusal(dialog);
        if (showing >= int(road_.attempts.size()))
        {
            ADD_FAILURE() << "the login dialog showed once more than the road has attempts";
            dialog.reject();
            return;
        }
        const Attempt& attempt = road_.attempts[std::size_t(showing)];
        type(&dialog, "m_edtPassword", attempt.password);
        road_.shoot(&dialog, QStringLiteral("login-%1").arg(attempt.refused ? "wrong" : "right"));
        if (attempt.refused)
            CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        clickIn(&dialog, "m_btnLogin");
    }

    // The password page as a person fills it: the passwords typed, Apply,
    // Yes to the question about file transfers, Ok to the success, then the
    // dialog's Ok.
    void changePassword(ConfigurationDlg& dialog)
    {
        if (configuration_ == &dialog)
            return;
        configuration_ = &dialog;
        QWidget* page = dialog.Page(0);
        if (road_.newPassword.isEmpty())
        {
            ADD_FAILURE() << "the configuration dialog showed on a road that changes no password";
            dialog.reject();
            return;
        }
        auto* current = page->findChild<QLineEdit*>(QStringLiteral("m_edtOldPassword"));
        if (current && current->isVisible())
            type(page, "m_edtOldPassword", road_.currentPassword);
        type(page, "m_edtNewPassword", road_.newPassword);
        type(page, "m_edtConfirmNewPassword", road_.newPassword);
        road_.shoot(&dialog, QStringLiteral("configuration-password"));
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbYes);
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        clickIn(page, "m_btnApply");
        takeAnsweredBoxes();
        if (road_.answeredBoxes.contains(QStringLiteral("Password successfully changed.")))
            ++road_.passwordChanges;
        clickIn(&dialog, "m_btnOk");
        if (road_.afterChange)
            road_.afterChange();
    }

    // Each showing of a window once; a window shown again is met again.
    void shootNewWindows()
    {
        shot_.removeAll(nullptr);
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            if (!widget->isVisible())
            {
                shot_.removeAll(widget);
                continue;
            }
            if (shot_.contains(widget))
                continue;
            shot_ << widget;
            road_.shoot(widget, widget->objectName().isEmpty()
                                    ? QString::fromLatin1(widget->metaObject()->className())
                                    : widget->objectName());
        }
    }

    static QLineEdit* editIn(QWidget* parent, const char* name)
    {
        auto* edit = parent->findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(edit, nullptr) << name;
        return edit;
    }
    // As a person types: a click into the edit, what it held gone, then the keys.
    static void type(QWidget* parent, const char* name, const QString& text)
    {
        QLineEdit* edit = editIn(parent, name);
        if (!edit)
            return;
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->clear();
        QTest::keyClicks(edit, text);
        EXPECT_EQ(edit->text(), text) << name;
    }
    static void clickIn(QWidget* parent, const char* name)
    {
        auto* button = parent->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(button, nullptr) << name;
        if (button)
            button->click();
    }

    Road& road_;
    QTimer timer_;
    QElapsedTimer running_;
    bool acting_ = false;
    bool gaveUp_ = false;
    int filledPage_ = -1;
    QPointer<CLoginDlg> login_;
    QPointer<ConfigurationDlg> configuration_;
    QList<QPointer<QWidget>> shot_;
};

// The run's application object is made inside the entry point; a routine
// the toolkit calls as it is made puts the hand beside it.
void attachHand()
{
    if (g_road)
        new Hand(*g_road);
}

class StartUpEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool registered = (qAddPreRoutine(&attachHand), true);
        (void)registered;
        ASSERT_TRUE(work.isValid());
        // Logs go to the test's folders, never the user's.
        folders->folders = {{platform::KnownFolder::Temp, work.path().toStdString()},
                            {platform::KnownFolder::RoamingAppData, work.path().toStdString()}};
        CMessageBoxDlg::ClearNextAnswers();
        // The program makes its drive watcher as it is loaded; here the
        // test's world has to exist first.
        UsbAdapterLightPrivate::AddRef();
        ASSERT_TRUE(world.addDriveWithLetters(kSerial));
        const QByteArray chosen = qgetenv("TBM_E2E_SHOTS");
        road.shots =
            chosen.isEmpty()
                ? work.filePath(QStringLiteral("shots"))
                : QString::fromLocal8Bit(chosen) + QLatin1Char('/') +
                      QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(QDir().mkpath(road.shots));
        g_road = &road;
    }
    void TearDown() override
    {
        g_road = nullptr;
        CMessageBoxDlg::ClearNextAnswers();
        while (UsbAdapterLightPrivate::Release() > 0)
        {
        }
    }

    // The drive's settings before the run, written through a store of the test's own.
    void store(const std::function<void(PropertyBagHddV2&)>& write)
    {
        bind();
        {
            PropertyBagHddV2 bag;
            ASSERT_EQ(bag.Init(DeviceWrapper::Instance(), nullptr), S_OK);
            // No server is asked: remote management, live update and the
            // antivirus's signatures stay off the network.
            ASSERT_EQ(bag.SetStringProperty(NETWORK_DISABLED, L"true"), S_OK);
            // The antivirus has its own road.
            ASSERT_EQ(bag.SetStringProperty(ANTIVIRUS_STATUS, L"false"), S_OK);
            write(bag);
        }
        DeviceWrapper::Instance()->Unload();
    }
    // What the drive's store holds after the run: "<not set>" or -1 when nothing.
    std::wstring storedText(int index)
    {
        std::wstring value;
        readStore(
            [&](PropertyBagHddV2& bag)
            {
                if (FAILED(bag.GetStringProperty(index, value)))
                    value = L"<not set>";
            });
        return value;
    }
    int storedInt(int index)
    {
        int value = -1;
        readStore(
            [&](PropertyBagHddV2& bag)
            {
                if (FAILED(bag.GetIntProperty(index, value)))
                    value = -1;
            });
        return value;
    }
    void readStore(const std::function<void(PropertyBagHddV2&)>& read)
    {
        bind();
        {
            PropertyBagHddV2 bag;
            EXPECT_EQ(bag.Init(DeviceWrapper::Instance(), nullptr), S_OK);
            read(bag);
        }
        DeviceWrapper::Instance()->Unload();
    }
    static void bind()
    {
        const std::wstring folder = QString::fromUtf8(TBM_BIN_DIR).toStdWString();
        ASSERT_TRUE(DeviceWrapper::Instance()->Initialize(folder.c_str(), nullptr));
    }

    // The entry point with the arguments the launcher hands the copy it
    // starts from the drive's temporary folder ("-log" passed on when asked).
    int run(bool logging = false)
    {
        const QString cdProgram =
            QString::fromStdString(sim::driveFolder(kSerial)) + QStringLiteral("/cd/TBMH");
        QStringList copyArguments{work.filePath(QStringLiteral("Tovarel/TBMH/driveD/TBMH")),
                                  QStringLiteral("-l=\"D:\"")};
        if (logging)
            copyArguments << QStringLiteral("-log");
        copyArguments << QStringLiteral("-m=") + cdProgram.toLower();
        Arguments arguments(copyArguments);
        const int exitCode = ManagerMain(arguments.argc(), arguments.argv());
        for (const MessageBoxRequest& request : CMessageBoxDlg::TakeAnsweredRequests())
            road.answeredBoxes << request.text;
        EXPECT_TRUE(road.unexpectedBoxes.isEmpty())
            << road.unexpectedBoxes.join(QStringLiteral(" / ")).toStdString();
        EXPECT_FALSE(QDir(road.shots).entryList({QStringLiteral("*.png")}).isEmpty());
        return exitCode;
    }

    // Every diagnostic log of the run, deciphered.
    QByteArray logs() const
    {
        QByteArray all;
        QDirIterator found(work.path(), {QStringLiteral("TBM*.enc.log")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (found.hasNext())
        {
            QFile file(found.next());
            if (file.open(QIODevice::ReadOnly))
                all += DecipherLog(file.readAll());
        }
        return all;
    }
    // A text as the log may hold it: in UTF-8 or in UTF-16LE.
    static bool holds(const QByteArray& log, const QString& text)
    {
        const QByteArray wide(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return log.contains(text.toUtf8()) || log.contains(wide);
    }

    bool unlocked() const { return sim::drive::status(kSerial)->unlocked; }

    // A program of this world started beside the run, waited for; without a
    // display as a log-off script or a console starts it, if asked.
    int runChild(const QString& program, const QStringList& arguments, bool display = true)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!display)
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                environment.remove(QString::fromLatin1(name));
        const QString suppressions = work.filePath(QStringLiteral("qt-leaks.supp"));
        writeAll(suppressions, tbmtest::QtLeakSuppressions());
        environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions);
        environment.insert(QStringLiteral("TMPDIR"), work.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(program, arguments);
        EXPECT_TRUE(child.waitForFinished(60000)) << program.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        return child.exitCode();
    }

    // A drive an earlier run set up: the user's own password, closed properly.
    void returningUser()
    {
        bind();
        const std::string factory = DeviceDefaults::kDefaultUserPassword;
        const std::string chosen = kChosenPassword;
        DWStatusPtr in = DeviceWrapper::Instance()->Login(factory.data(), int(factory.size()));
        ASSERT_TRUE(in && in->IsOk());
        DWStatusPtr changed = DeviceWrapper::Instance()->ChangePassword(factory.data(), int(factory.size()),
                                                                        chosen.data(), int(chosen.size()));
        ASSERT_TRUE(changed && changed->IsOk());
        DeviceWrapper::Instance()->Logout(0);
        DeviceWrapper::Instance()->Unload();
        store(
            [](PropertyBagHddV2& bag)
            {
                ASSERT_EQ(bag.SetEnumText(IS_PASS_SET, L"USER_PASS"), S_OK);
                ASSERT_EQ(bag.SetStringProperty(PRIVATE_CLOSED_GRACEFULL, L"true"), S_OK);
            });
        ASSERT_FALSE(unlocked());
        ASSERT_FALSE(sim::drive::status(kSerial)->userIsFactory);
    }

    SimWorld world;
    QTemporaryDir work;
    ScopedService<platform::KnownFolders, TestKnownFolders> folders{std::make_shared<TestKnownFolders>()};
    Road road;
};

TEST_F(StartUpEndToEndTest, ANewDriveIsSetUpLoggedIntoFormattedAndUnmountedFromTheTray)
{
    store([](PropertyBagHddV2&) {});
    // What the factory left on the partition goes with the first-use format.
    const QString secure = QString::fromStdString(sim::driveFolder(kSerial)) + QStringLiteral("/secure");
    ASSERT_TRUE(writeAll(secure + QStringLiteral("/left-by-the-factory.txt"), "not formatted yet\n"));
    ASSERT_EQ(sim::drive::secureLabel(kSerial), std::optional<std::string>(""));

    road.attempts = {{QString::fromLatin1(kChosenPassword)}};
    road.atTray = [this, secure](CMainFrame& frame)
    {
        EXPECT_TRUE(unlocked());
        EXPECT_TRUE(frame.GetSysTray()->IsShown());
        EXPECT_FALSE(QFile::exists(secure + QStringLiteral("/left-by-the-factory.txt")));
        // No notification area here: the stand-in window's button opens the menu.
        QWidget* standIn = frame.GetSysTray()->StandInWindow();
        ASSERT_NE(standIn, nullptr);
        auto* button = standIn->findChild<QToolButton*>(QStringLiteral("TrayStandInButton"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QMenu* menu = frame.GetTrayMenu();
        ASSERT_TRUE(menu->isVisible());
        QAction* unmount = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("&Unmount Tovarel Bastyn HDD"))
                unmount = action;
        ASSERT_NE(unmount, nullptr);
        EXPECT_EQ(unmount, menu->actions().last());
        road.shoot(menu, QStringLiteral("tray-menu"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(unmount).center());
    };

    EXPECT_EQ(run(), -1);

    EXPECT_EQ(road.wizardTitles, (QStringList{QStringLiteral("1. Start"), QStringLiteral("2. Contact Info"),
                                              QStringLiteral("3. Password"), QStringLiteral("4. Finish")}));
    EXPECT_EQ(road.loginShowings, 1);
    EXPECT_TRUE(road.trayReached);
    EXPECT_EQ(road.answeredBoxes, QStringList{QStringLiteral("Data was successfully saved")});
    const auto status = sim::drive::status(kSerial);
    EXPECT_FALSE(status->unlocked);
    EXPECT_TRUE(status->userSet);
    EXPECT_FALSE(status->userIsFactory);
    EXPECT_EQ(road.closedGracefullyAtTray, L"false");
    EXPECT_EQ(storedText(PRIVATE_CLOSED_GRACEFULL), L"true");
    EXPECT_EQ(storedText(IS_FIRST_RUN), L"<not set>") << "the format is for the first login only";
    EXPECT_EQ(storedText(DEVICE_ADMINISTRATOR), L"Drive of Ana Ruiz");
    // The format emptied the partition and labelled it; the run made its own folder there since.
    const QStringList left = QDir(secure).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_FALSE(left.contains(QStringLiteral("left-by-the-factory.txt")));
    EXPECT_EQ(sim::drive::secureLabel(kSerial), std::optional<std::string>("SecureUSB"));
}

TEST_F(StartUpEndToEndTest, AReturningUserIsRefusedOnceThenLogsInAndASuspendLocksTheDrive)
{
    returningUser();
    road.attempts = {{QStringLiteral("Bastyn-Road-2025"), true}, {QString::fromLatin1(kChosenPassword)}};
    road.afterRefusal = [this](CLoginDlg& dialog)
    {
        EXPECT_FALSE(unlocked());
        EXPECT_TRUE(
            road.answeredBoxes.contains(QStringLiteral("Your password does not match. Please try again.")))
            << road.answeredBoxes.join(QStringLiteral(" / ")).toStdString();
        // The refusal is counted on the drive before the next attempt.
        EXPECT_EQ(dialog.GetPasswordRetries(), 1);
        int counted = -1;
        CTovarelBastynManagerApp::Instance()->GetPropertyBag()->GetIntProperty(PASSWORD_RETRIES_COUNT,
                                                                               counted);
        EXPECT_EQ(counted, 1);
    };
    road.atTray = [this](CMainFrame& frame)
    {
        EXPECT_TRUE(unlocked());
        EXPECT_TRUE(frame.GetSysTray()->IsShown());
        EXPECT_EQ(runChild(QStringLiteral(TBM_SIM_TOOL), {QStringLiteral("suspend")}), 0);
    };

    EXPECT_EQ(run(true), -1);

    EXPECT_EQ(road.answeredBoxes,
              QStringList{QStringLiteral("Your password does not match. Please try again.")});
    EXPECT_TRUE(road.wizardTitles.isEmpty());
    EXPECT_EQ(road.loginShowings, 2);
    EXPECT_TRUE(road.trayReached);
    EXPECT_FALSE(unlocked());
    EXPECT_EQ(road.closedGracefullyAtTray, L"false");
    EXPECT_EQ(storedText(PRIVATE_CLOSED_GRACEFULL), L"true");
    EXPECT_EQ(storedInt(PASSWORD_RETRIES_COUNT), 0) << "the login that succeeded starts the count over";
    // Without a network both attempts wait to be reported.
    EXPECT_EQ(storedInt(OFFLINE_LOGINS_FAILED_COUNT), 1);
    EXPECT_EQ(storedInt(OFFLINE_LOGINS_OK_COUNT), 1);
    // The run logged, and neither password reached its log.
    const QByteArray log = logs();
    EXPECT_TRUE(holds(log, QStringLiteral("TovarelBastynManager.InitInstance - started")));
    for (const Attempt& attempt : road.attempts)
        EXPECT_FALSE(holds(log, attempt.password)) << attempt.password.toStdString();
}

TEST_F(StartUpEndToEndTest, ACloseRequestOfAnotherProcessLocksTheDriveAndEndsTheRun)
{
    returningUser();
    road.attempts = {{QString::fromLatin1(kChosenPassword)}};
    road.atTray = [this](CMainFrame&)
    {
        EXPECT_TRUE(unlocked());
        // The program itself, as a person starts it to close the running one.
        EXPECT_EQ(runChild(QStringLiteral(TBM_MANAGER_PROGRAM), {QStringLiteral("-u")}), 255);
    };

    EXPECT_EQ(run(), -1);

    EXPECT_TRUE(road.answeredBoxes.isEmpty()) << road.answeredBoxes.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(road.loginShowings, 1);
    EXPECT_TRUE(road.trayReached);
    EXPECT_FALSE(unlocked());
    EXPECT_EQ(road.closedGracefullyAtTray, L"false");
    EXPECT_EQ(storedText(PRIVATE_CLOSED_GRACEFULL), L"true");
}

// ---- A save cut off by pulling the drive ----

// The drive pulled out while a login count was being saved, right after the
// erase of the sector that also holds the password state: the next start
// cannot tell whether a user password is set. The drive was in use, so the
// login shows, with its reset still offered; the setup wizard, which would
// set a new master password and clean the drive, does not; and the next
// start decides the same.
TEST_F(StartUpEndToEndTest, APasswordStateLostWithAPulledDriveLeadsToTheLoginAndKeepsTheUsersFile)
{
    returningUser();
    store(
        [](PropertyBagHddV2& bag)
        {
            // As the setup wizard leaves a drive.
            ASSERT_EQ(bag.SetEnumText(IS_PASS_SET, L"MASTER_AND_USER"), S_OK);
            ASSERT_EQ(bag.SetEnumText(MP_SOURCE, L"USER"), S_OK);
            ASSERT_EQ(bag.SetIntProperty(OFFLINE_LOGINS_OK_COUNT, 1), S_OK);
        });
    const QString userFile =
        QString::fromStdString(sim::driveFolder(kSerial)) + QStringLiteral("/secure/thesis.txt");
    ASSERT_TRUE(writeAll(userFile, "three years of work\n"));
    ASSERT_GT(CutSaveLosing(kSerial, IS_PASS_SET,
                            [](PropertyBagHddV2& bag) { bag.SetIntProperty(OFFLINE_LOGINS_OK_COUNT, 2); }),
              0)
        << "no pull during the save lost the password state";

    bool resetOffered = false;
    bool lacksUserPassword = true;
    road.atLogin = [&]
    {
        CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
        lacksUserPassword = app->OssLacksUserPassword();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* login = qobject_cast<CLoginDlg*>(widget); login && login->isVisible())
            {
                resetOffered = login->IsResetShown();
                login->findChild<QPushButton*>(QStringLiteral("m_btnCancel"))->click();
            }
    };
    // The one warning naming the settings that went back to their defaults.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    // The network switch went with the sector: the run tries the management
    // server, here at an address of this host nobody answers at, and is
    // asked whether a proxy is needed.
    const HtmlClient::Deployment deployment = HtmlClient::GetDeployment();
    HtmlClient::Deployment nowhere = deployment;
    nowhere.managementHost = "127.0.0.1";
    HtmlClient::SetDeployment(nowhere);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbNo);

    EXPECT_EQ(run(true), -1);
    HtmlClient::SetDeployment(deployment);

    // The run found the password state lost, and said so.
    ASSERT_FALSE(road.answeredBoxes.isEmpty());
    EXPECT_TRUE(road.answeredBoxes[0].startsWith(
        QStringLiteral("The drive was removed while its settings were being saved.")));
    ASSERT_TRUE(road.answeredBoxes[0].contains(QStringLiteral("IS_PASS_SET")))
        << road.answeredBoxes[0].toStdString();
    EXPECT_EQ(
        road.answeredBoxes.mid(1),
        QStringList{QStringLiteral(
            "Unable to connect to the server. Does this system require a connection through a proxy?")});
    EXPECT_TRUE(road.wizardTitles.isEmpty()) << road.wizardTitles.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(road.loginShowings, 1);
    EXPECT_TRUE(resetOffered);
    EXPECT_FALSE(lacksUserPassword) << "remote management would take the drive for a new one";
    EXPECT_TRUE(holds(logs(), QStringLiteral("the password state was lost in an interrupted save: a user "
                                             "password is taken as set and the login is shown")));
    // The drive and the file are as the user left them.
    const auto status = sim::drive::status(kSerial);
    EXPECT_TRUE(status->adminIsFactory) << "a new master password was set";
    EXPECT_TRUE(status->userSet);
    EXPECT_FALSE(status->userIsFactory);
    EXPECT_EQ(readAll(userFile), QByteArray("three years of work\n"));
    // The next start, which finds nothing lost, shows the login too.
    EXPECT_EQ(storedText(IS_PASS_SET), L"USER_PASS");
}

// ---- Endings after a password change ----

// Changing the password logs out and in again on the drive; whatever ends
// the run afterwards must still find the partition to lock.
enum class Change
{
    AfterLogin, // the drive's rules ask for a longer password than the one logged in with
    FromTray,   // the tray's security settings
};

enum class Ending
{
    TrayUnmount,
    CloseRequest,
    Suspend,
    LogOff,
    IdleLimit,
    ServerActionExit,
    // The tray's entry, the drive refusing the first lock: the user is asked
    // whether to force it, and says yes.
    TrayUnmountLockRefused,
};

struct EndingCase
{
    std::string name;
    Change change;
    Ending ending;
};

std::vector<EndingCase> endingCases()
{
    const std::pair<const char*, Change> changes[] = {{"AfterLogin", Change::AfterLogin},
                                                      {"FromTray", Change::FromTray}};
    const std::pair<const char*, Ending> endings[] = {
        {"TrayUnmount", Ending::TrayUnmount},
        {"CloseRequest", Ending::CloseRequest},
        {"Suspend", Ending::Suspend},
        {"LogOff", Ending::LogOff},
        {"IdleLimit", Ending::IdleLimit},
        {"ServerActionExit", Ending::ServerActionExit},
        {"TrayUnmountLockRefused", Ending::TrayUnmountLockRefused},
    };
    std::vector<EndingCase> cases;
    for (const auto& change : changes)
        for (const auto& ending : endings)
            cases.push_back({std::string(change.first) + ending.first, change.second, ending.second});
    return cases;
}

constexpr const char* kRenewedPassword = "Bastyn-Road-2027-Renewed";

class PasswordChangeEndingTest : public StartUpEndToEndTest, public ::testing::WithParamInterface<EndingCase>
{
protected:
    void end(Ending ending, CMainFrame& frame)
    {
        switch (ending)
        {
        case Ending::TrayUnmountLockRefused:
            // The next command the drive gets is the lock.
            ASSERT_TRUE(sim::drive::setFaults(kSerial, "refuse=1"));
            CMessageBoxDlg::SetNextAnswer(AppUtil::MbYes);
            [[fallthrough]];
        case Ending::TrayUnmount:
            for (QAction* action : frame.GetTrayMenu()->actions())
                if (action->text() == QStringLiteral("&Unmount Tovarel Bastyn HDD"))
                    return action->trigger();
            ADD_FAILURE() << "no unmount entry";
            return;
        case Ending::CloseRequest:
            EXPECT_EQ(runChild(QStringLiteral(TBM_MANAGER_PROGRAM), {QStringLiteral("-u")}), 255);
            return;
        case Ending::Suspend:
            EXPECT_EQ(runChild(QStringLiteral(TBM_SIM_TOOL), {QStringLiteral("suspend")}), 0);
            return;
        case Ending::LogOff:
            EXPECT_EQ(runChild(QStringLiteral(TBM_SIM_TOOL), {QStringLiteral("logoff")}), 0);
            return;
        case Ending::IdleLimit:
            EXPECT_EQ(
                runChild(QStringLiteral(TBM_SIM_TOOL), {QStringLiteral("idle"), QStringLiteral("3600")}), 0);
            return;
        case Ending::ServerActionExit:
        {
            // The server disables the drive: the program ends once the action is done.
            CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
            PingAction disable(8);
            for (const char* param : {"8", "d-1", "Disabled by your admin"})
                disable.AddParam(param);
            CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
            app->OSS_OnBeforeAction();
            EXPECT_EQ(app->OSS_OnDisableDevice(&disable), S_OK);
            app->OSS_OnAfterAction();
            return;
        }
        }
    }

    // Whether the drive takes `password`, asked through the device library.
    bool takes(const QString& password)
    {
        bind();
        const QByteArray bytes = password.toLatin1();
        DWStatusPtr in = DeviceWrapper::Instance()->Login(bytes.data(), bytes.size());
        const bool taken = in && in->IsOk();
        if (taken)
            DeviceWrapper::Instance()->Logout(0);
        DeviceWrapper::Instance()->Unload();
        return taken;
    }
};

TEST_P(PasswordChangeEndingTest, LeavesTheDriveLocked)
{
    const EndingCase& c = GetParam();
    returningUser();
    const bool afterLogin = c.change == Change::AfterLogin;
    store(
        [&](PropertyBagHddV2& bag)
        {
            // One character more than the password the drive has now.
            if (afterLogin)
            {
                ASSERT_EQ(bag.SetIntProperty(PASSWORD_MIN_LENGTH, int(std::strlen(kChosenPassword)) + 1),
                          S_OK);
            }
            if (c.ending == Ending::IdleLimit)
            {
                ASSERT_EQ(bag.SetIntProperty(UNMOUNT_IDLE_MINUTES, 30), S_OK);
            }
        });
    if (afterLogin)
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk); // to the box asking for a new password
    road.attempts = {{QString::fromLatin1(kChosenPassword)}};
    road.currentPassword = QString::fromLatin1(kChosenPassword);
    road.newPassword = QString::fromLatin1(kRenewedPassword);
    road.atTray = [this, afterLogin, &c](CMainFrame& frame)
    {
        EXPECT_TRUE(unlocked());
        if (afterLogin)
        {
            EXPECT_EQ(road.passwordChanges, 1) << "the change came before the tray";
            return end(c.ending, frame);
        }
        // Opened from the loop, as a click on the menu does: the hand fills it there.
        QTimer::singleShot(0, &frame, [&frame] { frame.OnSysTraySecuritySettings(); });
    };
    if (!afterLogin)
        road.afterChange = [this, &c]
        {
            QTimer::singleShot(0,
                               [this, &c]
                               {
                                   CMainFrame* frame = CTovarelBastynManagerApp::Instance()->GetMainFrame();
                                   ASSERT_NE(frame, nullptr);
                                   EXPECT_TRUE(unlocked());
                                   end(c.ending, *frame);
                               });
        };

    EXPECT_EQ(run(), -1);

    EXPECT_TRUE(road.trayReached);
    EXPECT_EQ(road.passwordChanges, 1);
    EXPECT_FALSE(unlocked()) << "the run ended with the secure partition open";
    EXPECT_TRUE(takes(QString::fromLatin1(kRenewedPassword)));
    EXPECT_FALSE(takes(QString::fromLatin1(kChosenPassword)));
    EXPECT_EQ(storedText(PRIVATE_CLOSED_GRACEFULL), L"true");
    const bool asked = std::any_of(road.answeredBoxes.begin(), road.answeredBoxes.end(),
                                   [](const QString& text)
                                   { return text.startsWith(QStringLiteral("Failed to deny access")); });
    EXPECT_EQ(asked, c.ending == Ending::TrayUnmountLockRefused)
        << road.answeredBoxes.join(QStringLiteral(" / ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Endings, PasswordChangeEndingTest, ::testing::ValuesIn(endingCases()), CaseName());

// What ends a run while the login dialog waits, before any main window.
struct LoginEndingCase
{
    const char* name;
    const char* program; // none: the host sends this process SIGTERM
    QStringList arguments;
};

const LoginEndingCase kLoginEndingCases[] = {
    {"CloseRequestWithoutADisplay", TBM_MANAGER_PROGRAM, {QStringLiteral("-u")}},
    {"LogOff", TBM_SIM_TOOL, {QStringLiteral("logoff")}},
    {"SigTerm", nullptr, {}},
};

class StartUpEndedAtTheLoginTest : public StartUpEndToEndTest,
                                   public ::testing::WithParamInterface<LoginEndingCase>
{
};

TEST_P(StartUpEndedAtTheLoginTest, EndsTheRunWithTheDriveLocked)
{
    returningUser();
    road.attempts = {{QString::fromLatin1(kChosenPassword)}};
    road.atLogin = [this]
    {
        const LoginEndingCase& c = GetParam();
        if (!c.program)
            ::raise(SIGTERM);
        else
            EXPECT_EQ(runChild(QString::fromLatin1(c.program), c.arguments, false),
                      c.program == QLatin1String(TBM_MANAGER_PROGRAM) ? 255 : 0);
    };

    EXPECT_EQ(run(), -1);

    EXPECT_EQ(road.loginShowings, 1);
    EXPECT_FALSE(road.trayReached);
    EXPECT_TRUE(road.answeredBoxes.isEmpty()) << road.answeredBoxes.join(QStringLiteral(" / ")).toStdString();
    EXPECT_FALSE(unlocked());
    EXPECT_EQ(storedText(PRIVATE_CLOSED_GRACEFULL), L"true") << "never logged in: nothing to mark";
}

INSTANTIATE_TEST_SUITE_P(Endings, StartUpEndedAtTheLoginTest, ::testing::ValuesIn(kLoginEndingCases),
                         tbmtest::CaseName());

} // namespace
