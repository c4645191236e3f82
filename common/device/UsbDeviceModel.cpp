// Queries on the drive watcher's model records.
#include "UsbDeviceModel.h"

#include <algorithm>

namespace usbadapter
{

bool DeviceDescription::subtreeContains(const std::string& deviceId) const
{
    // An empty id means that the node's id could not be had, so it belongs to no subtree.
    if (deviceId.empty())
        return false;
    return std::find(subtreeIds.begin(), subtreeIds.end(), deviceId) != subtreeIds.end();
}

std::vector<wchar_t> DiskRecord::letters() const
{
    std::vector<wchar_t> out;
    if (volumes.empty())
    {
        // This is kNoLetter when the unit matched no letter, so the result always has an element.
        out.push_back(entry.letter);
        return out;
    }
    for (const VolumeRecord& volume : volumes)
        out.push_back(volume.entry.letter);
    return out;
}

} // namespace usbadapter
