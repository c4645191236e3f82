// The simulated host: one folder holds every simulated drive, the host's
// volumes and the device-change journal, so that several processes (the
// manager, the updater, the command-line tool, tests) share one world.
//
//   $TBM_SIM_ROOT/                 (default: ~/.local/share/tbm-sim)
//     host.lock                    lock of the host registry
//     host.ini                     drives on the bus, their letters, host volumes
//     events.log                   device-change journal
//     volumes/<LETTER>/            folders of the host's own fixed volumes
//     drives/<serial>/
//       drive.lock                 lock of this drive's state
//       drive.ini                  controller state and emulator settings
//       faults.ini                 injected faults
//       hidden.bin                 the 12,288-byte hidden area
//       cd.img                     blocks of the virtual CD unit
//       cd/                        files the CD volume shows
//       secure/                    files of the secure partition
#pragma once

#include <string>

namespace sim
{

constexpr const char* kRootVariable = "TBM_SIM_ROOT";
constexpr const char* kTraceVariable = "TBM_SIM_TRACE";

// The world's folder, read from the environment on every call (tests point
// it at a temporary folder); created when missing.
std::string root();
std::string drivesFolder();
std::string driveFolder(const std::string& serial);
// The same folder names without making the world's folder: for callers that
// only use a drive that exists and ask by the thousand.
std::string rootName();
std::string existingDriveFolder(const std::string& serial);

// Whole-file read.
bool readFile(const std::string& path, std::string& out);
// Writes beside the target and renames over it, so that a reader in another
// process sees the old file or the new one, never a part.
bool writeFileAtomic(const std::string& path, const std::string& data);
// Removes everything inside a folder, keeping the folder.
bool emptyFolder(const std::string& folder);

// An exclusive lock on a file, held for the object's life. Works between
// processes and between threads of one process.
class FileLock
{
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace sim
