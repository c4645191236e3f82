// The volumes and drive letters of the simulated host: each volume is a
// folder, a locked drive's secure letter is a drive without media.
#include "SimVolumes.h"

#include "SimHostLookup.h"
#include "sim/Drive.h"
#include "sim/Host.h"
#include "platform/SystemErrors.h"

#include <sys/statvfs.h>

#include <filesystem>

namespace platform
{

namespace
{

// A root path or mount point: "E:", "E:\\", "E:/", a volume name, or (for
// mount points) a volume interface path.
std::optional<sim::HostVolume> volumeOfRoot(const std::string& path, bool allowInterfacePath)
{
    std::string rest;
    if (const char letter = simhost::letterOf(path, &rest))
    {
        // Only a bare letter or a single slash after it counts as a root. "E:\\dir" ends here and
        // is not tried as a volume name.
        if (!rest.empty() && rest != "\\" && rest != "/")
            return std::nullopt;
        return simhost::volumeByLetter(letter);
    }
    if (auto byName = simhost::volumeByName(path))
        return byName;
    if (allowInterfacePath)
        return simhost::volumeByInterfacePath(path);
    return std::nullopt;
}

// The bytes of the files below a folder; links are not followed.
std::uint64_t bytesBelow(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::uint64_t bytes = 0;
    // An error of the walk itself ends it and the sum so far is returned; a folder that cannot be
    // opened gives 0.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        // Kept apart from the walk's error, so one unreadable file is left out of the sum without
        // ending the loop.
        std::error_code sizeError;
        if (it->symlink_status(sizeError).type() == fs::file_type::regular)
        {
            const std::uintmax_t size = it->file_size(sizeError);
            if (!sizeError)
                bytes += size;
        }
    }
    return bytes;
}

bool fail(std::uint32_t code)
{
    setLastError(code);
    return false;
}

} // namespace

std::uint32_t SimVolumes::logicalDrives()
{
    // Bit 0 is A, so a volume at E sets 1 << 4, or 0x10. Volumes without media count too, since
    // their letters exist.
    std::uint32_t mask = 0;
    for (const sim::HostVolume& v : sim::host::volumes())
        if (v.letter >= 'A' && v.letter <= 'Z')
            mask |= 1u << (v.letter - 'A');
    return mask;
}

DriveType SimVolumes::driveType(const std::string& rootPath)
{
    const auto volume = volumeOfRoot(rootPath, false);
    // The type is given for a drive without media as well; only a root that matches no volume gets
    // NoRootDir.
    if (!volume)
        return DriveType::NoRootDir;
    return static_cast<DriveType>(volume->driveType);
}

bool SimVolumes::volumeNameForMountPoint(const std::string& mountPoint, std::string& volumeName)
{
    // Interface paths are accepted here but not by the other questions that take a root.
    const auto volume = volumeOfRoot(mountPoint, true);
    if (!volume)
        return fail(error::kFileNotFound);
    if (!volume->mounted)
        return fail(error::kNotReady);
    volumeName = volume->volumeName;
    return true;
}

bool SimVolumes::listVolumes(std::vector<std::string>& volumeNames)
{
    volumeNames.clear();
    for (const sim::HostVolume& v : sim::host::volumes())
        if (v.mounted)
            volumeNames.push_back(v.volumeName);
    // An empty list is reported as a failure, so a caller that gets true has at least one name.
    if (volumeNames.empty())
        return fail(error::kNoMoreItems);
    return true;
}

bool SimVolumes::queryDosDevice(const std::string& dosName, std::string& target)
{
    std::optional<sim::HostVolume> volume;
    std::string rest;
    if (const char letter = simhost::letterOf(dosName, &rest))
    {
        // "E:" resolves but "E:\\" does not. A letter resolves even without media, unlike a volume
        // name.
        if (rest.empty())
            volume = simhost::volumeByLetter(letter);
    }
    else if ((volume = simhost::volumeByName(dosName)) && !volume->mounted)
        volume.reset(); // a volume without media has no device
    if (!volume)
        return fail(error::kFileNotFound);
    target = volume->dosDevice;
    return true;
}

bool SimVolumes::mountPaths(const std::string& volumeName, std::vector<std::string>& paths)
{
    const auto volume = simhost::volumeByName(volumeName);
    if (!volume || !volume->mounted)
        return fail(error::kFileNotFound);
    // A volume has exactly one path here, such as "E:\\"; whatever the caller's list held is
    // replaced.
    paths.assign(1, std::string(1, volume->letter) + ":\\");
    return true;
}

bool SimVolumes::volumeInformation(const std::string& rootPath, VolumeInformation& out)
{
    const auto volume = volumeOfRoot(rootPath, false);
    if (!volume)
        return fail(error::kPathNotFound);
    if (!volume->mounted)
        return fail(error::kNotReady);
    out.label = volume->label;
    out.fileSystem = volume->fileSystem;
    out.serialNumber = volume->volumeSerial;
    return true;
}

bool SimVolumes::freeSpace(const std::string& rootPath, std::uint64_t& freeBytes, std::uint64_t& totalBytes)
{
    // The rest of the path is not looked at for the letter, so a folder on the drive works as well
    // as its root.
    const auto volume = simhost::volumeByLetter(simhost::letterOf(rootPath));
    if (!volume)
        return fail(error::kPathNotFound);
    if (!volume->mounted)
        return fail(error::kNotReady);
    const std::string folder = simhost::hostPathOf(rootPath);
    struct statvfs info
    {
    };
    if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0)
        return fail(error::kPathNotFound);
    // Widened to 64 bits before multiplying: 1000 available blocks of 4096 bytes give 4096000.
    // f_bavail leaves out the blocks reserved for the superuser.
    freeBytes = std::uint64_t(info.f_bavail) * info.f_frsize;
    totalBytes = std::uint64_t(info.f_blocks) * info.f_frsize;
    // A secure partition of a set size: what its files leave of it.
    if (!volume->serial.empty() && volume->driveType == 2)
        if (const std::uint64_t capacity = sim::drive::secureCapacity(volume->serial))
        {
            // The capacity replaces the host file system's figures. Files that add up to more than
            // it give 0 free bytes, where a plain subtraction would wrap to a huge number.
            const std::uint64_t used = bytesBelow(volume->folder);
            totalBytes = capacity;
            freeBytes = used < capacity ? capacity - used : 0;
        }
    // A free space set for the letter outranks both figures above, and a negative value means none
    // is set. The total stays as computed.
    const std::int64_t set = sim::host::freeSpace(simhost::letterOf(rootPath));
    if (set >= 0)
        freeBytes = static_cast<std::uint64_t>(set);
    // Checked last, so it holds even when a free space was set for the letter.
    if (volume->driveType == 5)
        freeBytes = 0; // a CD takes no files
    return true;
}

std::string SimVolumes::hostPath(const std::string& drivePath)
{
    return simhost::hostPathOf(drivePath);
}

std::string SimVolumes::drivePath(const std::string& hostPath)
{
    return simhost::drivePathOf(hostPath);
}

} // namespace platform
