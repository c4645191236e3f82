// One simulated drive's controller and media, kept in its folder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim
{

constexpr std::uint16_t kVendorId = 0x1E1D;
constexpr std::uint16_t kProductId = 0x6000;
constexpr std::size_t kHiddenAreaSize = 12288;
constexpr std::size_t kHiddenSectorSize = 4096;
constexpr std::size_t kHiddenChunkSize = 256;
constexpr std::uint32_t kCdBlockSize = 4096;
constexpr std::uint32_t kCdBlockCount = 179200;

struct DriveSettings
{
    std::string serial;
    char cdLetter = 0;     // 0: the host picks a free letter
    char secureLetter = 0; // 0: the host picks a free letter
    std::string cdSource;  // folder whose files the CD volume shows; empty for none
    // Emulator settings: what the factory put on the drive. Empty takes the
    // suite's defaults.
    std::string factoryAdminPassword;
    std::string factoryUserPassword;
    std::string adminSuffix;
    // Bytes the secure partition holds; 0: as much as the disk of its folder.
    std::uint64_t secureCapacity = 0;
};

struct DriveStatus
{
    std::string serial;
    bool plugged = false;
    bool unlocked = false;
    bool adminIsFactory = false;
    bool userSet = false; // a user password exists
    bool userIsFactory = false;
    char cdLetter = 0;
    char secureLetter = 0;
    std::size_t hiddenErasedBytes = 0; // bytes of the hidden area reading 0xFF
    std::uint64_t commands = 0;        // commands the controller has run
};

namespace drive
{
// Creates a drive in its factory state (not yet plugged). False when it
// exists or cannot be made, with the reason in `problem` when asked; a drive
// that could not be made leaves nothing behind.
bool create(const DriveSettings& settings, std::string* problem = nullptr);
// Back to the factory state: factory passwords, locked, hidden area erased,
// secure partition empty. The CD stays. False for a drive without its
// factory hashes.
bool reset(const std::string& serial);
// Why a drive's state file (drive.ini) cannot be used: it cannot be read, or
// it is damaged (a section or key missing, a value not of its form, a hash
// other than 64 lower-case hex digits). Nothing when it can be used or when
// there is no such drive. A damaged drive answers no other call and is never
// written over.
std::optional<std::string> stateDamage(const std::string& serial);
std::optional<DriveStatus> status(const std::string& serial);
// Only the lock state (false when there is no such drive or its state cannot
// be read): what the host's volume list asks for every drive, without the look
// at the hidden area that status() takes.
bool isUnlocked(const std::string& serial);
// A copy of the hidden area.
std::optional<std::string> readHidden(const std::string& serial);
// Replaces the hidden area with exactly 12,288 bytes (a fixture laid by a
// test or a dump of another drive). False for another size or no such drive.
bool loadHidden(const std::string& serial, const std::string& area);
// The CD volume's files become the root files of the ISO 9660 image in the
// unit's blocks; false, with the folder unchanged, when the blocks hold none.
bool refreshCdFolder(const std::string& serial);
// Empties the secure partition and sets its label (the format of the host).
// False when the drive is unknown or locked.
bool formatSecure(const std::string& serial, const std::string& label);
// Makes the CD volume show anew the files of `source` (a folder; empty for
// none) and `files` (regular files, copied to the CD's root with their
// permissions), and nothing else. False, with nothing changed, for an unknown
// drive, a source that is no folder or a file that is no regular file, with
// the reason in `problem` when asked.
bool refreshCdFiles(const std::string& serial, const std::string& source,
                    const std::vector<std::string>& files, std::string* problem = nullptr);
} // namespace drive

} // namespace sim

namespace sim::drive
{
// Bus state, set by the host when the drive is plugged or pulled out.
// Pulling it out locks it without a call back to the host (the host removes
// the volumes itself); handles opened before are dead for good.
bool setPlugged(const std::string& serial, bool plugged);
// The letters the host gave the drive's CD volume and secure partition.
bool setLetters(const std::string& serial, char cdLetter, char secureLetter);
// Injected faults, as "key=value" words separated by blanks (see sim/README.md).
// Replaces the drive's faults; an empty text clears them. False for an unknown
// drive or word, and then nothing changes.
bool setFaults(const std::string& serial, const std::string& words);
// The injected faults still pending, in the form setFaults takes.
std::optional<std::string> faults(const std::string& serial);
// The secure partition's label, as the last format set it.
std::optional<std::string> secureLabel(const std::string& serial);
// The secure partition's capacity in bytes; 0 when it has none of its own
// (its folder's disk decides) or the drive cannot be read.
std::uint64_t secureCapacity(const std::string& serial);
// The label while the secure partition is unlocked; none while it is locked
// (or the drive's state cannot be read). One reading of the state for the
// host's volume list.
std::optional<std::string> unlockedSecureLabel(const std::string& serial);

// ---- The bus side: what the platform's HID bus and SCSI pass-through of this
// machine use to reach the controller.

constexpr std::size_t kHidReportSize = 65;

enum class BusResult
{
    Ok,
    NoData, // the drive has nothing to send and will send nothing
    Gone,   // the drive left the bus
};

// The HID device interface path of a drive.
std::string hidPath(const std::string& serial);
// Serials of the drives on the bus now, in the bus's order.
std::vector<std::string> pluggedDrives();
// True when an injected fault makes this enumeration of the bus fail (the
// fault is used up).
bool takeEnumerationFault();

// One open HID handle on a drive's controller: the framing of each command
// (command report, data phase, status report) and the chunk addresses, which
// the controller keeps per connection.
class HidConnection
{
public:
    // Null when the drive is unknown, not plugged, or refuses the open.
    static std::unique_ptr<HidConnection> open(const std::string& serial);
    ~HidConnection();
    HidConnection(const HidConnection&) = delete;
    HidConnection& operator=(const HidConnection&) = delete;

    const std::string& serial() const;
    // report: kHidReportSize bytes, report ID first.
    BusResult write(const std::uint8_t* report);
    BusResult read(std::uint8_t* report);

    struct State;

private:
    explicit HidConnection(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Runs one SCSI pass-through request against the drive's virtual CD unit,
// answered in place (see sim/README.md for the commands). `unit` names the
// unit in the wire trace. False when the request could not be carried;
// `error` then holds the system error code. `dataOut`, when given, is the
// data of a request to the unit in the port driver's direct form: `buffer`
// then holds the header and the sense area only.
bool scsiRequest(const std::string& serial, std::vector<std::uint8_t>& buffer, std::uint32_t inputLength,
                 std::uint32_t outputLength, std::uint32_t& bytesReturned, std::uint32_t& error,
                 const std::uint8_t* dataOut = nullptr);
// The same for a unit outside the family (a host volume, the secure
// partition): every command ends in a check condition.
bool scsiForeignRequest(const std::string& unit, std::vector<std::uint8_t>& buffer, std::uint32_t inputLength,
                        std::uint32_t outputLength, std::uint32_t& bytesReturned, std::uint32_t& error,
                        const std::uint8_t* dataOut = nullptr);

// Appends one line to the wire trace named by TBM_SIM_TRACE, if any.
void traceLine(const std::string& line);
} // namespace sim::drive
