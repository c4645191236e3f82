// The path macros' %NAME% expansion over a table of outside values: one
// "NAME=VALUE" per line, then every name expanded.
#include "Environment.h"
#include "FuzzText.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring input = fuzztext::Wide(data, size);
    Environment environment;
    std::map<std::wstring, std::wstring> table;
    std::size_t start = 0;
    while (start <= input.size())
    {
        std::size_t end = input.find(L'\n', start);
        if (end == std::wstring::npos)
            end = input.size();
        const std::wstring line = input.substr(start, end - start);
        const std::size_t equals = line.find(L'=');
        if (equals != std::wstring::npos)
        {
            table[line.substr(0, equals)] = line.substr(equals + 1);
            environment.SetValue(line.substr(0, equals), line.substr(equals + 1));
        }
        start = end + 1;
    }

    for (const auto& row : table)
    {
        const std::wstring expanded = environment.Expand(row.first);
        // Expansion never grows a text past the cap, nor past the value's own
        // length when that was longer.
        if (expanded.size() > std::max(Environment::kMaxExpandedLength, row.second.size()))
            std::abort();
        environment.IsDefined(row.first);
    }
    return 0;
}
