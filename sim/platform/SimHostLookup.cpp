// Drive texts of the platform services and the simulated volumes they name.
#include "SimHostLookup.h"

#include <filesystem>

#include <cctype>
#include <vector>

namespace platform::simhost
{

namespace
{

// Finds the simulated volume a drive text names and translates between drive paths and host
// folders. letterOf and volumeGuidOf take the texts apart; the volume lookups scan
// sim::host::volumes() and return a copy of the first match. hostPathOf builds on the letter
// lookup, while drivePathOf goes the other way and compares a host path with every mounted
// volume's folder. Nothing is kept between calls, and no match shows as 0, false, an empty
// optional or an empty string.
std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string withoutTrailingSeparator(std::string text)
{
    // Removes one separator at most; a second one before it stays.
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
    // Both prefixes are four characters long, so "\\.\E:" goes on as "E:".
    if (t.size() >= 4 && (t.compare(0, 4, "\\\\.\\") == 0 || t.compare(0, 4, "\\\\?\\") == 0))
        t = t.substr(4);
    if (t.size() < 2 || t[1] != ':' || !std::isalpha(static_cast<unsigned char>(t[0])))
        return 0;
    // rest is written only on success: "e:\dir" returns 'E' and leaves "\dir".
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
    // The length is 6 for "volume" plus 38 for the GUID, which is 36 characters and two braces.
    // The prefix test comes first, so back() is not reached on an empty string. The characters
    // between the braces are not checked.
    if (l.rfind("volume{", 0) != 0 || l.back() != '}' || l.size() != 6 + 38)
        return false;
    guid = l.substr(6);
    return true;
}

std::optional<sim::HostVolume> volumeByLetter(char letter)
{
    if (!letter)
        return std::nullopt;
    // The letter is compared exactly, so callers pass the upper-case form letterOf returns.
    // Unmounted volumes are found too.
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
        // The stored name goes through the same parsing as the wanted one, so case, prefix and a
        // trailing backslash make no difference.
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
    // A text without a letter gives 0, which volumeByLetter answers with no volume.
    const auto volume = volumeByLetter(letter);
    if (!volume || !volume->mounted)
        return {};
    // Walk the components ourselves: ".." may climb inside the volume but
    // never above its root, whatever the folder behind it holds.
    std::vector<std::string> parts;
    std::string part;
    // Ends the current component and returns false only when ".." has nothing left to remove.
    // "E:\a\..\b" adds a, removes it and adds b, giving the folder plus "/b"; "E:\..\b" fails at
    // once.
    auto flush = [&parts, &part]()
    {
        // Empty components come from the leading separator and from doubled ones.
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
    // The last component has no separator behind it, so the loop has not ended it yet.
    if (!flush())
        return {};
    std::string out = volume->folder;
    for (const std::string& p : parts)
        out += "/" + p;
    return out;
}

std::string drivePathOf(const std::string& hostPath)
{
    namespace fs = std::filesystem;
    if (hostPath.empty())
        return {};
    std::error_code ec;
    // Compared as written and, failing that, with links resolved: a volume's
    // folder may be reached through a linked temporary folder.
    const fs::path path = fs::absolute(fs::path(hostPath), ec).lexically_normal();
    if (ec)
        return {};
    // ec is reused here: inside the loop it tells whether resolving worked, and the comparison
    // with links resolved is skipped if it did not. The path's last parts need not exist.
    const fs::path resolved = fs::weakly_canonical(path, ec);
    auto relativeTo = [](const fs::path& inner, const fs::path& folder, std::string& rest)
    {
        const std::string f = folder.string();
        std::string p = inner.string();
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        if (p == f)
        {
            rest.clear();
            return true;
        }
        // The character after the folder must be a separator, or "/tmp/vol10" would count as
        // inside "/tmp/vol1".
        if (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/')
        {
            rest = p.substr(f.size() + 1);
            return true;
        }
        return false;
    };
    std::string best;
    std::size_t bestLength = 0;
    for (const sim::HostVolume& volume : sim::host::volumes())
    {
        if (!volume.mounted || volume.folder.empty())
            continue;
        fs::path folder = fs::path(volume.folder).lexically_normal();
        std::string folderText = folder.string();
        // lexically_normal keeps a trailing slash, which would spoil the comparison and the length
        // used for ranking.
        while (folderText.size() > 1 && folderText.back() == '/')
            folderText.pop_back();
        folder = folderText;
        std::string rest;
        bool inside = relativeTo(path, folder, rest);
        if (!inside && !ec)
        {
            std::error_code folderError;
            const fs::path resolvedFolder = fs::weakly_canonical(folder, folderError);
            inside = !folderError && relativeTo(resolved, resolvedFolder, rest);
        }
        // With nested folders the longest one wins: "/t/a/b/c" belongs to the volume at "/t/a/b",
        // not to the one at "/t/a". On equal lengths the later volume replaces the earlier.
        if (!inside || folderText.size() < bestLength)
            continue;
        for (char& c : rest)
            if (c == '/')
                c = '\\';
        // For the folder itself rest is empty, which leaves the root form, the letter with colon
        // and backslash.
        best = std::string(1, volume.letter) + ":\\" + rest;
        bestLength = folderText.size();
    }
    return best;
}

} // namespace platform::simhost
