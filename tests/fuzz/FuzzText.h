// Turns fuzz input into the wide text the common library parses: ASCII bytes
// stand for themselves, so that the fuzzer's dictionary of separators and
// digits works, and a byte from 0x80 up opens a wider character taken from
// the next two bytes (surrogates and code points past U+10FFFF included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzztext
{

inline std::wstring Wide(const std::uint8_t* data, std::size_t size)
{
    std::wstring text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] < 0x80)
        {
            text += static_cast<wchar_t>(data[i]);
            continue;
        }
        std::uint32_t code = data[i] & 0x7Fu;
        for (int k = 0; k < 2 && i + 1 < size; ++k)
            code = code << 8 | data[++i];
        text += static_cast<wchar_t>(code);
    }
    return text;
}

} // namespace fuzztext
