// This process's hold on the drive's secure partition: whether it unlocked
// it, and one lock around every unlock and lock so that a removal notice never
// runs in the middle of a device call.
#pragma once

#include "DWResult.h"

#include <QRecursiveMutex>

#include <functional>
#include <memory>

class PasswordBuffer;

class SecurePartitionSession
{
public:
    enum State
    {
        Locked = 0,
        Unlocked = 1,
        DeviceGone = 2, // was unlocked when the device went away
    };

    // Unlocks with the bytes of `loginPassword`, which the session only
    // reads. `popupsSuppressed` tells the closing whether it may show its box.
    SecurePartitionSession(const PasswordBuffer& loginPassword, std::function<bool()> popupsSuppressed);
    // Locks the partition if this session unlocked it, forced when the normal
    // lock fails, and asks the user to replug the drive when both fail.
    ~SecurePartitionSession();
    SecurePartitionSession(const SecurePartitionSession&) = delete;
    SecurePartitionSession& operator=(const SecurePartitionSession&) = delete;

    DWResult Login();
    DWResult Logout();
    DWResult ForceLogout();
    void MarkDeviceRemoved();
    // The drive was locked or unlocked by a call of its own (a password
    // change, a reset): a session that held the partition lets it go when
    // the drive is locked now, and keeps it otherwise. Ignored while a drive
    // change runs: its end decides.
    void FollowDrive(bool driveUnlocked);
    // Around a call that locks and unlocks the drive on its own (a password
    // change logs out and in again on the device): the partition's removal
    // that the call causes is no lock to follow, and at the call's end the
    // session holds the partition exactly when it held it before and the
    // drive is unlocked now. Calls may nest.
    void BeginDriveChange();
    void EndDriveChange(bool driveUnlocked);
    // The user declined to force the lock after a normal lock failed: the
    // end of the run tries the normal lock only.
    void DeclineForcedLock() { forcedLockDeclined_ = true; }
    int GetState();
    // Runs `check` under the session's lock, so that what it reads of the
    // drive is never a state in the middle of an unlock or lock (the library
    // refreshes its drive records there).
    bool CheckUnderLock(const std::function<bool()>& check);

private:
    DWResult LogoutWith(bool force);

    const PasswordBuffer& loginPassword_;
    std::function<bool()> popupsSuppressed_;
    bool unlocked_ = false;
    int state_ = Locked;
    bool forcedLockDeclined_ = false;
    int driveChanges_ = 0;
    bool heldAtChange_ = false;
    std::unique_ptr<QRecursiveMutex> mutex_;
};
