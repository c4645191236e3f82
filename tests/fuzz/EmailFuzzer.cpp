// The e-mail check of addresses a user or a server hands over.
#include "FuzzText.h"
#include "Quor.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = fuzztext::Wide(data, size);
    if (quor::IsValidEmail(text))
    {
        // Whatever passes has exactly one '@' with something on each side.
        const std::size_t at = text.find(L'@');
        if (at == 0 || at == std::wstring::npos || text.find(L'@', at + 1) != std::wstring::npos ||
            at + 1 >= text.size())
            std::abort();
    }
    return 0;
}
