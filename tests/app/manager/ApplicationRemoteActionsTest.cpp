// The server's password and drive-state actions end to end: queued on the
// management server, fetched by a ping, carried out by the application on a
// simulated drive through the device library, and acknowledged (or not) in
// the server's journal. The drive is checked afterwards as the next run would
// see it: a fresh settings store, the device's passwords, its lock state and
// the secure partition's files.
#include "ApplicationTestSupport.h"

#include "AppUtil.h"
#include "CaseName.h"
#include "DeviceDefaults.h"
#include "LogFile.h"
#include "ManagedDriveFixture.h"
#include "device/PropertyBagHddV2.h"
#include "device/PropertyIndex.h"
#include "platform/HostIdentity.h"
#include "platform/Volumes.h"
#include "remote/HtmlClient.h"
#include "remote/OnlineSecurityServices.h"
#include "remote/PropertyReport.h"
#include "sim/Drive.h"
#include "sim/Host.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/CMessageBoxDlg.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <optional>

namespace
{
using tbmtest::ApplicationFixture;
using tbmtest::ScopedService;
using Action = tbmtest::ManagementServer::Action;
using Strings = std::vector<std::string>;
using Kind = PropertyReport::Kind;

// Picks the simulated drive in the sim calls, so it must be the serial number of the drive the
// fixture plugs in.
constexpr const char* kSerial = "TBAPPTEST001";

// The parameters given here come after id, unique id and message. Those three count too when the
// application checks an action, so two entries here are reported as 5 parameters.
Action ServerAction(int id, const std::string& uniqueId, const std::string& message,
                    const Strings& parameters)
{
    Action action;
    action.id = id;
    action.uniqueId = uniqueId;
    action.message = message;
    action.parameters = parameters;
    return action;
}

// Common ground for the action tests. A test starts the application, gives the drive its
// passwords, queues an action and the box answers, and then pings; the ping fetches and carries
// out the action before it returns. The results are read from the journal, the boxes, the drive
// and a fresh store.
class RemoteActionsTest : public tbmtest::ManagedDriveFixture<>
{
protected:
    // The application on a plugged drive, registered with the test server,
    // the drive's secure letter known as the device bring-up leaves it.
    void Start(const QStringList& switches = {})
    {
        Prepare(switches);
        // An ASSERT that fails inside Prepare returns from Prepare only, so the rest of the start
        // has to be skipped here.
        if (HasFatalFailure())
            return;
        app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"E:");
        ASSERT_EQ(Bag().SetStringProperty(MP_IS_ENABLED, L"true"), S_OK);
        ASSERT_TRUE(app->CreateOssWorker());
    }

    // The one device object of the process, shared with the application: a login or logout made
    // through it changes the drive under the application too.
    DeviceWrapper& Device() { return *DeviceWrapper::Instance(); }

    // A missing status counts as a failure, so callers need no null check of their own.
    static bool Ok(const DWStatusPtr& status) { return status && status->IsOk(); }

    // The drive with an administrator password and a user password, locked.
    void GivePasswords(const std::string& master, const std::string& user)
    {
        // Cleaning comes first because it leaves the user password empty, which is why the next
        // call passes an empty old one.
        ASSERT_TRUE(Ok(Device().CleanAndSetMasterPassword(master.data(), int(master.size()))));
        ASSERT_TRUE(Ok(Device().ChangePassword("", 0, user.data(), int(user.size()))));
        ASSERT_FALSE(Mounted());
    }

    // The user's login of this run: the session unlocks with it.
    void LogIn(const std::string& password)
    {
        // Login() takes no password, so the application must hold it before the session is asked
        // to unlock.
        PasswordBuffer block;
        block.Set(password.data(), static_cast<std::uint32_t>(password.size()));
        app->SetLoginPassword(&block);
        ASSERT_TRUE(app->GetPartitionSession()->Login().Succeeded());
        ASSERT_TRUE(Mounted());
    }

    // Looks from the host's side: the drive counts as mounted while the secure letter leads to a
    // path. SimUnlocked asks the simulated drive itself, so a test can compare the two.
    static bool Mounted() { return !platform::Volumes::instance().hostPath("E:").empty(); }
    // The status is used without a check, so the drive must be known to the simulation when this
    // is called.
    static bool SimUnlocked() { return sim::drive::status(kSerial)->unlocked; }

    // Whether the drive takes the password now; the lock state is left as it was.
    bool Takes(const std::string& password, bool master)
    {
        // The check is a real login, and a success unlocks a locked drive. The state noted here
        // decides whether to log out again; a drive that was already mounted stays so. The session
        // is not told about any of this.
        const bool wasMounted = Mounted();
        const bool ok = master ? Ok(Device().MPLogin(password.data(), int(password.size())))
                               : Ok(Device().Login(password.data(), int(password.size())));
        if (ok && !wasMounted)
            Device().Logout(0);
        return ok;
    }

    // What a store opened afresh on the drive reads; empty when not set.
    std::wstring Stored(int index, Kind kind = Kind::Text)
    {
        // Reads through a new store and not through the application's own, so a value shows up
        // only if it reached the drive.
        PropertyBagHddV2 fresh;
        EXPECT_EQ(fresh.Init(DeviceWrapper::Instance(), nullptr), S_OK);
        return PropertyReport::ValueAsText(fresh, index, kind);
    }

    bool Changed(int id)
    {
        // Asks the application's own store, unlike Stored(), because the flag concerns what this
        // run still has to report. If the call fails, the expectation is recorded and the answer
        // is false.
        bool changed = false;
        EXPECT_EQ(Bag().GetChangedFlag(id, changed), S_OK);
        return changed;
    }

    void Queue(const Action& action) { server->Enqueue(action); }

    HRESULT Ping() { return Worker().GetPing(); }

    // Actions the server has not seen acknowledged, by unique id. A refused action shows up here
    // and is handed out again with a later ping.
    std::vector<std::string> PendingIds() const
    {
        std::vector<std::string> ids;
        for (const Action& action : server->Pending())
            ids.push_back(action.uniqueId);
        return ids;
    }

    // The diagnostic log so far, without the records' padding.
    static QString LogText()
    {
        QByteArray plain = tbmtest::ReadLogFile();
        plain.replace('\0', QByteArray());
        return QString::fromUtf8(plain);
    }

    // Must run before the ping, because the boxes open while the action is being carried out and
    // each takes one prepared answer.
    static void Answer(int boxes)
    {
        for (int i = 0; i < boxes; ++i)
            CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    }
};

// ---- Passwords ----

class ChangeUserPasswordTest : public RemoteActionsTest, public ::testing::WithParamInterface<bool>
{
};

// Runs once on a locked and once on an unlocked drive. The action has to open the drive to change
// the password, so the lock state found before must be put back after it.
TEST_P(ChangeUserPasswordTest, NewPasswordWorksTheOldFailsAndTheLockStateStays)
{
    const bool unlocked = GetParam();
    Start();
    GivePasswords("Admin#1", "OldUser1");
    if (unlocked)
    {
        LogIn("OldUser1");
    }
    // New user password, key and administrator password. With the three leading values this makes
    // the six parameters the action expects.
    Queue(ServerAction(2, "u-2", "Your password was changed", {"NewUser2", "change-key", "Admin#1"}));
    Answer(1);
    EXPECT_EQ(Ping(), S_OK);
    // A journal entry is the unique id and a result code, where 0 stands for success.
    EXPECT_EQ(server->Acknowledged(), Strings{"u-2:0"});
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Your password was changed")});

    // The drive is as it was, and so is the session: the manager runs on.
    EXPECT_EQ(Mounted(), unlocked);
    EXPECT_EQ(SimUnlocked(), unlocked);
    // The session must agree with the drive; otherwise the application would go on with a wrong
    // idea of whether there is anything to lock.
    EXPECT_EQ(app->GetPartitionSession()->GetState(),
              unlocked ? SecurePartitionSession::Unlocked : SecurePartitionSession::Locked);
    EXPECT_FALSE(app->IsClosing());
    // Later unlocks of this run use the new password.
    const PasswordBuffer& login = app->GetLoginPassword();
    // Built from data and length, so the comparison does not depend on a terminating zero in the
    // buffer.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(login.Data()), login.Length()), "NewUser2");

    if (unlocked)
    {
        // Goes through the session, so that it and the drive are both locked before the passwords
        // are tried and each try starts from a locked drive.
        ASSERT_TRUE(app->GetPartitionSession()->Logout().Succeeded());
    }
    // Trying the old password matters as much as the new one: a drive that accepted both would
    // pass the checks above.
    EXPECT_FALSE(Takes("OldUser1", false));
    EXPECT_TRUE(Takes("NewUser2", false));
    EXPECT_TRUE(Takes("Admin#1", true));
}

INSTANTIATE_TEST_SUITE_P(LockState, ChangeUserPasswordTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "Unlocked" : "Locked"; });

// One combination of stored source, stored password type and typed password, together with what
// the action must leave behind. The null members keep "not set" apart from a stored value.
struct SetMasterCase
{
    const char* name;
    const wchar_t* mpSource;   // null: not set
    const wchar_t* passType;   // null: not set (the store reads DEFAULT_PASS)
    const char* loginPassword; // null: none typed in this run
    // Only 5 and 4 are meaningful: the test builds four parameters and adds the last one for 5.
    unsigned extraParameters;  // after the message; 5 make the 8 of the action
    // A refusal can still be acknowledged: "m-1:1" reports result 1 to the server, while null
    // means that the action stays pending.
    const char* acknowledged;  // null: not acknowledged
    bool newMaster;            // the new administrator password works afterwards
    const wchar_t* isPassSet;
    const wchar_t* storedSource;
};

// IS_PASS_SET has no stored form for NO_PASS: an unset one reads DEFAULT_PASS.
const SetMasterCase kSetMasterCases[] = {
    {"ServerManagesItAlready", L"TRMC", L"MASTER_AND_USER", nullptr, 5, "m-1:0", false, L"MASTER_AND_USER",
     L"TRMC"},
    {"UserPasswordWithoutAdministrator", L"NONE", L"USER_PASS", nullptr, 5, "m-1:1", false, L"USER_PASS",
     L"NONE"},
    {"DefaultPasswordGetsTheAdministrator", nullptr, nullptr, nullptr, 5, "m-1:0", true,
     L"MASTER_AND_DEFAULT", L"TRMC"},
    {"UserSourceWithoutALogin", L"USER", L"MASTER_AND_USER", nullptr, 5, nullptr, false, L"MASTER_AND_USER",
     L"USER"},
    {"UserSourceChangesFromTheLoginPassword", L"USER", L"MASTER_AND_USER", "User#1", 5, "m-1:0", true,
     L"MASTER_AND_USER", L"TRMC"},
    {"SevenParameters", nullptr, nullptr, nullptr, 4, nullptr, false, L"DEFAULT_PASS", L""},
};

class SetMasterPasswordTest : public RemoteActionsTest, public ::testing::WithParamInterface<SetMasterCase>
{
};

// The stored source and type decide before any password is touched. With the source USER the
// action needs the password typed in this run: without it nothing is acknowledged, with it the
// administrator password is replaced and the source becomes TRMC, while the type stays as it was.
// On a drive with its default password the type moves on to MASTER_AND_DEFAULT.
TEST_P(SetMasterPasswordTest, SourceAndStoredTypeDecide)
{
    const SetMasterCase& c = GetParam();
    Start();
    // The administrator password is the user's own where MP_SOURCE says USER.
    if (c.passType)
        GivePasswords("User#1", "User#1");
    // Left unset for null, so that the case shows how the action treats a store without a source.
    if (c.mpSource)
    {
        ASSERT_EQ(Bag().SetStringProperty(MP_SOURCE, c.mpSource), S_OK);
    }
    if (c.passType)
    {
        ASSERT_EQ(Bag().SetStringProperty(IS_PASS_SET, c.passType), S_OK);
    }
    // Only the typed password is set and the session is not logged in, so the drive is still
    // locked when the action arrives.
    if (c.loginPassword)
    {
        PasswordBuffer block;
        block.Set(c.loginPassword, static_cast<std::uint32_t>(std::strlen(c.loginPassword)));
        app->SetLoginPassword(&block);
    }
    // Start stored true. Setting it back to false lets the last check tell whether the action
    // wrote it.
    ASSERT_EQ(Bag().SetStringProperty(MP_IS_ENABLED, L"false"), S_OK);
    Strings parameters = {"Trmc#Master9", "public-key", "private-key", "match"};
    if (c.extraParameters == 5)
        parameters.push_back("64");
    Queue(ServerAction(102, "m-1", "Administrator password set", parameters));
    Answer(1);
    // The result is not compared here, as the cases differ; the journal and the drive show the
    // outcome.
    Ping();

    EXPECT_EQ(server->Acknowledged(), c.acknowledged ? Strings{c.acknowledged} : Strings{});
    // A box needs both an acknowledgement and a new password. ServerManagesItAlready is
    // acknowledged with 0 but changes nothing, so it stays silent.
    EXPECT_EQ(BoxTexts().size(), c.acknowledged && c.newMaster ? 1 : 0);
    // Tried as the administrator password, and the drive is locked again afterwards, which the
    // next check relies on.
    EXPECT_EQ(Takes("Trmc#Master9", true), c.newMaster);
    // Whatever happened, the drive stays locked.
    EXPECT_FALSE(Mounted());
    EXPECT_EQ(Stored(IS_PASS_SET), c.isPassSet);
    EXPECT_EQ(Stored(MP_SOURCE), c.storedSource);
    // Follows the password: true only where the new one was really set, and the false from above
    // in the other cases.
    EXPECT_EQ(Stored(MP_IS_ENABLED, Kind::Bool), c.newMaster ? L"true" : L"false");
}

INSTANTIATE_TEST_SUITE_P(Cases, SetMasterPasswordTest, ::testing::ValuesIn(kSetMasterCases),
                         tbmtest::CaseName());

// The session has no login here; the action brings the old administrator password with it as the
// last parameter. The user password must survive the change.
TEST_F(RemoteActionsTest, ChangeMasterPasswordKeepsALockedDriveLocked)
{
    Start();
    GivePasswords("Admin#1", "User#1");
    // Starts from another source than the one expected at the end, so that the switch to TRMC is
    // visible.
    ASSERT_EQ(Bag().SetStringProperty(MP_SOURCE, L"USER"), S_OK);
    // The message is empty, and this action then shows no box, so no answer is queued.
    Queue(ServerAction(3, "c-1", "", {"Admin#2", "key", "Admin#1"}));
    EXPECT_EQ(Ping(), S_OK);
    EXPECT_EQ(server->Acknowledged(), Strings{"c-1:0"});
    EXPECT_TRUE(BoxTexts().isEmpty());
    EXPECT_FALSE(Mounted());
    EXPECT_FALSE(SimUnlocked());
    EXPECT_EQ(app->GetPartitionSession()->GetState(), SecurePartitionSession::Locked);
    EXPECT_FALSE(Takes("Admin#1", true));
    EXPECT_TRUE(Takes("Admin#2", true));
    EXPECT_TRUE(Takes("User#1", false));
    EXPECT_EQ(Stored(MP_SOURCE), L"TRMC");
    // The new source went to the server with the report that follows.
    ASSERT_FALSE(server->Calls("UpdateSecParam").empty());
    // The last call is the one that counts, since earlier reports may still carry the old source.
    // The assertion before it keeps back() off an empty list.
    EXPECT_EQ(server->Calls("UpdateSecParam").back().Param("mpIsEnabled"), "TRMC");
}

struct RefusedCase
{
    const char* name;
    int id;
    Strings parameters;
    // The count in the expected line includes id, unique id and message.
    const char* logLine; // null: none expected
};

// Two parameters are logged as 5 and six as 9. The cases outside the code page have the right
// count, so it is their characters that get them refused, and no count line is expected for them.
const RefusedCase kRefusedCases[] = {
    // Five parameters are carried out all the same; the missing administrator
    // password is empty text, which the drive refuses.
    {"UserPasswordWithFiveParameters",
     2,
     {"NewUser2", "key"},
     "OSS_OnDeviceChangeUserPassword has a wrong number of params: 5"},
    {"UserPasswordOutsideTheCodePage",
     2,
     {"\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", "key", "Admin#1"},
     nullptr},
    {"MasterPasswordWithFiveParameters",
     3,
     {"Admin#2", "key"},
     "OSS_OnDeviceChangeMp has a wrong number of params: 5"},
    {"MasterPasswordOutsideTheCodePage", 3, {"Admin\xE2\x82\xAC\xE2\x98\x83", "key", "Admin#1"}, nullptr},
    {"SetMasterWithNineParameters",
     102,
     {"Admin#2", "a", "b", "c", "d", "e"},
     "OSS_OnDeviceSetMp has a wrong number of params: 9"},
};

class RefusedPasswordTest : public RemoteActionsTest, public ::testing::WithParamInterface<RefusedCase>
{
};

// Whatever the reason for the refusal, the user sees no box, both old passwords still work and the
// action stays pending on the server.
TEST_P(RefusedPasswordTest, NothingChangesAndTheServerSendsItAgain)
{
    const RefusedCase& c = GetParam();
    // The log has to be switched on, because some cases are recognised by the line they leave
    // there.
    Start({QStringLiteral("-log")});
    GivePasswords("Admin#1", "User#1");
    Queue(ServerAction(c.id, "r-1", "not shown", c.parameters));
    Ping();
    EXPECT_TRUE(server->Acknowledged().empty());
    EXPECT_EQ(PendingIds(), Strings{"r-1"});
    EXPECT_TRUE(BoxTexts().isEmpty());
    // Takes() locks the drive again after each success, so the later check for an unmounted drive
    // still speaks for the action.
    EXPECT_TRUE(Takes("User#1", false));
    EXPECT_TRUE(Takes("Admin#1", true));
    EXPECT_FALSE(Mounted());
    if (c.logLine)
    {
        EXPECT_TRUE(LogText().contains(QLatin1String(c.logLine)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedPasswordTest, ::testing::ValuesIn(kRefusedCases), tbmtest::CaseName());

// Each value is replaced by as many stars as it has characters: 9 for the new password, 10 for the
// key and 7 for the administrator password. The action id, unique id and message stay readable.
TEST_F(RemoteActionsTest, PasswordsReachTheLogOnlyAsStars)
{
    Start({QStringLiteral("-log")});
    GivePasswords("Admin#1", "OldUser1");
    Queue(ServerAction(2, "u-9", "", {"NewUser22", "Key-Text-7", "Admin#1"}));
    EXPECT_EQ(Ping(), S_OK);
    ASSERT_EQ(server->Acknowledged(), Strings{"u-9:0"});
    const QString log = LogText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("OSS_OnDeviceChangeUserPassword {\n\tchup_actionId=2\n\t"
                                    "chup_uniqueId=u-9\n\tchup_message=\n\tchup_ivUserPass=*********\n\t"
                                    "chup_encChangePartKey=**********\n\tchup_matchUserPass=*******\n}")))
        << log.toStdString();
    // Searches the whole log and not just the record above, so a value written by any other step
    // would be found as well.
    for (const char* secret : {"NewUser22", "Key-Text-7", "Admin#1"})
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret;
}

// A password action locks and unlocks the drive on its own; the secure
// partition's letter comes and goes while the drive stays plugged.
TEST_F(RemoteActionsTest, ARemovalWhileTheDriveStaysPluggedIsALockNotAnUnplug)
{
    Start();
    GivePasswords("Admin#1", "User#1");
    LogIn("User#1");
    SecurePartitionSession& session = *app->GetPartitionSession();
    // The letter went, but the drive is still plugged and unlocked. The removal counts as dealt
    // with, and the session keeps its state.
    EXPECT_TRUE(app->FollowDriveOnRemoval('E'));
    EXPECT_EQ(session.GetState(), SecurePartitionSession::Unlocked);

    // Locked behind the session's back: the session holds nothing any more.
    ASSERT_TRUE(Ok(Device().Logout(0)));
    // Now the drive is locked while the session still believes it is open. Following the removal
    // brings the session in line with the drive.
    EXPECT_TRUE(app->FollowDriveOnRemoval('E'));
    EXPECT_EQ(session.GetState(), SecurePartitionSession::Locked);

    // The CD partition's own letter, or the whole drive gone: an unplug.
    LogIn("User#1");
    // A false result tells the caller to treat the removal as an unplug, here because of the
    // letter alone, with the drive still present.
    EXPECT_FALSE(app->FollowDriveOnRemoval('D'));
    ASSERT_TRUE(sim::host::unplug(kSerial));
    EXPECT_FALSE(app->FollowDriveOnRemoval('E'));
    // The unplug itself does not touch the session. That is left to whoever called, which is why
    // the test marks the device as removed next.
    EXPECT_EQ(session.GetState(), SecurePartitionSession::Unlocked);
    // As the removal handling goes on: nothing left to lock at the end.
    session.MarkDeviceRemoved();
}

// ---- Drive state ----

struct StateCase
{
    // One drive-state action and what it leaves: the stored flags, the passwords and the text
    // shown to the user. An empty expected flag means that the property stays unset.
    const char* name;
    int id;
    const wchar_t* disableStolen; // OSS_DISABLE_STOLEN; null: not set
    const char* masterPassword;   // the fourth parameter; null: none
    const char* message;
    bool wiped;
    const wchar_t* isStolen;
    const wchar_t* disabled;
    // Whether the password sent along works as the administrator password afterwards. This needs a
    // wipe, a password in the action and a drive that is not disabled.
    bool masterSet;
    const char* box;
};

// Where the action has no message, a built-in text is shown, and it gains the line about the
// disabled device when the drive ends up disabled; a message from the server replaces the whole
// text. Of the three stolen cases, the first has no password to set, the second sets one, and the
// third ignores it because the drive gets disabled.
const StateCase kStateCases[] = {
    {"StolenStaysEnabled", 1, L"false", nullptr, "", true, L"true", L"", false,
     "This device was reported as stolen!\nAll password information, and data have all been deleted.\n"},
    {"StolenGetsTheServersMasterPassword", 1, nullptr, "Stolen#M1", "Reported stolen", true, L"true", L"",
     true, "Reported stolen"},
    {"StolenAndDisabledGetsNoMasterPassword", 1, L"true", "Stolen#M1", "", true, L"true", L"true", false,
     "This device was reported as stolen!\nAll password information, and data have all been deleted.\nYour "
     "device is currently disabled.\n"},
    {"EraseWipesAndDisables", 7, nullptr, "Erase#M1", "", true, L"", L"true", false,
     "All password information, and data have all been deleted.\nYour device is currently disabled.\n"},
    {"DisableNeitherWipesNorSetsAPassword", 8, nullptr, "Disable#M1", "Disabled by your admin", false, L"",
     L"true", false, "Disabled by your admin"},
};

class StateActionTest : public RemoteActionsTest, public ::testing::WithParamInterface<StateCase>
{
};

// Runs the action through the ping thread and the event loop instead of a direct ping, so that the
// end of the application is covered too. The drive is unlocked and holds a file, which shows
// afterwards whether the data was erased.
TEST_P(StateActionTest, DriveAfterTheActionAndTheApplicationEnds)
{
    const StateCase& c = GetParam();
    Start();
    GivePasswords("Admin#1", "User#1");
    // Stored to match the passwords given above, so that a reset of the type after a wipe can be
    // seen.
    ASSERT_EQ(Bag().SetStringProperty(IS_PASS_SET, L"MASTER_AND_USER"), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(MP_SOURCE, L"USER"), S_OK);
    if (c.disableStolen)
    {
        ASSERT_EQ(Bag().SetStringProperty(OSS_DISABLE_STOLEN, c.disableStolen), S_OK);
    }
    LogIn("User#1");
    // Resolved while the drive is mounted, because the letter leads nowhere once it is locked. The
    // path is kept for the checks at the end.
    const QString file = QString::fromStdString(platform::Volumes::instance().hostPath("E:\\report.txt"));
    {
        // The inner block closes the file, so its content is written out before the action starts.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("confidential");
    }
    // Without a password the list stays empty, so the action really lacks its fourth parameter and
    // does not carry an empty one.
    Strings parameters;
    if (c.masterPassword)
        parameters.push_back(c.masterPassword);
    Queue(ServerAction(c.id, "s-1", c.message, parameters));

    // The ping thread's first exchange brings the action; the application
    // ends after it with -1.
    Answer(1);
    // An assertion, because exec() below waits for the action this thread brings and might not
    // return without it.
    ASSERT_EQ(Worker().StartThread(120, false, 0), S_OK);
    EXPECT_EQ(app->exec(), -1);
    // Stopped before the checks, so that no further exchange runs while they read the store and
    // try passwords.
    Worker().Stop();
    EXPECT_TRUE(app->IsClosing());
    EXPECT_EQ(server->Acknowledged(), Strings{"s-1:0"});
    EXPECT_EQ(BoxTexts(), QStringList{QString::fromUtf8(c.box)});

    EXPECT_EQ(Stored(OSS_IS_STOLEN, Kind::Bool), c.isStolen);
    EXPECT_EQ(Stored(OSS_DEVICE_DISABLED, Kind::Bool), c.disabled);
    EXPECT_EQ(Stored(PRIVATE_CLOSED_GRACEFULL, Kind::Bool), L"true");
    // The new states travel to the server with the next report, and the
    // next start stops at a disabled drive.
    if (*c.disabled)
    {
        // Reached when the expected text is not empty, that is, when the drive ends up disabled.
        EXPECT_TRUE(Changed(OSS_DEVICE_DISABLED));
        // The start check shows a box of its own, which needs a fresh answer.
        Answer(1);
        EXPECT_TRUE(app->IsDeviceDisabled());
        EXPECT_EQ(CMessageBoxDlg::TakeAnsweredRequests().size(), 1);
    }
    else
    {
        EXPECT_FALSE(app->IsDeviceDisabled());
    }
    if (c.wiped)
    {
        EXPECT_FALSE(Mounted());
        EXPECT_EQ(app->GetPartitionSession()->GetState(), SecurePartitionSession::Locked);
        EXPECT_FALSE(Takes("User#1", false));
        EXPECT_FALSE(Takes("Admin#1", true));
        // Tried in all the wiped cases, also where this password was not sent; there it must fail.
        EXPECT_EQ(Takes("Stolen#M1", true), c.masterSet);
        EXPECT_EQ(Stored(IS_PASS_SET), c.masterSet ? L"MASTER_AND_DEFAULT" : L"DEFAULT_PASS");
        // Opens the wiped drive with the default password. Without this the file would be missing
        // just because the partition is locked, and the check after it would prove nothing.
        ASSERT_TRUE(Ok(Device().Login(DeviceDefaults::kDefaultUserPassword,
                                      int(std::strlen(DeviceDefaults::kDefaultUserPassword)))));
        EXPECT_FALSE(QFile::exists(file));
    }
    else
    {
        // Disabling alone leaves the session and the data as they are, even though the application
        // ends.
        EXPECT_TRUE(Mounted());
        EXPECT_TRUE(QFile::exists(file));
        // Locked first, so that the administrator passwords are tried on a closed drive.
        ASSERT_TRUE(app->GetPartitionSession()->Logout().Succeeded());
        EXPECT_TRUE(Takes("Admin#1", true));
        EXPECT_FALSE(Takes("Disable#M1", true));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StateActionTest, ::testing::ValuesIn(kStateCases), tbmtest::CaseName());

TEST_F(RemoteActionsTest, AFailedWipeIsNotAcknowledgedAndTheApplicationStillEnds)
{
    Start();
    // A stored password type no program wrote: the erase job cannot start.
    const std::uint8_t unknown = 0x0E;
    // Written as one raw byte, since the value has no text form that could be stored by name.
    ASSERT_EQ(Bag().SetProperty(IS_PASS_SET, 1, &unknown), S_OK);
    Queue(ServerAction(7, "e-1", "", {}));
    // More answers than may be needed, so that no box is left waiting; how many appear is not part
    // of this test.
    Answer(4);
    Ping();
    EXPECT_TRUE(server->Acknowledged().empty());
    EXPECT_EQ(PendingIds(), Strings{"e-1"});
    EXPECT_TRUE(app->IsClosing());
    // The disabled state is stored although the wipe failed, so the drive does not go back into
    // use while the server keeps sending the action.
    EXPECT_EQ(Stored(OSS_DEVICE_DISABLED, Kind::Bool), L"true");
}

// Both values are set beforehand, so that the false and the 0 read later must come from the
// action. Unlike the other state actions this one lets the application run on.
TEST_F(RemoteActionsTest, EnableClearsTheDisabledStateAndTheRetryCounter)
{
    Start();
    ASSERT_EQ(Bag().SetStringProperty(OSS_DEVICE_DISABLED, L"true"), S_OK);
    ASSERT_EQ(Bag().SetIntProperty(PASSWORD_RETRIES_COUNT, 4), S_OK);
    // A message of blanks and tabs counts as empty, so the built-in text is shown.
    Queue(ServerAction(11, "n-1", " \t ", {}));
    Answer(1);
    EXPECT_EQ(Ping(), S_OK);
    EXPECT_EQ(server->Acknowledged(), Strings{"n-1:0"});
    EXPECT_EQ(BoxTexts(),
              QStringList{QStringLiteral("Your device was enabled from the server. You may use it again.")});
    EXPECT_EQ(Stored(OSS_DEVICE_DISABLED, Kind::Bool), L"false");
    EXPECT_EQ(Stored(PASSWORD_RETRIES_COUNT, Kind::Number), L"0");
    EXPECT_FALSE(app->IsClosing());
    EXPECT_FALSE(app->IsDeviceDisabled());
}

struct ResetCase
{
    const char* name;
    std::string uniqueId;
    // Any number above 0 is too many, since this action takes nothing after its message.
    unsigned parameters; // after the message
    Strings acknowledged;
    int boxes;
    bool reset;
};

// The id 0 is acknowledged once and shows no box. The id 0077 is acknowledged twice, each time
// with its zeros, so it must be handled as text and not as a number. One surplus parameter gets
// the action refused, and then the passwords and the stored type stay.
const ResetCase kResetCases[] = {
    {"IdZeroIsNotAcknowledgedEarly", "0", 0, {"0:0"}, 0, true},
    {"IdTextKeptWithItsLeadingZeros", "0077", 0, {"0077:0", "0077:0"}, 1, true},
    {"WrongCount", "r-3", 1, {}, 0, false},
};

class ResetForNewUserTest : public RemoteActionsTest, public ::testing::WithParamInterface<ResetCase>
{
};

// A reset puts the default user password back, sets the stored type to DEFAULT_PASS and ends the
// application. In the refused case the same checks run the other way round.
TEST_P(ResetForNewUserTest, FactoryPasswordsAndTheEnd)
{
    const ResetCase& c = GetParam();
    Start();
    GivePasswords("Admin#1", "User#1");
    ASSERT_EQ(Bag().SetStringProperty(IS_PASS_SET, L"MASTER_AND_USER"), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(USER_EMAIL, L"old.user@example.com"), S_OK);
    // Makes as many placeholder parameters as the case asks for; 0 gives an empty list.
    Queue(ServerAction(18, c.uniqueId, "Ready for a new user", Strings(c.parameters, "x")));
    Answer(c.boxes);
    Ping();
    EXPECT_EQ(server->Acknowledged(), c.acknowledged);
    EXPECT_EQ(BoxTexts().size(), c.boxes);
    EXPECT_EQ(app->IsClosing(), c.reset);
    EXPECT_EQ(Takes("User#1", false), !c.reset);
    EXPECT_EQ(Takes(DeviceDefaults::kDefaultUserPassword, false), c.reset);
    EXPECT_EQ(Stored(IS_PASS_SET), c.reset ? L"DEFAULT_PASS" : L"MASTER_AND_USER");
    if (c.reset)
    {
        EXPECT_EQ(Stored(PRIVATE_CLOSED_GRACEFULL, Kind::Bool), L"true");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResetForNewUserTest, ::testing::ValuesIn(kResetCases), tbmtest::CaseName());

// The first two actions are refused and must leave the log open and the setting unset. The third
// one switches the log off, and the file goes with it.
TEST_F(RemoteActionsTest, LogSwitch)
{
    Start({QStringLiteral("-log")});
    ErrorLogging* log = ErrorLogging::GetInstance();
    ASSERT_NE(log, nullptr);
    // Kept now, because the file has to be looked for after the log was closed.
    const QString file = log->FilePath();

    // A value the store refuses and a wrong count change nothing.
    Queue(ServerAction(17, "l-1", "", {"maybe"}));
    Queue(ServerAction(17, "l-2", "", {"false", "extra"}));
    Ping();
    EXPECT_TRUE(server->Acknowledged().empty());
    EXPECT_TRUE(log->IsOpen());
    EXPECT_EQ(Stored(ENABLE_TBM_LOGGING, Kind::Bool), L"");

    // They come again with the next ping, and are refused again.
    Queue(ServerAction(17, "l-3", "Logging off", {"false"}));
    Answer(1);
    Ping();
    // The two refused actions came along with this ping as well, but only the valid one is
    // acknowledged.
    EXPECT_EQ(server->Acknowledged(), Strings{"l-3:0"});
    EXPECT_EQ(Stored(ENABLE_TBM_LOGGING, Kind::Bool), L"false");
    EXPECT_FALSE(log->IsOpen());
    EXPECT_FALSE(QFile::exists(file));
    // The new setting is marked for the next report, in contrast to the rules stored by a
    // re-provisioning.
    EXPECT_TRUE(Changed(ENABLE_TBM_LOGGING));
}

// ---- Re-provisioning ----

struct Expected
{
    int index;
    Kind kind;
    std::wstring value; // empty: not set
};

// The parameters as the server sends them and the values they must turn into. The days are kept
// apart because the due date depends on the time of the run.
struct ReprovisionCase
{
    const char* name;
    Strings parameters; // 3 onward
    std::vector<Expected> stored;
    int days; // of the due date
};

// A minimum length of 6 is replaced by 8, while 7 and 12 are kept. An interval of -5 becomes 30
// and 0 becomes 2555. The strength text needs four bars: "2|1|1|1|5" sets 2 capitals and 5
// iterations, while two or three bars leave the defaults. The connection switch is inverted, so
// "0" stores true. The retry interval is multiplied by 60, so "10" gives 600. The exceed action 2
// gives activate_timeout, 3 gives disable_device and 0 clears the value.
const ReprovisionCase kReprovisionCases[] = {
    {"ShortMinimumNegativeIntervalAndUnknownExceedAction",
     {"6", "-5", "3|2|1", "0", "-1", "0", "10", "0"},
     {{PASSWORD_MIN_LENGTH, Kind::Number, L"8"},
      {PASSWORD_CHANGE_DAYS, Kind::Number, L"30"},
      {PASSWORD_MAX_RETRIES, Kind::Number, L"7"},
      {PASSWORD_MIN_CAPITAL_LETTERS, Kind::Number, L"1"},
      {PASSWORD_MIN_SMALL_LETTERS, Kind::Number, L"0"},
      {PASSWORD_MIN_SYMBOLS, Kind::Number, L"0"},
      {PASSWORD_MIN_NUMERALS, Kind::Number, L"1"},
      {NR_PASS_ITERATIONS, Kind::Number, L"0"},
      {RUN_ONLY_IF_CONNECTED, Kind::Bool, L"true"},
      {EXCEED_PASS_ACTION, Kind::Text, L""},
      {LOGIN_RETRY_INTERVAL, Kind::Number, L"600"},
      {PASSWORD_CHANGE_NEXT_LOGIN, Kind::Bool, L"false"},
      {MAX_OFFLINE_LOGINS, Kind::Number, L"0"},
      {OFFLINE_LOGIN_SUCCESS_COUNT, Kind::Number, L""},
      {OFFLINE_LOGIN_ENABLED_BY_AC, Kind::Bool, L""}},
     30},
    {"FullStrengthAndEveryOptionalParameter",
     {"7", "0", "2|1|1|1|5", "1", "5", "2", "3", "1", "4", "x", "x", "1"},
     {{PASSWORD_MIN_LENGTH, Kind::Number, L"7"},
      {PASSWORD_CHANGE_DAYS, Kind::Number, L"2555"},
      {PASSWORD_MAX_RETRIES, Kind::Number, L"5"},
      {PASSWORD_MIN_CAPITAL_LETTERS, Kind::Number, L"2"},
      {PASSWORD_MIN_SMALL_LETTERS, Kind::Number, L"1"},
      {PASSWORD_MIN_SYMBOLS, Kind::Number, L"1"},
      {PASSWORD_MIN_NUMERALS, Kind::Number, L"1"},
      {NR_PASS_ITERATIONS, Kind::Number, L"5"},
      {RUN_ONLY_IF_CONNECTED, Kind::Bool, L"false"},
      {EXCEED_PASS_ACTION, Kind::Text, L"activate_timeout"},
      {LOGIN_RETRY_INTERVAL, Kind::Number, L"180"},
      {PASSWORD_CHANGE_NEXT_LOGIN, Kind::Bool, L"true"},
      {MAX_OFFLINE_LOGINS, Kind::Number, L"4"},
      {OFFLINE_LOGIN_SUCCESS_COUNT, Kind::Number, L""},
      {OFFLINE_LOGIN_ENABLED_BY_AC, Kind::Bool, L"true"}},
     2555},
    {"ThreeBarsKeepTheDefaults",
     {"12", "90", "2|1|1|1", "0", "3", "3", "0", "0"},
     {{PASSWORD_MIN_LENGTH, Kind::Number, L"12"},
      {PASSWORD_CHANGE_DAYS, Kind::Number, L"90"},
      {PASSWORD_MIN_CAPITAL_LETTERS, Kind::Number, L"1"},
      {PASSWORD_MIN_SMALL_LETTERS, Kind::Number, L"0"},
      {NR_PASS_ITERATIONS, Kind::Number, L"0"},
      {EXCEED_PASS_ACTION, Kind::Text, L"disable_device"},
      {LOGIN_RETRY_INTERVAL, Kind::Number, L"0"}},
     90},
};

class ReprovisionTest : public RemoteActionsTest, public ::testing::WithParamInterface<ReprovisionCase>
{
};

// Fills the store with older values first and then sends the rules, so that the test sees both
// what is written and what is cleared.
TEST_P(ReprovisionTest, StoredRulesAndTheAcknowledgement)
{
    const ReprovisionCase& c = GetParam();
    Start();
    // Tells the application that the user has a password of their own, without which the due date
    // would not be counted from today.
    ASSERT_EQ(Bag().SetStringProperty(IS_PASS_SET, L"USER_PASS"), S_OK);
    // These four values differ from what some cases expect. The success count, for example, goes
    // from 3 to unset, which shows that old values are removed and not just left alone.
    ASSERT_EQ(Bag().SetStringProperty(EXCEED_PASS_ACTION, L"format_device"), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(PASSWORD_CHANGE_NEXT_LOGIN, L"false"), S_OK);
    ASSERT_EQ(Bag().SetIntProperty(OFFLINE_LOGIN_SUCCESS_COUNT, 3), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(OFFLINE_LOGIN_ENABLED_BY_AC, L"true"), S_OK);
    Queue(ServerAction(6, "p-1", "Rules updated", c.parameters));
    Answer(1);
    // Taken before the ping, as the due date is counted from the moment the rules are stored; the
    // comparison is by day.
    const std::time_t now = std::time(nullptr);
    EXPECT_EQ(Ping(), S_OK);
    EXPECT_EQ(server->Acknowledged(), Strings{"p-1:0"});
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Rules updated")});
    // The property name is added to a failure, since all the rows share this one expectation.
    for (const Expected& expected : c.stored)
        EXPECT_EQ(Stored(expected.index, expected.kind), expected.value)
            << PropertyIndexTable::Name(expected.index);
    // Counted from today with the corrected interval and not the one sent: the case with -5 is due
    // in 30 days.
    EXPECT_EQ(Stored(PASSWORD_CHANGE_DUE_DATE),
              AppUtil::FormatDate(static_cast<std::int64_t>(now) + std::int64_t(c.days) * 86400));
    // The rules came from the server: they are not reported back.
    EXPECT_FALSE(Changed(PASSWORD_MIN_LENGTH));
    EXPECT_FALSE(Changed(PASSWORD_CHANGE_DUE_DATE));
    EXPECT_FALSE(Changed(LOGIN_RETRY_INTERVAL));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReprovisionTest, ::testing::ValuesIn(kReprovisionCases), tbmtest::CaseName());

// The password type is left unset, so the interval of 30 days does not lead to a date 30 days
// ahead but to the fixed one far in the future. The sixth parameter, 1, also shows the remaining
// exceed action, format_device.
TEST_F(RemoteActionsTest, ReprovisionWithoutAUserPasswordSetsTheDueDateToNever)
{
    Start();
    Queue(ServerAction(101, "p-2", "", {"8", "30", "", "1", "3", "1", "5", "0"}));
    EXPECT_EQ(Ping(), S_OK);
    EXPECT_EQ(server->Acknowledged(), Strings{"p-2:0"});
    EXPECT_EQ(Stored(PASSWORD_CHANGE_DUE_DATE), L"2037.01.01");
    EXPECT_EQ(Stored(EXCEED_PASS_ACTION), L"format_device");
}
} // namespace
