// The server's password actions: a new user password set with the
// administrator password, an administrator password set for the first time,
// and an administrator password changed. The drive keeps the lock state it
// had: the pings run before the login too, and no one would lock it again.
#include "AppRemoteActions.h"
#include "CTovarelBastynManagerApp.h"
#include "DWResult.h"
#include "ErrorLogging.h"
#include "device/DeviceWrapper.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "remote/PingAction.h"

#include "platform/Volumes.h"

using RemoteAction::Param;
using RemoteAction::PasswordBytes;

namespace
{
template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

std::uint32_t Hex(HRESULT code)
{
    return static_cast<std::uint32_t>(code);
}

// release() gives the raw status pointer to the temporary DWResult, so the smart pointer no longer
// owns it by the time the code is read.
HRESULT Result(DWStatusPtr status)
{
    return DWResult(status.release()).GetHResult();
}

// GetStoredPasswordType fills in a plain int that OSS_OnDeviceSetMp compares with these values,
// and UpdateOssPanicModeDueDate tests the same result against the bare numbers 2 and 4.
// Renumbering an entry would therefore change both decisions.
enum StoredType
{
    NO_PASS = 0,
    DEFAULT_PASS = 1,
    USER_PASS = 2,
    MASTER_AND_DEFAULT = 3,
    MASTER_AND_USER = 4,
};
} // namespace

// Finds the secure partition's drive text, first from SecureDriveText and, if that is empty, from
// the device library. The partition counts as mounted when the host has a path for that drive.
// False also covers the case in which the library could not name a mount point, so it does not
// prove that the drive is locked.
bool CTovarelBastynManagerApp::IsSecurePartitionMounted()
{
    std::string drive = SecureDriveText();
    if (drive.empty())
    {
        char secure[4] = {};
        int length = sizeof(secure);
        DWStatusPtr mountPoint = DeviceWrapper::Instance()->GetSecurityMountPoint(secure, &length);
        if (!mountPoint || !mountPoint->IsOk() || !secure[0])
            return false;
        // Two characters are kept, the letter and what follows it: a buffer holding "E:\" gives
        // "E:".
        drive = std::string(secure, 2);
    }
    return !platform::Volumes::instance().hostPath(drive).empty();
}

// Decides what the removal of one drive letter means. True says that the drive is still plugged in
// and the session was told its present lock state; false says that there is no session, or that
// the CD partition cannot be found or is itself what was removed.
bool CTovarelBastynManagerApp::FollowDriveOnRemoval(DEVICEHANDLE hDeviceHandle)
{
    if (!partitionSession_)
        return false;
    // A lock job refreshes the library's drive records on its thread: read
    // there in the middle, the drive would seem gone.
    return partitionSession_->CheckUnderLock(
        [this, hDeviceHandle]
        {
            // The drive is still there while its CD partition is: only the
            // secure partition went, because someone locked the drive.
            char cd[4] = {};
            int length = sizeof(cd);
            DWStatusPtr mountPoint = DeviceWrapper::Instance()->GetPublicMountPoint(cd, &length);
            // Clearing bit 0x20 makes the letter comparison ignore case: 'e' (0x65) and 'E' (0x45)
            // both become 0x45. A match means that the CD partition itself went, so this is no
            // mere locking.
            if (!mountPoint || !mountPoint->IsOk() || !cd[0] || (hDeviceHandle & ~0x20u) == (cd[0] & ~0x20u))
                return false;
            // The library naming a CD mount point is not enough; the host must still have a path
            // for it.
            if (platform::Volumes::instance().hostPath(std::string(cd, 2)).empty())
                return false;
            // The state is asked anew instead of being taken as locked, because the partition may
            // be mounted again by the time this runs.
            const bool unlocked = IsSecurePartitionMounted();
            partitionSession_->FollowDrive(unlocked);
            Log(L"CTovarelBastynManagerApp::FollowDriveOnRemoval - the secure partition went while the drive "
                L"stays plugged: drive %s",
                unlocked ? L"unlocked" : L"locked");
            return true;
        });
}

// Common frame for the password commands in this file. It notes the lock state, runs the command
// inside RunPasswordChange, and locks the drive again if the command itself unlocked it. The
// caller gets the command's own result.
HRESULT CTovarelBastynManagerApp::RunPasswordDeviceCall(const std::function<HRESULT()>& call)
{
    // This must be read before the command runs; afterwards a drive the command unlocked looks the
    // same as one the user had open.
    const bool wasUnlocked = IsSecurePartitionMounted();
    return RunPasswordChange(
        [&]
        {
            // The result is kept apart from the locking below. A password that was changed is
            // still reported as changed when the drive does not lock again.
            const HRESULT result = call();
            // Locked before and mounted now: lock again. A drive that was already unlocked is left
            // open, since the user may be working on it.
            if (!wasUnlocked && IsSecurePartitionMounted())
            {
                // Changing the administrator password unlocks a locked drive.
                bool locked = DWResult(DeviceWrapper::Instance()->Logout(0).release()).Succeeded();
                // The forced logout is a second attempt, made when the ordinary one did not
                // succeed.
                if (!locked)
                    locked = DWResult(DeviceWrapper::Instance()->ForceLogout().release()).Succeeded();
                if (!locked)
                    Log(L"CTovarelBastynManagerApp::RunPasswordDeviceCall - the drive did not lock again");
            }
            return result;
        },
        // Setting the administrator password anew locks the drive.
        false);
}

// Parameter 5 carries the administrator password that authorises the change and parameter 3 the
// new user password. Both are converted before the device is called, so a password that cannot be
// converted leaves the drive untouched.
HRESULT CTovarelBastynManagerApp::OSS_OnDeviceChangeUserPassword(PingAction* action)
{
    // A count other than six is logged only: the missing passwords read as
    // empty text, and the drive refuses those.
    RemoteAction::CheckParamCount(action, L"OSS_OnDeviceChangeUserPassword", 6, 6);
    RemoteAction::WriteLogBlock("OSS_OnDeviceChangeUserPassword", action,
                                {{"chup_actionId", 0},
                                 {"chup_uniqueId", 1},
                                 {"chup_message", 2},
                                 {"chup_ivUserPass", 3, true},
                                 {"chup_encChangePartKey", 4, true},
                                 {"chup_matchUserPass", 5, true}});

    PasswordBytes master;
    PasswordBytes user;
    std::string text = Param(action, 5);
    HRESULT result = master.Assign(text);
    // The plain text is wiped straight after the conversion, whether it succeeded or not, so that
    // the string does not hold the password during the device call.
    RemoteAction::WipeText(text);
    text = Param(action, 3);
    // The second conversion is skipped after a failure of the first, which keeps the first error
    // code. The wipe that follows runs in either case.
    if (SUCCEEDED(result))
        result = user.Assign(text);
    RemoteAction::WipeText(text);
    if (FAILED(result))
    {
        Log(L"CTovarelBastynManagerApp::OSS_OnDeviceChangeUserPassword - a password holds a character the "
            L"drive cannot take");
        return result;
    }

    result = RunPasswordDeviceCall(
        [&]
        {
            return Result(DeviceWrapper::Instance()->MPChangeUP(master.Data(), master.Length(), user.Data(),
                                                                user.Length()));
        });
    if (SUCCEEDED(result))
    {
        // The login password is replaced after the drive has accepted the new one. Doing it
        // earlier would leave the program with a password the drive refused.
        PasswordBuffer copy;
        copy.Set(user.Data(), static_cast<std::uint32_t>(user.Length()));
        SetLoginPassword(&copy);
        ShowServerMessage(Param(action, 2));
    }
    else
        Log(L"CTovarelBastynManagerApp::OSS_OnDeviceChangeUserPassword - the drive refused: 0x%08X",
            Hex(result));
    return result;
}

// Builds the same action the server would send, so that both routes share the checks in
// OSS_OnDeviceSetMp. Three leading texts, the password at index 3 and four empty texts make the
// eight parameters that the handler insists on.
HRESULT CTovarelBastynManagerApp::SetMasterPasswordFromServer(const std::string& password)
{
    PingAction built(102);
    for (const char* param : {"102", "0", ""})
        built.AddParam(param);
    built.AddParam(password);
    for (int i = 0; i < 4; ++i)
        built.AddParam(std::string());
    return OSS_OnDeviceSetMp(&built);
}

// Sets or replaces the administrator password, depending on where the present one came from. The
// drive is changed first and the property store afterwards, so the store does not announce a
// password the drive refused.
HRESULT CTovarelBastynManagerApp::OSS_OnDeviceSetMp(PingAction* action)
{
    if (!RemoteAction::CheckParamCount(action, L"OSS_OnDeviceSetMp", 8, 8))
        return E_INVALIDARG;
    RemoteAction::WriteLogBlock("OSS_OnDeviceSetMp", action,
                                {{"smp_action_id", 0},
                                 {"smp_unique_id", 1},
                                 {"smp_message", 2},
                                 {"smp_ivMP", 3, true},
                                 {"smp_mpPub", 4},
                                 {"smp_encMPPriv", 5, true},
                                 {"smp_matchMP", 6, true},
                                 {"smp_privKeyLength", 7}});

    std::wstring source;
    HRESULT result = propertyBag_.GetStringProperty(MP_SOURCE, source);
    PropertyBagHddV2::LogProperty(L"CTovarelBastynManagerApp::OSS_OnDeviceSetMp", MP_SOURCE, source);
    // A property that was never set is a normal answer here and leaves the source empty. Other
    // read errors stop the action, because the choice below would rest on an unknown state.
    if (FAILED(result) && result != E_PROP_NOT_SET)
        return result;
    int type = NO_PASS;
    result = GetStoredPasswordType(&type);
    if (FAILED(result) && result != E_PROP_NOT_SET)
        return result;

    // Source "USER" gives Change, which needs the remembered login password as the old one. Source
    // "TRMC" ends with S_OK, as the server has already set it. Otherwise the stored type decides:
    // 1 gives CleanAndSet, 0 is E_INVALIDARG, and 2, 3 or 4 end with S_FALSE and nothing changed.
    enum class Work
    {
        Change,
        CleanAndSet
    } work;
    if (source == L"USER")
    {
        if (loginPassword_.IsEmpty())
            return E_FAIL;
        work = Work::Change;
    }
    else if (source == L"TRMC")
        return S_OK;
    else if (type == DEFAULT_PASS)
        work = Work::CleanAndSet;
    else if (type == NO_PASS)
        return E_INVALIDARG;
    else
        return S_FALSE;

    PasswordBytes password;
    std::string text = Param(action, 3);
    result = password.Assign(text);
    RemoteAction::WipeText(text);
    if (FAILED(result))
        return result;

    // From here on each return must go through Close, which ends the bracket around the property
    // writes and gives the final result.
    RemoteAction::AutoFlushBracket bracket(propertyBag_);
    result = RunPasswordDeviceCall(
        [&]
        {
            DeviceWrapper* device = DeviceWrapper::Instance();
            if (work == Work::Change)
                return Result(device->ChangeMasterPassword(
                    reinterpret_cast<const char*>(loginPassword_.Data()),
                    static_cast<int>(loginPassword_.Length()), password.Data(), password.Length()));
            return Result(device->CleanAndSetMasterPassword(password.Data(), password.Length()));
        });
    password.Wipe();
    if (FAILED(result))
    {
        Log(L"CTovarelBastynManagerApp::OSS_OnDeviceSetMp - the drive refused: 0x%08X", Hex(result));
        return bracket.Close(result);
    }
    // Change leaves the stored password type alone, since an administrator password existed
    // before. CleanAndSet starts from the default type, so the new combination has to be recorded.
    if (work == Work::CleanAndSet)
        result = propertyBag_.SetStringProperty(IS_PASS_SET, L"MASTER_AND_DEFAULT");
    // Each write depends on the one before it. The source becomes "TRMC", which makes a repeated
    // action of this kind return early with S_OK.
    if (SUCCEEDED(result))
        result = propertyBag_.SetStringProperty(MP_SOURCE, L"TRMC");
    if (SUCCEEDED(result))
        result = propertyBag_.SetStringProperty(MP_IS_ENABLED, L"true");
    result = bracket.Close(result);
    // The server's message is shown after Close, so a failure reported there suppresses it too.
    if (SUCCEEDED(result))
        ShowServerMessage(Param(action, 2));
    return result;
}

// Replaces the administrator password with both passwords supplied by the server: parameter 5 is
// the current one, parameter 3 the next. Unlike OSS_OnDeviceSetMp it asks neither for the stored
// source nor for the type; the drive's check of the current password decides.
HRESULT CTovarelBastynManagerApp::OSS_OnDeviceChangeMp(PingAction* action)
{
    if (!RemoteAction::CheckParamCount(action, L"OSS_OnDeviceChangeMp", 6, 6))
        return E_INVALIDARG;
    RemoteAction::WriteLogBlock("OSS_OnDeviceChangeMp", action,
                                {{"cmp_action_id", 0},
                                 {"cmp_unique_id", 1},
                                 {"cmp_message", 2},
                                 {"cmp_ivMP", 3, true},
                                 {"cmp_encMPPriv", 4, true},
                                 {"cmp_matchMP", 5, true}});

    PasswordBytes current;
    PasswordBytes next;
    std::string text = Param(action, 5);
    HRESULT result = current.Assign(text);
    RemoteAction::WipeText(text);
    text = Param(action, 3);
    if (SUCCEEDED(result))
        result = next.Assign(text);
    RemoteAction::WipeText(text);
    if (FAILED(result))
        return result;

    result = RunPasswordDeviceCall(
        [&]
        {
            return Result(DeviceWrapper::Instance()->ChangeMasterPassword(current.Data(), current.Length(),
                                                                          next.Data(), next.Length()));
        });
    if (FAILED(result))
    {
        Log(L"CTovarelBastynManagerApp::OSS_OnDeviceChangeMp - the drive refused: 0x%08X", Hex(result));
        return result;
    }
    // The source is written after the drive has changed the password. If this write fails, its
    // error is returned and no message is shown, although the new password is already in force.
    result = propertyBag_.SetStringProperty(MP_SOURCE, L"TRMC");
    if (SUCCEEDED(result))
        ShowServerMessage(Param(action, 2));
    return result;
}
