// The common library's toolbox: text conversions, file and folder helpers,
// version and range parsing, the e-mail check, XML decoding, system texts and
// the language-group test. Paths are in the program's notation (see HostPath.h).
#pragma once

#include "QuorExceptions.h"

#include <cstdint>
#include <locale>
#include <string>
#include <utility>
#include <vector>

class IProgressDlg;

namespace quor
{

using FileHandle = int;
constexpr FileHandle kInvalidFileHandle = -1;
constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
// Attribute bits as the drive tools know them.
constexpr std::uint32_t kAttributeReadOnly = 0x01;
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeNormal = 0x80;

struct DiskSpaceInfo
{
    std::uint64_t totalBytes = ~0ull;
    std::uint64_t freeBytes = ~0ull;
    std::uint64_t availableBytes = ~0ull; // free for the calling user
};

// --- Text conversions ---

// Through the locale's wchar_t/char code-conversion facet; throw the
// conversion exceptions of QuorExceptions.h.
std::wstring StringToWString(const std::string& text, const std::locale& locale = std::locale());
std::string WStringToString(const std::wstring& text, const std::locale& locale = std::locale());
// Never throw; empty on a conversion failure.
std::string WStringToUtf8(const std::wstring& text);
std::wstring Utf8ToWString(const std::string& bytes);
// Through the locale; text the locale cannot convert as UTF-8. Never throw.
std::wstring StringToWStringOrUtf8(const std::string& text);
std::string WStringToStringOrUtf8(const std::wstring& text);
// `out` holds 2 * count + 1 characters.
void BytesToHex(const void* bytes, std::size_t count, char* out);
// Decodes the five XML entity references, each exactly once.
void XmlUnescape(std::wstring& text);
// The system's message for a system error code; languageId 0 = the user's language.
std::wstring FormatSystemMessage(std::uint32_t code, std::uint16_t languageId = 0);

// --- Files and folders. Failures set platform::lastError(). ---

FileHandle OpenFileForRead(const std::wstring& path);
bool CloseFileHandle(FileHandle handle);
bool GetFileSize32(FileHandle handle, std::uint32_t& size);
bool ReadFileBytes(FileHandle handle, void* buffer, std::uint32_t count, std::uint32_t& read);
bool SetFileAttrs(const std::wstring& path, std::uint32_t attributes);
std::uint32_t GetFileAttrs(const std::wstring& path);
bool FileExists(const std::wstring& path);
// `buffer` is allocated with new[]; the caller frees it with delete[].
bool ReadWholeFile(const std::wstring& path, std::uint8_t*& buffer, std::uint32_t& size);
// 0, or 0x80070000 | the system error.
std::int32_t WriteWholeFile(const std::wstring& path, const void* data, std::uint32_t size);
// 0 or a system error code.
std::uint32_t CreateDirectoryTree(const std::wstring& path, bool lastIsFile);
bool RemoveDirectoryForce(const std::wstring& path);
bool DeleteFileForce(const std::wstring& path);
// Symbolic links inside the tree are removed, never followed.
bool DeleteDirectoryTree(const std::wstring& path);
DiskSpaceInfo GetDiskSpace(const std::wstring& path);

// --- Other ---

// start: seconds since 1970. True when more than `timeoutSeconds` have passed;
// with a dialog, shows the countdown in its status text.
bool CheckTimeout(std::int64_t start, int timeoutSeconds, IProgressDlg* dialog, bool retrying);
// Appends the host's system name and bitness.
bool GetOsName(std::string& text);
// "a.b.c.d" -> a << 24 | b << 16 | c << 8 | d; 0 when not of that form or a part is above 255.
std::uint32_t ParseVersion(const std::wstring& text);
void ParseVersionRanges(const std::wstring& text, std::vector<std::pair<std::uint32_t, std::uint32_t>>& list);
bool IsValidEmail(const std::wstring& text);
bool IsLanguageGroupInstalled(std::uint16_t primaryLanguage, std::uint16_t subLanguage);
// Forgets the cached language-group answers, for tests that change the host's groups.
void ResetLanguageGroupCache();
std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit);

} // namespace quor
