// Receives the files the management server pushes to the drive. Pushes arrive
// through the server's actions, so without a server connection it holds no
// transfers and no threads.
#pragma once

class FilePushManager
{
public:
    FilePushManager() = default;
    ~FilePushManager() = default;
    FilePushManager(const FilePushManager&) = delete;
    FilePushManager& operator=(const FilePushManager&) = delete;
};
