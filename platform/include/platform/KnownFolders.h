// Folders the host keeps for its users.
#pragma once

#include "platform/Export.h"

#include <memory>
#include <string>

namespace platform
{

enum class KnownFolder
{
    Temp,
    LocalAppData,
    RoamingAppData,
    CommonAppData,
    Documents,
    Desktop,
    Home,
    System, // the host's system folder, where its command programs live
};

class TBM_PLATFORM_API KnownFolders
{
    TBM_PLATFORM_SERVICE(KnownFolders)

public:
    virtual ~KnownFolders();

    // Absolute path without a trailing separator; empty when the host has none.
    virtual std::string path(KnownFolder folder) = 0;
};

} // namespace platform
