// Exclusive use of a mounted volume: lock, dismount, eject, quick format,
// flush of what the host caches for it, and the host's format command.
#pragma once

#include "platform/Export.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

class TBM_PLATFORM_API VolumeControl
{
    TBM_PLATFORM_SERVICE(VolumeControl)

public:
    virtual ~VolumeControl();

    // `drive` is a drive text such as "E:". Each answers false on failure
    // with lastError() set.
    virtual bool lock(const std::string& drive) = 0;
    virtual bool unlock(const std::string& drive) = 0;
    virtual bool dismount(const std::string& drive) = 0;
    virtual bool eject(const std::string& drive) = 0;
    // Writes what the host still caches for the volume to its media, so that
    // nothing is lost when the drive locks or goes away.
    virtual bool flush(const std::string& drive) = 0;

    // Quick-formats the volume: every file goes, the label is set. The
    // progress callback hears percentages; answering false cancels.
    virtual bool format(const std::string& drive, const std::string& fileSystem, const std::string& label,
                        const std::function<bool(int percent)>& progress = {}) = 0;

    // Runs the host's format command and waits until it ends. The arguments
    // are the command's switches with the drive last ("/q", "/x",
    // "/FS:exFAT", "E:"), each handed over as one argument: no shell stands
    // between. False when the command cannot be started (lastError() tells
    // why); otherwise exitCode is the command's own, 0 for a done format.
    virtual bool runFormatCommand(const std::vector<std::string>& arguments, int& exitCode) = 0;
};

// Linux's flush of a volume: syncfs on a folder of it. False with lastError()
// set when the folder cannot be opened or the file system reports an error.
TBM_PLATFORM_API bool syncFolderFileSystem(const std::string& folder);

} // namespace platform
