// UTF-8 to and from the library's wide strings (UTF-32 here), done by hand so
// that the locale (tests run in "C") never changes a file name.
#pragma once

#include <string>

namespace avengine
{

// Converts zero-terminated text between wide strings, one code point per element, and UTF-8 by
// shifting and masking bits. The two functions are inverse directions that call nothing of each
// other and share no state; null gives an empty string in both. Code points that UTF-8 cannot
// carry, surrogates and values above 0x10FFFF, go out as U+FFFD.
inline std::string ToUtf8(const wchar_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text)
    {
        char32_t c = static_cast<char32_t>(*text);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            // U+20AC gives 0xE2, 0x82, 0xAC: the top four bits, then six and six.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Bytes that are not UTF-8 become U+FFFD each.
inline std::wstring FromUtf8(const char* text)
{
    std::wstring out;
    if (!text)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p)
    {
        unsigned char b = *p;
        // Counts the continuation bytes from the lead byte: 0xE2 gives 2, while a stray 0x80 gives
        // -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        if (extra < 0)
        {
            out += L'\uFFFD';
            ++p;
            continue;
        }
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int i = 1; i <= extra; ++i)
        {
            // The terminating zero fails this test too, so a sequence cut short never reads past
            // the end.
            if ((p[i] & 0xC0) != 0x80)
            {
                ok = false;
                break;
            }
            c = (c << 6) | (p[i] & 0x3F);
        }
        if (!ok)
        {
            out += L'\uFFFD';
            // Skips the lead byte only, so 0xE2 0x41 still yields the 'A' after U+FFFD.
            ++p;
            continue;
        }
        p += extra + 1;
        out += static_cast<wchar_t>(c);
    }
    return out;
}

} // namespace avengine
