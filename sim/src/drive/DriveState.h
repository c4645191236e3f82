// The controller state and emulator settings of one drive, as drive.ini keeps
// them.
#pragma once

#include <cstdint>
#include <string>

namespace sim::drive
{

// A SHA-256 as drive.ini keeps it: 64 lower-case hex digits.
bool validHash(const std::string& text);

struct DriveState
{
    // Controller.
    std::string adminHash; // hex SHA-256 of the administrator password and suffix
    std::string userHash;  // hex SHA-256 of the user password; empty: none
    bool unlocked = false;
    bool userRemovalArmed = false; // a RemoveUserPassword waits for its AddUserPassword
    bool cdWriteEnabled = false;
    std::uint32_t readAddress = 0;  // where the last connection to use it left it
    std::uint32_t writeAddress = 0; // likewise; new connections start there
    std::uint64_t commands = 0;

    // Bus.
    bool plugged = false;
    std::uint64_t plugGeneration = 0; // counts plug-ins; a handle lives within one
    char cdLetter = 0;
    char secureLetter = 0;

    // Emulator settings.
    std::string factoryAdminHash;
    std::string factoryUserHash;
    std::string adminSuffix;
    std::string secureLabel;
    std::uint64_t secureCapacity = 0; // bytes; 0: as much as the folder's disk

    // From the drive's drive.ini. False, with the reason in `problem` when
    // asked, when the file cannot be read or is damaged.
    bool load(const std::string& serial, std::string* problem = nullptr);
    // From the text of a drive.ini. A damaged text (a section or key missing,
    // a value not of its form, a hash other than 64 lower-case hex digits) is
    // refused whole: used, it would be written back and lose the drive.
    bool parse(const std::string& raw, std::string* problem = nullptr);
    bool save(const std::string& serial) const;
    // The same, over the old text in place when the new one has its length
    // (a command count or an address that keeps its digits: nearly every HID
    // command); otherwise replaced whole as save() does. Replacing drive.ini
    // frees the old file's blocks, which a disk mounted with discard makes
    // every command wait for. Only under the drive lock, as every reader reads.
    bool saveInPlace(const std::string& serial) const;
    // drive.ini's text for this state.
    std::string text() const;
};

} // namespace sim::drive
