// Drive texts of the platform services and the simulated volumes they name.
#include "SimHostLookup.h"

#include <cctype>
#include <vector>

namespace platform::simhost
{

namespace
{

std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string withoutTrailingSeparator(std::string text)
{
    if (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    return text;
}

} // namespace

bool equalNoCase(const std::string& a, const std::string& b)
{
    return lower(a) == lower(b);
}

char letterOf(const std::string& text, std::string* rest)
{
    std::string t = text;
    if (t.size() >= 4 && (t.compare(0, 4, "\\\\.\\") == 0 || t.compare(0, 4, "\\\\?\\") == 0))
        t = t.substr(4);
    if (t.size() < 2 || t[1] != ':' || !std::isalpha(static_cast<unsigned char>(t[0])))
        return 0;
    if (rest)
        *rest = t.substr(2);
    return char(std::toupper(static_cast<unsigned char>(t[0])));
}

bool volumeGuidOf(const std::string& text, std::string& guid)
{
    std::string t = withoutTrailingSeparator(text);
    if (t.size() >= 4 && t.compare(0, 4, "\\\\?\\") == 0)
        t = t.substr(4);
    const std::string l = lower(t);
    if (l.rfind("volume{", 0) != 0 || l.back() != '}' || l.size() != 6 + 38)
        return false;
    guid = l.substr(6);
    return true;
}

std::optional<sim::HostVolume> volumeByLetter(char letter)
{
    if (!letter)
        return std::nullopt;
    for (const sim::HostVolume& v : sim::host::volumes())
        if (v.letter == letter)
            return v;
    return std::nullopt;
}

std::optional<sim::HostVolume> volumeByName(const std::string& name)
{
    std::string guid;
    if (!volumeGuidOf(name, guid))
        return std::nullopt;
    for (const sim::HostVolume& v : sim::host::volumes())
    {
        std::string own;
        if (volumeGuidOf(v.volumeName, own) && own == guid)
            return v;
    }
    return std::nullopt;
}

std::optional<sim::HostVolume> volumeByInterfacePath(const std::string& path)
{
    const std::string wanted = withoutTrailingSeparator(path);
    if (wanted.empty())
        return std::nullopt;
    for (const sim::HostVolume& v : sim::host::volumes())
        if (!v.interfacePath.empty() && equalNoCase(v.interfacePath, wanted))
            return v;
    return std::nullopt;
}

std::string hostPathOf(const std::string& drivePath)
{
    std::string rest;
    const char letter = letterOf(drivePath, &rest);
    const auto volume = volumeByLetter(letter);
    if (!volume || !volume->mounted)
        return {};
    // Walk the components ourselves: ".." may climb inside the volume but
    // never above its root, whatever the folder behind it holds.
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&parts, &part]()
    {
        if (part.empty() || part == ".")
        {
            part.clear();
            return true;
        }
        if (part == "..")
        {
            part.clear();
            if (parts.empty())
                return false;
            parts.pop_back();
            return true;
        }
        parts.push_back(part);
        part.clear();
        return true;
    };
    for (char c : rest)
    {
        if (c == '\0' || c == ':')
            return {};
        if (c == '\\' || c == '/')
        {
            if (!flush())
                return {};
        }
        else
            part += c;
    }
    if (!flush())
        return {};
    std::string out = volume->folder;
    for (const std::string& p : parts)
        out += "/" + p;
    return out;
}

} // namespace platform::simhost
