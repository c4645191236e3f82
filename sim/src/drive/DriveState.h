// The controller state and emulator settings of one drive, as drive.ini keeps
// them.
#pragma once

#include <cstdint>
#include <string>

namespace sim::drive
{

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

    bool load(const std::string& serial);
    // From the text of a drive.ini; false when it holds no administrator hash.
    bool parse(const std::string& raw);
    bool save(const std::string& serial) const;
};

} // namespace sim::drive
