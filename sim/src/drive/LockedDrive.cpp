// Exclusive use of one drive's state for one operation.
#include "LockedDrive.h"

#include "DriveFiles.h"
#include "sim/Host.h"

#include <filesystem>

namespace sim::drive
{

LockedDrive::LockedDrive(const std::string& serial) : serial_(serial)
{
    if (!files::validSerial(serial))
        return;
    std::error_code ec;
    // Never create the folder of a drive that does not exist just to lock it.
    if (!std::filesystem::exists(files::driveIni(serial), ec))
        return;
    lock_.emplace(files::lockFile(serial));
    if (!lock_->locked())
        problem_ = "cannot lock " + files::lockFile(serial);
    else
        ok_ = state_.load(serial, &problem_);
}

LockedDrive::~LockedDrive()
{
    if (saveOnRelease_ && ok_)
        state_.saveInPlace(serial_);
    lock_.reset();
    for (auto& action : deferred_)
        action();
}

Faults& LockedDrive::faults()
{
    if (!faults_)
    {
        faults_.emplace();
        faults_->load(serial_);
    }
    return *faults_;
}

void LockedDrive::setUnlocked(bool unlocked)
{
    if (state_.unlocked == unlocked)
        return;
    state_.unlocked = unlocked;
    const std::string serial = serial_;
    defer([serial, unlocked] { sim::host::secureVolumeChanged(serial, unlocked); });
}

void LockedDrive::defer(std::function<void()> action)
{
    deferred_.push_back(std::move(action));
}

} // namespace sim::drive
