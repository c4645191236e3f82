// The volume control service's slot; a host backend provides it.
#include "platform/VolumeControl.h"

#include "ServiceSlot.h"
#include "platform/SystemErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{

// Defines the host-provided slot for VolumeControl and a helper that flushes the whole file system
// holding a folder.
TBM_DEFINE_HOST_SERVICE(VolumeControl)

VolumeControl::~VolumeControl() = default;

bool syncFolderFileSystem(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        setLastError(errorFromErrno(errno, true));
        return false;
    }
    const bool synced = ::syncfs(fd) == 0;
    // Saved before close, which may overwrite errno; the value is used only when syncfs failed.
    const int syncError = errno;
    ::close(fd);
    if (!synced)
        setLastError(errorFromErrno(syncError));
    return synced;
}

} // namespace platform
