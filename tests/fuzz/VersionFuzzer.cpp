// Version texts and version ranges ("a.b.c.d", "|a-b|c-d"), as update lists
// and server replies carry them.
#include "FuzzText.h"
#include "Quor.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = fuzztext::Wide(data, size);

    const std::uint32_t version = quor::ParseVersion(text);
    if (version != 0)
    {
        // A version that parsed prints back to a text that gives it again.
        const std::wstring printed =
            std::to_wstring(version >> 24) + L'.' + std::to_wstring(version >> 16 & 0xFF) + L'.' +
            std::to_wstring(version >> 8 & 0xFF) + L'.' + std::to_wstring(version & 0xFF);
        if (quor::ParseVersion(printed) != version)
            std::abort();
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    quor::ParseVersionRanges(text, ranges);
    std::size_t items = 1;
    for (wchar_t c : text)
        items += c == L'|' ? 1 : 0;
    if (ranges.size() > items)
        std::abort();
    return 0;
}
