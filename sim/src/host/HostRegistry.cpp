// The host's registry (host.ini) and its letter assignment.
#include "HostRegistry.h"

#include "HostFiles.h"
#include "HostNames.h"
#include "sim/World.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

namespace sim::host
{

namespace
{

// Keeps the host's drives, decoys, labels and counters in one INI text that is parsed whole and
// written back whole. A caller loads a registry, changes it in memory and saves it; nothing
// reaches the disk without save, so dropping the object undoes the changes. Callers that change it
// must hold the host lock from load to save. Letters are upper-case characters with 0 for none,
// and sets of letters are bit masks.
char letterOf(const std::string& text)
{
    if (text.size() != 1)
        return 0;
    const char c = char(std::toupper(static_cast<unsigned char>(text[0])));
    return c >= 'A' && c <= 'Z' ? c : 0;
}

// 0 becomes empty text, which letterOf turns back into 0 on the next load.
std::string letterText(char letter)
{
    return letter ? std::string(1, letter) : std::string();
}

// Text that does not start with a number, or one too large for stoul, gives 0 instead of an
// exception, so a damaged line cannot stop load. Trailing text is ignored: "12x" gives 12.
unsigned number(const std::string& text, int base = 10)
{
    try
    {
        return unsigned(std::stoul(text, nullptr, base));
    }
    catch (...)
    {
        return 0;
    }
}

// Counterpart of number(value, 16) in load: 255 is written as "00FF" and read back as 255.
std::string hex4(unsigned value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04X", value & 0xFFFF);
    return buffer;
}

std::uint32_t bit(char letter)
{
    return letter >= 'A' && letter <= 'Z' ? 1u << (letter - 'A') : 0;
}

} // namespace

std::string hostIniPath()
{
    return root() + "/host.ini";
}
std::string hostLockPath()
{
    return root() + "/host.lock";
}
std::string hostVolumesFolder()
{
    return root() + "/volumes";
}
std::string hostVolumeFolder(char letter)
{
    return hostVolumesFolder() + "/" + std::string(1, letter);
}

std::string decoyHidPath(const DecoyRecord& decoy)
{
    char path[160];
    // The hashed index keeps two decoys with equal vendor and product ids on different paths, and
    // the same decoy on the same path in each run.
    std::snprintf(path, sizeof path,
                  "\\\\?\\hid#vid_%04x&pid_%04x#7&%08x&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                  decoy.vendorId, decoy.productId,
                  unsigned(names::hash64("decoy:" + std::to_string(decoy.index))));
    return path;
}

HostRegistry HostRegistry::load()
{
    HostRegistry registry;
    std::string text;
    // The result is not checked: without a host.ini the text stays empty, and a registry with its
    // default values comes back.
    files::readFile(hostIniPath(), text);
    std::istringstream lines(text);
    std::string line;
    std::string section;
    // At most one of drive, decoy and volume is set, and it decides where the following keys go.
    // The pointers lead into vectors that may move when they grow, which is harmless as both are
    // reset at each section header before a record is added.
    DriveRecord* drive = nullptr;
    DecoyRecord* decoy = nullptr;
    char volume = 0;
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']')
        {
            section = line.substr(1, line.size() - 2);
            drive = nullptr;
            decoy = nullptr;
            volume = 0;
            if (section.rfind("drive ", 0) == 0)
            {
                registry.drives.emplace_back();
                drive = &registry.drives.back();
                // Cuts off the six characters of "drive ": the header [drive 0042] gives the
                // serial "0042".
                drive->serial = section.substr(6);
            }
            else if (section.rfind("decoy ", 0) == 0)
            {
                registry.decoys.emplace_back();
                decoy = &registry.decoys.back();
                decoy->index = number(section.substr(6));
            }
            else if (section.rfind("volume ", 0) == 0)
                volume = letterOf(section.substr(7));
            continue;
        }
        // Splits at the first '=' only, so a label may contain more of them: "label=a=b" gives
        // "a=b".
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (drive)
        {
            if (key == "order")
                drive->order = number(value);
            else if (key == "plugged")
                drive->plugged = value == "true";
            else if (key == "cdLetter")
                drive->cdLetter = letterOf(value);
            else if (key == "secureLetter")
                drive->secureLetter = letterOf(value);
            else if (key == "preferredCd")
                drive->preferredCd = letterOf(value);
            else if (key == "preferredSecure")
                drive->preferredSecure = letterOf(value);
            else if (key == "diskNumber")
                drive->diskNumber = number(value);
            else if (key == "cdNumber")
                drive->cdNumber = number(value);
        }
        else if (decoy)
        {
            if (key == "vendorId")
                decoy->vendorId = static_cast<unsigned short>(number(value, 16));
            else if (key == "productId")
                decoy->productId = static_cast<unsigned short>(number(value, 16));
        }
        else if (volume)
        {
            // Free space is taken only as 1 to 18 digits, which fit a 64-bit number, so stoll
            // cannot throw; anything else leaves the volume without a setting.
            if (key == "label")
                registry.hostLabels_[volume] = value;
            else if (key == "freeSpace" && !value.empty() &&
                     value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 18)
                registry.freeSpace_[volume] = std::stoll(value);
        }
        else if (section == "host")
        {
            // Orders and disk numbers start at 1, so an unreadable value, which number turns into
            // 0, is raised to 1. CD-ROM numbers may start at 0.
            if (key == "nextOrder")
                registry.nextOrder_ = std::max(1u, number(value));
            else if (key == "nextDisk")
                registry.nextDisk_ = std::max(1u, number(value));
            else if (key == "nextCdRom")
                registry.nextCdRom_ = number(value);
            else if (key == "windowsVersion")
                parseWindowsVersion(value, registry.windowsVersion_); // a bad value keeps the default
        }
    }
    // A registry edited by hand must not give two drives one number.
    for (const DriveRecord& d : registry.drives)
    {
        // Each counter ends above the highest number in use: with nextOrder=2 on file and a drive
        // of order 5, the next one gets 6.
        registry.nextOrder_ = std::max(registry.nextOrder_, d.order + 1);
        registry.nextDisk_ = std::max(registry.nextDisk_, d.diskNumber + 1);
        registry.nextCdRom_ = std::max(registry.nextCdRom_, d.cdNumber + 1);
    }
    // Drives are kept in the order they were first added, whatever their order in the file; equal
    // orders keep their file order.
    std::stable_sort(registry.drives.begin(), registry.drives.end(),
                     [](const DriveRecord& a, const DriveRecord& b) { return a.order < b.order; });
    return registry;
}

bool HostRegistry::save() const
{
    std::ostringstream out;
    out << "[host]\n"
        << "nextOrder=" << nextOrder_ << "\n"
        << "nextDisk=" << nextDisk_ << "\n"
        << "nextCdRom=" << nextCdRom_ << "\n"
        << "windowsVersion=" << windowsVersion_.major << "." << windowsVersion_.minor << "\n";
    for (const DriveRecord& d : drives)
    {
        out << "\n[drive " << d.serial << "]\n"
            << "order=" << d.order << "\n"
            << "plugged=" << (d.plugged ? "true" : "false") << "\n"
            << "cdLetter=" << letterText(d.cdLetter) << "\n"
            << "secureLetter=" << letterText(d.secureLetter) << "\n"
            << "preferredCd=" << letterText(d.preferredCd) << "\n"
            << "preferredSecure=" << letterText(d.preferredSecure) << "\n"
            << "diskNumber=" << d.diskNumber << "\n"
            << "cdNumber=" << d.cdNumber << "\n";
    }
    for (const DecoyRecord& d : decoys)
        out << "\n[decoy " << d.index << "]\n"
            << "vendorId=" << hex4(d.vendorId) << "\n"
            << "productId=" << hex4(d.productId) << "\n";
    // Joins the letters of both maps, so a volume with only a label or only a free space value
    // still gets its section, and one with both gets a single section.
    std::set<char> volumes;
    for (const auto& entry : hostLabels_)
        volumes.insert(entry.first);
    for (const auto& entry : freeSpace_)
        volumes.insert(entry.first);
    for (char letter : volumes)
    {
        out << "\n[volume " << letter << "]\n";
        if (hostLabels_.count(letter))
            out << "label=" << hostLabels_.at(letter) << "\n";
        if (freeSpace_.count(letter))
            out << "freeSpace=" << freeSpace_.at(letter) << "\n";
    }
    // On failure the old host.ini stays in place, so callers can report false without repairing
    // anything.
    return files::writeFileAtomic(hostIniPath(), out.str());
}

// The pointer leads into drives and is void once a drive is added or the registry ends.
DriveRecord* HostRegistry::find(const std::string& serial)
{
    for (DriveRecord& d : drives)
        if (d.serial == serial)
            return &d;
    return nullptr;
}

// Gives the drive its numbers for good but no letters; those come from assignLetters. The
// reference holds until the next add.
DriveRecord& HostRegistry::add(const std::string& serial, char preferredCd, char preferredSecure)
{
    DriveRecord record;
    record.serial = serial;
    record.order = nextOrder_++;
    record.diskNumber = nextDisk_++;
    record.cdNumber = nextCdRom_++;
    // letterOf raises lower case and turns a character that is no letter, including 0, into 0 for
    // no preference.
    record.preferredCd = letterOf(std::string(1, preferredCd));
    record.preferredSecure = letterOf(std::string(1, preferredSecure));
    drives.push_back(record);
    return drives.back();
}

void HostRegistry::addDecoy(unsigned short vendorId, unsigned short productId)
{
    unsigned index = 1;
    // One above the highest index, not the count: with 1 and 4 present the next is 5, so an index
    // is never given twice in one registry.
    for (const DecoyRecord& d : decoys)
        index = std::max(index, d.index + 1);
    decoys.push_back(DecoyRecord{index, vendorId, productId});
}

std::vector<char> HostRegistry::hostLetters()
{
    std::error_code ec;
    // Makes sure that C: exists even in a new world, so reading the letters may create folders.
    // Letters come from the folder names and not from host.ini.
    std::filesystem::create_directories(hostVolumeFolder('C'), ec);
    std::vector<char> letters;
    for (const auto& entry : std::filesystem::directory_iterator(hostVolumesFolder(), ec))
    {
        const std::string name = entry.path().filename().string();
        // Plain files, longer names and lower-case names do not count as volumes.
        if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z' && entry.is_directory())
            letters.push_back(name[0]);
    }
    std::sort(letters.begin(), letters.end());
    return letters;
}

std::uint32_t HostRegistry::usedLetters() const
{
    // Unplugged drives keep letters on record but do not occupy them. Host letter C with a plugged
    // drive on D and E gives 4 + 8 + 16 = 0x1C.
    std::uint32_t used = 0;
    for (char letter : hostLetters())
        used |= bit(letter);
    for (const DriveRecord& d : drives)
        if (d.plugged)
            used |= bit(d.cdLetter) | bit(d.secureLetter);
    return used;
}

bool HostRegistry::assignLetters(DriveRecord& drive) const
{
    std::uint32_t used = 0;
    for (char letter : hostLetters())
        used |= bit(letter);
    // The drive itself is left out, so its own earlier letters do not stand in its way.
    for (const DriveRecord& d : drives)
        if (d.plugged && d.serial != drive.serial)
            used |= bit(d.cdLetter) | bit(d.secureLetter);
    // A: and B: belong to floppies; C: to the host.
    used |= bit('A') | bit('B');

    // Tests and claims in one step: a letter given to the CD is marked used at once, so the secure
    // partition cannot receive it too. 0 is refused, which makes an unset preference fall through
    // to the next choice.
    auto take = [&used](char letter)
    {
        if (!letter || (used & bit(letter)))
            return false;
        used |= bit(letter);
        return true;
    };
    auto lowest = [&take]() -> char
    {
        for (char letter = 'D'; letter <= 'Z'; ++letter)
            if (take(letter))
                return letter;
        return 0;
    };
    // What the drive asked for, then what it had last time, then the lowest
    // free letters: a replugged drive keeps its letters when it can.
    char cd = take(drive.preferredCd) ? drive.preferredCd : 0;
    // Both preferences come before any earlier letter. If both ask for F, the CD gets it; a secure
    // partition without an earlier letter then takes the lowest free one, D if only C is in use.
    char secure = take(drive.preferredSecure) ? drive.preferredSecure : 0;
    if (!cd && take(drive.cdLetter))
        cd = drive.cdLetter;
    if (!secure && take(drive.secureLetter))
        secure = drive.secureLetter;
    if (!cd)
        cd = lowest();
    if (!secure)
        secure = lowest();
    // A drive needs both letters. With Z alone left the CD would claim it and the secure partition
    // get none, so the call fails and the record keeps what it had.
    if (!cd || !secure)
        return false;
    drive.cdLetter = cd;
    drive.secureLetter = secure;
    return true;
}

std::string HostRegistry::hostLabel(char letter) const
{
    const auto it = hostLabels_.find(letter);
    return it == hostLabels_.end() ? std::string() : it->second;
}

void HostRegistry::setHostLabel(char letter, const std::string& label)
{
    hostLabels_[letter] = label;
}

std::int64_t HostRegistry::freeSpace(char letter) const
{
    const auto it = freeSpace_.find(letter);
    // -1 means not set, which differs from 0, a volume set to have no space left.
    return it == freeSpace_.end() ? -1 : it->second;
}

void HostRegistry::setFreeSpace(char letter, std::int64_t bytes)
{
    if (bytes < 0)
        freeSpace_.erase(letter);
    else
        freeSpace_[letter] = bytes;
}

bool parseWindowsVersion(const std::string& text, HostVersion& out)
{
    const auto point = text.find('.');
    if (point == std::string::npos)
        return false;
    // Splits at the first point, so "10.0" gives 10 and 0, while "10.0.1" leaves "0.1" as the
    // minor part and is refused.
    const std::string major = text.substr(0, point);
    const std::string minor = text.substr(point + 1);
    auto plain = [](const std::string& digits)
    {
        // At most four digits, so neither conversion can overflow; signs and blanks are refused,
        // which stoul alone would accept.
        return !digits.empty() && digits.size() <= 4 &&
               digits.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!plain(major) || !plain(minor))
        return false;
    // Written only when both parts are good, which load relies on to keep its default after a bad
    // value.
    out = HostVersion{number(major), number(minor)};
    return true;
}

} // namespace sim::host
