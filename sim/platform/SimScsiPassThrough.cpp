// SCSI pass-through of the simulated host: a unit is found by its device path
// among the host's volumes; the virtual CD units of the simulated drives
// answer the vendor commands, every other unit refuses them.
#include "SimScsiPassThrough.h"

#include "platform/SystemErrors.h"
#include "sim/Drive.h"
#include "sim/Host.h"

#include <algorithm>
#include <cctype>

namespace platform
{

namespace
{

// Opens SCSI units by path and carries requests to them. open searches the host's volumes and
// files a Unit under a new handle, and close removes it. send and sendDataOut both end in carry,
// which picks the receiver by the Unit's serial: a filled one goes to that simulated drive, an
// empty one to the handler for foreign units. mutex_ guards the handle table and the counter but
// is not held while a request runs.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

ScsiHandle SimScsiPassThrough::open(const std::string& devicePath)
{
    // "\\.\CdRom1" (a device), "\\.\E:" (a drive letter), or a volume name
    // "\\?\Volume{...}" without its trailing backslash.
    static const std::string devicePrefix = "\\\\.\\";
    // Everything is compared in lower case, so the spelling of the path does not matter.
    const std::string path = lower(devicePath);
    const bool isDevice =
        path.size() > devicePrefix.size() && path.compare(0, devicePrefix.size(), devicePrefix) == 0;
    // "\\.\CdRom1" leaves "cdrom1", compared below as "\device\cdrom1"; "\\.\E:" leaves "e:",
    // compared with the volume's letter.
    const std::string name = isDevice ? path.substr(devicePrefix.size()) : std::string();
    for (const sim::HostVolume& volume : sim::host::volumes())
    {
        std::string volumeName = lower(volume.volumeName);
        // The path is expected without the trailing backslash, so the stored name has to lose its
        // own.
        if (!volumeName.empty() && volumeName.back() == '\\')
            volumeName.pop_back();
        const bool byDevice = isDevice && lower(volume.dosDevice) == "\\device\\" + name;
        // The test of volume.letter keeps a volume without a letter out of the comparison.
        const bool byLetter = isDevice && name.size() == 2 && name[1] == ':' && volume.letter &&
                              std::tolower(static_cast<unsigned char>(volume.letter)) == name[0];
        const bool byVolumeName = !isDevice && !volumeName.empty() && path == volumeName;
        if (!byDevice && !byLetter && !byVolumeName)
            continue;
        Unit unit;
        // Keeps the caller's own spelling, which carry passes on for foreign units.
        unit.name = devicePath;
        // Only the drive's CD unit speaks the vendor commands.
        if (!volume.serial.empty() && lower(volume.dosDevice).rfind("\\device\\cdrom", 0) == 0)
            unit.serial = volume.serial;
        // The search ran without the lock; only the counter and the table need it. The first
        // matching volume ends the search.
        std::lock_guard<std::mutex> guard(mutex_);
        const ScsiHandle handle = next_++;
        units_[handle] = unit;
        return handle;
    }
    setLastError(error::kFileNotFound);
    return kInvalidScsiHandle;
}

bool SimScsiPassThrough::close(ScsiHandle handle)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (units_.erase(handle) == 0)
    {
        setLastError(error::kInvalidHandle);
        return false;
    }
    return true;
}

bool SimScsiPassThrough::send(ScsiHandle handle, std::vector<std::uint8_t>& buffer, std::uint32_t inputLength,
                              std::uint32_t outputLength, std::uint32_t& bytesReturned)
{
    // The null pointer tells carry that no separate data goes out with the request.
    return carry(handle, buffer, inputLength, outputLength, bytesReturned, nullptr);
}

bool SimScsiPassThrough::sendDataOut(ScsiHandle handle, std::vector<std::uint8_t>& buffer,
                                     std::uint32_t inputLength, const std::uint8_t* data,
                                     std::uint32_t& bytesReturned)
{
    // Null means "no data" to carry, so letting it through would turn this call into a plain send.
    if (!data)
    {
        bytesReturned = 0;
        setLastError(error::kInvalidParameter);
        return false;
    }
    // The whole buffer is offered for the answer, since this call takes no output length.
    return carry(handle, buffer, inputLength, static_cast<std::uint32_t>(buffer.size()), bytesReturned, data);
}

bool SimScsiPassThrough::carry(ScsiHandle handle, std::vector<std::uint8_t>& buffer,
                               std::uint32_t inputLength, std::uint32_t outputLength,
                               std::uint32_t& bytesReturned, const std::uint8_t* dataOut)
{
    // Cleared before the handle is looked up, so a failed lookup also reports zero bytes.
    bytesReturned = 0;
    Unit unit;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto it = units_.find(handle);
        if (it == units_.end())
        {
            setLastError(error::kInvalidHandle);
            return false;
        }
        // Copied so that the lock can go before the request runs; a close in the meantime removes
        // the table entry but not this copy.
        unit = it->second;
    }
    std::uint32_t code = error::kSuccess;
    const bool carried = unit.serial.empty()
                             ? sim::drive::scsiForeignRequest(unit.name, buffer, inputLength, outputLength,
                                                              bytesReturned, code, dataOut)
                             : sim::drive::scsiRequest(unit.serial, buffer, inputLength, outputLength,
                                                       bytesReturned, code, dataOut);
    // The code the receiver filled in becomes the last error only on failure; a carried request
    // leaves the last error as this method found it.
    if (!carried)
        setLastError(code);
    return carried;
}

} // namespace platform
