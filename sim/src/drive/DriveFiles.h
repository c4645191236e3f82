// File helpers of the simulated drive: its paths, whole-file reads, atomic
// replacement, the small INI form of its state files, hex and SHA-256.
#pragma once

#include <cstdint>
#include <map>
#include <string>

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

bool readFile(const std::string& path, std::string& out);
// Writes beside the target and renames over it, so that a reader in another
// process sees the old file or the new one, never a part.
bool writeFileAtomic(const std::string& path, const std::string& data);
// Removes everything inside a folder, keeping the folder.
bool emptyFolder(const std::string& folder);

// "[section]" lines and "key=value" lines; keys come back as "section.key".
std::map<std::string, std::string> parseIni(const std::string& text);
std::string formatIni(const std::map<std::string, std::string>& values);

std::string toHex(const std::uint8_t* data, std::size_t size);
std::string sha256Hex(const std::string& bytes);
// Hex of 32 raw digest bytes.
std::string digestHex(const std::uint8_t* digest);

} // namespace sim::drive::files
