// File helpers of the simulated drive.
#include "DriveFiles.h"

#include "sim/World.h"

#include <cryptopp/sha.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sim::drive::files
{

// Allowing neither '.' nor '/' keeps a serial a single folder name, so ".." or a nested path
// cannot get through. The explicit ranges accept ASCII letters whatever the locale.
bool validSerial(const std::string& serial)
{
    if (serial.empty() || serial.size() > 64)
        return false;
    for (char c : serial)
    {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// A drive's files: only a made drive has them (create() makes the world's
// folder), so naming one makes no folder; it is asked for on every command.
std::string driveIni(const std::string& serial)
{
    return existingDriveFolder(serial) + "/drive.ini";
}
std::string faultsIni(const std::string& serial)
{
    return existingDriveFolder(serial) + "/faults.ini";
}
std::string hiddenBin(const std::string& serial)
{
    return existingDriveFolder(serial) + "/hidden.bin";
}
std::string cdImage(const std::string& serial)
{
    return existingDriveFolder(serial) + "/cd.img";
}
std::string cdFolder(const std::string& serial)
{
    return existingDriveFolder(serial) + "/cd";
}
std::string secureFolder(const std::string& serial)
{
    return existingDriveFolder(serial) + "/secure";
}
std::string lockFile(const std::string& serial)
{
    return existingDriveFolder(serial) + "/drive.lock";
}

// Lines that are blank, comments or without '=' are skipped silently, so the caller has to notice
// missing keys. When a key occurs twice, the later value wins.
std::map<std::string, std::string> parseIni(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    std::string section;
    while (std::getline(in, line))
    {
        // Accepts text with CRLF line ends; the '\r' would otherwise end up in the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        // One character cannot be both brackets, so the line has at least two here and the length
        // below cannot wrap around.
        if (line.front() == '[' && line.back() == ']')
        {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        // Splits at the first '=', so a value may contain more of them: "a=b=c" gives key "a" and
        // value "b=c". Spaces are not trimmed on either side.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        values[section.empty() ? key : section + "." + key] = line.substr(eq + 1);
    }
    return values;
}

// Relies on the map's order, which puts keys sharing a section prefix next to each other, so a
// header is written whenever the section changes. Values are not escaped and must not contain line
// breaks.
std::string formatIni(const std::map<std::string, std::string>& values)
{
    std::string text;
    std::string section;
    bool first = true;
    for (const auto& [fullKey, value] : values)
    {
        // Splits at the first dot: "bus.plugged" goes under [bus] as "plugged". Further dots stay
        // in the key, and parseIni() joins it to the same full key.
        const auto dot = fullKey.find('.');
        const std::string keySection = dot == std::string::npos ? std::string() : fullKey.substr(0, dot);
        const std::string key = dot == std::string::npos ? fullKey : fullKey.substr(dot + 1);
        if (first || keySection != section)
        {
            if (!first)
                text += '\n';
            if (!keySection.empty())
                text += '[' + keySection + "]\n";
            section = keySection;
            first = false;
        }
        text += key + '=' + value + '\n';
    }
    return text;
}

// Writes two lower-case digits per byte, high half first, so 0x3A becomes "3a". validHash()
// depends on the lower case.
std::string toHex(const std::uint8_t* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i)
    {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0x0F];
    }
    return out;
}

std::string sha256Hex(const std::string& bytes)
{
    std::uint8_t digest[CryptoPP::SHA256::DIGESTSIZE];
    CryptoPP::SHA256().CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(bytes.data()),
                                       bytes.size());
    return toHex(digest, sizeof digest);
}

// Takes no length: the pointer must lead to at least 32 readable bytes.
std::string digestHex(const std::uint8_t* digest)
{
    return toHex(digest, 32);
}

} // namespace sim::drive::files
