// What one listing by one thread reads of the host: the registry once, the
// volumes and the device tree built from it once, kept until the listing ends.
#pragma once

#include "HostRegistry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim::host::listing
{

// The registry's part of the host's volumes and devices.
struct View
{
    std::vector<DriveRecord> plugged;
    std::vector<char> hostLetters;
    std::vector<std::string> hostLabels;
    std::vector<DecoyRecord> decoys;
};

// Reads the registry now, under the host lock.
View readView();
// The volumes the view's drives and host letters make (each drive's state is
// read, without the host lock).
std::vector<HostVolume> volumesOf(const View& view);

struct Listing
{
    int depth = 0;
    std::optional<View> view;
    std::optional<std::vector<HostVolume>> volumes;
    std::shared_ptr<const std::vector<DeviceNode>> nodes;

    // The view this listing read, read now if it has none yet.
    const View& currentView()
    {
        if (!view)
            view = readView();
        return *view;
    }
};

// The calling thread's listing; null outside one.
Listing* current();
// Drops what the calling thread's listing read: the thread changed the host.
void forget();

} // namespace sim::host::listing
