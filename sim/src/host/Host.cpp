// The simulated host: plugging drives in and out, their letters, the host's
// volumes and the broadcasts that go with them.
#include "sim/Host.h"

#include "EventJournal.h"
#include "HostFiles.h"
#include "HostListing.h"
#include "HostNames.h"
#include "HostRegistry.h"
#include "sim/Drive.h"

#include <cctype>
#include "sim/World.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace sim::host
{

namespace
{

// Windows drive types.
constexpr unsigned kRemovable = 2;
constexpr unsigned kFixed = 3;
constexpr unsigned kCdRomDrive = 5;

constexpr std::uint32_t kDiskStorage = 0x07;
constexpr std::uint32_t kCdRomStorage = 0x02;

// The host's own volumes are HarddiskVolume1.. on disk 0; a drive's secure
// partition takes a number above every host volume.
constexpr unsigned kDriveVolumeBase = 26;

const char* kVolumeClass = "{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";

// Bit 0 is A:, so D: gives 8, E: gives 16 and both together 0x18. A letter of 0 gives no bit, so
// an unassigned letter adds nothing to a mask.
std::uint32_t bit(char letter)
{
    return letter >= 'A' && letter <= 'Z' ? 1u << (letter - 'A') : 0;
}

// Derived from the volume name alone, so each process computes the same serial without storing it.
std::uint32_t volumeSerial(const std::string& volumeName)
{
    return std::uint32_t(names::hash64(volumeName) & 0xFFFFFFFFu);
}

std::optional<DriveRecord> recordOf(const std::string& serial)
{
    // Answers a copy, since the registry that find points into ends with this function. The lock
    // is released on return, so the state may change before the caller acts on it.
    FileLock lock(hostLockPath());
    HostRegistry registry = HostRegistry::load();
    if (DriveRecord* record = registry.find(serial))
        return *record;
    return std::nullopt;
}

// Sets the plugged state in the registry; answers the record as it was.
std::optional<DriveRecord> markUnplugged(const std::string& serial)
{
    FileLock lock(hostLockPath());
    HostRegistry registry = HostRegistry::load();
    DriveRecord* record = registry.find(serial);
    if (!record || !record->plugged)
        return std::nullopt;
    record->plugged = false;
    // Copied after the flag is cleared, so the answer has plugged == false; what unplug needs from
    // it are the letters. A failed save answers nothing, and unplug then leaves the drive alone.
    const DriveRecord before = *record;
    if (!registry.save())
        return std::nullopt;
    return before;
}

} // namespace

std::vector<std::string> drives()
{
    std::vector<std::string> out;
    {
        FileLock lock(hostLockPath());
        // The loop binds to a member of the temporary registry, which keeps the whole object alive
        // until the loop ends.
        for (const DriveRecord& record : HostRegistry::load().drives)
            out.push_back(record.serial);
    }
    // Drives created but never plugged are known to the world too.
    std::vector<std::string> unseen;
    // Only folders with a drive.ini count. These serials follow the registered ones, sorted by
    // name, because a directory is read in no fixed order.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(drivesFolder(), ec))
    {
        const std::string serial = entry.path().filename().string();
        if (entry.is_directory() && std::filesystem::exists(entry.path() / "drive.ini", ec) &&
            std::find(out.begin(), out.end(), serial) == out.end())
            unseen.push_back(serial);
    }
    std::sort(unseen.begin(), unseen.end());
    out.insert(out.end(), unseen.begin(), unseen.end());
    return out;
}

bool plug(const std::string& serial)
{
    listing::forget();
    // The drive's lock is never taken while the host lock is held: the drive
    // calls back into the host after releasing its own.
    const auto status = drive::status(serial);
    if (!status)
        return false;
    DriveRecord record;
    {
        FileLock lock(hostLockPath());
        HostRegistry registry = HostRegistry::load();
        DriveRecord* existing = registry.find(serial);
        // On the first plug the letters from the drive's own status become its preferences; a
        // drive already registered keeps those on record.
        if (!existing)
            existing = &registry.add(serial, status->cdLetter, status->secureLetter);
        // Plugging twice succeeds without a second arrival.
        if (existing->plugged)
            return true;
        // Nothing has been saved yet, so when letters run out a newly added record vanishes with
        // this local registry.
        if (!registry.assignLetters(*existing))
            return false;
        existing->plugged = true;
        // The copy outlives the lock; the calls below need its letters after the registry is gone.
        record = *existing;
        if (!registry.save())
            return false;
    }
    drive::setLetters(serial, record.cdLetter, record.secureLetter);
    drive::setPlugged(serial, true);
    // Sent last, so that a listener acting on the arrival finds registry and drive already
    // updated.
    broadcast(event::kArrival, bit(record.cdLetter) | bit(record.secureLetter));
    return true;
}

bool unplug(const std::string& serial)
{
    listing::forget();
    const auto before = markUnplugged(serial);
    // Empty for an unknown or unplugged drive and for a failed save; in each case no removal is
    // broadcast.
    if (!before)
        return false;
    // The registry says unplugged first, so the drive locking itself on
    // power loss broadcasts nothing of its own.
    drive::setPlugged(serial, false);
    // The registry keeps the letters of an unplugged drive, so that assignLetters can offer them
    // again.
    broadcast(event::kRemoveComplete, bit(before->cdLetter) | bit(before->secureLetter));
    return true;
}

bool eject(const std::string& serial)
{
    const auto record = recordOf(serial);
    if (!record || !record->plugged)
        return false;
    const std::uint32_t mask = bit(record->cdLetter) | bit(record->secureLetter);
    // The host lock is not held here, as each listener may take up to the query timeout. The drive
    // can therefore be unplugged meanwhile; unplug checks the state again and then answers false.
    if (!journal::queryRemove(mask))
    {
        // Listeners asked before the one that refused have already agreed; this tells them that
        // the drive stays.
        broadcast(event::kQueryRemoveFailed, mask);
        return false;
    }
    return unplug(serial);
}

void secureVolumeChanged(const std::string& serial, bool present)
{
    listing::forget();
    const auto record = recordOf(serial);
    if (!record || !record->plugged)
        return;
    // Names only the secure letter, since the CD volume stays while the secure one comes or goes.
    broadcast(present ? event::kArrival : event::kRemoveComplete, bit(record->secureLetter));
}

namespace listing
{

namespace
{
// One per thread, so it needs no mutex, and a listing in one thread never shows another thread's
// cached state.
thread_local Listing threadListing;
} // namespace

View readView()
{
    View view;
    FileLock lock(hostLockPath());
    const HostRegistry registry = HostRegistry::load();
    for (const DriveRecord& record : registry.drives)
        if (record.plugged)
            view.plugged.push_back(record);
    // hostLetters and hostLabels run in parallel: volumesOf looks up the label of letter i at
    // index i, so both must be filled in the same order.
    view.hostLetters = HostRegistry::hostLetters();
    for (char letter : view.hostLetters)
        view.hostLabels.push_back(registry.hostLabel(letter));
    view.decoys = registry.decoys;
    return view;
}

Listing* current()
{
    return threadListing.depth > 0 ? &threadListing : nullptr;
}

// Leaves depth alone: a listing that is still open goes on and reads the host afresh when next
// asked.
void forget()
{
    threadListing.view.reset();
    threadListing.volumes.reset();
    threadListing.nodes.reset();
}

} // namespace listing

void beginListing()
{
    ++listing::threadListing.depth;
}

void endListing()
{
    // Listings nest, and only the outermost end drops the cache. The test before the decrement
    // keeps an unmatched call from pushing depth below zero.
    if (listing::threadListing.depth > 0 && --listing::threadListing.depth == 0)
        listing::forget();
}

std::vector<HostVolume> listing::volumesOf(const View& view)
{
    const std::vector<DriveRecord>& plugged = view.plugged;
    const std::vector<char>& hostLetters = view.hostLetters;
    const std::vector<std::string>& hostLabels = view.hostLabels;

    std::vector<HostVolume> out;
    // Numbers follow the position in the sorted letters: with C and E, E: is HarddiskVolume2; once
    // a D folder exists, it becomes HarddiskVolume3. The GUID hangs on the letter alone and stays.
    for (std::size_t i = 0; i < hostLetters.size(); ++i)
    {
        HostVolume v;
        v.letter = hostLetters[i];
        v.folder = hostVolumeFolder(v.letter);
        v.driveType = kFixed;
        v.dosDevice = "\\Device\\HarddiskVolume" + std::to_string(i + 1);
        const std::string guid = names::guidFrom(std::string("host:") + v.letter);
        v.volumeName = "\\\\?\\Volume" + guid + "\\";
        v.interfacePath = "\\\\?\\storage#volume#" + guid + "#" + std::to_string(i + 1) + "#" + kVolumeClass;
        v.label = hostLabels[i];
        v.fileSystem = "NTFS";
        v.volumeSerial = volumeSerial(v.volumeName);
        v.storageType = kDiskStorage;
        v.deviceNumber = 0;
        v.partitionNumber = unsigned(i + 1);
        out.push_back(v);
    }
    for (const DriveRecord& record : plugged)
    {
        // Asked once per drive, so that the unlocked state and the label below come from the same
        // moment.
        const std::optional<std::string> unlockedLabel = drive::unlockedSecureLabel(record.serial);
        const bool unlocked = unlockedLabel.has_value();

        HostVolume cd;
        cd.letter = record.cdLetter;
        cd.folder = existingDriveFolder(record.serial) + "/cd";
        cd.driveType = kCdRomDrive;
        cd.serial = record.serial;
        cd.dosDevice = "\\Device\\CdRom" + std::to_string(record.cdNumber);
        cd.volumeName = names::volumeName("cd:" + record.serial);
        cd.interfacePath = "\\\\?\\storage#cdromvolume#" + record.serial + "&1#" + kVolumeClass;
        cd.label = "BASTYN";
        cd.fileSystem = "CDFS";
        cd.volumeSerial = volumeSerial(cd.volumeName);
        cd.storageType = kCdRomStorage;
        cd.deviceNumber = record.cdNumber;
        out.push_back(cd);

        HostVolume secure;
        secure.letter = record.secureLetter;
        secure.folder = existingDriveFolder(record.serial) + "/secure";
        secure.driveType = kRemovable;
        secure.serial = record.serial;
        // Host letters give at most 26 volumes, so disk number 1 becomes HarddiskVolume27 and
        // cannot collide with them.
        secure.dosDevice = "\\Device\\HarddiskVolume" + std::to_string(kDriveVolumeBase + record.diskNumber);
        secure.mounted = unlocked;
        secure.volumeName = names::volumeName("secure:" + record.serial);
        // A locked drive is still listed with its letter and volume name, but its interface path
        // and label are not set.
        if (unlocked)
        {
            secure.interfacePath = "\\\\?\\storage#removablemedia#" + record.serial + "&0&rm#" + kVolumeClass;
            secure.label = *unlockedLabel;
        }
        secure.fileSystem = "exFAT";
        secure.volumeSerial = volumeSerial(secure.volumeName);
        secure.storageType = kDiskStorage;
        secure.deviceNumber = record.diskNumber;
        secure.partitionNumber = 1;
        out.push_back(secure);
    }
    std::sort(out.begin(), out.end(),
              [](const HostVolume& a, const HostVolume& b) { return a.letter < b.letter; });
    return out;
}

std::vector<HostVolume> volumes()
{
    // Inside a listing the first call builds the volumes and later ones get copies of that result;
    // outside one, each call reads the host anew.
    listing::Listing* held = listing::current();
    if (held && held->volumes)
        return *held->volumes;
    std::vector<HostVolume> out = listing::volumesOf(held ? held->currentView() : listing::readView());
    if (held)
        held->volumes = out;
    return out;
}

std::vector<HidDecoy> hidDecoys()
{
    std::vector<DecoyRecord> decoys;
    {
        FileLock lock(hostLockPath());
        // Copied under the lock; the paths are built after its release, as they need nothing more
        // from the registry.
        decoys = HostRegistry::load().decoys;
    }
    std::vector<HidDecoy> out;
    for (const DecoyRecord& d : decoys)
        out.push_back(HidDecoy{decoyHidPath(d), d.vendorId, d.productId});
    return out;
}

bool addHidDecoy(unsigned short vendorId, unsigned short productId)
{
    listing::forget();
    // Held from load to save, because save writes the whole registry: a change made by another
    // process in between would be lost.
    FileLock lock(hostLockPath());
    HostRegistry registry = HostRegistry::load();
    registry.addDecoy(vendorId, productId);
    return registry.save();
}

HostVersion windowsVersion()
{
    // A read needs no lock: host.ini is only ever replaced whole.
    return HostRegistry::load().windowsVersion();
}

bool setWindowsVersion(HostVersion version)
{
    FileLock lock(hostLockPath());
    HostRegistry registry = HostRegistry::load();
    registry.setWindowsVersion(version);
    return registry.save();
}

std::int64_t freeSpace(char letter)
{
    // Letters are stored in upper case, so 'c' and 'C' ask for the same volume. The cast to
    // unsigned char is needed because toupper is undefined for negative values. -1 means that no
    // value was set.
    return HostRegistry::load().freeSpace(
        static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
}

bool setFreeSpace(char letter, std::int64_t bytes)
{
    listing::forget();
    FileLock lock(hostLockPath());
    HostRegistry registry = HostRegistry::load();
    // A negative count removes the setting, and freeSpace answers -1 again.
    registry.setFreeSpace(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))), bytes);
    return registry.save();
}

bool formatHostVolume(char letter, const std::string& label)
{
    listing::forget();
    // The label is a line of host.ini: a line break would write other keys.
    if (label.find_first_of("\r\n") != std::string::npos)
        return false;
    FileLock lock(hostLockPath());
    const auto letters = HostRegistry::hostLetters();
    // Compared as given: hostLetters yields upper case only, so 'c' is refused here, unlike in
    // setFreeSpace.
    if (std::find(letters.begin(), letters.end(), letter) == letters.end())
        return false;
    // Emptied before the label changes, so a folder that cannot be cleared keeps its old label,
    // though some of its content may already be gone.
    if (!files::emptyFolder(hostVolumeFolder(letter)))
        return false;
    HostRegistry registry = HostRegistry::load();
    registry.setHostLabel(letter, label);
    return registry.save();
}

} // namespace sim::host
