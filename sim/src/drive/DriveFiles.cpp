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

std::string driveIni(const std::string& serial)
{
    return driveFolder(serial) + "/drive.ini";
}
std::string faultsIni(const std::string& serial)
{
    return driveFolder(serial) + "/faults.ini";
}
std::string hiddenBin(const std::string& serial)
{
    return driveFolder(serial) + "/hidden.bin";
}
std::string cdImage(const std::string& serial)
{
    return driveFolder(serial) + "/cd.img";
}
std::string cdFolder(const std::string& serial)
{
    return driveFolder(serial) + "/cd";
}
std::string secureFolder(const std::string& serial)
{
    return driveFolder(serial) + "/secure";
}
std::string lockFile(const std::string& serial)
{
    return driveFolder(serial) + "/drive.lock";
}

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return !in.bad();
}

bool writeFileAtomic(const std::string& path, const std::string& data)
{
    std::ostringstream name;
    name << path << ".tmp." << ::getpid() << '.' << std::this_thread::get_id();
    const std::string temp = name.str();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < data.size())
    {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
        {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0)
    {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool emptyFolder(const std::string& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    bool ok = true;
    for (const auto& entry : fs::directory_iterator(folder, ec))
    {
        std::error_code removeError;
        fs::remove_all(entry.path(), removeError);
        ok = ok && !removeError;
    }
    return ok && !ec;
}

std::map<std::string, std::string> parseIni(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    std::string section;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']')
        {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        values[section.empty() ? key : section + "." + key] = line.substr(eq + 1);
    }
    return values;
}

std::string formatIni(const std::map<std::string, std::string>& values)
{
    std::string text;
    std::string section;
    bool first = true;
    for (const auto& [fullKey, value] : values)
    {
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

std::string digestHex(const std::uint8_t* digest)
{
    return toHex(digest, 32);
}

} // namespace sim::drive::files
