// The simulated host's bus and letters: which drives are plugged in, which
// volumes the host shows for them, and the broadcasts of their arrival and
// removal.
#pragma once

#include <string>
#include <vector>

namespace sim
{

struct HostVolume
{
    char letter = 0;
    std::string folder; // where its files live
    unsigned driveType = 0;
    std::string serial;    // owning drive; empty for the host's own volumes
    std::string dosDevice; // "\\Device\\CdRom1", "\\Device\\HarddiskVolume3"
    bool mounted = true;   // false: the letter is there but no media (a locked drive)
};

// A HID device on the bus that is not a drive of the family (or is one with
// another product id), for tests of the device filter.
struct HidDecoy
{
    std::string path;
    unsigned short vendorId = 0;
    unsigned short productId = 0;
};

namespace host
{
// Every drive the world knows, plugged or not.
std::vector<std::string> drives();
// Plugging broadcasts the arrival of the drive's letters; pulling it out
// broadcasts their removal at once (no question asked).
bool plug(const std::string& serial);
bool unplug(const std::string& serial);
// A safe removal: asks every listener first (query-remove); any refusal
// stops it and answers false.
bool eject(const std::string& serial);
// The drive's controller calls this when its secure partition unlocks or
// locks: the secure volume appears or goes, with its broadcast.
void secureVolumeChanged(const std::string& serial, bool present);
// The host's volumes as the host sees them now.
std::vector<HostVolume> volumes();
std::vector<HidDecoy> hidDecoys();
bool addHidDecoy(unsigned short vendorId, unsigned short productId);
} // namespace host

} // namespace sim
