// The simulated host's bus and letters: which drives are plugged in, which
// volumes the host shows for them, and the broadcasts of their arrival and
// removal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

    std::string volumeName;    // "\\\\?\\Volume{...}\\", stable for the volume's life
    std::string interfacePath; // its volume device interface; empty while not mounted
    std::string label;
    std::string fileSystem; // "NTFS", "CDFS", "exFAT"
    std::uint32_t volumeSerial = 0;
    // What a storage device number query on "\\\\.\\E:" answers.
    std::uint32_t storageType = 0; // 0x07 disk, 0x02 CD-ROM
    std::uint32_t deviceNumber = 0;
    std::uint32_t partitionNumber = 0;
};

// A HID device on the bus that is not a drive of the family (or is one with
// another product id), for tests of the device filter.
struct HidDecoy
{
    std::string path;
    unsigned short vendorId = 0;
    unsigned short productId = 0;
};

// Device interface classes of the host's device tree.
enum class DeviceClass
{
    None, // a device without an interface (hub, root)
    UsbDevice,
    Disk,
    CdRom,
    Floppy,
    Volume,
    Hid,
};

// One device instance of the host's device tree as the configuration manager
// shows it. Instance numbers are stable while the device is present.
struct DeviceNode
{
    std::uint32_t instance = 0;
    std::uint32_t parent = 0; // 0: the root
    std::string deviceId;     // "USB\\VID_1E1D&PID_6000\\TB0000000001"
    DeviceClass interfaceClass = DeviceClass::None;
    std::string interfacePath; // "\\\\?\\usb#vid_1e1d&pid_6000#TB0000000001#{a5dcbf10-...}"
    std::string description;
    std::string friendlyName;
    std::string location;
    std::string physicalDeviceObjectName; // "\\Device\\00000102"
    std::string setupClassGuid;
    bool storage = false; // answers storage queries
    std::uint32_t storageType = 0;
    std::uint32_t deviceNumber = 0;
    std::uint32_t partitionNumber = 0;
    std::string vendor, product, revision, serial; // storage descriptor
};

// Device-change events of the journal; the values of the system's broadcasts.
namespace event
{
constexpr std::uint32_t kArrival = 0x8000;
constexpr std::uint32_t kQueryRemove = 0x8001;
constexpr std::uint32_t kQueryRemoveFailed = 0x8002;
constexpr std::uint32_t kRemovePending = 0x8003;
constexpr std::uint32_t kRemoveComplete = 0x8004;
} // namespace event

// One line of events.log.
struct JournalRecord
{
    std::uint32_t event = event::kArrival;
    std::uint32_t unitMask = 0; // bit i: drive letter 'A' + i
    std::uint16_t flags = 0;
    long long target = 0; // the one listening process asked; 0: every process
    std::string queryId;  // of a query-remove; empty otherwise
};

// A Windows version as the host reports it.
struct HostVersion
{
    unsigned major = 5;
    unsigned minor = 0;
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
// The host's volumes as the host sees them now, by letter.
std::vector<HostVolume> volumes();
// A listing by the calling thread (a walk of the device tree): from its first
// reading on, volumes() and deviceNodes() answer that thread from what they
// read until the outermost listing ends, as if the host held still for it.
// Listings nest; a change the thread makes to the host drops what was read.
void beginListing();
void endListing();
std::vector<HidDecoy> hidDecoys();
bool addHidDecoy(unsigned short vendorId, unsigned short productId);

// The device tree: the host's disk and volumes, and for each plugged drive
// its USB device with a disk (the secure partition), a CD-ROM unit and a HID
// interface, and the volumes on them; then the HID decoys.
std::vector<DeviceNode> deviceNodes();
// The same without a copy: a walk asks hundreds of questions of one tree.
std::shared_ptr<const std::vector<DeviceNode>> deviceTree();

// The Windows version the host reports; 5.0 until one is set. Kept in the
// host's registry, so every process of the world sees the same one.
HostVersion windowsVersion();
bool setWindowsVersion(HostVersion version);

// The free space a volume reports, set for tests of full volumes: the bytes,
// or -1 when the volume reports its folder's real free space.
std::int64_t freeSpace(char letter);
bool setFreeSpace(char letter, std::int64_t bytes);
// "6.1" -> {6, 1}: digits, one point, digits (each at most 9999).
bool parseWindowsVersion(const std::string& text, HostVersion& out);

// Quick format of one of the host's own volumes: its folder is emptied and
// the label set. False for a letter that is not the host's.
bool formatHostVolume(char letter, const std::string& label);

// ---- The device-change journal, for the platform's notification service.

std::string journalPath();
std::string formatJournalRecord(const JournalRecord& record); // one line with its newline
bool parseJournalRecord(const std::string& line, JournalRecord& record);
// Appends a broadcast to every listening process.
void broadcast(std::uint32_t event, std::uint32_t unitMask, std::uint16_t flags = 0);

// A process that listens registers itself (listeners/<pid>) so that a
// query-remove waits for its answer. Answers the registration file.
std::string registerListener();
void unregisterListener(const std::string& registrationFile);
// The listening process's answer to a query-remove addressed to it.
void answerQuery(const std::string& queryId, bool allow);
// Asks this process's own listeners directly (on the ejecting thread) rather
// than through the journal. Null removes the handler.
using QueryHandler = std::function<bool(std::uint32_t unitMask)>;
void setLocalQueryHandler(QueryHandler handler);

// The user's session as the world plays it. The last input: `seconds` ago
// as of the moment it was set; every setting has a new generation, so that a
// reader counts on from its own clock. No setting: the user is active.
struct IdleSetting
{
    unsigned seconds = 0;
    unsigned long long generation = 0;
};
bool setIdleSeconds(unsigned seconds);
bool idleSetting(IdleSetting& out);
// The name of the registered message that carries a session event (wParam:
// 1 suspend, 2 resume, 3 log-off) to the world's processes.
constexpr const char* kSessionEventMessage = "Tovarel simulated session event";
} // namespace host

} // namespace sim
