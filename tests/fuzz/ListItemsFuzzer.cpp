// The host access-control lists the management server sets: items between
// bars, taken one at a time with PopListItem until none is left.
#include "AppFunctions.h"
#include "FuzzText.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::wstring list = fuzztext::Wide(data, size);
    const std::size_t limit = list.size() + 2;
    for (std::size_t round = 0;; ++round)
    {
        // Every item taken shortens the list: the walk ends.
        if (round > limit)
            std::abort();
        const std::size_t before = list.size() + 2;
        const std::wstring item = PopListItem(list);
        if (item.empty())
            break;
        // One item between its two bars, none inside.
        if (item.size() < 2 || item.front() != L'|' || item.back() != L'|' ||
            item.find(L'|', 1) != item.size() - 1)
            std::abort();
        if (list.size() >= before)
            std::abort();
        // No item equal to the one taken is left.
        const std::wstring inner = item.substr(1, item.size() - 2);
        std::size_t start = list.empty() || list.front() != L'|' ? 0 : 1;
        while (!inner.empty() && start < list.size())
        {
            std::size_t bar = list.find(L'|', start);
            if (bar == std::wstring::npos)
                bar = list.size();
            if (list.compare(start, bar - start, inner) == 0)
                std::abort();
            start = bar + 1;
        }
    }
    return 0;
}
