// Reading and writing drive.ini.
#include "DriveState.h"

#include "DriveFiles.h"

#include <map>

namespace sim::drive
{

namespace
{

std::string boolText(bool value)
{
    return value ? "true" : "false";
}

std::string letterText(char letter)
{
    return letter ? std::string(1, letter) : std::string();
}

std::uint64_t number(const std::map<std::string, std::string>& values, const std::string& key)
{
    const auto it = values.find(key);
    if (it == values.end())
        return 0;
    try
    {
        return std::stoull(it->second);
    }
    catch (...)
    {
        return 0;
    }
}

std::string text(const std::map<std::string, std::string>& values, const std::string& key)
{
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

char letter(const std::map<std::string, std::string>& values, const std::string& key)
{
    const std::string value = text(values, key);
    if (value.size() != 1)
        return 0;
    const char c = value[0];
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    return (c >= 'A' && c <= 'Z') ? c : 0;
}

} // namespace

bool DriveState::load(const std::string& serial)
{
    std::string raw;
    return files::readFile(files::driveIni(serial), raw) && parse(raw);
}

bool DriveState::parse(const std::string& raw)
{
    const auto values = files::parseIni(raw);
    adminHash = text(values, "controller.adminHash");
    if (adminHash.empty())
        return false;
    userHash = text(values, "controller.userHash");
    unlocked = text(values, "controller.unlocked") == "true";
    userRemovalArmed = text(values, "controller.userRemovalArmed") == "true";
    cdWriteEnabled = text(values, "controller.cdWriteEnabled") == "true";
    readAddress = static_cast<std::uint32_t>(number(values, "controller.readAddress"));
    writeAddress = static_cast<std::uint32_t>(number(values, "controller.writeAddress"));
    commands = number(values, "controller.commands");
    plugged = text(values, "bus.plugged") == "true";
    plugGeneration = number(values, "bus.plugGeneration");
    cdLetter = letter(values, "bus.cdLetter");
    secureLetter = letter(values, "bus.secureLetter");
    factoryAdminHash = text(values, "emulator.factoryAdminHash");
    factoryUserHash = text(values, "emulator.factoryUserHash");
    adminSuffix = text(values, "emulator.adminSuffix");
    secureLabel = text(values, "emulator.secureLabel");
    return true;
}

bool DriveState::save(const std::string& serial) const
{
    std::map<std::string, std::string> values;
    values["controller.adminHash"] = adminHash;
    values["controller.userHash"] = userHash;
    values["controller.unlocked"] = boolText(unlocked);
    values["controller.userRemovalArmed"] = boolText(userRemovalArmed);
    values["controller.cdWriteEnabled"] = boolText(cdWriteEnabled);
    values["controller.readAddress"] = std::to_string(readAddress);
    values["controller.writeAddress"] = std::to_string(writeAddress);
    values["controller.commands"] = std::to_string(commands);
    values["bus.plugged"] = boolText(plugged);
    values["bus.plugGeneration"] = std::to_string(plugGeneration);
    values["bus.cdLetter"] = letterText(cdLetter);
    values["bus.secureLetter"] = letterText(secureLetter);
    values["emulator.factoryAdminHash"] = factoryAdminHash;
    values["emulator.factoryUserHash"] = factoryUserHash;
    values["emulator.adminSuffix"] = adminSuffix;
    values["emulator.secureLabel"] = secureLabel;
    return files::writeFileAtomic(files::driveIni(serial), files::formatIni(values));
}

} // namespace sim::drive
