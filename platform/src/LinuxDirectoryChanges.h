// Folder-change notifications through inotify.
#pragma once

#include "platform/DirectoryChanges.h"

namespace platform
{

class LinuxDirectoryChanges : public DirectoryChanges
{
public:
    std::unique_ptr<Queue> open() override;
};

} // namespace platform
