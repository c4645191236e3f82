// The partition jobs and password services: the first-use format, the two
// erase jobs, the saving of new passwords (each checked by unlocking with
// what was saved), the due date and the hand-over of typed passwords.
#include "../../common/device/FakeHiddenDevice.h"
#include "AppUtil.h"
#include "ApplicationTestSupport.h"
#include "CaseName.h"
#include "device/PropertyIndex.h"
#include "device/SlotTable.h"
#include "device/TriStateByte.h"
#include "ui/AppUtilMessageBox.h"

#include "platform/VolumeControl.h"
#include "platform/Volumes.h"

#include "sim/Drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace
{

using namespace tbmtest;

// The service in use, made when none was yet, left in its place.
std::shared_ptr<platform::VolumeControl> current()
{
    platform::VolumeControl::instance();
    // The installed service is handed back only by replacing it, so it is swapped for null and put
    // back at once. No service is installed between the two calls.
    auto service = platform::VolumeControl::install(nullptr);
    platform::VolumeControl::install(service);
    return service;
}

constexpr const char* kSerial = "TBAPPTEST001";
// The result DeleteAllInfo gives when the user cancels the box about the write-protect switch.
constexpr HRESULT kWriteProtected = static_cast<HRESULT>(0x80040312u);

// Tries a user password on the device itself. A successful login is undone at once, so the drive
// is locked again and the next check starts from the same state.
bool Unlocks(const char* password)
{
    DWStatusPtr status = DeviceWrapper::Instance()->Login(password, int(std::strlen(password)));
    const bool ok = status && status->IsOk();
    if (ok)
        DeviceWrapper::Instance()->Logout(0);
    return ok;
}

bool MasterUnlocks(const char* password)
{
    DWStatusPtr status = DeviceWrapper::Instance()->MPLogin(password, int(std::strlen(password)));
    const bool ok = status && status->IsOk();
    // Sent whether or not the login worked, unlike in Unlocks. The argument 1 goes with the master
    // password, 0 with the user password.
    DeviceWrapper::Instance()->Logout(1);
    return ok;
}

std::wstring Text(PropertyBagHddV2& bag, int index)
{
    std::wstring text;
    // The result code is dropped: a failed read shows up as a text mismatch at the caller rather
    // than as an error here.
    bag.GetStringProperty(index, text);
    return text;
}

// Gives a property a value of its kind.
void StoreSome(PropertyBagHddV2& bag, int index)
{
    // The setter has to match the slot's kind, so the same test body can seed any index. An ASSERT
    // that fails here leaves only this function; the calling test carries on.
    switch (SlotTable().Find(index).kind)
    {
    case SlotKind::Bool:
        ASSERT_EQ(bag.SetBoolProperty(index, L"true"), S_OK) << index;
        break;
    case SlotKind::String:
        ASSERT_EQ(bag.SetStringProperty(index, L"x"), S_OK) << index;
        break;
    default:
        ASSERT_EQ(bag.SetIntProperty(index, 1), S_OK) << index;
        break;
    }
}

// Reads the raw bytes, so it works for a property of any kind. Every result other than S_OK counts
// as not set.
bool IsSet(PropertyBagHddV2& bag, int index)
{
    std::uint8_t buffer[2048];
    std::uint32_t size = sizeof(buffer);
    return bag.GetProperty(index, size, buffer) == S_OK;
}

// Marks one property as owned by the administrator tool. The table holds one byte per property
// index, so an index must be below 200. It is read, changed in one place and written back whole,
// which keeps the marks made by earlier calls.
void MarkOwnedByTlx(PropertyBagHddV2& bag, int index)
{
    std::uint8_t table[200];
    // Gives every entry a defined value before the read, whose result is not checked.
    std::memset(table, 0xFF, sizeof(table));
    std::uint32_t size = sizeof(table);
    bag.GetProperty(propertiesOwner, size, table);
    TriStateByte state(table[index]);
    state.SetState(TriStateByte::kTrue);
    table[index] = state.GetByte();
    ASSERT_EQ(bag.SetProperty(propertiesOwner, sizeof(table), table), S_OK);
}

// The host's format command answering a given exit code, noting its arguments.
class ScriptedFormat : public platform::VolumeControl
{
public:
    // The real service is fetched while the object is being built, which is before ScopedService
    // installs it. Fetched later, current() would return this object and each forwarded call would
    // call itself.
    explicit ScriptedFormat(int exitCode) : exitCode_(exitCode), real_(current()) {}
    bool lock(const std::string& drive) override { return real_->lock(drive); }
    bool unlock(const std::string& drive) override { return real_->unlock(drive); }
    bool dismount(const std::string& drive) override { return real_->dismount(drive); }
    bool eject(const std::string& drive) override { return real_->eject(drive); }
    bool flush(const std::string& drive) override { return real_->flush(drive); }
    bool format(const std::string& drive, const std::string& fileSystem, const std::string& label,
                const std::function<bool(int)>& progress) override
    {
        return real_->format(drive, fileSystem, label, progress);
    }
    bool runFormatCommand(const std::vector<std::string>& arguments, int& exitCode) override
    {
        // Noted before the exit code is looked at, so calls passed on to the real tool are counted
        // as well.
        calls.push_back(arguments);
        if (exitCode_ < 0)
            return real_->runFormatCommand(arguments, exitCode);
        // Returning true with a scripted code means that the command did start and then ended with
        // that code. With 1 this is a tool that ran and failed, not one that could not be started.
        exitCode = exitCode_;
        return true;
    }
    std::vector<std::vector<std::string>> calls;

private:
    int exitCode_;
    std::shared_ptr<platform::VolumeControl> real_;
};

// Runs the jobs against a simulated drive that is opened in SetUp. Each test starts with an
// application, an open property bag and the secure partition's letter set to E:.
class ApplicationPartitionJobsTest : public ApplicationFixture<>
{
protected:
    void SetUp() override
    {
        ApplicationFixture<>::SetUp();
        makeApp();
        openDrive(kSerial);
        app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"E:");
    }
    PropertyBagHddV2& bag() { return *app->GetPropertyBag(); }
    // As the device bring-up leaves it: the library knows both letters of
    // the active drive.
    void bringUp()
    {
        std::vector<std::string> names;
        // Tries up to ten times until the first entry holds at least two letters. The list is
        // emptied before each try, so names from an earlier try cannot end the loop.
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            names.clear();
            DeviceWrapper::Instance()->GetDeviceNames(names);
            if (!names.empty() && names.front().size() >= 2)
                break;
        }
        ASSERT_FALSE(names.empty());
        ASSERT_GE(names.front().size(), 2u);
        // The first letter of the entry is enough to select the drive.
        DWStatusPtr active = DeviceWrapper::Instance()->SetActiveDevice(names.front()[0]);
        ASSERT_TRUE(active && active->IsOk());
    }
    // A file on the unlocked secure partition.
    std::string putFile()
    {
        const std::string folder = platform::Volumes::instance().hostPath("E:");
        // An empty path would mean that E: is not mounted, so the drive has to be unlocked before
        // this is called. EXPECT is used because ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_FALSE(folder.empty());
        std::ofstream(folder + "/old.txt") << "data";
        return folder + "/old.txt";
    }
};

// ---- Format ----

struct FormatCase
{
    std::string name;
    const wchar_t* letter; // TBL_DEVICE_DOCUMENT_LETTER
    bool unlocked;
    int toolExit; // -1: the real tool
    HRESULT result;
    // Whether the format command is reached at all. When it is not, the old file has to survive.
    bool toolRan;
};

class FormatTest : public ApplicationPartitionJobsTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(FormatTest, FormatsOnlyTheMountedSecurePartitionOfTheDrive)
{
    const FormatCase& c = GetParam();
    // Installed before the drive is unlocked and the job runs, so every format command of this
    // test passes through it. Its destruction at the end of the test ends the replacement.
    ScopedService<platform::VolumeControl, ScriptedFormat> tool{std::make_shared<ScriptedFormat>(c.toolExit)};
    bringUp();
    if (c.unlocked)
        unlockDrive();
    // The file is written while E: is the known letter; only afterwards does the macro get the
    // letter of the case. A stale or missing letter therefore meets a drive that really has
    // something to lose.
    const std::string file = c.unlocked ? putFile() : std::string();
    app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", c.letter);

    EXPECT_EQ(app->FormatSecurePartition(0), c.result);

    if (!c.toolRan)
    {
        EXPECT_TRUE(tool->calls.empty()) << "nothing was touched";
        if (c.unlocked)
        {
            EXPECT_TRUE(std::filesystem::exists(file));
        }
        return;
    }
    ASSERT_EQ(tool->calls.size(), 1u);
    // The letter arrives in one form whatever the macro held: both "E:" and "e" end up as "E:" in
    // the arguments.
    EXPECT_EQ(tool->calls.front(), (std::vector<std::string>{"/q", "/x", "/FS:exFAT", "/V:SecureUSB", "E:"}));
    // The file and the label are checked only after success. In the FailedCommand case the
    // scripted tool touches nothing, so the drive has no new state to look at.
    if (c.result == S_OK)
    {
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(sim::drive::secureLabel(kSerial).value_or(""), "SecureUSB");
    }
}

// The first two cases run the real tool and differ only in how the letter is written.
// FailedCommand gets exit code 1 and must turn it into E_FAIL. The other four stop before the
// tool: nothing mounted under E:, a letter that is not the drive's, an empty letter, and a macro
// that still reads as its own name in angle brackets.
INSTANTIATE_TEST_SUITE_P(Format, FormatTest,
                         ::testing::Values(FormatCase{"Done", L"E:", true, -1, S_OK, true},
                                           FormatCase{"LowerCaseLetter", L"e", true, -1, S_OK, true},
                                           FormatCase{"FailedCommand", L"E:", true, 1, E_FAIL, true},
                                           FormatCase{"LockedDrive", L"E:", false, -1, E_FAIL, false},
                                           FormatCase{"StaleLetter", L"Q:", true, -1, E_FAIL, false},
                                           FormatCase{"NoLetter", L"", true, -1, E_FAIL, false},
                                           FormatCase{"UndefinedMacro", L"<TBL_DEVICE_DOCUMENT_LETTER>", true,
                                                      -1, E_FAIL, false}),
                         CaseName());

// ---- Erase jobs on the drive ----

struct EraseCase
{
    std::string name;
    bool resetForNewUser;
    int erased;    // in the set, not owned: goes
    int tlxErased; // in the set, owned by the administrator tool: stays
    int untouched; // outside the set: stays
};

class EraseTest : public ApplicationPartitionJobsTest, public ::testing::WithParamInterface<EraseCase>
{
};

TEST_P(EraseTest, ErasesItsSetAndBringsBackTheFactoryPasswords)
{
    const EraseCase& c = GetParam();
    // The drive gets a password other than the factory one first. Otherwise the unlock checks at
    // the end could pass without the job having changed any password.
    DWStatusPtr changed = DeviceWrapper::Instance()->ChangePassword("", 0, "user password 1", 15);
    ASSERT_TRUE(changed && changed->IsOk());
    DeviceWrapper::Instance()->Logout(0);
    ASSERT_EQ(bag().SetAutoFlush(false), S_OK);
    for (int index : {c.erased, c.tlxErased, c.untouched})
        StoreSome(bag(), index);
    ASSERT_EQ(bag().SetIntProperty(PASSWORD_RETRIES_COUNT, 3), S_OK);
    MarkOwnedByTlx(bag(), c.tlxErased);
    // The retry count is marked as owned too, yet it is expected to be gone afterwards. It is the
    // exception to the rule that owned properties stay, which the tlxErased index shows.
    MarkOwnedByTlx(bag(), PASSWORD_RETRIES_COUNT);
    ASSERT_EQ(bag().SetStringProperty(IS_PASS_SET, L"MASTER_AND_USER"), S_OK);
    ASSERT_EQ(bag().SetAutoFlush(true), S_OK);

    const HRESULT rc = c.resetForNewUser ? app->ResetForNewUser(false) : app->DeleteAllInfo(nullptr, false);
    ASSERT_EQ(rc, S_OK);

    // A new bag is filled from the device, so the checks below see what the job left on the drive
    // and not what the application's own bag holds in memory.
    PropertyBagHddV2 fresh;
    ASSERT_EQ(fresh.Init(DeviceWrapper::Instance(), nullptr), S_OK);
    EXPECT_FALSE(IsSet(fresh, c.erased));
    EXPECT_TRUE(IsSet(fresh, c.tlxErased)) << "owned by the administrator tool";
    EXPECT_TRUE(IsSet(fresh, c.untouched)) << "outside the set";
    int retries = -1;
    EXPECT_NE(fresh.GetIntProperty(PASSWORD_RETRIES_COUNT, retries), S_OK) << "never kept";
    EXPECT_EQ(Text(fresh, IS_PASS_SET), L"DEFAULT_PASS");
    EXPECT_EQ(Text(fresh, MP_SOURCE), L"NONE");
    EXPECT_EQ(Text(fresh, RESET_DEVICE_IN_PROGRESS), L"false");
    // The date stored along with the factory passwords. TheDueDateFollowsTheStoredPasswordType
    // expects the same one for DEFAULT_PASS.
    EXPECT_EQ(Text(fresh, PASSWORD_CHANGE_DUE_DATE), L"2037.01.01");
    EXPECT_TRUE(Unlocks(DeviceDefaults::kDefaultUserPassword));
    EXPECT_FALSE(Unlocks("user password 1"));
}

// Indexes 19 and 130 tell the two sets apart. 19 goes with ResetForNewUser and stays with
// DeleteAllInfo; 130 stays with ResetForNewUser and is listed in the DeleteAllInfo set. Swapping
// the jobs would therefore fail both cases.
INSTANTIATE_TEST_SUITE_P(Erase, EraseTest,
                         ::testing::Values(EraseCase{"DeleteAllInfo", false, 125, 124, 19},
                                           EraseCase{"ResetForNewUser", true, 19, 111, 130}),
                         CaseName());

// Pins the erase sets, because an index added or dropped by accident changes what users lose. The
// first set is compared index by index and in order; for the second the size, 71 as the sum of its
// groups, and the ascending order are compared.
TEST(EraseSets, AreTheDocumentedIndexes)
{
    const std::vector<int> deleteAll = {0,   1,   41,  66,  73,  74,  75,  77,  81,  97,  105, 106, 107, 110,
                                        124, 125, 126, 130, 131, 132, 133, 134, 135, 136, 138, 139, 142, 143};
    EXPECT_EQ(CTovarelBastynManagerApp::DeleteAllInfoSet(), deleteAll);
    const auto& reset = CTovarelBastynManagerApp::ResetForNewUserSet();
    EXPECT_EQ(reset.size(), 2u + 25 + 9 + 4 + 2 + 3 + 3 + 1 + 1 + 1 + 3 + 6 + 3 + 4 + 2 + 2);
    EXPECT_TRUE(std::is_sorted(reset.begin(), reset.end()));
}

// ---- Erase jobs on an in-process device: the write-protect switch and an unplug ----

class ScriptedResetDevice : public storetest::FakeHiddenDevice
{
public:
    // Status codes the next resets answer; then success. -1: the device
    // leaves the bus during the reset.
    std::vector<int> resets;
    int resetCalls = 0;

    DWStatusPtr Reset() override
    {
        ++resetCalls;
        // Takes the next scripted answer and removes it. With resets = {28} the first call answers
        // 28 and the second, finding the list empty, answers 0, which is success.
        const int code = resets.empty() ? 0 : resets.front();
        if (!resets.empty())
            resets.erase(resets.begin());
        if (code < 0)
        {
            // Set before the answer goes back, so whatever the job tries after this reset already
            // meets the missing device.
            callsUntilFailure = 0;
            return DWStatusPtr(new ProxyStatus(1, "gone"));
        }
        return DWStatusPtr(new ProxyStatus(code, code ? "refused" : ""));
    }
};

struct WriteProtectCase
{
    std::string name;
    // Passed on as the second argument of DeleteAllInfo. When it is true no box may appear and the
    // refusal is reported as a plain E_FAIL.
    bool configuring;
    std::vector<int> answers; // of the boxes, in order
    HRESULT result;
    int boxes;
    // RESET_DEVICE_IN_PROGRESS after the job: "true" as long as the reset has not succeeded.
    const wchar_t* inProgress;
};

// Has no simulated drive, unlike ApplicationPartitionJobsTest. The tests attach a device object of
// their own or need no device at all.
class JobsOnFakeDeviceTest : public ApplicationFixture<>
{
};

class WriteProtectTest : public ApplicationFixture<>, public ::testing::WithParamInterface<WriteProtectCase>
{
};

TEST_P(WriteProtectTest, OnlyTheSwitchIsOfferedARetry)
{
    const WriteProtectCase& c = GetParam();
    ScriptedResetDevice device;
    // Only the first reset is refused. A retry finds the list empty and succeeds, so the Retry
    // case needs just one box.
    device.resets = {28};
    DeviceWrapper::Instance()->AttachObject(&device);
    makeApp();
    ASSERT_EQ(app->GetPropertyBag()->Init(DeviceWrapper::Instance(), nullptr), S_OK);
    // The answers have to be queued before the job starts, because the boxes come up inside the
    // call and there is nobody to click them.
    for (int answer : c.answers)
        CMessageBoxDlg::SetNextAnswer(answer);

    EXPECT_EQ(app->DeleteAllInfo(nullptr, c.configuring), c.result);

    const auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), c.boxes);
    if (c.boxes)
    {
        EXPECT_EQ(boxes.front().buttons, AppUtil::MbRetry | AppUtil::MbCancel);
        EXPECT_TRUE(boxes.front().text.contains(QStringLiteral("Write Protect Switch")));
    }
    PropertyBagHddV2& bag = *app->GetPropertyBag();
    // The marker tells whether a reset was left unfinished. It must still be there after Cancel
    // and after the silent failure, and be cleared once a retry has worked.
    EXPECT_EQ(Text(bag, RESET_DEVICE_IN_PROGRESS), c.inProgress);
    if (c.result == S_OK)
    {
        EXPECT_EQ(Text(bag, IS_PASS_SET), L"DEFAULT_PASS");
        EXPECT_EQ(Text(bag, MP_SOURCE), L"NONE");
    }
    // The application goes first, while the device it uses is still attached. The device is a
    // local object, so it has to be unloaded before this function ends.
    destroyApp();
    DeviceWrapper::Instance()->Unload();
}

// Retry: 28, box, second reset answers 0, S_OK. Cancel: 28, box, the write-protect code is
// returned. Configuring: 28, no box, E_FAIL. The last two leave the marker at "true".
INSTANTIATE_TEST_SUITE_P(
    Erase, WriteProtectTest,
    ::testing::Values(WriteProtectCase{"Retry", false, {AppUtil::MbRetry}, S_OK, 1, L"false"},
                      WriteProtectCase{"Cancel", false, {AppUtil::MbCancel}, kWriteProtected, 1, L"true"},
                      WriteProtectCase{"Configuring", true, {}, E_FAIL, 0, L"true"}),
    CaseName());

TEST_F(JobsOnFakeDeviceTest, AnUnplugDuringTheResetLeavesTheMarkerOnTheDrive)
{
    ScriptedResetDevice device;
    device.resets = {-1};
    DeviceWrapper::Instance()->AttachObject(&device);
    makeApp();
    ASSERT_EQ(app->GetPropertyBag()->Init(DeviceWrapper::Instance(), nullptr), S_OK);

    EXPECT_EQ(app->ResetForNewUser(false), E_FAIL);
    destroyApp();
    DeviceWrapper::Instance()->Unload();

    // What the next start finds on the drive.
    storetest::FakeHiddenDevice replugged(device.flash_);
    // This second device starts from the first one's flash but not from its failure, so it answers
    // again, as a drive does after being plugged back in.
    DeviceWrapper::Instance()->AttachObject(&replugged);
    PropertyBagHddV2 fresh;
    ASSERT_EQ(fresh.Init(DeviceWrapper::Instance(), nullptr), S_OK);
    // The marker can only be found here because it reached the drive before the reset was sent.
    // Written later, it would have been lost with the unplug and the half-done job would go
    // unnoticed.
    EXPECT_EQ(Text(fresh, RESET_DEVICE_IN_PROGRESS), L"true");
    DeviceWrapper::Instance()->Unload();
}

// ---- Saving new passwords ----

struct SaveCase
{
    std::string name;
    bool initialSetup;
    const wchar_t* isPassSet; // null: not set (NO_PASS)
    const wchar_t* mpSource;  // null: not set
    bool userPasswordSet;     // the drive holds "old user pass" as its user password
    const char* userAfter;    // unlocks afterwards
    const char* masterAfter;  // the master password afterwards; null: still the factory one
    const wchar_t* isPassSetAfter;
    const wchar_t* mpSourceAfter;
};

class SaveTest : public ApplicationPartitionJobsTest, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P(SaveTest, TheSavedPasswordsUnlockTheDrive)
{
    const SaveCase& c = GetParam();
    if (c.userPasswordSet)
    {
        DWStatusPtr changed = DeviceWrapper::Instance()->ChangePassword("", 0, "old user pass", 13);
        ASSERT_TRUE(changed && changed->IsOk());
        // Locks the drive again, so that setting up the old password does not leave the user
        // logged in.
        DeviceWrapper::Instance()->Logout(0);
        if (c.mpSource && std::wstring(c.mpSource) == L"USER")
        {
            // A master password the user set follows the user password.
            DWStatusPtr master = DeviceWrapper::Instance()->SetMasterPassword("old user pass", 13);
            ASSERT_TRUE(master && master->IsOk());
            DeviceWrapper::Instance()->Logout(1);
        }
    }
    if (c.isPassSet)
    {
        ASSERT_EQ(bag().SetStringProperty(IS_PASS_SET, c.isPassSet), S_OK);
    }
    if (c.mpSource)
    {
        ASSERT_EQ(bag().SetStringProperty(MP_SOURCE, c.mpSource), S_OK);
    }
    // The two paths take the new password from different buffers. The first setup uses the one
    // typed at login; a later change needs the old and the new password, each in its own buffer.
    if (c.initialSetup)
        app->GetLoginPassword().Set("new user pass", 13);
    else
    {
        // The configuration dialog runs while the user is logged in.
        DWStatusPtr login = DeviceWrapper::Instance()->Login("old user pass", 13);
        ASSERT_TRUE(login && login->IsOk());
        app->GetOldPassword().Set("old user pass", 13);
        app->GetNewPassword().Set("new user pass", 13);
    }

    ASSERT_EQ(app->SaveSecurityParameters(nullptr, c.initialSetup), S_OK);
    // The drive may still be unlocked from the save. It is locked first, so that the checks below
    // start from a locked drive.
    DeviceWrapper::Instance()->Logout(0);

    EXPECT_TRUE(Unlocks(c.userAfter));
    if (c.masterAfter)
        EXPECT_TRUE(MasterUnlocks(c.masterAfter));
    else
        EXPECT_TRUE(MasterUnlocks(DeviceDefaults::kDefaultAdminPassword));
    EXPECT_EQ(Text(bag(), IS_PASS_SET), c.isPassSetAfter);
    EXPECT_EQ(Text(bag(), MP_SOURCE), c.mpSourceAfter);
    EXPECT_EQ(Text(bag(), PASSWORD_CHANGE_NEXT_LOGIN), L"false");
}

// A master password from the server (TRMC) is left alone, so the factory one still works and the
// source stays TRMC. With DEFAULT_PASS or a USER source the master password follows the user's,
// and both end as "new user pass". ChangeWithoutMaster replaces the user password only and keeps
// type and source.
INSTANTIATE_TEST_SUITE_P(
    Save, SaveTest,
    // The store has no form for NO_PASS: an unset type reads as DEFAULT_PASS.
    ::testing::Values(SaveCase{"UnsetWithServerMaster", true, nullptr, L"TRMC", false, "new user pass",
                               nullptr, L"MASTER_AND_USER", L"TRMC"},
                      SaveCase{"DefaultPass", true, L"DEFAULT_PASS", nullptr, false, "new user pass",
                               "new user pass", L"MASTER_AND_USER", L"USER"},
                      SaveCase{"MasterAndUser", true, L"MASTER_AND_USER", L"USER", true, "new user pass",
                               "new user pass", L"MASTER_AND_USER", L"USER"},
                      SaveCase{"ChangeWithUserMaster", false, L"MASTER_AND_USER", L"USER", true,
                               "new user pass", "new user pass", L"MASTER_AND_USER", L"USER"},
                      SaveCase{"ChangeWithoutMaster", false, L"USER_PASS", L"NONE", true, "new user pass",
                               nullptr, L"USER_PASS", L"NONE"}),
    CaseName());

// ---- Due date, master password question, password hand-over ----

TEST_F(ApplicationPartitionJobsTest, TheDueDateFollowsTheStoredPasswordType)
{
    const std::wstring today = AppUtil::FormatDate(static_cast<std::int64_t>(std::time(nullptr)));
    // With a user password the date is set from the number of days, so 0 gives today; with no
    // number stored the old date is kept. The factory types get 2037.01.01 even though 30 days are
    // stored.
    const struct
    {
        const wchar_t* type;
        int days; // -1: not set
        std::wstring due;
    } cases[] = {
        {L"USER_PASS", 0, today},
        {L"MASTER_AND_USER", 0, today},
        {L"USER_PASS", -1, L"2030.05.05"}, // kept
        {L"DEFAULT_PASS", 30, L"2037.01.01"},
        {L"MASTER_AND_DEFAULT", 30, L"2037.01.01"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromWCharArray(c.type).toStdString() + " " + std::to_string(c.days));
        ASSERT_EQ(bag().SetStringProperty(IS_PASS_SET, c.type), S_OK);
        // A date that none of the writing cases expects, so a kept date can be told from a new
        // one. The flag below starts as true for the same reason: reading false proves that it was
        // cleared.
        ASSERT_EQ(bag().SetStringProperty(PASSWORD_CHANGE_DUE_DATE, L"2030.05.05"), S_OK);
        ASSERT_EQ(bag().SetBoolProperty(PASSWORD_CHANGE_NEXT_LOGIN, L"true"), S_OK);
        // The bag is shared by all rounds, so the value of the round before has to be removed to
        // make the number of days unset.
        if (c.days < 0)
            bag().DeleteProperty(PASSWORD_CHANGE_DAYS);
        else
        {
            ASSERT_EQ(bag().SetIntProperty(PASSWORD_CHANGE_DAYS, c.days), S_OK);
        }

        EXPECT_EQ(app->UpdateUserPasswordDueDate(), S_OK);
        EXPECT_EQ(Text(bag(), PASSWORD_CHANGE_DUE_DATE), c.due);
        EXPECT_EQ(Text(bag(), PASSWORD_CHANGE_NEXT_LOGIN), L"false");
    }
}

TEST_F(ApplicationPartitionJobsTest, AMasterPasswordIsOneNotSetByTheUser)
{
    // Two things have to hold: the type includes a master password, and the source is neither USER
    // nor NONE. An unset source still counts, as the first case shows, while USER_PASS with source
    // TLX fails on the type.
    const struct
    {
        const wchar_t* type;
        const wchar_t* source; // null: not set
        bool has;
    } cases[] = {
        {L"MASTER_AND_DEFAULT", nullptr, true},  {L"MASTER_AND_USER", L"TLX", true},
        {L"MASTER_AND_USER", L"TRMC", true},     {L"MASTER_AND_USER", L"USER", false},
        {L"MASTER_AND_DEFAULT", L"NONE", false}, {L"USER_PASS", L"TLX", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromWCharArray(c.type).toStdString());
        ASSERT_EQ(bag().SetStringProperty(IS_PASS_SET, c.type), S_OK);
        if (c.source)
        {
            ASSERT_EQ(bag().SetStringProperty(MP_SOURCE, c.source), S_OK);
        }
        else
            bag().DeleteProperty(MP_SOURCE);
        // The outputs start with values that differ from the expected ones, so a call that
        // returned S_OK without filling them in would fail the checks.
        bool has = !c.has;
        int type = -1;
        std::wstring source = L"x";
        EXPECT_EQ(app->HasMasterPassword(&has, &type, &source), S_OK);
        EXPECT_EQ(has, c.has);
        EXPECT_EQ(source, c.source ? c.source : L"");
    }
}

TEST_F(JobsOnFakeDeviceTest, PasswordHandOverWipesTheCopyAndKeepsTheBufferHandedToItself)
{
    makeApp();
    PasswordBuffer typed;
    typed.Set("typed", 5);
    EXPECT_EQ(app->SetLoginPassword(&typed), S_OK);
    // Handing a password over empties the caller's buffer, so no second copy of the typed text
    // stays in memory.
    EXPECT_TRUE(typed.IsEmpty());
    ASSERT_EQ(app->GetLoginPassword().Length(), 5u);

    // The buffer itself: nothing is lost, nothing freed twice.
    EXPECT_EQ(app->SetLoginPassword(&app->GetLoginPassword()), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(app->GetLoginPassword().Data()), 5), "typed");
    app->GetOldPassword().Set("older", 5);
    EXPECT_EQ(app->SetOldPassword(&app->GetOldPassword()), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(app->GetOldPassword().Data()), 5), "older");

    // A change from the login password.
    PasswordBuffer fresh;
    fresh.Set("fresh", 5);
    EXPECT_EQ(app->SetPasswordChange(false, nullptr, &fresh), S_OK);
    EXPECT_TRUE(fresh.IsEmpty());
    // No old password was passed, so the login password "typed" is taken and replaces the "older"
    // stored above.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(app->GetOldPassword().Data()), 5), "typed");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(app->GetNewPassword().Data()), 5), "fresh");
}

} // namespace
