// Addresses the HTTP client splits into address and port: the management
// server's setting TRMC_URL, update and download addresses from servers.
#include "FuzzText.h"
#include "HtmlClient.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the default port the caller gives.
    const int defaultPort = data[0] % 3 == 0 ? -1 : data[0] % 3 == 1 ? 80 : 8443;
    const std::wstring url = fuzztext::Wide(data + 1, size - 1);
    std::wstring address = L"stale";
    int port = -2;
    HtmlClient::ParseUrl(url, address, port, defaultPort);
    if (url.empty())
    {
        if (!address.empty() || port != 0)
            std::abort();
        return 0;
    }
    // A port the transfer library can use, and an address without the ":port".
    if (port < 1 || port > 65535 || address.size() > url.size())
        std::abort();
    // The address has lost its port: splitting it again changes nothing.
    std::wstring again;
    int againPort = 0;
    HtmlClient::ParseUrl(address, again, againPort, defaultPort);
    if (again != address)
        std::abort();
    return 0;
}
