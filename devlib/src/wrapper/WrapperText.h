// Small text helpers shared by the wrapper's source files.
#pragma once

#include <string>

namespace udw
{

// The text without leading and trailing blanks and line ends.
inline std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const auto begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(blanks);
    return text.substr(begin, end - begin + 1);
}

} // namespace udw
