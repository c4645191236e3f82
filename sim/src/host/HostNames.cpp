// Stable names of the host's devices and volumes.
#include "HostNames.h"

#include <cctype>
#include <cstdio>

namespace sim::host::names
{

std::uint64_t hash64(const std::string& text)
{
    // FNV-1a: the same on every machine and run, unlike std::hash.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    // A final mix, so that seeds differing in one character differ everywhere.
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    h ^= h >> 31;
    return h;
}

std::string guidFrom(const std::string& seed)
{
    const std::uint64_t a = hash64(seed);
    const std::uint64_t b = hash64(seed + "#2");
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08x-%04x-%04x-%04x-%012llx}", unsigned(a >> 32),
                  unsigned((a >> 16) & 0xFFFF), unsigned(a & 0xFFFF), unsigned(b >> 48),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return buffer;
}

std::string volumeName(const std::string& seed)
{
    return "\\\\?\\Volume" + guidFrom(seed) + "\\";
}

std::string instanceIdOfPath(const std::string& path)
{
    const auto brace = path.find('{');
    if (path.size() < 4 || brace == std::string::npos)
        return {};
    const auto hash = path.rfind('#', brace);
    if (hash == std::string::npos || hash < 4)
        return {};
    std::string id = path.substr(4, hash - 4);
    for (char& c : id)
        c = c == '#' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

} // namespace sim::host::names
