// The host's files are read and replaced with the world's helpers.
#pragma once

#include "sim/World.h"

namespace sim::host::files
{

using sim::emptyFolder;
using sim::readFile;
using sim::writeFileAtomic;

} // namespace sim::host::files
