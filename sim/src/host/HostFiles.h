// Whole-file reads and atomic replacement for the host's files.
#pragma once

#include <string>

namespace sim::host::files
{

bool readFile(const std::string& path, std::string& out);
// Writes beside the target and renames over it, so that a reader in another
// process sees the old file or the new one, never a part.
bool writeFileAtomic(const std::string& path, const std::string& data);
// Removes everything inside a folder, keeping the folder.
bool emptyFolder(const std::string& folder);

} // namespace sim::host::files
