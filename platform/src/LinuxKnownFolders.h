// The folders this Linux machine keeps for its users.
#pragma once

#include "platform/KnownFolders.h"

namespace platform
{

class LinuxKnownFolders : public KnownFolders
{
public:
    std::string path(KnownFolder folder) override;
};

} // namespace platform
