// Registered messages between the processes of this Linux user, over local
// sockets in the user's runtime folder.
#pragma once

#include "platform/LocalSocketMessages.h"

namespace platform
{

class LinuxWindowMessages : public LocalSocketMessages
{
protected:
    std::string socketFolder() override;
};

} // namespace platform
