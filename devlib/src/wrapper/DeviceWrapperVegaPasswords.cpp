// The wrapper's password operations: login, administrator login, logout, set,
// change, administrator replacement of the user password and reset. Every
// password copy lives in a wiping buffer.
#include "wrapper/DeviceWrapperVega.h"

#include "log/TraceLog.h"
#include "sdk/SdkParamList.h"
#include "status/DWStatus.h"

#include "DWStatusCodes.h"

#include <cstring>
#include <string>

using tracelog::TraceCall;
using tracelog::TraceInt;

// Logs in and out and changes passwords over the session in sessionHandle_. Login, MPLogin and
// Logout are the building blocks: each sends its command, reads the lock state to judge the
// outcome and then refreshes the device list. The change operations chain them and note the lock
// state first, so they can return to it. User passwords are sent as given, while administrator
// passwords go through AdminForm, which appends the suffix.
DeviceWrapperVega::Secret DeviceWrapperVega::Copy(const char* password, int length)
{
    // A negative length must not reach the size_t cast, where it would become huge; it gives an
    // empty buffer, as a null pointer does.
    if (!password || length <= 0)
        return Secret();
    return Secret(reinterpret_cast<const CryptoPP::byte*>(password), static_cast<std::size_t>(length));
}

// Builds the password followed directly by the suffix. A null or empty password gives the suffix
// alone; 8 bytes with a 4-byte suffix would be sent as 12.
DeviceWrapperVega::Secret DeviceWrapperVega::AdminForm(const char* password, int length) const
{
    const Secret bytes = Copy(password, length);
    Secret sent(bytes.size() + adminSuffix_.size());
    // An empty buffer may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(sent.data(), bytes.data(), bytes.size());
    std::memcpy(sent.data() + bytes.size(), adminSuffix_.data(), adminSuffix_.size());
    return sent;
}

// Both limits are inclusive. Administrator passwords are measured without their suffix, because
// callers check before AdminForm.
DWStatusPtr DeviceWrapperVega::CheckLength(int length)
{
    const int minimum = GetMinPasswordLength();
    const int maximum = GetMaxPasswordLength();
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    if (length < minimum)
    {
        result->AddMessage(("Expected minimum password length = " + std::to_string(minimum)).c_str());
        result->Fail(UDW_E_PASS_TOO_SHORT, "DWVEGA: Input password too short.");
    }
    else if (length > maximum)
    {
        result->AddMessage(("Expected maximum password length = " + std::to_string(maximum)).c_str());
        result->Fail(UDW_E_PASS_TOO_LONG, "DWVEGA: Input password too long.");
    }
    return out;
}

// Unknown is kept apart so that each caller can choose its cautious side: ChangePassword counts it
// as locked, MPChangeUP as unlocked.
DeviceWrapperVega::LockState DeviceWrapperVega::ReadLockState()
{
    // The drive answers 1 unlocked, 0 locked; anything else (a failed
    // transfer, a state byte of another value) says nothing about the lock.
    SdkParamList list{{"handle", sessionHandle_}};
    switch (sdk_.CallLoop(kIsUnlocked, &list))
    {
    case 1:
        return LockState::Unlocked;
    case 0:
        return LockState::Locked;
    default:
        return LockState::Unknown;
    }
}

void DeviceWrapperVega::Relock(bool wasLocked)
{
    // Unknown also leads to a logout. The logout's status is dropped, so the caller's own failure
    // stands.
    if (wasLocked && ReadLockState() != LockState::Locked)
        Logout(0);
}

DWStatusPtr DeviceWrapperVega::Login(const char* password, int length)
{
    if (sessionOpen_)
        TraceCall(0, "DeviceWrapperVega::Login Session is open", {TraceInt("handle", sessionHandle_)});
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    // A null password counts as length 0, whatever length was passed.
    result->Merge(CheckLength(password ? length : 0));
    if (!result->IsOk())
        return out;
    const Secret copy = Copy(password, length);
    if (sdk_.Tov_doAuthUser(sessionHandle_, Bytes(copy), Length(copy)) != 0)
    {
        result->Fail(UDW_E_LOGIN, "DWVega: Login: DoAuthUser failed");
        return out;
    }
    // An accepted command does not yet mean a right password; the lock state decides. Hence the
    // two codes: login failed for the command, wrong password for a drive still locked.
    if (!IsUnlocked())
    {
        result->Fail(UDW_E_WRONG_PASSWORD, "DWVega: Login: device locked");
        return out;
    }
    // The refresh status is dropped, so a failed refresh does not turn a good login into an error.
    RefreshDeviceList();
    return out;
}

// Adds the suffix itself, so callers must pass the plain password; one already in AdminForm would
// carry the suffix twice. The length is not checked here.
DWStatusPtr DeviceWrapperVega::MPLogin(const char* password, int length)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    const Secret sent = AdminForm(password, length);
    if (sdk_.Tov_doAuthAdmin(sessionHandle_, Bytes(sent), Length(sent)) != 0)
    {
        result->Fail(UDW_E_LOGIN, "DWVega: MPLogin: DoAuthAdmin failed");
        return out;
    }
    if (!IsUnlocked())
    {
        result->Fail(UDW_E_WRONG_PASSWORD, "DWVega: Wrong password");
        return out;
    }
    RefreshDeviceList();
    return out;
}

// The force argument is ignored. Success needs a lock state read back as locked, not just an
// accepted command.
DWStatusPtr DeviceWrapperVega::Logout(int)
{
    if (sessionOpen_)
        TraceCall(0, "DeviceWrapperVega::Logout Session is open", {TraceInt("handle", sessionHandle_)});
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    if (sdk_.Tov_doUnAuth(sessionHandle_) != 0)
    {
        result->Fail(UDW_E_LOGOUT, "DWVega: Logout: DoUnAuth failed");
        return out;
    }
    switch (ReadLockState())
    {
    case LockState::Unlocked:
        result->Fail(UDW_E_LOGOUT, "DWVega: DoUnAuth: device still unlocked");
        return out;
    case LockState::Unknown:
        // A lock that cannot be confirmed is not reported as one.
        result->Fail(UDW_E_LOGOUT, "DWVega: Logout: lock state unreadable");
        return out;
    case LockState::Locked:
        break;
    }
    RefreshDeviceList();
    return out;
}

// Replaces the default user password, so it works only while that one is still set. It needs an
// open, unlocked session and ends with the drive locked.
DWStatusPtr DeviceWrapperVega::SetPassword(const char* password, int length)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    result->Merge(CheckLength(password ? length : 0));
    if (!result->IsOk())
        return out;
    if (!sessionOpen_)
    {
        result->Fail(UDW_E_FAILURE, "DWVega: SetPassword: ERROR - session is not open !!!");
        return out;
    }
    if (!IsUnlocked())
    {
        result->Fail(UDW_E_FAILURE, "DWVega: SetPassword: ERROR - Login first !!!");
        return out;
    }
    const Secret copy = Copy(password, length);
    result->Merge(
        ChangePassword(Text(defaultUserPassword_), Length(defaultUserPassword_), Text(copy), Length(copy)));
    if (!result->IsOk())
        return out;
    // ChangePassword returns to the state it found, which was unlocked here, so locking is a step
    // of its own.
    result->Merge(Logout(0));
    return out;
}

// Replaces the default administrator password, and fails at the login if another one is already
// set. After success the drive stays unlocked.
DWStatusPtr DeviceWrapperVega::SetMasterPassword(const char* password, int length)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    result->Merge(CheckLength(password ? length : 0));
    if (!result->IsOk())
        return out;
    // Refused while unlocked, so the relock after a failure can assume that the drive was locked
    // at the start.
    if (sessionOpen_ && IsUnlocked())
    {
        result->Fail(UDW_E_DEVICE_IN_USE, "DWVega: SetMasterPassword: device in use");
        return out;
    }
    const Secret copy = Copy(password, length);
    result->Merge(MPLogin(Text(defaultAdminPassword_), Length(defaultAdminPassword_)));
    if (!result->IsOk())
    {
        // Adds this operation's code and text to the login error already merged.
        result->Fail(UDW_E_CHANGE_MASTER_PASS, "DWVega: SetMasterPassword");
        return out;
    }
    // The login above left the drive unlocked, so ChangeMasterPassword skips its own login and
    // goes straight to the change.
    result->Merge(ChangeMasterPassword(Text(defaultAdminPassword_), Length(defaultAdminPassword_), Text(copy),
                                       Length(copy)));
    // The administrator login above unlocked a locked drive; a change that
    // failed must not leave it so.
    if (!result->IsOk())
        Relock(true);
    return out;
}

// Logs in with the old password, changes it, logs out, and logs in with the new one to prove it.
// The drive ends unlocked only if it was unlocked at the start.
DWStatusPtr DeviceWrapperVega::ChangePassword(const char* oldPassword, int oldLength, const char* newPassword,
                                              int newLength)
{
    if (sessionOpen_)
        TraceCall(0, "DeviceWrapperVega::ChangePassword Session is open",
                  {TraceInt("handle", sessionHandle_)});
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    result->Merge(CheckLength(newPassword ? newLength : 0));
    if (!result->IsOk())
        return out;
    // A missing or empty old password stands for the default user password.
    const Secret oldCopy =
        (!oldPassword || oldLength <= 0) ? Secret(defaultUserPassword_) : Copy(oldPassword, oldLength);
    const Secret newCopy = Copy(newPassword, newLength);
    // An unreadable state counts as locked: the operation then ends locked.
    const bool wasLocked = ReadLockState() != LockState::Unlocked;
    // The login runs even on an unlocked drive. If it fails, nothing has been changed yet.
    result->Merge(Login(Text(oldCopy), Length(oldCopy)));
    if (!result->IsOk())
    {
        Relock(wasLocked);
        return out;
    }
    if (sdk_.Tov_changePasswordUser(sessionHandle_, Bytes(oldCopy), Length(oldCopy), Bytes(newCopy),
                                    Length(newCopy)) != 0)
    {
        result->Fail(UDW_E_CHANGE_USER_PASS, "DWVega: ChangePassword: ChangePasswordUser failed");
        Relock(wasLocked);
        return out;
    }
    // The drive must be locked first, or the unlocked state after the next login would prove
    // nothing about the new password.
    result->Merge(Logout(0));
    if (!result->IsOk())
        return out;
    result->Assign(Login(Text(newCopy), Length(newCopy)).get());
    if (!result->IsOk())
        return out;
    // A drive that began unlocked keeps the login just made with the new password.
    if (wasLocked)
        result->Assign(Logout(0).get());
    return out;
}

DWStatusPtr DeviceWrapperVega::ChangeMasterPassword(const char* oldPassword, int oldLength,
                                                    const char* newPassword, int newLength)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    result->Merge(CheckLength(newPassword ? newLength : 0));
    if (!result->IsOk())
        return out;
    // The change command needs both passwords with the suffix, while the MPLogin calls below take
    // the plain ones and add it themselves.
    const Secret oldSent = AdminForm(oldPassword, oldLength);
    const Secret newSent = AdminForm(newPassword, newLength);
    const bool wasUnlocked = ReadLockState() == LockState::Unlocked;
    // No login is made on an unlocked drive; the old password then goes out only with the change
    // command.
    if (!wasUnlocked)
        result->Merge(MPLogin(oldPassword, oldLength));
    // Read again for both paths: it checks the login just made, or that the drive is still
    // unlocked.
    if (!IsUnlocked())
    {
        // Nothing was changed: without a failed login to tell so, this
        // must not read as a success.
        if (result->IsOk())
            result->Fail(UDW_E_CHANGE_MASTER_PASS, "DWVega: ChangeMasterPassword: device locked");
        Relock(!wasUnlocked);
        return out;
    }
    if (sdk_.Tov_changePasswordAdmin(sessionHandle_, Bytes(oldSent), Length(oldSent), Bytes(newSent),
                                     Length(newSent)) != 0)
    {
        result->Fail(UDW_E_CHANGE_MASTER_PASS, "DWVega: ChangeMasterPassword: ChangePasswordAdmin failed");
        // Only a successful change leaves a locked drive unlocked.
        Relock(!wasUnlocked);
        return out;
    }
    // If the change locked a drive that began unlocked, the new password opens it again. A drive
    // that began locked is left as the change left it.
    if (wasUnlocked && !IsUnlocked())
        result->Assign(MPLogin(newPassword, newLength).get());
    return out;
}

// Sets a new user password with the administrator's, without the old user password. The drive is
// locked first, the user password is removed and added anew, and a login proves the new one before
// the starting lock state is restored.
DWStatusPtr DeviceWrapperVega::MPChangeUP(const char* master, int masterLength, const char* newUser,
                                          int newUserLength)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    result->Merge(CheckLength(newUser ? newUserLength : 0));
    if (!result->IsOk())
        return out;
    const Secret masterSent = AdminForm(master, masterLength);
    const Secret userCopy = Copy(newUser, newUserLength);
    // Unreadable counts as unlocked here: the logout below then makes sure.
    const bool wasLocked = ReadLockState() == LockState::Locked;
    if (!wasLocked)
    {
        result->Merge(Logout(0));
        if (!result->IsOk())
            return out;
    }
    // Read afresh, so removal starts only on a drive confirmed as locked at this moment.
    if (ReadLockState() != LockState::Locked)
    {
        // Nothing was changed: this must not read as a success.
        result->Fail(UDW_E_MP_CHANGE_UP, "DWVega: MPChangeUP: device still unlocked");
        return out;
    }
    // Removal must come before the add, which fills the empty place. If the add fails, the user
    // password stays removed and the error reports it.
    if (sdk_.Tov_removeUserPassword(sessionHandle_) != 0)
    {
        result->Fail(UDW_E_MP_CHANGE_UP, "DWVega: MPChangeUP: RemoveUserPassword failed");
        return out;
    }
    if (sdk_.Tov_addUserPassword(sessionHandle_, Bytes(masterSent), Length(masterSent), Bytes(userCopy),
                                 Length(userCopy)) != 0)
    {
        result->Fail(UDW_E_MP_CHANGE_UP, "DWVega: MPChangeUP: AddUserPassword failed");
        return out;
    }
    // Locks first, so that the login after it tests the new user password.
    result->Assign(Logout(0).get());
    if (!result->IsOk())
        return out;
    result->Assign(Login(Text(userCopy), Length(userCopy)).get());
    if (!result->IsOk())
        return out;
    if (wasLocked)
        result->Assign(Logout(0).get());
    return out;
}

// Initializes the drive with the given administrator password, puts the default user password in
// place and tries it with a login. On success the drive ends locked.
DWStatusPtr DeviceWrapperVega::CleanAndSetMasterPassword(const char* password, int length)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    result->Merge(CheckLength(password ? length : 0));
    if (!result->IsOk())
        return out;
    const Secret sent = AdminForm(password, length);
    if (sdk_.Tov_doAuthInit(sessionHandle_, Bytes(sent), Length(sent)) != 0)
    {
        result->Fail(UDW_E_FAILURE, "DWVega: CleanAndSetMasterPassword: DoAuthInit failed");
        return out;
    }
    // The results of this removal and the add below are not tested; the login with the default
    // user password shows whether they worked.
    sdk_.Tov_removeUserPassword(sessionHandle_);
    TraceCall(0, "CleanAndSetMasterPassword  RemoveUserPassword : ", {TraceInt("handle", sessionHandle_)});
    // The add is authorized by the administrator password just set, so it must follow DoAuthInit.
    sdk_.Tov_addUserPassword(sessionHandle_, Bytes(sent), Length(sent), Bytes(defaultUserPassword_),
                             Length(defaultUserPassword_));
    TraceCall(0, "CleanAndSetMasterPassword  AddUserPassword : ", {TraceInt("handle", sessionHandle_)});
    result->Merge(Logout(0));
    if (!result->IsOk())
        return out;
    result->Merge(Login(Text(defaultUserPassword_), Length(defaultUserPassword_)));
    if (!result->IsOk())
        return out;
    // Without an active device the wrapper is initialized again and the first letter of the first
    // listed device is made active.
    if (!activeDevice_)
    {
        TraceCall(0,
                  "CleanAndSetMasterPassword  activeDevice is NULL : ", {TraceInt("handle", sessionHandle_)});
        result->Assign(Init(nullptr).get());
        if (result->IsOk())
        {
            IDeviceList* list = nullptr;
            result->Assign(GetDeviceList(&list).get());
            // An empty list or a device without letters is no error here; there is just no new
            // active device.
            if (result->IsOk() && list && list->GetCount() > 0 && list->GetDevice(0)->GetLetterCount() > 0)
                result->Assign(SetActiveDevice(*list->GetDevice(0)->GetLetter(0)).get());
            // The list is released here whether or not a device was chosen from it.
            if (list)
                list->Release();
        }
    }
    result->Assign(Logout(0).get());
    return out;
}

// Initializes with the default administrator password, so both passwords are back at their
// defaults afterwards.
DWStatusPtr DeviceWrapperVega::Reset()
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    result->Merge(CleanAndSetMasterPassword(Text(defaultAdminPassword_), Length(defaultAdminPassword_)));
    return out;
}
