// The English texts of the host's common error codes.
#include "EnglishSystemMessages.h"

#include <map>

namespace platform
{

// Looks up the English text of a system error code, for callers that may pass either the plain
// code or one wrapped in a result code. The language is checked first, so a request for another
// language gets an empty string even for a known code. A code without an entry also gives an empty
// string, and a found text gets its line break on the way out.
std::string EnglishSystemMessages::message(std::uint32_t code, std::uint16_t languageId)
{
    // The low ten bits hold the primary language, so each regional English passes: 0x0409 and
    // 0x0809 both leave 0x09, while 0x0407 leaves 0x07 and is refused.
    constexpr std::uint16_t kPrimaryLanguageMask = 0x3FF;
    constexpr std::uint16_t kEnglish = 0x09;
    if (languageId != 0 && (languageId & kPrimaryLanguageMask) != kEnglish)
        return {};
    // A system error wrapped in a result code has the same text.
    if ((code & 0xFFFF0000u) == 0x80070000u)
        code &= 0xFFFFu;
    // Built once, on the first call that gets past the language check, and only read after that.
    static const std::map<std::uint32_t, std::string> texts = {
        {error::kSuccess, "The operation completed successfully."},
        {error::kFileNotFound, "The system cannot find the file specified."},
        {error::kPathNotFound, "The system cannot find the path specified."},
        {error::kAccessDenied, "Access is denied."},
        {error::kInvalidHandle, "The handle is invalid."},
        {error::kNotEnoughMemory, "Not enough memory resources are available to process this command."},
        {error::kInvalidDrive, "The system cannot find the drive specified."},
        {error::kNotReady, "The device is not ready."},
        {error::kGenFailure, "A device attached to the system is not functioning."},
        {error::kSharingViolation,
         "The process cannot access the file because it is being used by another process."},
        {error::kNotSupported, "The request is not supported."},
        {error::kInvalidParameter, "The parameter is incorrect."},
        {error::kInsufficientBuffer, "The data area passed to a system call is too small."},
        {error::kWaitTimeout, "The wait operation timed out."},
        {error::kNoMoreItems, "No more data is available."},
        {error::kOperationAborted, "The I/O operation has been aborted because of either a thread exit or an "
                                   "application request."},
        {error::kIoPending, "Overlapped I/O operation is in progress."},
        {error::kDeviceNotConnected, "The device is not connected."},
        {error::kNotFound, "Element not found."},
    };
    // By now 0x80070005 has become 5, so it finds the same access-denied text as the plain code.
    const auto it = texts.find(code);
    // The system's texts end with a line break.
    return it == texts.end() ? std::string() : it->second + "\r\n";
}

} // namespace platform
