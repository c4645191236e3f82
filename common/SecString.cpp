// Unscrambling of texts kept scrambled in the program.
#include "SecString.h"

SecString::SecString(const std::uint8_t* scrambled, std::size_t length) : std::string(length, '\0')
{
    // Rolling key: each byte's key comes from the previous byte's index and
    // scrambled value.
    std::uint8_t key = kStartKey;
    for (std::size_t i = 0; i < length; ++i)
    {
        (*this)[i] = static_cast<char>(scrambled[i] ^ key);
        key = static_cast<std::uint8_t>(i) ^ scrambled[i];
    }
}

SecString::~SecString()
{
    volatile char* p = &(*this)[0];
    for (std::size_t i = 0; i < capacity(); ++i)
        p[i] = 0;
}
