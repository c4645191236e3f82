// Dates in the two formats kept in the drive's settings, the byte form of
// passwords, and opening a file or address with the desktop's handler.
// AppUtil is a namespace: the UI kit adds its message-box functions to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace AppUtil
{

// "yyyy.MM.dd" -> that local date at the current time of day; -1 when the
// text is not 10 characters or the numbers cannot be read. Years above 2037
// become 2037.
std::int64_t ParseDate(const std::wstring& text);
// "yyyy.MM.dd" of the local date.
std::wstring FormatDate(std::int64_t time);
// "MM/dd/yyyy" of the local date.
std::wstring FormatDateMdy(std::int64_t time);
// Windows-1252 bytes of the text, one per character, no terminator. Throws
// quor::SWSConversionFailedException for a character outside that code page.
std::vector<std::uint8_t> WStringToBytes(const std::wstring& text);
bool ShellOpen(const std::wstring& path);

} // namespace AppUtil
