// The host's registry (host.ini): the drives it has seen, their letters and
// device numbers, the HID decoys and the labels of its own volumes. Loaded and
// saved whole under the host lock.
#pragma once

#include "sim/Host.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim::host
{

struct DriveRecord
{
    std::string serial;
    unsigned order = 0; // registration number, stable for the drive's life
    bool plugged = false;
    char cdLetter = 0; // given at the last plug; kept while unplugged
    char secureLetter = 0;
    char preferredCd = 0; // letters the drive asked for when first seen
    char preferredSecure = 0;
    unsigned diskNumber = 0;
    unsigned cdNumber = 0;
};

struct DecoyRecord
{
    unsigned index = 0;
    unsigned short vendorId = 0;
    unsigned short productId = 0;
};

class HostRegistry
{
public:
    // Reads host.ini; a missing file is an empty registry. A caller that
    // saves what it changed holds the host lock from load to save.
    static HostRegistry load();
    // Atomic replacement of host.ini.
    bool save() const;

    DriveRecord* find(const std::string& serial);
    // Registers a drive seen for the first time.
    DriveRecord& add(const std::string& serial, char preferredCd, char preferredSecure);
    void addDecoy(unsigned short vendorId, unsigned short productId);

    // Letters of the host's own fixed volumes (C: and any volumes/<L> folder).
    static std::vector<char> hostLetters();
    // Letters taken now: the host's and those of plugged drives.
    std::uint32_t usedLetters() const;
    // Gives a plugged drive its letters: its preferences, or the letters it
    // had, when free; otherwise the lowest free ones from D: upward.
    bool assignLetters(DriveRecord& drive) const;

    HostVersion windowsVersion() const { return windowsVersion_; }
    void setWindowsVersion(HostVersion version) { windowsVersion_ = version; }

    std::string hostLabel(char letter) const;
    void setHostLabel(char letter, const std::string& label);

    // The free space a volume reports in place of its folder's; -1: none set.
    std::int64_t freeSpace(char letter) const;
    void setFreeSpace(char letter, std::int64_t bytes);

    std::vector<DriveRecord> drives; // in registration order
    std::vector<DecoyRecord> decoys;

private:
    unsigned nextOrder_ = 1;
    unsigned nextDisk_ = 1; // disk 0 is the host's own
    unsigned nextCdRom_ = 0;
    std::map<char, std::string> hostLabels_;
    std::map<char, std::int64_t> freeSpace_;
    HostVersion windowsVersion_;
};

// Paths of the host's files under the world's root.
std::string hostIniPath();
std::string hostLockPath();
std::string hostVolumesFolder();
std::string hostVolumeFolder(char letter);
// The HID interface path of a decoy.
std::string decoyHidPath(const DecoyRecord& decoy);

} // namespace sim::host
