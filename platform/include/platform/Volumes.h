// The host's volumes and drive letters. Drive letters stay the identifiers
// the programs use ("E:"); hostPath() is the one place that turns a
// drive-rooted path into the folder where that volume's files live, and
// drivePath() the one place that turns such a folder back.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

enum class DriveType : std::uint32_t
{
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

struct VolumeInformation
{
    std::string label;
    std::string fileSystem; // "exFAT", "CDFS", "NTFS"
    std::uint32_t serialNumber = 0;
};

class TBM_PLATFORM_API Volumes
{
    TBM_PLATFORM_SERVICE(Volumes)

public:
    virtual ~Volumes();

    // Bit i set: drive letter 'A' + i is in use.
    virtual std::uint32_t logicalDrives() = 0;
    // Type of a root path "E:\\".
    virtual DriveType driveType(const std::string& rootPath) = 0;
    // Volume name ("\\\\?\\Volume{...}\\") of a mount point "E:\\".
    virtual bool volumeNameForMountPoint(const std::string& mountPoint, std::string& volumeName) = 0;
    // Every volume name, in the host's order.
    virtual bool listVolumes(std::vector<std::string>& volumeNames) = 0;
    // The device a DOS name stands for: "E:" or "Volume{...}" -> "\\Device\\CdRom1".
    virtual bool queryDosDevice(const std::string& dosName, std::string& target) = 0;
    // Mount paths ("E:\\") of a volume name.
    virtual bool mountPaths(const std::string& volumeName, std::vector<std::string>& paths) = 0;
    virtual bool volumeInformation(const std::string& rootPath, VolumeInformation& out) = 0;
    virtual bool freeSpace(const std::string& rootPath, std::uint64_t& freeBytes,
                           std::uint64_t& totalBytes) = 0;

    // "E:\\dir\\file" (or "E:/dir/file", "E:") -> the host folder path of
    // that file. Empty when the letter names no mounted volume.
    virtual std::string hostPath(const std::string& drivePath) = 0;
    // The reverse: a host path inside a mounted volume's folder -> "E:\\dir\\file"
    // ("E:\\" for the folder itself). Empty outside every mounted volume.
    virtual std::string drivePath(const std::string& hostPath) = 0;
};

} // namespace platform
