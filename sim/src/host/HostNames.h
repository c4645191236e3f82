// Names the host makes for its devices and volumes, derived from a stable
// text (a drive's serial), so that every process and every run agree on them.
#pragma once

#include <cstdint>
#include <string>

namespace sim::host::names
{

std::uint64_t hash64(const std::string& text);
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", lower-case.
std::string guidFrom(const std::string& seed);
// "\\\\?\\Volume{...}\\"
std::string volumeName(const std::string& seed);
// The device instance id an interface path stands for: the text behind the
// four-character prefix up to the '#' before the class GUID, upper-cased,
// '#' turned into '\\'.
std::string instanceIdOfPath(const std::string& path);

} // namespace sim::host::names
