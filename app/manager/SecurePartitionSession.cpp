// The secure-partition session: unlock and lock through the device wrapper,
// each under the session's lock for the whole device call.
#include "SecurePartitionSession.h"

#include "AppFunctions.h"
#include "ErrorLogging.h"
#include "PasswordBuffer.h"
#include "device/DeviceWrapper.h"
#include "ui/AppUtilMessageBox.h"

#include <QMutexLocker>

namespace
{
constexpr int kCriticalIcon = 3;
} // namespace

// The password buffer cannot be copied, so the session refers to the caller's, which must outlive
// it; Login uses whatever it holds at that time. The mutex is recursive because methods that lock
// it call each other.
SecurePartitionSession::SecurePartitionSession(const PasswordBuffer& loginPassword,
                                               std::function<bool()> popupsSuppressed)
    : loginPassword_(loginPassword), popupsSuppressed_(std::move(popupsSuppressed)),
      mutex_(std::make_unique<QRecursiveMutex>())
{
}

// Tries a normal lock, then a forced one, and reports only if both fail. A session that is not
// unlocked passes the first step without a device call.
SecurePartitionSession::~SecurePartitionSession()
{
    {
        QMutexLocker guard(mutex_.get());
        bool closed = Logout().Succeeded();
        // A declined forced lock counts as closed, which skips both ForceLogout and the error box
        // below.
        if (!closed && forcedLockDeclined_)
        {
            ErrorLogging::Log(
                ErrorLogging::GetInstance(),
                L"SecurePartitionSession::~SecurePartitionSession - the user declined the forced lock: "
                L"the secure partition stays unlocked");
            closed = true;
        }
        if (!closed)
            closed = ForceLogout().Succeeded();
        if (!closed)
        {
            ErrorLogging::Log(
                ErrorLogging::GetInstance(),
                L"SecurePartitionSession::~SecurePartitionSession - the secure partition did not lock");
            const bool show = !(popupsSuppressed_ && popupsSuppressed_());
            AppUtil::ShowMessageBox(
                nullptr, TranslateTextQ("Error"),
                TranslateTextQ(
                    "Failed to properly close the secure partition.\nPlease unplug and replug the device."),
                show, AppUtil::MbOk, kCriticalIcon);
        }
    }
    // The guard's block has ended by now: it has to unlock the mutex while that still exists.
    mutex_.reset();
}

// An already unlocked session succeeds without a device call. A failed login leaves the flag and
// the state as they were.
DWResult SecurePartitionSession::Login()
{
    QMutexLocker guard(mutex_.get());
    if (unlocked_)
        return DWResult(S_OK);
    // The length goes along because PasswordBuffer adds no terminating zero.
    DWStatusPtr status = DeviceWrapper::Instance()->Login(
        reinterpret_cast<const char*>(loginPassword_.Data()), static_cast<int>(loginPassword_.Length()));
    DWResult result(status.release());
    if (result.Succeeded())
    {
        unlocked_ = true;
        state_ = Unlocked;
    }
    return result;
}

DWResult SecurePartitionSession::Logout()
{
    return LogoutWith(false);
}

DWResult SecurePartitionSession::ForceLogout()
{
    return LogoutWith(true);
}

// A failure keeps unlocked_ set, so a later call reaches the device again; the destructor relies
// on this when it follows Logout with ForceLogout.
DWResult SecurePartitionSession::LogoutWith(bool force)
{
    QMutexLocker guard(mutex_.get());
    if (!unlocked_)
        return DWResult(S_OK);
    DWStatusPtr status =
        force ? DeviceWrapper::Instance()->ForceLogout() : DeviceWrapper::Instance()->Logout(0);
    DWResult result(status.release());
    if (result.Succeeded())
    {
        unlocked_ = false;
        state_ = Locked;
    }
    return result;
}

// With unlocked_ cleared, later logouts succeed without calling the device. Only an unlocked
// session turns to DeviceGone; a locked one keeps its state.
void SecurePartitionSession::MarkDeviceRemoved()
{
    QMutexLocker guard(mutex_.get());
    unlocked_ = false;
    if (state_ == Unlocked)
        state_ = DeviceGone;
}

int SecurePartitionSession::GetState()
{
    QMutexLocker guard(mutex_.get());
    return state_;
}

// The check may call this session's other methods, since the same thread can take the lock again;
// other threads wait until it returns.
bool SecurePartitionSession::CheckUnderLock(const std::function<bool()>& check)
{
    QMutexLocker guard(mutex_.get());
    return check();
}

// Follows the drive in one direction only: it can mark the session locked, never unlocked. Reports
// during a drive change are ignored, as EndDriveChange settles the outcome.
void SecurePartitionSession::FollowDrive(bool driveUnlocked)
{
    QMutexLocker guard(mutex_.get());
    if (driveChanges_ > 0)
        return;
    if (unlocked_ && !driveUnlocked)
    {
        unlocked_ = false;
        state_ = Locked;
    }
}

// Changes may nest, and only the outermost one records whether the session was unlocked. With two
// begun, the count goes 0, 1, 2; the first EndDriveChange brings it to 1 and returns, the second
// to 0 and applies its own driveUnlocked.
void SecurePartitionSession::BeginDriveChange()
{
    QMutexLocker guard(mutex_.get());
    if (driveChanges_++ == 0)
        heldAtChange_ = unlocked_;
}

void SecurePartitionSession::EndDriveChange(bool driveUnlocked)
{
    QMutexLocker guard(mutex_.get());
    // An end without a begin is ignored, so the count never drops below zero.
    if (driveChanges_ == 0 || --driveChanges_ > 0)
        return;
    // A drive that went away meanwhile stays gone; one this session never
    // unlocked is not taken over: its password was never asked for here.
    if (!heldAtChange_ || state_ == DeviceGone)
        return;
    unlocked_ = driveUnlocked;
    state_ = driveUnlocked ? Unlocked : Locked;
    if (!driveUnlocked)
        ErrorLogging::Log(ErrorLogging::GetInstance(),
                          L"SecurePartitionSession::EndDriveChange - the drive is locked after the change");
}
