// File helpers of the simulated drive: its paths, the small INI form of its
// state files, hex and SHA-256.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "sim/World.h"

namespace sim::drive::files
{

// A serial names a folder: letters, digits, '-' and '_' only, 1 to 64 of them.
bool validSerial(const std::string& serial);

std::string driveIni(const std::string& serial);
std::string faultsIni(const std::string& serial);
std::string hiddenBin(const std::string& serial);
std::string cdImage(const std::string& serial);
std::string cdFolder(const std::string& serial);
std::string secureFolder(const std::string& serial);
std::string lockFile(const std::string& serial);

using sim::emptyFolder;
using sim::readFile;
using sim::writeFileAtomic;

// "[section]" lines and "key=value" lines; keys come back as "section.key".
std::map<std::string, std::string> parseIni(const std::string& text);
std::string formatIni(const std::map<std::string, std::string>& values);

std::string toHex(const std::uint8_t* data, std::size_t size);
std::string sha256Hex(const std::string& bytes);
// Hex of 32 raw digest bytes.
std::string digestHex(const std::uint8_t* digest);

} // namespace sim::drive::files
