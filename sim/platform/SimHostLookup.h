// How the simulated host's platform services read drive texts ("E:",
// "E:\\dir", "\\\\.\\E:", volume names) and find the simulated host's volume
// they name.
#pragma once

#include "sim/Host.h"

#include <optional>
#include <string>

namespace platform::simhost
{

// The upper-case letter of a drive text that starts with "X:" (or "\\\\.\\X:",
// "\\\\?\\X:"), and the rest behind the colon; 0 when the text names no letter.
char letterOf(const std::string& text, std::string* rest = nullptr);
// "\\\\?\\Volume{...}" with or without the trailing backslash, or the bare
// "Volume{...}": true and the GUID in braces, lower-case.
bool volumeGuidOf(const std::string& text, std::string& guid);

std::optional<sim::HostVolume> volumeByLetter(char letter);
// By volume name ("\\\\?\\Volume{...}\\" or "Volume{...}"), mounted or not.
std::optional<sim::HostVolume> volumeByName(const std::string& name);
// By its volume interface path, with or without a trailing backslash.
std::optional<sim::HostVolume> volumeByInterfacePath(const std::string& path);

// The host folder a drive path stands for; empty when the letter names no
// mounted volume or the path would leave the volume.
std::string hostPathOf(const std::string& drivePath);

// The drive path of a host path inside a mounted volume's folder; empty
// outside every one.
std::string drivePathOf(const std::string& hostPath);

bool equalNoCase(const std::string& a, const std::string& b);

} // namespace platform::simhost
