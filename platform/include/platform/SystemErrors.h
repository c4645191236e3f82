// The host's error codes: the per-thread last error that every platform call
// sets on failure, and the system's message texts for them. Codes keep the
// values the drive tools and their logs have always shown.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform
{

namespace error
{
constexpr std::uint32_t kSuccess = 0;
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kInvalidHandle = 6;
constexpr std::uint32_t kNotEnoughMemory = 8;
constexpr std::uint32_t kInvalidDrive = 15;
constexpr std::uint32_t kNotReady = 21;
constexpr std::uint32_t kGenFailure = 31;
constexpr std::uint32_t kSharingViolation = 32;
constexpr std::uint32_t kNotSupported = 50;
constexpr std::uint32_t kInvalidParameter = 87;
constexpr std::uint32_t kInsufficientBuffer = 122;
constexpr std::uint32_t kWaitTimeout = 258;
constexpr std::uint32_t kNoMoreItems = 259;
constexpr std::uint32_t kOperationAborted = 995;
constexpr std::uint32_t kIoPending = 997;
constexpr std::uint32_t kDeviceNotConnected = 1167;
constexpr std::uint32_t kNotFound = 1168;
constexpr std::uint32_t kHandleEof = 38;
constexpr std::uint32_t kDiskFull = 112;
constexpr std::uint32_t kDirNotEmpty = 145;
constexpr std::uint32_t kAlreadyExists = 183;
constexpr std::uint32_t kFilenameTooLong = 206;
} // namespace error

// The system error code that stands for a Linux errno value; a missing name
// is a missing folder when `folderExpected`.
TBM_PLATFORM_API std::uint32_t errorFromErrno(int errnoValue, bool folderExpected = false);

// Last error of the calling thread.
TBM_PLATFORM_API std::uint32_t lastError();
TBM_PLATFORM_API void setLastError(std::uint32_t code);

class TBM_PLATFORM_API SystemMessages
{
    TBM_PLATFORM_SERVICE(SystemMessages)

public:
    virtual ~SystemMessages();

    // The system's text for `code` in the language `languageId` (a Windows
    // language id such as 0x0409; 0 for the user's language). Empty when the
    // system has no message for the code.
    virtual std::string message(std::uint32_t code, std::uint16_t languageId = 0) = 0;
};

} // namespace platform
