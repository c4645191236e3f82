// The antivirus end to end on the program's own start-up: a returning user
// on the simulated drive logs in through the login dialog and gets the tray;
// the engine over libclamav beside the program starts on the database an
// earlier run left in SYSTEM, real time deletes a dropped copy of the file
// the test signature names and leaves a clean one, and an exit during a scan
// stops it after its box and locks the drive.
#include "ApplicationTestSupport.h"
#include "AvTestDatabase.h"
#include "CMainFrame.h"
#include "LoginTestSupport.h"
#include "StartUpTestSupport.h"
#include "SysTray.h"
#include "AntivirusDlg.h"
#include "AntivirusTab.h"
#include "antivirus/AvUiManager.h"
#include "device/PropertyIndex.h"
#include "device/UsbAdapterLightPrivate.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/CMessageBoxDlg.h"

#include "sim/Drive.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

namespace
{

using namespace tbmtest;

constexpr const char* kSerial = "TBAVE2E00001";

// The tray's balloons as they are handed to the icon. The window makes its
// own icon during the start-up: the first event the application sees once
// the window exists (the icon's menu being built, long before the antivirus
// starts) connects to it.
class BalloonRecorder : public QObject
{
public:
    explicit BalloonRecorder(CTovarelBastynManagerApp& app) : app_(app) { app.installEventFilter(this); }

    // Whether one balloon holds every part.
    bool shown(const QStringList& parts) const
    {
        for (const QString& balloon : balloons_)
            if (std::all_of(parts.begin(), parts.end(),
                            [&](const QString& part) { return balloon.contains(part); }))
                return true;
        return false;
    }
    QString all() const { return balloons_.join(QLatin1Char('\n')); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!connected_ && app_.GetMainFrame())
        {
            connected_ = true;
            // Queued: balloons are asked for from the engine's threads.
            QObject::connect(
                app_.GetMainFrame()->GetSysTray(), &SysTray::ShowBalloonTip_SI, this,
                [this](const QString& title, const QString& text, int kind, int timeoutMs)
                { balloons_ << QStringLiteral("%1|%2|%3|%4").arg(title, text).arg(kind).arg(timeoutMs); },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CTovarelBastynManagerApp& app_;
    bool connected_ = false;
    QStringList balloons_;
};

class AntivirusEndToEndTest : public ApplicationFixture<>
{
protected:
    void SetUp() override
    {
        ApplicationFixture<>::SetUp();
        UsbAdapterLightPrivate::AddRef();
        ASSERT_TRUE(world.addDriveWithLetters(kSerial));
    }
    void TearDown() override
    {
        if (app && app->IsClosing())
            runMainLoopOnce();
        ApplicationFixture<>::TearDown();
        while (UsbAdapterLightPrivate::Release() > 0)
        {
        }
    }

    // What an earlier run left: a user password, updates off, the database in SYSTEM.
    void prepareDrive()
    {
        prepareSettings();
        ASSERT_TRUE(avtest::InstallTestDatabase(secure() + QStringLiteral("/SYSTEM")));
    }
    void prepareSettings()
    {
        const std::wstring folder = QString::fromUtf8(TBM_BIN_DIR).toStdWString();
        ASSERT_TRUE(DeviceWrapper::Instance()->Initialize(folder.c_str(), nullptr));
        {
            PropertyBagHddV2 bag;
            ASSERT_EQ(bag.Init(DeviceWrapper::Instance(), nullptr), S_OK);
            // The factory password the test logs in with meets the drive's rules.
            for (int rule : {PASSWORD_MIN_LENGTH, PASSWORD_MIN_CAPITAL_LETTERS, PASSWORD_MIN_NUMERALS})
                bag.SetIntProperty(rule, 0);
            ASSERT_EQ(bag.SetEnumText(IS_PASS_SET, L"USER_PASS"), S_OK);
            // No update of the database nor of the program asks a server.
            ASSERT_EQ(bag.SetStringProperty(AVUPDATE_DISABLED, L"true"), S_OK);
            ASSERT_EQ(bag.SetStringProperty(LIVEUPDATE_DISABLED, L"true"), S_OK);
        }
        DeviceWrapper::Instance()->Unload();
    }
    // The application of the run, ready to start up; its balloons recorded.
    void makeRun()
    {
        makeApp({QStringLiteral("-l=\"D:\"")});
        app->SetStartupRemote(&worker);
        bound = true;
        balloons = std::make_unique<BalloonRecorder>(*app);
    }
    // Start-up through the login dialog to the tray.
    void logIn()
    {
        WindowHand<CLoginDlg> login(
            [](CLoginDlg* dialog)
            { typeAndLogin(dialog, QString::fromLatin1(DeviceDefaults::kDefaultUserPassword)); });
        ASSERT_TRUE(app->StartUp());
        EXPECT_EQ(login.seen(), 1);
        ASSERT_TRUE(driveUnlocked());
        ASSERT_NE(app->GetMainFrame(), nullptr);
        EXPECT_TRUE(app->GetMainFrame()->GetSysTray()->IsShown());
        ASSERT_TRUE(app->GetMainFrame()->GetAvUiManager()->IsStarted());
    }
    // The secure partition's host folder, there whether or not it is mounted.
    QString secure() const
    {
        return QString::fromStdString(world.root()) + QStringLiteral("/drives/") + kSerial +
               QStringLiteral("/secure");
    }
    QString logText() const
    {
        QFile log(secure() + QStringLiteral("/SYSTEM/AvLogs/TovarelAv.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    }
    bool driveUnlocked() const { return sim::drive::status(kSerial)->unlocked; }

    WorkerDouble worker;
    std::unique_ptr<BalloonRecorder> balloons;
};

TEST_F(AntivirusEndToEndTest, AReturningUsersRunFromLoginToExit)
{
    prepareDrive();
    makeRun();
    logIn();
    CMainFrame* frame = app->GetMainFrame();
    AvUiManager* av = frame->GetAvUiManager();

    // The engine starts on the database and real time watches the partition.
    EXPECT_TRUE(waitUntil(
        [&] {
            return balloons->shown(
                {QStringLiteral("Attention!|Antivirus scanner initialized successfully!|1|")});
        },
        60000))
        << balloons->all().toStdString();
    EXPECT_TRUE(waitUntil(
        [&]
        {
            return balloons->shown({QStringLiteral(
                "Attention!|Real Time Scanning has been enabled\non the drive letter 'E:'|1|")});
        }))
        << balloons->all().toStdString();
    EXPECT_TRUE(waitUntil([&] { return logText().contains(avtest::kDatabaseLogLine); }))
        << logText().toStdString();
    EXPECT_EQ(av->GetRealTimeAction()->text(), QStringLiteral("Disable real-time scanning"));
    EXPECT_TRUE(av->GetRealTimeAction()->isEnabled());
    EXPECT_TRUE(frame->GetTrayMenu()->actions().contains(av->GetTrayMenu()->menuAction()));

    // Files dropped on the partition: the one the signature names goes, a clean one stays.
    const QString docs = secure() + QStringLiteral("/docs");
    ASSERT_TRUE(QDir().mkpath(docs));
    ASSERT_TRUE(avtest::WriteFile(docs + QStringLiteral("/clean.txt"), "nothing to see here\n"));
    ASSERT_TRUE(avtest::WriteFile(docs + QStringLiteral("/bad.txt"), avtest::kHashedBody));
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(docs + QStringLiteral("/bad.txt")); }, 30000));
    const QString badFile = QStringLiteral("E:\\docs\\bad.txt");
    EXPECT_TRUE(waitUntil(
        [&]
        {
            return balloons->shown(
                {QStringLiteral("Antivirus|Virus '[INFECTED: <virus> %1")
                     .arg(QString::fromLatin1(avtest::kHashName)),
                 QStringLiteral("' detected in file %1. The file is deleted. Please check AV log "
                                "file E:/SYSTEM/AvLogs/TovarelAv.log for scan details.")
                     .arg(badFile)});
        }))
        << balloons->all().toStdString();
    EXPECT_TRUE(waitUntil(
        [&]
        {
            return logText().contains(
                QStringLiteral("Real-Time-Scan was 'infected' and now is 'deleted'. File '%1' Threat: '")
                    .arg(badFile));
        }))
        << logText().toStdString();
    EXPECT_TRUE(QFile::exists(docs + QStringLiteral("/clean.txt")));

    // An exit from the tray while the device tab scans: the stop box, then the lock.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(avtest::WriteFile(docs + QStringLiteral("/file%1.txt").arg(i), "plain text\n"));
    CMessageBoxDlg::TakeAnsweredRequests();
    bool scanning = false;
    bool exited = false;
    QTimer::singleShot(0,
                       [&]
                       {
                           av->GetDialog().Tab(ScanTabDevice)->OnClickedAvStartScan();
                           scanning = av->GetDialog().IsScanRunning();
                           CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
                           frame->GetUnmountAction()->trigger();
                           exited = true;
                       });
    av->OnSysTrayAvODScanning();
    ASSERT_TRUE(exited);
    EXPECT_TRUE(scanning);
    QStringList boxes;
    for (const MessageBoxRequest& request : CMessageBoxDlg::TakeAnsweredRequests())
        boxes << request.text;
    EXPECT_TRUE(boxes.contains(QStringLiteral("Antivirus scan is still in progress and will be stopped.")))
        << boxes.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(app->IsClosing());
    EXPECT_FALSE(driveUnlocked());
}

// The road the README gives a simulated run: the signature script lays its
// database into the drive's partition, a returning user logs in, and the
// standard antivirus test file dropped on the partition goes at once. No
// notification area here: the notice reaches the user in a box beside the
// stand-in window.
TEST_F(AntivirusEndToEndTest, TheSignatureScriptsDatabaseFindsTheTestFileAndTheUserIsTold)
{
    prepareSettings();
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TBM_SIM_ROOT"), QString::fromStdString(world.root()));
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral(TBM_SOURCE_DIR "/scripts/av-test-signatures"),
                 {QString::fromLatin1(kSerial)});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    makeRun();
    logIn();
    EXPECT_NE(app->GetMainFrame()->GetSysTray()->StandInWindow(), nullptr);
    ASSERT_TRUE(waitUntil(
        [&]
        {
            return balloons->shown(
                {QStringLiteral("Real Time Scanning has been enabled\non the drive letter 'E:'")});
        },
        60000))
        << balloons->all().toStdString();

    // Every notice of the run from here on is confirmed as it comes.
    CMessageBoxDlg::TakeAnsweredRequests();
    for (int i = 0; i < 8; ++i)
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    const QString testFile = secure() + QStringLiteral("/eicar.com");
    ASSERT_TRUE(
        avtest::WriteFile(testFile, "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"));
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(testFile); }, 30000));
    QStringList told;
    EXPECT_TRUE(waitUntil(
        [&]
        {
            for (const MessageBoxRequest& request : CMessageBoxDlg::TakeAnsweredRequests())
                told << request.title + QLatin1Char('|') + request.text;
            return told.filter(QStringLiteral("Antivirus|Virus "))
                       .filter(QStringLiteral("detected in file E:\\eicar.com. The file is deleted."))
                       .size() == 1;
        },
        30000))
        << told.join(QStringLiteral(" / ")).toStdString();
    CMessageBoxDlg::ClearNextAnswers();
    app->GetMainFrame()->GetUnmountAction()->trigger();
    EXPECT_FALSE(driveUnlocked());
}

} // namespace
