// A narrow text kept scrambled in the program and unscrambled only while it is
// used; the text is overwritten with zeros before its memory is freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class SecString : public std::string
{
public:
    // The first key byte of the rolling scramble.
    static constexpr std::uint8_t kStartKey = 0xA7;

    SecString(const std::uint8_t* scrambled, std::size_t length);
    ~SecString();
    SecString(const SecString&) = delete;
    SecString& operator=(const SecString&) = delete;
};
