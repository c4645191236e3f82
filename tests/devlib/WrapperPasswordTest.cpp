// The loaded library's password operations against a simulated drive: login
// outcomes, the length rule, every change operation with the lock state it
// leaves, reset, and the password settings.
#include "LibraryFixture.h"

#include "sim/Drive.h"
#include "sim/Host.h"

#include <cstdlib>

using namespace devlibtest;

namespace
{

const char* const kSerial = "SIMP0001";
const std::string kUser = DeviceDefaults::kDefaultUserPassword;
const std::string kAdmin = DeviceDefaults::kDefaultAdminPassword;

class WrapperPasswordTest : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_TRUE(world.addDrive(kSerial));
        w = make();
        bringUp(w);
    }

    // The wrapper takes lengths as int and without the terminator, so "first-pass" counts as 10.
    static int len(const std::string& s) { return static_cast<int>(s.size()); }
    // Asks the simulator and not the library, so a test can see the real lock state even when the
    // library's own answer is what is being tested.
    bool unlocked() { return sim::drive::status(kSerial)->unlocked; }
    Status login(const std::string& p) { return take(w->Login(p.c_str(), len(p))); }
    Status mpLogin(const std::string& p) { return take(w->MPLogin(p.c_str(), len(p))); }
    Status logout() { return take(w->Logout(0)); }

    // The drive refuses the Nth command from now; a refused command is not
    // sent again.
    void refuseNextCommand(int nth = 1)
    {
        // Counting starts at 1, so 1 hits the very next command and 2 lets one pass. A failed
        // ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(sim::drive::setFaults(kSerial, "refuse=" + std::to_string(nth)));
    }
    // Called before the checks that follow a failure, so that their logins and logouts are not hit
    // by a fault still waiting for its command.
    void stopRefusing() { sim::drive::setFaults(kSerial, ""); }

    IDeviceWrapperVegaFormat* w = nullptr;
};

TEST_F(WrapperPasswordTest, LoginRightWrongRefusedAndLengthRule)
{
    Status s = login("wrong-password");
    // Code 20 means the login was carried out and the drive stayed locked. A login command that
    // the drive refuses gives 11 instead, as the next step shows.
    EXPECT_EQ(s.code, 20);
    EXPECT_EQ(s.text, "DWVega: Login: device locked");
    EXPECT_FALSE(unlocked());

    refuseNextCommand();
    s = login(kUser);
    stopRefusing();
    EXPECT_EQ(s.code, 11);
    EXPECT_EQ(s.text, "DWVega: Login: DoAuthUser failed");
    EXPECT_FALSE(unlocked());

    s = login(kUser);
    EXPECT_TRUE(s.ok) << s.text;
    EXPECT_EQ(s.code, 0);
    EXPECT_TRUE(unlocked());

    // The drive is unlocked by now, and the count shows that the length rule is applied before
    // anything is sent, whatever the lock state.
    const std::uint64_t before = sim::drive::status(kSerial)->commands;
    s = take(w->Login("", 0));
    EXPECT_EQ(s.code, 21);
    EXPECT_EQ(s.text, "DWVEGA: Input password too short.\nExpected minimum password length = 1");
    s = login(std::string(128, 'a'));
    EXPECT_EQ(s.code, 22);
    EXPECT_EQ(s.text, "DWVEGA: Input password too long.\nExpected maximum password length = 127");
    EXPECT_EQ(sim::drive::status(kSerial)->commands, before) << "a refused length sends nothing";
    // 127 letters are just within the limit, yet they are not the password. Login reports success
    // on a drive that is already unlocked, so a test must log out first if a login is to prove a
    // password.
    EXPECT_EQ(login(std::string(127, 'a')).code, 0) << "an unlocked drive stays unlocked";
}

TEST_F(WrapperPasswordTest, MasterLoginAndLogout)
{
    EXPECT_EQ(mpLogin("nope").code, 20);
    // The master login has no minimum length: an empty password gives the drive's own 20, where
    // Login would answer 21.
    EXPECT_EQ(mpLogin("").code, 20) << "the suffix alone is sent";
    ASSERT_TRUE(mpLogin(kAdmin).ok);
    EXPECT_TRUE(unlocked());
    ASSERT_TRUE(take(w->Logout(1)).ok);
    EXPECT_FALSE(unlocked());
}

TEST_F(WrapperPasswordTest, LogoutDoesNotTakeAnUnreadableStateForALock)
{
    ASSERT_TRUE(login(kUser).ok);
    // UnAuth passes; the state query that follows is refused.
    ASSERT_TRUE(sim::drive::setFaults(kSerial, "refuse=2"));
    // Logout sends two commands and needs both. With the state query refused, it must report 12,
    // even though the UnAuth before it went through.
    const Status s = logout();
    EXPECT_EQ(s.code, 12);
    EXPECT_FALSE(s.ok);
}

TEST_F(WrapperPasswordTest, ChangePasswordKeepsTheLockState)
{
    // Locked: ends locked, under the new password.
    Status s = take(w->ChangePassword("", 0, "first-pass", 10));
    // The empty old password stands for the factory user password, so a length of 0 is accepted
    // here although Login refuses it.
    ASSERT_TRUE(s.ok) << s.text;
    EXPECT_FALSE(unlocked());
    EXPECT_EQ(login(kUser).code, 20);
    // Unlocked: ends unlocked.
    ASSERT_TRUE(login("first-pass").ok);
    // The old password has no limit of its own; the login with it has.
    const std::string longOld(200, 'x');
    // The length rule applies to the old password even on an unlocked drive: 200 letters exceed
    // 127, and the error is 22, not the 9 of a refused change.
    s = take(w->ChangePassword(longOld.c_str(), len(longOld), "second", 6));
    EXPECT_EQ(s.code, 22);
    EXPECT_TRUE(unlocked());
    // A login on an unlocked drive would accept any password of valid length, so it cannot catch
    // this one. The change command itself has to fail.
    s = take(w->ChangePassword("not-the-one", 11, "second", 6));
    EXPECT_EQ(s.code, 9) << "the drive refuses a wrong old password";
    EXPECT_TRUE(unlocked());
    s = take(w->ChangePassword("first-pass", 10, "second", 6));
    ASSERT_TRUE(s.ok) << s.text;
    EXPECT_TRUE(unlocked());
    // Without this logout the login below would succeed with any password and prove nothing about
    // "second".
    ASSERT_TRUE(logout().ok);
    EXPECT_TRUE(login("second").ok);
}

TEST_F(WrapperPasswordTest, FailedChangeOnALockedDriveLocksItAgain)
{
    // The login with the old password unlocks; the change itself is refused.
    refuseNextCommand(5);
    // The change is the fifth command of this call. If the commands before it grow or shrink in
    // number, the refusal hits another step and the test no longer covers this case.
    const Status s = take(w->ChangePassword(kUser.c_str(), len(kUser), "newpass", 7));
    stopRefusing();
    EXPECT_EQ(s.code, 9) << s.text;
    EXPECT_FALSE(unlocked()) << "a failed change leaves a locked drive locked";
    EXPECT_TRUE(login(kUser).ok) << "the password is unchanged";
}

TEST_F(WrapperPasswordTest, SetPasswordAndSetMasterPassword)
{
    // The drive is still locked, and SetPassword takes no old password to unlock it with. It
    // therefore depends on an earlier login.
    Status s = take(w->SetPassword("mine", 4));
    EXPECT_EQ(s.code, 2);
    EXPECT_EQ(s.text, "DWVega: SetPassword: ERROR - Login first !!!");

    ASSERT_TRUE(login(kUser).ok);
    // Refused here with 24. The same call succeeds further down, after SetPassword has replaced
    // the factory user password and locked the drive.
    s = take(w->SetMasterPassword("boss", 4));
    EXPECT_EQ(s.code, 24);
    EXPECT_TRUE(sim::drive::status(kSerial)->adminIsFactory);

    s = take(w->SetPassword("mine", 4));
    ASSERT_TRUE(s.ok) << s.text;
    EXPECT_FALSE(unlocked()) << "SetPassword ends with a logout";
    EXPECT_FALSE(sim::drive::status(kSerial)->userIsFactory);

    // Starts from the locked drive that SetPassword left and ends unlocked, so the logout below is
    // needed before the master password can be tested by a login.
    s = take(w->SetMasterPassword("boss", 4));
    ASSERT_TRUE(s.ok) << s.text;
    EXPECT_TRUE(unlocked()) << "the administrator stays logged in, as the set-up relies on";
    EXPECT_FALSE(sim::drive::status(kSerial)->adminIsFactory);
    ASSERT_TRUE(logout().ok);
    EXPECT_EQ(mpLogin(kAdmin).code, 20);
    EXPECT_TRUE(mpLogin("boss").ok);
}

TEST_F(WrapperPasswordTest, ChangeMasterPasswordLeavesALockedDriveUnlocked)
{
    Status s = take(w->ChangeMasterPassword("bad", 3, "boss2", 5));
    EXPECT_EQ(s.code, 20);
    EXPECT_FALSE(unlocked());
    // Starts locked and ends unlocked, unlike ChangePassword and MPChangeUP, which restore the
    // state they found. Callers that want a locked drive must log out themselves.
    s = take(w->ChangeMasterPassword(kAdmin.c_str(), len(kAdmin), "boss2", 5));
    ASSERT_TRUE(s.ok) << s.text;
    EXPECT_TRUE(unlocked());
    s = take(w->ChangeMasterPassword("boss2", 5, "boss3", 5));
    ASSERT_TRUE(s.ok) << s.text;
    EXPECT_TRUE(unlocked());
    // Locks the drive so that the login with "boss3" really tests the password after two changes
    // in a row.
    ASSERT_TRUE(logout().ok);
    EXPECT_TRUE(mpLogin("boss3").ok);
}

TEST_F(WrapperPasswordTest, ChangeMasterPasswordNeverReportsSuccessWithThePasswordUnchanged)
{
    // Unlocked when asked first; the lock-state query before the change is
    // refused, so the change is never sent.
    ASSERT_TRUE(mpLogin(kAdmin).ok);
    // The first command is the lock-state query that finds the drive unlocked; the second is the
    // query made just before the change.
    refuseNextCommand(2);
    const Status s = take(w->ChangeMasterPassword(kAdmin.c_str(), len(kAdmin), "boss2", 5));
    stopRefusing();
    EXPECT_EQ(s.code, 10) << s.text;
    EXPECT_FALSE(s.ok);
    // Read from the simulator, because the library's answer is the very thing under test.
    EXPECT_TRUE(sim::drive::status(kSerial)->adminIsFactory) << "the password is unchanged";
}

TEST_F(WrapperPasswordTest, MPChangeUPReplacesTheUserPasswordAndKeepsTheLockState)
{
    // The user password is replaced on the administrator's word alone; the old user password is
    // not passed. The drive starts locked here and unlocked in the second call, and each state
    // must be kept.
    Status s = take(w->MPChangeUP(kAdmin.c_str(), len(kAdmin), "fresh", 5));
    ASSERT_TRUE(s.ok) << s.text;
    EXPECT_FALSE(unlocked());
    EXPECT_EQ(login(kUser).code, 20);
    ASSERT_TRUE(login("fresh").ok);

    s = take(w->MPChangeUP(kAdmin.c_str(), len(kAdmin), "fresher", 7));
    ASSERT_TRUE(s.ok) << s.text;
    EXPECT_TRUE(unlocked());

    // A wrong administrator password shows up as 13 from the replacement step, not as the 20 of a
    // failed login.
    s = take(w->MPChangeUP("wrong", 5, "other", 5));
    EXPECT_EQ(s.code, 13);
    EXPECT_EQ(s.text, "DWVega: MPChangeUP: AddUserPassword failed");
    ASSERT_TRUE(logout().ok);
    EXPECT_TRUE(login("fresher").ok) << "a failed replacement leaves the password alone";
}

TEST_F(WrapperPasswordTest, MPChangeUPNeverReportsSuccessWithThePasswordUnchanged)
{
    // The first lock-state query is refused on an unlocked drive: it must
    // not pass for "locked" and end in a success that changed nothing.
    ASSERT_TRUE(login(kUser).ok);
    ASSERT_TRUE(sim::drive::setFaults(kSerial, "refuse=1"));
    // Success is expected despite the refused query. The logout and login that follow check that
    // it was earned, since the login then starts from a locked drive.
    Status s = take(w->MPChangeUP(kAdmin.c_str(), len(kAdmin), "fresh", 5));
    ASSERT_TRUE(s.ok) << s.text;
    ASSERT_TRUE(logout().ok);
    EXPECT_TRUE(login("fresh").ok) << "the success means the password changed";
    ASSERT_TRUE(logout().ok);

    // The drive cannot be locked: UnAuth is refused.
    ASSERT_TRUE(login("fresh").ok);
    // The query is the first command and UnAuth the second, so this call learns that the drive is
    // unlocked and then fails to lock it.
    refuseNextCommand(2);
    s = take(w->MPChangeUP(kAdmin.c_str(), len(kAdmin), "fresher", 7));
    stopRefusing();
    EXPECT_FALSE(s.ok);
    // Needed because the drive may still be unlocked after the failure, and a login would then
    // succeed whatever the password.
    ASSERT_TRUE(logout().ok);
    EXPECT_TRUE(login("fresh").ok) << "the password is unchanged";
}

TEST_F(WrapperPasswordTest, ResetAndCleanAndSetMasterPasswordLeaveTheDriveLocked)
{
    // Both passwords are moved away from their factory values first, so that the factory flags
    // checked below can only come from the calls under test.
    ASSERT_TRUE(take(w->ChangePassword("", 0, "mine", 4)).ok);
    ASSERT_TRUE(take(w->ChangeMasterPassword(kAdmin.c_str(), len(kAdmin), "boss", 4)).ok);

    // Needs neither of the current passwords. It puts the user password back to the factory one
    // and makes "chief" the administrator password.
    Status s = take(w->CleanAndSetMasterPassword("chief", 5));
    ASSERT_TRUE(s.ok) << s.text;
    EXPECT_FALSE(unlocked());
    EXPECT_TRUE(sim::drive::status(kSerial)->userIsFactory);
    EXPECT_TRUE(mpLogin("chief").ok);
    ASSERT_TRUE(logout().ok);

    // Runs on a locked drive and without a password. Unlike the call above, it returns the
    // administrator password to the factory value as well.
    s = take(w->Reset());
    ASSERT_TRUE(s.ok) << s.text;
    EXPECT_FALSE(unlocked());
    EXPECT_TRUE(sim::drive::status(kSerial)->adminIsFactory);
    EXPECT_TRUE(sim::drive::status(kSerial)->userIsFactory);
    // A new password falls under the same minimum of one character as a login, and gives the same
    // code.
    EXPECT_EQ(take(w->CleanAndSetMasterPassword("", 0)).code, 21);
}

TEST_F(WrapperPasswordTest, PasswordsWithoutASessionFail)
{
    // Made but not brought up, so it has no session. SetPassword tells this case apart from a
    // locked drive by its text, while Login answers 11 as for a refused command.
    auto* fresh = make();
    EXPECT_EQ(take(fresh->SetPassword("mine", 4)).text,
              "DWVega: SetPassword: ERROR - session is not open !!!");
    EXPECT_EQ(take(fresh->Login(kUser.c_str(), len(kUser))).code, 11);
}

// Factory passwords and the suffix come from settings; a drive made with
// other values answers only a wrapper configured alike.
class WrapperSettingsTest : public LibraryTest
{
protected:
    // Environment variables belong to the whole process. Left in place, they would change the
    // defaults for later tests; the teardown also runs when an ASSERT has ended the test early.
    void TearDown() override
    {
        ::unsetenv("TBM_DEFAULT_ADMIN_PASSWORD");
        ::unsetenv("TBM_DEFAULT_USER_PASSWORD");
        ::unsetenv("TBM_ADMIN_SUFFIX");
        LibraryTest::TearDown();
    }
};

TEST_F(WrapperSettingsTest, FactoryPasswordsAndSuffixFollowTheSettings)
{
    // The drive gets the same three values as the environment below. One that differs would make a
    // login fail.
    sim::DriveSettings settings;
    settings.serial = kSerial;
    settings.factoryAdminPassword = "otheradmin";
    settings.factoryUserPassword = "otheruser";
    settings.adminSuffix = "q";
    ASSERT_TRUE(world.addDrive(settings));
    ::setenv("TBM_DEFAULT_ADMIN_PASSWORD", "otheradmin", 1);
    ::setenv("TBM_DEFAULT_USER_PASSWORD", "otheruser", 1);
    ::setenv("TBM_ADMIN_SUFFIX", "q", 1);
    // Made only after the variables are set, so they are in place whenever the library reads them.
    // The changed suffix below is likewise tried on a new wrapper.
    auto* w = make();
    bringUp(w);
    EXPECT_TRUE(take(w->MPLogin("otheradmin", 10)).ok);
    ASSERT_TRUE(take(w->Logout(0)).ok);
    ASSERT_TRUE(take(w->ChangePassword("", 0, "mine", 4)).ok)
        << "the empty old password is the configured default";
    Status s = take(w->Reset());
    ASSERT_TRUE(s.ok) << s.text;
    // The flags compare with this drive's own factory values, so they hold only if Reset used
    // "otheradmin" and "otheruser" and not the built-in passwords.
    EXPECT_TRUE(sim::drive::status(kSerial)->adminIsFactory);
    EXPECT_TRUE(sim::drive::status(kSerial)->userIsFactory);

    // A malformed suffix falls back to the built-in one, which this drive does not know.
    ::setenv("TBM_ADMIN_SUFFIX", "qq", 1);
    auto* other = make();
    bringUp(other);
    // The result counts because Reset left the drive locked; on an unlocked one a login could
    // succeed without testing the suffix.
    EXPECT_EQ(take(other->MPLogin("otheradmin", 10)).code, 20);
}

} // namespace
