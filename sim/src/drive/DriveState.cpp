// Reading and writing drive.ini.
#include "DriveState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DriveFiles.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>

namespace sim::drive
{

namespace
{

// Must keep exactly these two words, since Reader::flag() refuses any other spelling.
std::string boolText(bool value)
{
    return value ? "true" : "false";
}

// No letter is written as an empty value, which Reader::letter() turns back into 0.
std::string letterText(char letter)
{
    return letter ? std::string(1, letter) : std::string();
}

using Values = std::map<std::string, std::string>;

// Reads the values of a drive.ini, recording the first thing wrong with it.
class Reader
{
public:
    explicit Reader(const std::string& raw) : values_(files::parseIni(raw)) {}

    const std::string& problem() const { return problem_; }
    bool ok() const { return problem_.empty(); }

    // Every drive.ini ever written holds these three sections.
    void requireSection(const std::string& section)
    {
        const std::string prefix = section + ".";
        // The first key not below "bus." belongs to that section if the section has any key at
        // all, so one lookup is enough. A header with no keys under it counts as missing.
        const auto it = values_.lower_bound(prefix);
        if (it == values_.end() || it->first.compare(0, prefix.size(), prefix) != 0)
            refuse("the [" + section + "] section is missing");
    }

    bool has(const std::string& key) const { return values_.count(key) != 0; }

    // Records a missing key as a problem, while a key that is present but empty is accepted. The
    // other typed readers go through here, so they report missing keys too.
    std::string text(const std::string& key)
    {
        const auto it = values_.find(key);
        if (it == values_.end())
        {
            refuse(describe(key) + " is missing");
            return std::string();
        }
        return it->second;
    }

    std::string hash(const std::string& key, bool mayBeEmpty = false)
    {
        std::string value = text(key);
        // With mayBeEmpty an empty value passes, as for a drive that has no user password;
        // anything else must be a complete hash.
        if (!(mayBeEmpty && value.empty()) && !validHash(value))
            refuse(describe(key) + " is not 64 lower-case hex digits");
        return value;
    }

    bool flag(const std::string& key)
    {
        const std::string value = text(key);
        if (value != "true" && value != "false")
            refuse(describe(key) + " is neither true nor false");
        return value == "true";
    }

    // Returns 0 after recording a problem, so a caller has to look at ok() before using the
    // result.
    std::uint64_t number(const std::string& key, std::uint64_t limit)
    {
        const std::string value = text(key);
        std::uint64_t result = 0;
        // UINT64_MAX has 20 digits, so no longer text is accepted. Testing for digits matters
        // because stoull would take leading spaces and signs, and turn "-1" into a huge number.
        bool valid = !value.empty() && value.size() <= 20;
        for (char c : value)
            valid = valid && c >= '0' && c <= '9';
        if (valid)
        {
            try
            {
                result = std::stoull(value);
            }
            catch (...)
            {
                // Reached by 20-digit values above UINT64_MAX, such as 99999999999999999999, for
                // which stoull throws.
                valid = false;
            }
        }
        if (!valid || result > limit)
        {
            refuse(describe(key) + " is not a number up to " + std::to_string(limit));
            return 0;
        }
        return result;
    }

    // Empty: none. Lower case is taken as upper case.
    char letter(const std::string& key)
    {
        const std::string value = text(key);
        if (value.empty())
            return 0;
        const char c = value[0];
        if (value.size() == 1 && c >= 'a' && c <= 'z')
            return static_cast<char>(c - 'a' + 'A');
        if (value.size() == 1 && c >= 'A' && c <= 'Z')
            return c;
        refuse(describe(key) + " is not a drive letter");
        return 0;
    }

private:
    // Turns "bus.plugged" into "[bus] plugged", the way the key looks in the file. Keys passed in
    // must contain a dot.
    static std::string describe(const std::string& key)
    {
        const auto dot = key.find('.');
        return "[" + key.substr(0, dot) + "] " + key.substr(dot + 1);
    }

    // Keeps the first problem only. Reading carries on after a refusal, and what follows may be no
    // more than a consequence of it.
    void refuse(const std::string& problem)
    {
        if (problem_.empty())
            problem_ = problem;
    }

    Values values_;
    std::string problem_;
};

// The text of each drive.ini this process last read and the state it holds:
// the reports of one HID command read the same text over and over, and
// parsing it again cost more than reading it.
class ParsedTexts
{
public:
    // A hit needs the same path and the very same text, so a file changed by any process is parsed
    // anew and no entry has to be invalidated.
    bool find(const std::string& path, const std::string& raw, DriveState& out)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto it = texts_.find(path);
        if (it == texts_.end() || it->second.first != raw)
            return false;
        out = it->second.second;
        return true;
    }

    void keep(const std::string& path, const std::string& raw, const DriveState& state)
    {
        // The lock covers the comparison and the copying of the state, since keep() in another
        // thread may replace or clear entries.
        std::lock_guard<std::mutex> guard(mutex_);
        // Tests make many worlds in one process: start over rather than grow.
        if (texts_.size() >= kKept && texts_.find(path) == texts_.end())
            texts_.clear();
        // A newer text for a known path takes the place of the old one, so a path has at most one
        // entry.
        texts_[path] = {raw, state};
    }

private:
    static constexpr std::size_t kKept = 64;
    std::mutex mutex_;
    std::map<std::string, std::pair<std::string, DriveState>> texts_;
};

ParsedTexts& parsedTexts()
{
    static ParsedTexts texts;
    return texts;
}

// drive.ini is small: one read, without a stream's setting up.
bool readWhole(const std::string& path, std::string& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    char chunk[4096];
    for (;;)
    {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal interrupted the read before it delivered anything, so it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ::close(fd);
            // Zero bytes mean the end of the file and success. A negative count is an error, and
            // out may then hold part of the text.
            return n == 0;
        }
        out.append(chunk, std::size_t(n));
    }
}

} // namespace

// Upper-case digits are refused, because hashes are compared as text and sha256Hex() writes lower
// case.
bool validHash(const std::string& text)
{
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The file is read on each call, and only the parsing is spared when its text is known. On failure
// this object stays unchanged and problem, if given, says why.
bool DriveState::load(const std::string& serial, std::string* problem)
{
    const std::string path = files::driveIni(serial);
    std::string raw;
    if (!readWhole(path, raw))
    {
        if (problem)
            *problem = "cannot read " + path;
        return false;
    }
    if (parsedTexts().find(path, raw, *this))
        return true;
    std::string damage;
    if (parse(raw, &damage))
    {
        // Only a text that parsed is kept, so a damaged file is examined and reported again on the
        // next load.
        parsedTexts().keep(path, raw, *this);
        return true;
    }
    if (problem)
        *problem = path + " is damaged: " + damage;
    return false;
}

// Fills a separate state and copies it over only when the whole text was good, so a damaged text
// never leaves this object half replaced. A key written by text() has to be read here as well, or
// its value is lost on the next save.
bool DriveState::parse(const std::string& raw, std::string* problem)
{
    Reader in(raw);
    for (const char* section : {"bus", "controller", "emulator"})
        in.requireSection(section);
    DriveState read;
    if (in.ok())
    {
        read.adminHash = in.hash("controller.adminHash");
        read.userHash = in.hash("controller.userHash", true);
        read.unlocked = in.flag("controller.unlocked");
        read.userRemovalArmed = in.flag("controller.userRemovalArmed");
        read.cdWriteEnabled = in.flag("controller.cdWriteEnabled");
        // The limit passed to number() makes the narrowing cast lossless.
        read.readAddress = static_cast<std::uint32_t>(in.number("controller.readAddress", UINT32_MAX));
        read.writeAddress = static_cast<std::uint32_t>(in.number("controller.writeAddress", UINT32_MAX));
        read.commands = in.number("controller.commands", UINT64_MAX);
        read.plugged = in.flag("bus.plugged");
        read.plugGeneration = in.number("bus.plugGeneration", UINT64_MAX);
        read.cdLetter = in.letter("bus.cdLetter");
        read.secureLetter = in.letter("bus.secureLetter");
        read.factoryAdminHash = in.hash("emulator.factoryAdminHash");
        read.factoryUserHash = in.hash("emulator.factoryUserHash");
        read.adminSuffix = in.text("emulator.adminSuffix");
        read.secureLabel = in.text("emulator.secureLabel");
        // Drives made before there were capacities have none.
        if (in.has("emulator.secureCapacity"))
            read.secureCapacity = in.number("emulator.secureCapacity", UINT64_MAX);
    }
    if (!in.ok())
    {
        if (problem)
            *problem = in.problem();
        return false;
    }
    *this = read;
    return true;
}

// Keys need the section prefixes that parse() looks up. The map sorts them, so the same state
// gives the same text whatever the order of these lines.
std::string DriveState::text() const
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
    // A zero capacity is left out, and parse() accepts the missing key and keeps the initial
    // value.
    if (secureCapacity != 0)
        values["emulator.secureCapacity"] = std::to_string(secureCapacity);
    return files::formatIni(values);
}

bool DriveState::save(const std::string& serial) const
{
    return files::writeFileAtomic(files::driveIni(serial), text());
}

// Overwrites drive.ini directly when the new text has the old length, and otherwise replaces it
// like save(). Going from commands=8 to commands=9 fits in place; going from 9 to 10 adds a byte
// and takes the slower way.
bool DriveState::saveInPlace(const std::string& serial) const
{
    const std::string path = files::driveIni(serial);
    const std::string data = text();
    // Opened without creating or truncating: a missing file is left to the fallback, and the old
    // text stays whole until the write.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        struct stat info = {};
        // One write of the whole text over a text of its length: a process
        // killed at any point leaves the old text or the new one.
        const bool done = ::fstat(fd, &info) == 0 && info.st_size == off_t(data.size()) &&
                          ::pwrite(fd, data.data(), data.size(), 0) == ssize_t(data.size());
        ::close(fd);
        if (done)
            return true;
    }
    // Also reached after a failed or short write, in which case the whole text is written once
    // more.
    return files::writeFileAtomic(path, data);
}

} // namespace sim::drive
