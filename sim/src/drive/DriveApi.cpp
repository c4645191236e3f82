// Making, resetting and inspecting a simulated drive, and the bus state the
// host sets on it.
#include "DriveFiles.h"
#include "LockedDrive.h"
#include "sim/Drive.h"

#include "../../../devlib/include/DeviceDefaults.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sim::drive
{

namespace
{

// Shifts a to z into upper case, keeps A to Z and turns any other character into 0, which the
// state uses for no letter. So 'e' gives 'E', while '3' gives 0.
char upperLetter(char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    return (c >= 'A' && c <= 'Z') ? c : 0;
}

// Works on the state in memory, so the caller has to save it. Both factory hashes must be filled
// in beforehand, since they become the current ones. Letters, plug state, command count and the
// unlocked flag stay as they are; reset() locks the drive itself.
void toFactory(DriveState& state)
{
    state.adminHash = state.factoryAdminHash;
    state.userHash = state.factoryUserHash;
    state.userRemovalArmed = false;
    state.cdWriteEnabled = false;
    state.readAddress = 0;
    state.writeAddress = 0;
    state.secureLabel.clear();
}

// Makes the drive's files in its (locked) folder; on failure says why.
bool makeDrive(const DriveSettings& settings, std::string& problem)
{
    const std::string& serial = settings.serial;
    std::error_code ec;
    if (!files::writeFileAtomic(files::hiddenBin(serial), std::string(kHiddenAreaSize, '\xFF')))
    {
        problem = "cannot write " + files::hiddenBin(serial);
        return false;
    }
    // The CD unit's blocks: sparse, so 700 MiB cost nothing until written.
    if (!files::writeFileAtomic(files::cdImage(serial), std::string()) ||
        ::truncate(files::cdImage(serial).c_str(), off_t(kCdBlockSize) * kCdBlockCount) != 0)
    {
        problem = "cannot write " + files::cdImage(serial);
        return false;
    }
    // The second folder is tried only when the first succeeded, because a later successful call
    // would clear ec and hide the first error.
    fs::create_directories(files::cdFolder(serial), ec);
    if (!ec)
        fs::create_directories(files::secureFolder(serial), ec);
    if (ec)
    {
        problem = "cannot make the drive's CD and secure folders: " + ec.message();
        return false;
    }
    // Without a source the CD folder simply stays empty.
    if (!settings.cdSource.empty())
    {
        fs::copy(settings.cdSource, files::cdFolder(serial), fs::copy_options::recursive, ec);
        if (ec)
        {
            problem = "cannot copy the CD files from " + settings.cdSource + ": " + ec.message();
            return false;
        }
    }
    // An empty file names no faults, and takeEnumerationFault() skips it by its size alone.
    if (!files::writeFileAtomic(files::faultsIni(serial), std::string()))
    {
        problem = "cannot write " + files::faultsIni(serial);
        return false;
    }

    // An empty setting selects the built-in default, so a drive cannot be made with an empty
    // factory password by asking for one.
    const std::string adminPassword = settings.factoryAdminPassword.empty()
                                          ? DeviceDefaults::kDefaultAdminPassword
                                          : settings.factoryAdminPassword;
    const std::string userPassword = settings.factoryUserPassword.empty()
                                         ? DeviceDefaults::kDefaultUserPassword
                                         : settings.factoryUserPassword;
    DriveState state;
    state.adminSuffix = settings.adminSuffix.empty() ? DeviceDefaults::kAdminSuffix : settings.adminSuffix;
    // Only the hashes are kept: the drive needs nothing more to check and to
    // reset, and a custom factory password is not written anywhere.
    state.factoryAdminHash = files::sha256Hex(adminPassword + state.adminSuffix);
    // The user password is hashed alone, while the administrator's is hashed with adminSuffix
    // appended. The suffix therefore has to be settled before the administrator's hash is
    // computed.
    state.factoryUserHash = files::sha256Hex(userPassword);
    state.cdLetter = upperLetter(settings.cdLetter);
    state.secureLetter = upperLetter(settings.secureLetter);
    state.secureCapacity = settings.secureCapacity;
    // Must follow the two hash assignments above: it copies them into adminHash and userHash,
    // which would otherwise stay empty, and load() refuses an empty adminHash.
    toFactory(state);
    // drive.ini comes last: a drive exists once its state does.
    if (!state.save(serial))
    {
        problem = "cannot write " + files::driveIni(serial);
        return false;
    }
    return true;
}

} // namespace

// The steps run in a lambda so that each refusal can set the reason and return at once, while the
// reason is handed over in a single place. A null problem is allowed, and on success *problem is
// left untouched.
bool create(const DriveSettings& settings, std::string* problem)
{
    std::string reason;
    const bool made = [&settings, &reason]
    {
        const std::string& serial = settings.serial;
        // The serial becomes part of paths that are created and removed below, so it is checked
        // before any path is built from it.
        if (!files::validSerial(serial))
        {
            reason = "a serial is 1 to 64 letters, digits, '-' or '_'";
            return false;
        }
        std::error_code ec;
        // Checked before anything is made, so that a wrong source leaves
        // nothing behind.
        if (!settings.cdSource.empty() && !fs::is_directory(settings.cdSource, ec))
        {
            reason = "the CD source " + settings.cdSource + " is not a folder";
            return false;
        }
        const std::string world = root();
        if (!fs::is_directory(world, ec))
        {
            reason = "the world's folder " + world + " cannot be made (see $" + kRootVariable + ")";
            return false;
        }
        const std::string folder = driveFolder(serial);
        // The lock file lies inside the drive's folder, so the folder has to exist before the lock
        // can be taken. An existing folder is no error here; drive.ini decides whether the drive
        // exists.
        fs::create_directories(folder, ec);
        if (ec)
        {
            reason = "cannot make " + folder + ": " + ec.message();
            return false;
        }
        // Held from the check for drive.ini until makeDrive() has written it, so two makers of one
        // serial cannot both find the drive missing.
        FileLock lock(files::lockFile(serial));
        if (!lock.locked())
            reason = "cannot lock " + files::lockFile(serial);
        else if (fs::exists(files::driveIni(serial), ec))
        {
            // Returns here rather than falling through, because the cleanup below would delete the
            // existing drive's folder.
            reason = "drive " + serial + " exists already";
            return false;
        }
        else if (makeDrive(settings, reason))
            return true;
        // Leave no half-made drive behind, lock file and folder included: a
        // drive without drive.ini is no drive, and nobody waits on its lock
        // but another maker, who then fails to write into the folder too.
        fs::remove_all(folder, ec);
        return false;
    }();
    if (!made && problem)
        *problem = reason;
    return made;
}

// Replaces the content of the CD folder with the source tree plus the extra files. The CD image,
// the secure folder and the drive's state are not touched. As in create(), problem may be null and
// is written only on failure.
bool refreshCdFiles(const std::string& serial, const std::string& source,
                    const std::vector<std::string>& extraFiles, std::string* problem)
{
    std::string reason;
    const bool refreshed = [&]
    {
        std::error_code ec;
        // Everything is checked first, so that a refusal changes nothing.
        if (!source.empty() && !fs::is_directory(source, ec))
        {
            reason = "the CD source " + source + " is not a folder";
            return false;
        }
        for (const std::string& file : extraFiles)
            if (!fs::is_regular_file(file, ec))
            {
                reason = file + " is not a file";
                return false;
            }
        LockedDrive drive(serial);
        if (!drive.ok())
        {
            // A drive that is not ok but has no problem text does not exist; a text means that its
            // state could not be used. stateDamage() relies on the same distinction.
            reason = drive.problem().empty() ? "no drive " + serial : drive.problem();
            return false;
        }
        const std::string cd = files::cdFolder(serial);
        fs::create_directories(cd, ec);
        // The old files go first, so that none of them survives beside the new ones. From here on
        // a failure is reported, but the former content is not brought back.
        if (ec || !files::emptyFolder(cd))
        {
            reason = "cannot empty " + cd;
            return false;
        }
        if (!source.empty())
            fs::copy(source, cd, fs::copy_options::recursive, ec);
        // Extra files come after the source and land directly in the CD folder under their bare
        // names: docs/readme.txt becomes cd/readme.txt. They overwrite a source file of that name,
        // and of two extras with one name the later wins.
        for (const std::string& file : extraFiles)
        {
            // Stops at the first error, including one from the copy of the source, since the next
            // copy would reset ec and lose it.
            if (ec)
                break;
            fs::copy_file(file, cd + "/" + fs::path(file).filename().string(),
                          fs::copy_options::overwrite_existing, ec);
        }
        if (ec)
        {
            reason = "cannot copy the CD files: " + ec.message();
            return false;
        }
        return true;
    }();
    if (!refreshed && problem)
        *problem = reason;
    return refreshed;
}

// Gives a text only for a drive that is there but unusable. A healthy drive and a missing one both
// give nullopt, so this cannot be used to test whether a drive exists.
std::optional<std::string> stateDamage(const std::string& serial)
{
    LockedDrive drive(serial);
    if (drive.ok() || drive.problem().empty())
        return std::nullopt;
    return drive.problem();
}

// Restores passwords and flags, locks the drive, erases the hidden area and empties the secure
// folder. The CD files, letters and plug state are kept.
bool reset(const std::string& serial)
{
    LockedDrive drive(serial);
    if (!drive.ok())
        return false;
    // Going back needs the factory's hashes; without them the drive would be
    // left with no administrator password at all.
    if (!validHash(drive.state().factoryAdminHash) || !validHash(drive.state().factoryUserHash))
        return false;
    toFactory(drive.state());
    drive.setUnlocked(false);
    // The order matters because && stops at the first failure: the restored state is saved only
    // after the hidden area and the secure folder have been cleared.
    return files::writeFileAtomic(files::hiddenBin(serial), std::string(kHiddenAreaSize, '\xFF')) &&
           files::emptyFolder(files::secureFolder(serial)) && drive.saveState();
}

std::optional<DriveStatus> status(const std::string& serial)
{
    LockedDrive drive(serial);
    if (!drive.ok())
        return std::nullopt;
    const DriveState& state = drive.state();
    DriveStatus out;
    out.serial = serial;
    out.plugged = state.plugged;
    out.unlocked = state.unlocked;
    // Hashes are compared, not passwords, so changing a password back to the factory's counts as
    // factory again.
    out.adminIsFactory = state.adminHash == state.factoryAdminHash;
    out.userSet = !state.userHash.empty();
    // False as well when no user is set: userHash is then empty, while a loaded factoryUserHash
    // has 64 digits.
    out.userIsFactory = state.userHash == state.factoryUserHash;
    out.cdLetter = state.cdLetter;
    out.secureLetter = state.secureLetter;
    std::string area;
    // Counts the bytes that read 0xFF, so a byte written with that very value counts as erased
    // too. If the file cannot be read, the field keeps its initial value.
    if (files::readFile(files::hiddenBin(serial), area))
        out.hiddenErasedBytes = std::size_t(std::count(area.begin(), area.end(), '\xFF'));
    out.commands = state.commands;
    return out;
}

// False also covers a drive that is missing or cannot be loaded.
bool isUnlocked(const std::string& serial)
{
    LockedDrive drive(serial);
    return drive.ok() && drive.state().unlocked;
}

std::optional<std::string> readHidden(const std::string& serial)
{
    LockedDrive drive(serial);
    std::string area;
    if (!drive.ok() || !files::readFile(files::hiddenBin(serial), area))
        return std::nullopt;
    // Callers get exactly kHiddenAreaSize bytes: a shorter file is filled up with the erased
    // value, a longer one is cut.
    area.resize(kHiddenAreaSize, '\xFF');
    return area;
}

// Replaces the area as a whole, so bits may go from 0 back to 1 here without an erase. An area of
// any other size is refused before the drive is opened.
bool loadHidden(const std::string& serial, const std::string& area)
{
    if (area.size() != kHiddenAreaSize)
        return false;
    LockedDrive drive(serial);
    return drive.ok() && files::writeFileAtomic(files::hiddenBin(serial), area);
}

bool formatSecure(const std::string& serial, const std::string& label)
{
    // The label is a line of drive.ini: a line break would write other keys.
    if (label.find_first_of("\r\n") != std::string::npos)
        return false;
    LockedDrive drive(serial);
    if (!drive.ok() || !drive.state().unlocked)
        return false;
    // The new label reaches drive.ini only if the folder could be emptied, as saveState() comes
    // second in the && below.
    drive.state().secureLabel = label;
    return files::emptyFolder(files::secureFolder(serial)) && drive.saveState();
}

// An empty string is a drive without a label; nullopt is a drive that could not be opened.
std::optional<std::string> secureLabel(const std::string& serial)
{
    LockedDrive drive(serial);
    if (!drive.ok())
        return std::nullopt;
    return drive.state().secureLabel;
}

// 0 has two meanings here: no usable drive, or a drive whose state records no capacity.
std::uint64_t secureCapacity(const std::string& serial)
{
    LockedDrive drive(serial);
    return drive.ok() ? drive.state().secureCapacity : 0;
}

// Takes the lock flag and the label from one opened state. Calling isUnlocked() and then
// secureLabel() would open the drive twice, and it could be locked in between.
std::optional<std::string> unlockedSecureLabel(const std::string& serial)
{
    LockedDrive drive(serial);
    if (!drive.ok() || !drive.state().unlocked)
        return std::nullopt;
    return drive.state().secureLabel;
}

bool setPlugged(const std::string& serial, bool plugged)
{
    LockedDrive drive(serial);
    if (!drive.ok())
        return false;
    DriveState& state = drive.state();
    // Counts changes from unplugged to plugged, not calls. Starting unplugged at 4, plugging twice
    // gives 5, and unplugging and plugging again gives 6.
    if (plugged && !state.plugged)
        ++state.plugGeneration;
    if (!plugged)
    {
        // Power is gone: the controller forgets its session.
        state.unlocked = false;
        state.cdWriteEnabled = false;
        state.userRemovalArmed = false;
    }
    state.plugged = plugged;
    return drive.saveState();
}

// Sets both letters at once; passing 0 or a character that is no letter clears that one.
bool setLetters(const std::string& serial, char cdLetter, char secureLetter)
{
    LockedDrive drive(serial);
    if (!drive.ok())
        return false;
    drive.state().cdLetter = upperLetter(cdLetter);
    drive.state().secureLetter = upperLetter(secureLetter);
    return drive.saveState();
}

bool setFaults(const std::string& serial, const std::string& words)
{
    // Parsed into a local first, so words that are not understood leave the drive's faults as they
    // were. The parsed set then replaces the old one rather than adding to it.
    Faults parsed;
    if (!Faults::parse(words, parsed))
        return false;
    LockedDrive drive(serial);
    if (!drive.ok())
        return false;
    drive.faults() = parsed;
    return drive.saveFaults();
}

std::optional<std::string> faults(const std::string& serial)
{
    LockedDrive drive(serial);
    if (!drive.ok())
        return std::nullopt;
    return drive.faults().format();
}

namespace
{

// Every drive of the world, by serial. The bus lists them in this order.
std::vector<std::string> allDrives()
{
    std::vector<std::string> serials;
    std::error_code ec;
    // With an error code the iterator does not throw: a missing drives folder gives an empty list.
    for (const auto& entry : fs::directory_iterator(drivesFolder(), ec))
    {
        const std::string serial = entry.path().filename().string();
        // Skips stray entries and folders without a drive.ini, such as a drive that is still being
        // made.
        if (files::validSerial(serial) && fs::exists(files::driveIni(serial), ec))
            serials.push_back(serial);
    }
    // Directory order is unspecified, and both the bus listing and the choice in
    // takeEnumerationFault() need a stable one.
    std::sort(serials.begin(), serials.end());
    return serials;
}

} // namespace

std::vector<std::string> pluggedDrives()
{
    std::vector<std::string> out;
    for (const std::string& serial : allDrives())
    {
        // Only the state: status() would read the hidden area too.
        LockedDrive drive(serial);
        if (drive.ok() && drive.state().plugged)
            out.push_back(serial);
    }
    return out;
}

// Uses up one pending enumeration failure, from the first drive by serial that has any, plugged or
// not. With enumFail 0 on drive A and 2 on drive B, three calls return true, true and false.
bool takeEnumerationFault()
{
    for (const std::string& serial : allDrives())
    {
        // Every writer replaces faults.ini whole: an empty or missing one names none.
        struct stat info = {};
        // A cheap look at the size first, so that drives without faults are not opened.
        if (::stat(files::faultsIni(serial).c_str(), &info) != 0 || info.st_size == 0)
            continue;
        LockedDrive drive(serial);
        if (drive.ok() && drive.faults().enumFail > 0)
        {
            --drive.faults().enumFail;
            drive.saveFaults();
            return true;
        }
    }
    return false;
}

} // namespace sim::drive
