// One simulated drive's controller and media, kept in its folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
};

struct DriveStatus
{
    std::string serial;
    bool plugged = false;
    bool unlocked = false;
    bool adminIsFactory = false;
    bool userSet = false;       // a user password exists
    bool userIsFactory = false;
    char cdLetter = 0;
    char secureLetter = 0;
    std::size_t hiddenErasedBytes = 0; // bytes of the hidden area reading 0xFF
    std::uint64_t commands = 0;        // commands the controller has run
};

namespace drive
{
// Creates a drive in its factory state (not yet plugged). False when it exists.
bool create(const DriveSettings& settings);
// Back to the factory state: factory passwords, locked, hidden area erased,
// secure partition empty. The CD stays.
bool reset(const std::string& serial);
std::optional<DriveStatus> status(const std::string& serial);
// A copy of the hidden area.
std::optional<std::string> readHidden(const std::string& serial);
// Empties the secure partition and sets its label (the format of the host).
bool formatSecure(const std::string& serial, const std::string& label);
} // namespace drive

} // namespace sim

namespace sim::drive
{
// Bus state, set by the host when the drive is plugged or pulled out.
bool setPlugged(const std::string& serial, bool plugged);
// The letters the host gave the drive's CD volume and secure partition.
bool setLetters(const std::string& serial, char cdLetter, char secureLetter);
// Injected faults, as "key=value" words separated by blanks (see sim/README.md).
bool setFaults(const std::string& serial, const std::string& spec);
} // namespace sim::drive
