// Device bring-up on the simulated host, every wait on a manual clock, and
// the drive's events afterwards across processes (tbm-sim eject and unplug).
#include "ApplicationTestSupport.h"
#include "CaseName.h"
#include "device/PropertyIndex.h"
#include "device/UsbAdapterLight.h"
#include "device/UsbAdapterLightPrivate.h"
#include "ui/AppUtilMessageBox.h"

#include "platform/Clock.h"
#include "platform/Volumes.h"

#include "sim/Drive.h"
#include "sim/Host.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace
{

using namespace tbmtest;

constexpr const char* kSerial = "TBBRINGUP001";

// The host's volumes with the drive type of one letter undetermined.
class UnknownTypeVolumes : public platform::Volumes
{
public:
    explicit UnknownTypeVolumes(std::shared_ptr<platform::Volumes> real) : real_(std::move(real)) {}
    std::uint32_t logicalDrives() override { return real_->logicalDrives(); }
    platform::DriveType driveType(const std::string& rootPath) override
    {
        std::string name;
        if (rootPath == "D:\\" || (real_->volumeNameForMountPoint("D:\\", name) && rootPath == name))
        {
            // The clock's time at the first and the last question.
            const std::uint64_t now = platform::Clock::instance().nowMs();
            if (!first)
                first = now;
            last = now;
            return platform::DriveType::Unknown;
        }
        return real_->driveType(rootPath);
    }
    bool volumeNameForMountPoint(const std::string& mountPoint, std::string& volumeName) override
    {
        return real_->volumeNameForMountPoint(mountPoint, volumeName);
    }
    bool listVolumes(std::vector<std::string>& names) override { return real_->listVolumes(names); }
    bool queryDosDevice(const std::string& dosName, std::string& target) override
    {
        return real_->queryDosDevice(dosName, target);
    }
    bool mountPaths(const std::string& volumeName, std::vector<std::string>& paths) override
    {
        return real_->mountPaths(volumeName, paths);
    }
    bool volumeInformation(const std::string& rootPath, platform::VolumeInformation& out) override
    {
        return real_->volumeInformation(rootPath, out);
    }
    bool freeSpace(const std::string& rootPath, std::uint64_t& freeBytes, std::uint64_t& totalBytes) override
    {
        return real_->freeSpace(rootPath, freeBytes, totalBytes);
    }
    std::string hostPath(const std::string& drivePath) override { return real_->hostPath(drivePath); }
    std::string drivePath(const std::string& hostPath) override { return real_->drivePath(hostPath); }

    std::atomic<std::uint64_t> first{0};
    std::atomic<std::uint64_t> last{0};

private:
    std::shared_ptr<platform::Volumes> real_;
};

std::shared_ptr<platform::Volumes> currentVolumes()
{
    platform::Volumes::instance();
    auto service = platform::Volumes::install(nullptr);
    platform::Volumes::install(service);
    return service;
}

class BringUpTest : public ApplicationFixture<>
{
protected:
    void SetUp() override
    {
        ApplicationFixture<>::SetUp();
        // The program's drive watcher lives from before the start-up to the
        // end; here from now on, on this test's world.
        UsbAdapterLightPrivate::AddRef();
        makeApp();
    }
    void TearDown() override
    {
        ApplicationFixture<>::TearDown();
        while (UsbAdapterLightPrivate::Release() > 0)
        {
        }
        platform::Clock::install(previousClock);
    }
    void plugDrive(char cd, char secure, const char* faults = nullptr)
    {
        sim::DriveSettings settings;
        settings.serial = kSerial;
        settings.cdLetter = cd;
        settings.secureLetter = secure;
        ASSERT_TRUE(world.addDrive(settings));
        if (faults)
        {
            ASSERT_TRUE(sim::drive::setFaults(kSerial, faults));
        }
    }
    // Boxes are answered through the seam; `answers` Ok answers are queued
    // after any the test queued itself.
    // The job's body on the test's thread, so that the manual clock moves
    // only with the bring-up's own waits.
    bool bringUp(const wchar_t* launch, int answers = 0)
    {
        for (int answer = 0; answer < answers; ++answer)
            CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        app->SetMacro(L"TBL_DEVICE_LAUNCH_PATH", launch);
        bound = true;
        return app->DoInitUsb2(nullptr);
    }
    QStringList boxTexts()
    {
        QStringList texts;
        for (const MessageBoxRequest& request : CMessageBoxDlg::TakeAnsweredRequests())
            texts << request.text;
        return texts;
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(200);
    std::shared_ptr<platform::Clock> previousClock = platform::Clock::install(clock);
};

struct LetterCase
{
    const char* name;
    char cd;
    char secure;
    const wchar_t* launch;
};

const LetterCase kLetterCases[] = {
    {"CdBeforeSecure", 'D', 'E', L"D:\\"},
    {"SecureBeforeCd", 'F', 'E', L"F:\\"},
    {"LowerCaseLaunch", 'G', 'H', L"g:\\TBMH"},
};

class BringUpLettersTest : public BringUpTest, public ::testing::WithParamInterface<LetterCase>
{
};

TEST_P(BringUpLettersTest, FindsTheSecurePartitionsLetterAndListensToTheDrive)
{
    const LetterCase& c = GetParam();
    plugDrive(c.cd, c.secure);
    ASSERT_TRUE(bringUp(c.launch)) << boxTexts().join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(app->GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER"), std::wstring(1, wchar_t(c.secure)) + L":");
    EXPECT_EQ(app->GetDeviceSerial(), kSerial);
    EXPECT_EQ(app->GetDeviceLetter(), wchar_t(c.secure));
    EXPECT_FALSE(app->DeviceQueryRemove(DEVICEHANDLE(c.secure))) << "the secure partition stays";
    EXPECT_TRUE(app->DeviceQueryRemove(DEVICEHANDLE(c.cd))) << "the CD partition may go";
}

// The whole bring-up as the start-up runs it: the job behind the progress
// dialog, on the machine's clock.
TEST_F(BringUpTest, TheJobBehindTheDialogAndItsFailureMessage)
{
    platform::Clock::install(previousClock);
    plugDrive('D', 'E');
    app->SetMacro(L"TBL_DEVICE_LAUNCH_PATH", L"D:\\");
    bound = true;
    ASSERT_TRUE(app->InitUsb()) << boxTexts().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(app->GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER"), L"E:");

    destroyApp();
    makeApp();
    app->SetMacro(L"TBL_DEVICE_LAUNCH_PATH", L"C:\\");
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_FALSE(app->InitUsb());
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], QStringLiteral("USB initialization failed."));
}

INSTANTIATE_TEST_SUITE_P(Letters, BringUpLettersTest, ::testing::ValuesIn(kLetterCases), tbmtest::CaseName());

TEST_F(BringUpTest, ALaunchFromAFixedDiskIsRefusedWithoutRetry)
{
    plugDrive('D', 'E');
    EXPECT_FALSE(bringUp(L"C:\\", 1));
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(
        texts[0].startsWith(QStringLiteral("This application can only run if is launched from the CD-ROM")));
    EXPECT_FALSE(app->IsMacroDefined(L"TBL_DEVICE_DOCUMENT_LETTER"));
}

TEST_F(BringUpTest, AnUndeterminedDriveTypeAsksAfterTenSecondsAndRetryStartsOver)
{
    plugDrive('D', 'E');
    auto volumes = std::make_shared<UnknownTypeVolumes>(currentVolumes());
    ScopedService<platform::Volumes, UnknownTypeVolumes> scoped{volumes};
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbRetry);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbAbort);
    EXPECT_FALSE(bringUp(L"D:\\"));
    const auto requests = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(requests.size(), 2);
    for (int question = 0; question < 2; ++question)
    {
        EXPECT_EQ(requests[question].buttons, AppUtil::MbRetry | AppUtil::MbAbort);
        EXPECT_TRUE(requests[question].text.contains(QStringLiteral("letter D: belongs to a CD-ROM drive")));
    }
    // Two rounds of ten seconds of re-reads, every 200 ms.
    EXPECT_GE(volumes->last - volumes->first, 2 * CTovarelBastynManagerApp::kCdCheckTimeoutMs - 400);
    EXPECT_LE(volumes->last - volumes->first, 2 * CTovarelBastynManagerApp::kCdCheckTimeoutMs + 400);
}

// A drive whose HID interface cannot be opened: the library gets no device
// list, and the bring-up ends at once with the time-out message.
TEST_F(BringUpTest, ADriveTheLibraryCannotOpenFailsWithoutWaiting)
{
    plugDrive('D', 'E', "openfail=1000");
    const std::uint64_t start = clock->nowMs();
    EXPECT_FALSE(bringUp(L"D:\\", 2));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral(
                              "The USB device timed out. Please try again by restarting the application.")});
    EXPECT_LT(clock->nowMs() - start, 120000u);
    EXPECT_FALSE(app->IsMacroDefined(L"TBL_DEVICE_DOCUMENT_LETTER"));
}

TEST_F(BringUpTest, NoDriveBehindTheCdWaitsTwoMinutesForItsLetters)
{
    // A CD volume of the host whose drive never shows: the CD check passes,
    // the letters never come.
    plugDrive('D', 'E');
    sim::host::unplug(kSerial);
    auto volumes = currentVolumes();
    struct CdOnly : UnknownTypeVolumes
    {
        using UnknownTypeVolumes::UnknownTypeVolumes;
        platform::DriveType driveType(const std::string&) override { return platform::DriveType::CdRom; }
        bool volumeNameForMountPoint(const std::string&, std::string& name) override
        {
            name = "\\\\?\\Volume{cd}\\";
            return true;
        }
    };
    ScopedService<platform::Volumes, CdOnly> scoped{std::make_shared<CdOnly>(volumes)};
    const std::uint64_t start = clock->nowMs();
    EXPECT_FALSE(bringUp(L"D:\\", 1));
    EXPECT_GE(clock->nowMs() - start, 120000u);
    EXPECT_LT(clock->nowMs() - start, 250000u);
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0],
              QStringLiteral("The USB device timed out. Please try again by restarting the application."));
}

// After the bring-up, the drive's events from other processes.
// The drive brought up and listened to, its store open, past the settling time.
class DriveUpTest : public BringUpTest
{
protected:
    void SetUp() override
    {
        BringUpTest::SetUp();
        plugDrive('D', 'E');
        ASSERT_TRUE(bringUp(L"D:\\"));
        ASSERT_EQ(app->GetPropertyBag()->Init(DeviceWrapper::Instance(), nullptr), S_OK);
        // Past the settling time after the arrival.
        clock->advance(20000);
    }
    int tool(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral(TBM_SIM_TOOL), arguments);
        EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }));
        return process.exitCode();
    }
};

class DriveEventsTest : public DriveUpTest, public ::testing::WithParamInterface<int>
{
};

TEST_F(DriveEventsTest, AnEjectOfTheDriveIsRefused)
{
    EXPECT_NE(tool({QStringLiteral("eject"), QString::fromLatin1(kSerial)}), 0);
    EXPECT_TRUE(sim::drive::status(kSerial)->plugged);
    EXPECT_FALSE(app->IsClosing());
}

// A lock the drive makes on its own (a server's password change) takes the
// secure partition's letter away while the drive stays: no unplug.
TEST_F(DriveEventsTest, ALockOfTheDrivesOwnIsFollowedNotTakenForAnUnplug)
{
    const char* password = DeviceDefaults::kDefaultUserPassword;
    app->GetLoginPassword().Set(password, std::strlen(password));
    ASSERT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr), S_OK);
    ASSERT_EQ(app->GetPartitionSession()->GetState(), SecurePartitionSession::Unlocked);
    ASSERT_TRUE(DWResult(DeviceWrapper::Instance()->Logout(0).release()).Succeeded());
    ASSERT_TRUE(
        waitUntil([&] { return app->GetPartitionSession()->GetState() == SecurePartitionSession::Locked; }));
    EXPECT_FALSE(app->IsClosing());
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
    EXPECT_TRUE(sim::drive::status(kSerial)->plugged);
}

enum UnplugCase
{
    Locked,
    UnlockedWarned,
    UnlockedSuppressed,
};

class UnplugTest : public DriveEventsTest
{
};

TEST_P(UnplugTest, EndsTheRunWarningOnlyWhenUnlocked)
{
    const int c = GetParam();
    if (c != Locked)
    {
        const char* password = DeviceDefaults::kDefaultUserPassword;
        app->GetLoginPassword().Set(password, std::strlen(password));
        ASSERT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr), S_OK);
    }
    if (c == UnlockedSuppressed)
        app->SetPopupsSuppressed(true);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_EQ(tool({QStringLiteral("unplug"), QString::fromLatin1(kSerial)}), 0);
    ASSERT_TRUE(waitUntil([&] { return app->IsClosing(); }));
    const auto requests = CMessageBoxDlg::TakeAnsweredRequests();
    if (c == UnlockedWarned)
    {
        ASSERT_EQ(requests.size(), 1);
        EXPECT_TRUE(
            requests[0].text.startsWith(QStringLiteral("Please close the application before unplugging")));
    }
    else
    {
        EXPECT_TRUE(requests.isEmpty());
    }
    EXPECT_EQ(app->GetPartitionSession()->GetState(),
              c == Locked ? SecurePartitionSession::Locked : SecurePartitionSession::DeviceGone);
}

INSTANTIATE_TEST_SUITE_P(States, UnplugTest, ::testing::Values(Locked, UnlockedWarned, UnlockedSuppressed),
                         [](const ::testing::TestParamInfo<int>& info)
                         {
                             return info.param == Locked           ? std::string("Locked")
                                    : info.param == UnlockedWarned ? std::string("UnlockedWarned")
                                                                   : std::string("UnlockedSuppressed");
                         });

TEST_F(DriveEventsTest, ALaterApplicationIsNeverReachedThroughAnEndedOne)
{
    // The ended application took itself off the drive watcher's listeners.
    destroyApp();
    makeApp();
    EXPECT_EQ(tool({QStringLiteral("unplug"), QString::fromLatin1(kSerial)}), 0);
    EXPECT_FALSE(app->IsClosing()) << "an application that never brought the drive up heard its removal";
}

// Hears the drive watcher's removals beside the application, after it.
class RemovalSpy : public ISimpleDeviceNotification
{
public:
    void DeviceArrived(DEVICEHANDLE) override {}
    void DeviceRemoved(DEVICEHANDLE) override { ++removals; }
    bool DeviceQueryRemove(DEVICEHANDLE) override { return true; }
    void DeviceChanged(DEVICEHANDLE) override {}
    std::atomic<int> removals{0};
};

// The application's end locks the drive; a box shown then runs an event loop
// that serves the drive's removal. It must no longer reach the application.
struct EndingRemovalCase
{
    const char* name;
    // Pulled out just before the end, unnoticed (no event served since):
    // both locks fail and the box's loop serves the removal. Else the drive
    // leaves during the lock itself.
    bool pulledBefore;
};

const EndingRemovalCase kEndingRemovalCases[] = {
    {"TheDriveLeavesDuringTheExitsLock", false},
    {"BothLocksFailOnADriveThatWasPulled", true},
};

class EndingRemovalTest : public DriveUpTest, public ::testing::WithParamInterface<EndingRemovalCase>
{
};

TEST_P(EndingRemovalTest, IsNotHeardByTheEndingApplication)
{
    const EndingRemovalCase& c = GetParam();
    const char* password = DeviceDefaults::kDefaultUserPassword;
    app->GetLoginPassword().Set(password, std::strlen(password));
    ASSERT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr), S_OK);
    RemovalSpy spy;
    UsbAdapterLight* watcher = UsbAdapterLight::Instance();
    watcher->AddListener(&spy);

    bool boxSeen = false;
    QElapsedTimer boxOpen;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout,
                     [&]
                     {
                         auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                         if (!box)
                             return;
                         if (!boxSeen)
                         {
                             boxSeen = true;
                             boxOpen.start();
                         }
                         // Once the removal was served (or it never comes), the user closes the box.
                         if (spy.removals > 0 || boxOpen.elapsed() > 20000)
                             box->reject();
                     });
    hand.start(20);
    if (c.pulledBefore)
        ASSERT_TRUE(sim::host::unplug(kSerial));
    else
        ASSERT_TRUE(sim::drive::setFaults(kSerial, "unplug=1"));
    destroyApp();
    hand.stop();
    watcher->RemoveListener(&spy);
    UsbAdapterLight::ReleaseInstance();
    EXPECT_TRUE(boxSeen) << "the lock did not fail";
    EXPECT_GT(spy.removals.load(), 0) << "the removal was not served while the box was open";
}

INSTANTIATE_TEST_SUITE_P(Cases, EndingRemovalTest, ::testing::ValuesIn(kEndingRemovalCases),
                         tbmtest::CaseName());

} // namespace
