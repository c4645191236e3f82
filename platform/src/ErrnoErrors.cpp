// The one mapping from Linux errno values to the system error codes that the
// programs report, so that every file operation names a failure the same way.
#include "platform/SystemErrors.h"

#include <cerrno>

namespace platform
{

std::uint32_t errorFromErrno(int errnoValue, bool folderExpected)
{
    switch (errnoValue)
    {
    case 0:
        return error::kSuccess;
    case ENOENT:
        return folderExpected ? error::kPathNotFound : error::kFileNotFound;
    case ENOTDIR:
        return error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return error::kAccessDenied;
    case EBADF:
        return error::kInvalidHandle;
    case ENOMEM:
        return error::kNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return error::kDiskFull;
    case ENOTEMPTY:
        return error::kDirNotEmpty;
    case EEXIST:
        return error::kAlreadyExists;
    case ENAMETOOLONG:
        return error::kFilenameTooLong;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
        return error::kSharingViolation;
    case EINVAL:
        return error::kInvalidParameter;
    default:
        return error::kGenFailure;
    }
}

} // namespace platform
