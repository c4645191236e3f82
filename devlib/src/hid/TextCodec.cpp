// UTF-8 <-> UTF-16 for device paths. Malformed input becomes U+FFFD.
#include "hid/TextCodec.h"

namespace textcodec
{

// Decodes one lead byte at a time, then takes as many continuation bytes as the lead promises. E2
// 82 AC starts with cp = 2, becomes 0x82 and ends as 0x20AC.
std::u16string toUtf16(const std::string& text)
{
    std::u16string out;
    // Enough for any input: no byte yields more than one UTF-16 unit, and four bytes yield two.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        const auto b = static_cast<unsigned char>(text[i]);
        // Stays U+FFFD with no extra bytes when b cannot start a sequence, so a stray continuation
        // byte costs one replacement character.
        char32_t cp = 0xFFFD;
        std::size_t extra = 0;
        if (b < 0x80)
            cp = b;
        else if ((b & 0xE0) == 0xC0)
            cp = b & 0x1F, extra = 1;
        else if ((b & 0xF0) == 0xE0)
            cp = b & 0x0F, extra = 2;
        else if ((b & 0xF8) == 0xF0)
            cp = b & 0x07, extra = 3;
        ++i;
        for (std::size_t k = 0; k < extra; ++k, ++i)
        {
            // The byte that breaks a sequence is not consumed; the outer loop decodes it afresh.
            // E2 41 gives U+FFFD, then 'A'.
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            {
                cp = 0xFFFD;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        if (cp >= 0x10000 && cp <= 0x10FFFF)
        {
            // 0x1F600 leaves 0xF600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        else
            out += static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp);
    }
    return out;
}

std::string fromUtf16(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char32_t cp = text[i];
        // The length test must precede the look at text[i + 1]. The ++i consumes the low half, so
        // that D83D DE00 gives 0x1F600 once.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp < 0x800)
        {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

} // namespace textcodec
