// The volumes and drive letters of the simulated host.
#pragma once

#include "platform/Volumes.h"

namespace platform
{

// Answers questions about the simulated host's drive letters, volume names, labels and free space,
// and turns drive paths into host paths and back. It holds no state, so calls may come in any
// order. The methods that return bool leave the reason for a failure in the last error.
class SimVolumes : public Volumes
{
public:
    std::uint32_t logicalDrives() override;
    DriveType driveType(const std::string& rootPath) override;
    bool volumeNameForMountPoint(const std::string& mountPoint, std::string& volumeName) override;
    bool listVolumes(std::vector<std::string>& volumeNames) override;
    bool queryDosDevice(const std::string& dosName, std::string& target) override;
    bool mountPaths(const std::string& volumeName, std::vector<std::string>& paths) override;
    bool volumeInformation(const std::string& rootPath, VolumeInformation& out) override;
    bool freeSpace(const std::string& rootPath, std::uint64_t& freeBytes, std::uint64_t& totalBytes) override;
    std::string hostPath(const std::string& drivePath) override;
    std::string drivePath(const std::string& hostPath) override;
};

} // namespace platform
