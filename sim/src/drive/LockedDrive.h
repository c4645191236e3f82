// Exclusive use of one drive's state for the length of one operation: the
// drive lock is held, the state loaded, and calls into the host that the
// operation causes wait until the lock is released (the host reads the drive
// back, which takes the same lock).
#pragma once

#include "DriveState.h"
#include "Faults.h"
#include "sim/World.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim::drive
{

class LockedDrive
{
public:
    explicit LockedDrive(const std::string& serial);
    ~LockedDrive();
    LockedDrive(const LockedDrive&) = delete;
    LockedDrive& operator=(const LockedDrive&) = delete;

    // False when the drive does not exist or its state cannot be read or is
    // damaged; a damaged state is never written back.
    bool ok() const { return ok_; }
    // Why an existing drive's state cannot be used; empty otherwise.
    const std::string& problem() const { return problem_; }
    const std::string& serial() const { return serial_; }
    DriveState& state() { return state_; }
    Faults& faults();

    bool saveState() { return state_.save(serial_); }
    // Writes the state once, when the operation ends and before the lock is
    // released: a HID report changes it two or three times (the command count,
    // then the addresses), and each write replaces drive.ini whole.
    void saveStateOnRelease() { saveOnRelease_ = true; }
    bool saveFaults() { return faults_ ? faults_->save(serial_) : true; }

    // Changes the lock state and tells the host once the drive lock is
    // released, so that the secure volume comes or goes.
    void setUnlocked(bool unlocked);
    // Runs after the drive lock is released.
    void defer(std::function<void()> action);

private:
    std::string serial_;
    std::optional<FileLock> lock_;
    bool ok_ = false;
    bool saveOnRelease_ = false;
    std::string problem_;
    DriveState state_;
    std::optional<Faults> faults_;
    std::vector<std::function<void()>> deferred_;
};

} // namespace sim::drive
