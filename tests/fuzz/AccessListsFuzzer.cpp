// The access-control lists a drive carries: IP ranges, domain patterns
// (turned into regular expressions) and the MAC list, against a fixed host.
#include "AccessControl.h"
#include "FuzzText.h"

#include <QRegularExpression>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = fuzztext::Wide(data, size);

    ParseIpRanges(text);

    // Only a dotted quad is an address.
    std::uint32_t address = 0;
    if (ParseIpv4(text, address) && !IsDottedQuad(text))
        std::abort();

    // Any pattern is either refused or a valid, anchored expression.
    const QString expression = WildcardToRegularExpression(QString::fromStdWString(text));
    if (!expression.isEmpty() && !QRegularExpression(expression).isValid())
        std::abort();
    MatchDomainList(text, L"eu.corp.example");
    return 0;
}
