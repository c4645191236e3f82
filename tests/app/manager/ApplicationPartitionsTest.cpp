// The secure-partition session and ChangePartitions on a simulated drive
// through the built device library, and with an in-process device where the
// drive cannot show the case (a slow unlock).
#include "../../common/device/FakeHiddenDevice.h"
#include "ApplicationTestSupport.h"
#include "CaseName.h"
#include "device/PropertyIndex.h"
#include "ui/AppUtilMessageBox.h"

#include "platform/VolumeControl.h"
#include "platform/Volumes.h"

#include "sim/Drive.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace
{

using namespace tbmtest;

// The service in use, made when none was yet, left in its place.
std::shared_ptr<platform::VolumeControl> current()
{
    platform::VolumeControl::instance();
    // Installing a service returns the one it replaces. That is the way to get hold of it, so it
    // is taken out and put straight back.
    auto service = platform::VolumeControl::install(nullptr);
    platform::VolumeControl::install(service);
    return service;
}

constexpr const char* kSerial = "TBAPPTEST001";
// The result of ChangePartitions when the drive refuses the password.
constexpr HRESULT kWrongPassword = static_cast<HRESULT>(0x80040364u);

// The machine's volume service, noting each call together with whether the
// drive was unlocked at that moment.
class RecordingVolumes : public platform::VolumeControl
{
public:
    // Fetched during construction, before ScopedService puts this object in place; afterwards
    // current() would return the recorder itself and forwarding would never end.
    RecordingVolumes() : real_(current()) {}

    // The comma operator runs the note first and the real call second, so the recorded state is
    // the one the call met, not the one it left behind.
    bool lock(const std::string& drive) override { return note("lock", drive), real_->lock(drive); }
    bool unlock(const std::string& drive) override { return real_->unlock(drive); }
    bool dismount(const std::string& drive) override { return real_->dismount(drive); }
    bool eject(const std::string& drive) override { return note("eject", drive), real_->eject(drive); }
    bool flush(const std::string& drive) override { return note("flush", drive), real_->flush(drive); }
    bool format(const std::string& drive, const std::string& fileSystem, const std::string& label,
                const std::function<bool(int)>& progress) override
    {
        return real_->format(drive, fileSystem, label, progress);
    }
    bool runFormatCommand(const std::vector<std::string>& arguments, int& exitCode) override
    {
        return real_->runFormatCommand(arguments, exitCode);
    }

    // "flush E: unlocked", "lock E: locked", ...
    std::vector<std::string> calls;

private:
    void note(const char* what, const std::string& drive)
    {
        // The state comes from the simulated drive and not from the session under test. A drive
        // that gives no status is noted as locked.
        const auto status = sim::drive::status(kSerial);
        calls.push_back(std::string(what) + " " + drive +
                        (status && status->unlocked ? " unlocked" : " locked"));
    }
    std::shared_ptr<platform::VolumeControl> real_;
};

class ApplicationPartitionsTest : public ApplicationFixture<>
{
protected:
    void SetUp() override
    {
        ApplicationFixture<>::SetUp();
        makeApp();
        openDrive(kSerial);
        app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"E:");
    }

    // Fills the application's login buffer, which is where the session takes its password from. It
    // therefore has to be called before each unlock that needs another password.
    void setPassword(const char* password) { app->GetLoginPassword().Set(password, std::strlen(password)); }
    // The number of commands the simulated drive has taken so far. An equal count before and after
    // a step proves that the step sent nothing. The drive has to be plugged in, as its status is
    // used unchecked.
    std::uint64_t commands() { return sim::drive::status(kSerial)->commands; }
    // Asks the drive itself, so that a session whose own state has drifted from the drive can be
    // caught.
    bool driveUnlocked() { return sim::drive::status(kSerial)->unlocked; }
    SecurePartitionSession& session() { return *app->GetPartitionSession(); }
};

TEST_F(ApplicationPartitionsTest, UnlockWithTheRightPasswordMountsTheSecureVolumeOnce)
{
    setPassword("wrong password");
    EXPECT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr), kWrongPassword);
    EXPECT_EQ(session().GetState(), SecurePartitionSession::Locked);
    EXPECT_FALSE(driveUnlocked());

    // The same session is used after the refusal: a wrong password must leave it in Locked and
    // ready for another try.
    setPassword(DeviceDefaults::kDefaultUserPassword);
    EXPECT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr), S_OK);
    EXPECT_EQ(session().GetState(), SecurePartitionSession::Unlocked);
    EXPECT_FALSE(platform::Volumes::instance().hostPath("E:").empty()) << "the secure volume arrived";

    // The count is taken after the first unlock, so only commands caused by the second one would
    // show.
    const std::uint64_t before = commands();
    EXPECT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr), S_OK);
    EXPECT_EQ(commands(), before) << "a second unlock reaches no device";
}

TEST_F(ApplicationPartitionsTest, LockFlushesTheVolumeWhileTheDriveStillTakesWrites)
{
    ScopedService<platform::VolumeControl, RecordingVolumes> volumes{std::make_shared<RecordingVolumes>()};
    setPassword(DeviceDefaults::kDefaultUserPassword);
    ASSERT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr), S_OK);
    // Set to false first, so the "true" read at the end can only come from the lock.
    ASSERT_EQ(app->GetPropertyBag()->SetBoolProperty(PRIVATE_CLOSED_GRACEFULL, L"false"), S_OK);

    EXPECT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGOUT, nullptr), S_OK);
    EXPECT_EQ(session().GetState(), SecurePartitionSession::Locked);
    EXPECT_FALSE(driveUnlocked());
    ASSERT_FALSE(volumes->calls.empty());
    // The flush has to be the first volume call and has to find the drive unlocked. After the lock
    // the cached writes would have nowhere to go.
    EXPECT_EQ(volumes->calls.front(), "flush E: unlocked");
    std::wstring closed;
    app->GetPropertyBag()->GetStringProperty(PRIVATE_CLOSED_GRACEFULL, closed);
    EXPECT_EQ(closed, L"true");
}

TEST_F(ApplicationPartitionsTest, LockOfALockedSessionSendsNothingButStillEjectsAndMarksTheClose)
{
    ScopedService<platform::VolumeControl, RecordingVolumes> volumes{std::make_shared<RecordingVolumes>()};
    const std::uint64_t before = commands();
    // Called on the session directly, both locks report success without a single command, because
    // there is nothing left to lock.
    EXPECT_TRUE(session().Logout().Succeeded());
    EXPECT_TRUE(session().ForceLogout().Succeeded());
    EXPECT_EQ(commands(), before);

    // Through ChangePartitions the work around the lock is still done, in both modes: the eject is
    // tried and the closing mark is written. The mark is reset in each round, so one mode cannot
    // pass on the result of the other.
    for (int mode : {CTovarelBastynManagerApp::CP_LOGOUT, CTovarelBastynManagerApp::CP_FORCE_LOGOUT})
    {
        ASSERT_EQ(app->GetPropertyBag()->SetBoolProperty(PRIVATE_CLOSED_GRACEFULL, L"false"), S_OK);
        EXPECT_EQ(app->ChangePartitions(mode, nullptr), S_OK);
        std::wstring closed;
        app->GetPropertyBag()->GetStringProperty(PRIVATE_CLOSED_GRACEFULL, closed);
        EXPECT_EQ(closed, L"true");
    }
    // One entry for each mode. The two direct session calls above add none.
    EXPECT_EQ(volumes->calls, (std::vector<std::string>{"lock E: locked", "lock E: locked"}))
        << "the eject was tried (a locked drive has no volume to lock); nothing was flushed";
}

TEST_F(ApplicationPartitionsTest, AfterRemovalNothingReachesTheDeviceAndNoBoxIsShown)
{
    setPassword(DeviceDefaults::kDefaultUserPassword);
    ASSERT_TRUE(session().Login().Succeeded());
    // The simulated drive stays plugged in and unlocked; only the session is told that it has
    // gone. The silence checked below thus comes from the session's state, and the command count
    // can still be read.
    session().MarkDeviceRemoved();
    EXPECT_EQ(session().GetState(), SecurePartitionSession::DeviceGone);

    const std::uint64_t before = commands();
    EXPECT_TRUE(session().Logout().Succeeded());
    EXPECT_TRUE(session().ForceLogout().Succeeded());
    // Closing the application normally locks an open session. Here it must neither send a command
    // nor complain.
    destroyApp();
    EXPECT_EQ(commands(), before);
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
}

// Both locks fail when the drive went away unnoticed: the user is asked to
// replug it, unless pop-ups are suppressed.
class SessionCloseTest : public ApplicationPartitionsTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SessionCloseTest, AFailedCloseAsksForAReplugUnlessPopupsAreSuppressed)
{
    const bool suppressed = GetParam();
    app->SetPopupsSuppressed(suppressed);
    setPassword(DeviceDefaults::kDefaultUserPassword);
    ASSERT_TRUE(session().Login().Succeeded());
    // Nobody tells the session about this unplug, so it still counts itself as unlocked. Closing
    // the application therefore tries to lock a drive that no longer answers.
    ASSERT_TRUE(sim::host::unplug(kSerial));

    // Queued before the application closes, since the box appears inside destroyApp and has to be
    // answered there.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    destroyApp();
    const auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
    if (suppressed)
    {
        EXPECT_TRUE(boxes.isEmpty());
        return;
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front().title, QStringLiteral("Error"));
    EXPECT_EQ(boxes.front().text,
              QStringLiteral(
                  "Failed to properly close the secure partition.\nPlease unplug and replug the device."));
}

INSTANTIATE_TEST_SUITE_P(Popups, SessionCloseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? std::string("Suppressed") : std::string("Shown"); });

// A password change logs out and in again on the drive; the partition's
// removal that this causes reaches the session while the change runs.
struct PasswordChangeCase
{
    std::string name;
    bool heldBefore;    // the session unlocked the partition before the change
    bool unlockedAfter; // the drive is unlocked when the change ends
    HRESULT result;
    // Passed to RunPasswordChange as its second argument. It decides whether a session that held
    // the partition may count as unlocked again after a successful change.
    bool keepsLockState; // the change, when it succeeds, leaves the drive as it found it
    int state;           // the session's, after the change
};

class PasswordChangeSessionTest : public ApplicationPartitionsTest,
                                  public ::testing::WithParamInterface<PasswordChangeCase>
{
};

TEST_P(PasswordChangeSessionTest, TheSessionFollowsTheDriveAcrossTheChange)
{
    const PasswordChangeCase& c = GetParam();
    DeviceWrapper* device = DeviceWrapper::Instance();
    const char* factory = DeviceDefaults::kDefaultUserPassword;
    const int factoryLength = int(std::strlen(factory));
    setPassword(factory);
    if (c.heldBefore)
    {
        ASSERT_TRUE(session().Login().Succeeded());
    }

    // The function passed in plays the password change. It talks to the device directly, past the
    // session, as a real change does when it logs in and out, and its result is handed back by
    // RunPasswordChange.
    const HRESULT result = app->RunPasswordChange(
        [&]
        {
            DWStatusPtr in = device->Login(factory, factoryLength);
            EXPECT_TRUE(in && in->IsOk());
            DWStatusPtr out = device->Logout(0);
            EXPECT_TRUE(out && out->IsOk());
            // The partition's removal notice, heard while the drive is locked.
            session().FollowDrive(app->IsSecurePartitionMounted());
            // Without this second login the drive stays as the logout left it, which is the state
            // of the two cases that end locked.
            if (c.unlockedAfter)
            {
                DWStatusPtr again = device->Login(factory, factoryLength);
                EXPECT_TRUE(again && again->IsOk());
            }
            return c.result;
        },
        c.keepsLockState);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(session().GetState(), c.state);
    // The session's state and the drive's are checked separately, because in the
    // NotHeldIsNotTakenOver case they differ: the drive is unlocked while the session is Locked.
    ASSERT_EQ(driveUnlocked(), c.unlockedAfter);

    if (c.heldBefore)
    {
        // Also holds for the cases that already ended locked: locking a locked session still
        // returns S_OK.
        EXPECT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGOUT, nullptr), S_OK);
        EXPECT_FALSE(driveUnlocked()) << "the end of the run locks the drive";
        return;
    }
    // A drive unlocked by someone else's change is not this session's: its
    // unlock still asks the drive for the password.
    const std::uint64_t before = commands();
    EXPECT_TRUE(session().Login().Succeeded());
    // A higher count shows that the login went to the drive. Had the session taken over the
    // unlocked state, it would have succeeded without asking for the password.
    EXPECT_GT(commands(), before);
    EXPECT_TRUE(session().Logout().Succeeded());
    EXPECT_FALSE(driveUnlocked());
}

// In the first case the session hears of the removal half-way and must still end Unlocked, because
// the change succeeded and keeps the lock state. A failed change, or one that does not keep the
// state, ends Locked. A session that held nothing stays Locked although the drive is open.
INSTANTIATE_TEST_SUITE_P(Changes, PasswordChangeSessionTest,
                         ::testing::Values(PasswordChangeCase{"HeldAndUnlockedAgain", true, true, S_OK, true,
                                                              SecurePartitionSession::Unlocked},
                                           // A change the drive refused half-way, the host showing the lock.
                                           PasswordChangeCase{"HeldAndLeftLocked", true, false, E_FAIL, true,
                                                              SecurePartitionSession::Locked},
                                           // An administrator password set anew ends with the drive locked.
                                           PasswordChangeCase{"HeldAndLockedByTheChange", true, false, S_OK,
                                                              false, SecurePartitionSession::Locked},
                                           PasswordChangeCase{"NotHeldIsNotTakenOver", false, true, S_OK,
                                                              true, SecurePartitionSession::Locked}),
                         CaseName());

// A device whose unlock waits until the test lets it go.
class SlowUnlockDevice : public storetest::FakeHiddenDevice
{
public:
    DWStatusPtr Login(const char*, int) override
    {
        // Reports that the unlock has reached the device, then blocks until the test fulfils the
        // other promise. A promise can be fulfilled only once, so each device object serves a
        // single Login.
        entered.set_value();
        released.get_future().wait();
        return DWStatusPtr(new ProxyStatus(0, ""));
    }
    std::promise<void> entered;
    std::promise<void> released;
};

TEST(SecurePartitionSessionTest, ARemovalNoticeDuringAnUnlockWaitsForIt)
{
    SlowUnlockDevice device;
    DeviceWrapper::Instance()->AttachObject(&device);
    PasswordBuffer password;
    password.Set("secret", 6);
    {
        // The inner block ends the session before the device is unloaded. The two futures are
        // declared after the session and so go first; as they come from std::async, their
        // destructors wait for the threads still using it.
        SecurePartitionSession session(password, [] { return true; });
        // The async policy forces a thread of its own. A deferred call would run only at get() and
        // this test would wait for ever on the next line.
        auto unlock = std::async(std::launch::async, [&session] { return session.Login().Succeeded(); });
        // Waits until the unlock is inside the device; otherwise the removal notice could arrive
        // first and there would be nothing to wait for.
        device.entered.get_future().wait();
        auto removal = std::async(std::launch::async, [&session] { session.MarkDeviceRemoved(); });
        EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
            << "the notice waits while the device works";
        device.released.set_value();
        EXPECT_TRUE(unlock.get());
        removal.get();
        // The notice takes effect after the unlock, so the finished unlock must not overwrite it
        // with Unlocked.
        EXPECT_EQ(session.GetState(), SecurePartitionSession::DeviceGone);
    }
    DeviceWrapper::Instance()->Unload();
}

// A device whose lock waits until the test lets it go, noting any read of
// its letters meanwhile: the library refreshes its drive records inside the lock.
class SlowLockDevice : public storetest::FakeHiddenDevice
{
public:
    DWStatusPtr Login(const char*, int) override { return DWStatusPtr(new ProxyStatus(0, "")); }
    DWStatusPtr Logout(int) override
    {
        // Raised before the test is told that the lock has begun and lowered before the call
        // returns, so exactly the reads that fall within the lock are caught.
        locking = true;
        entered.set_value();
        released.get_future().wait();
        locking = false;
        return DWStatusPtr(new ProxyStatus(0, ""));
    }
    DWStatusPtr GetPublicMountPoint(char* out, int* length) override
    {
        // Only noted here, not failed, since the call may come from another thread; the test looks
        // at the flag when both threads are done.
        if (locking)
            readWhileLocking = true;
        std::strcpy(out, "D:");
        *length = 3;
        return DWStatusPtr(new ProxyStatus(0, ""));
    }
    // Both flags are atomic because the locking thread and the one following the removal may touch
    // them at the same time.
    std::atomic<bool> locking{false};
    std::atomic<bool> readWhileLocking{false};
    std::promise<void> entered;
    std::promise<void> released;
};

class RemovalCheckTest : public ApplicationFixture<>
{
};

TEST_F(RemovalCheckTest, ARemovalNoticeReadsTheDriveOnlyAfterALockUnderWay)
{
    SlowLockDevice device;
    DeviceWrapper::Instance()->AttachObject(&device);
    makeApp();
    app->GetLoginPassword().Set("secret", 6);
    SecurePartitionSession& session = *app->GetPartitionSession();
    ASSERT_TRUE(session.Login().Succeeded());
    auto lock = std::async(std::launch::async, [&session] { return session.Logout().Succeeded(); });
    // From here on the lock is known to be held up in the device, so the check started next is
    // sure to fall in the middle of it.
    device.entered.get_future().wait();
    auto check = std::async(std::launch::async, [this] { return app->FollowDriveOnRemoval('E'); });
    // A timeout is the wanted outcome: after 50 ms the check must still be waiting for the lock.
    EXPECT_EQ(check.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the check waits while the drive locks";
    device.released.set_value();
    EXPECT_TRUE(lock.get());
    // Lets the check finish, including any reads it does after the lock, before the flag is looked
    // at.
    check.get();
    EXPECT_FALSE(device.readWhileLocking) << "the drive's letters were read in the middle of the lock";
    // The application and its session go before the device they use is unloaded, and the local
    // device object outlives both.
    destroyApp();
    DeviceWrapper::Instance()->Unload();
}

} // namespace
