// Lock, dismount, eject and format of the simulated host's volumes. A
// drive's secure partition is formatted by its controller; a host volume's
// folder is emptied here. The host's format command is the tool's format verb,
// which formats through this same service in a process of its own.
#include "SimVolumeControl.h"

#include "SimHostLookup.h"
#include "platform/Processes.h"
#include "platform/SystemErrors.h"
#include "sim/Drive.h"
#include "sim/Host.h"

#include <cctype>
#include <dlfcn.h>
#include <optional>

namespace platform
{

namespace
{

constexpr unsigned kCdRomDrive = 5;
constexpr unsigned kFixedDrive = 3;

// The folder this backend library was loaded from.
std::string backendFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&backendFolder), &info) == 0 || !info.dli_fname)
        return std::string();
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool fail(std::uint32_t code)
{
    setLastError(code);
    return false;
}

// The volume of a drive text ("E:", "E:\\", "\\\\.\\E:"): it must exist and
// hold media; otherwise lastError tells why.
std::optional<sim::HostVolume> mountedVolume(const std::string& drive)
{
    std::string rest;
    const char letter = simhost::letterOf(drive, &rest);
    if (!letter || (!rest.empty() && rest != "\\" && rest != "/"))
    {
        setLastError(error::kInvalidParameter);
        return std::nullopt;
    }
    auto volume = simhost::volumeByLetter(letter);
    if (!volume)
    {
        setLastError(error::kFileNotFound);
        return std::nullopt;
    }
    if (!volume->mounted)
    {
        setLastError(error::kNotReady);
        return std::nullopt;
    }
    return volume;
}

bool knownFileSystem(const std::string& name)
{
    std::string lower;
    for (char c : name)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower == "exfat" || lower == "fat32" || lower == "ntfs";
}

} // namespace

bool SimVolumeControl::lock(const std::string& drive)
{
    const auto volume = mountedVolume(drive);
    if (!volume)
        return false;
    std::lock_guard<std::mutex> guard(mutex_);
    if (!locked_.insert(volume->letter).second)
        return fail(error::kAccessDenied);
    return true;
}

bool SimVolumeControl::unlock(const std::string& drive)
{
    const char letter = simhost::letterOf(drive);
    std::lock_guard<std::mutex> guard(mutex_);
    if (!letter || locked_.erase(letter) == 0)
        return fail(error::kInvalidParameter);
    return true;
}

bool SimVolumeControl::dismount(const std::string& drive)
{
    // The files stay where they are: the volume mounts again on next use.
    return mountedVolume(drive).has_value();
}

bool SimVolumeControl::eject(const std::string& drive)
{
    const auto volume = mountedVolume(drive);
    if (!volume)
        return false;
    if (volume->driveType == kFixedDrive)
        return fail(error::kNotSupported);
    // The drive keeps its media; the host shows them again on next access.
    return true;
}

bool SimVolumeControl::flush(const std::string& drive)
{
    // A volume's files live in a folder of the host's own file system.
    const auto volume = mountedVolume(drive);
    return volume && syncFolderFileSystem(volume->folder);
}

bool SimVolumeControl::format(const std::string& drive, const std::string& fileSystem,
                              const std::string& label, const std::function<bool(int percent)>& progress)
{
    const auto volume = mountedVolume(drive);
    if (!volume)
        return false;
    if (!knownFileSystem(fileSystem))
        return fail(error::kInvalidParameter);
    if (volume->driveType == kCdRomDrive)
        return fail(error::kAccessDenied);
    // Cancelling before anything was erased leaves the volume as it was.
    if (progress && !progress(0))
        return fail(error::kOperationAborted);
    const bool done = volume->serial.empty() ? sim::host::formatHostVolume(volume->letter, label)
                                             : sim::drive::formatSecure(volume->serial, label);
    if (!done)
        return fail(error::kGenFailure);
    if (progress)
        progress(100);
    return true;
}

bool SimVolumeControl::runFormatCommand(const std::vector<std::string>& arguments, int& exitCode)
{
    // The tool is built beside this backend, not beside the program that
    // calls: the manager runs a copy of itself from a temporary folder.
    const std::string folder = backendFolder();
    const std::string program = folder.empty() ? kFormatProgram : folder + "/" + kFormatProgram;
    std::vector<std::string> line = {kFormatVerb};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return Processes::instance().startWaited(program, line, std::string(), exitCode);
}

} // namespace platform
