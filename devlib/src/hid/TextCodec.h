// Conversions between the 8-bit (UTF-8) device paths of the platform and the
// UTF-16 lists the enumeration builds.
#pragma once

#include <string>

namespace textcodec
{
std::u16string toUtf16(const std::string& text);
std::string fromUtf16(const std::u16string& text);
} // namespace textcodec
