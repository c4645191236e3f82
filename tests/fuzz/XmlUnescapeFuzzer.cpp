// Decoding the entity references of XML text from a server reply.
#include "FuzzText.h"
#include "Quor.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring original = fuzztext::Wide(data, size);
    std::wstring text = original;
    quor::XmlUnescape(text);
    // Decoding only ever shortens, and text without a reference stays as it is.
    if (text.size() > original.size())
        std::abort();
    if (original.find(L'&') == std::wstring::npos && text != original)
        std::abort();
    return 0;
}
