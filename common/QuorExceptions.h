// The two exceptions of the locale-based string conversions.
#pragma once

#include <stdexcept>

namespace quor
{

// Separates two ways a conversion through the locale's facet can fail: a character it cannot
// convert, and input that stops too early. Neither class derives from the other, so a handler for
// both must catch std::runtime_error.
class SWSConversionFailedException : public std::runtime_error
{
public:
    SWSConversionFailedException()
        : std::runtime_error(
              "String wstring conversion failed: encountered a character that could not be converted")
    {
    }
    explicit SWSConversionFailedException(const std::string& message) : std::runtime_error(message) {}
};

class SWSConversionNotEnoughDataException : public std::runtime_error
{
public:
    SWSConversionNotEnoughDataException()
        : std::runtime_error("String wstring conversion failed: additional source elements are needed before "
                             "another destination element can be produced")
    {
    }
};

} // namespace quor
