// tbm-sim: the command-line hand on the simulated world: creates drives,
// plugs them in and out, shows their state, injects faults, sets the host's
// Windows version, formats volumes as the host's format command, and puts
// new files on a drive's CD.
#include "platform/SystemErrors.h"
#include "platform/VolumeControl.h"
#include "platform/WindowMessages.h"
#include "sim/Drive.h"
#include "sim/Host.h"
#include "sim/World.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{

// Turns one command line into one operation on the simulated drives or their host. main picks a
// handler by the first argument; the handler checks its arguments, calls into sim::drive,
// sim::host or the platform layer, and returns the exit code: 0 for success, 1 for an operation
// that failed, 2 for a malformed command. Nothing stays in memory between runs, so a command sees
// the work of earlier ones only through the world's stored state. Results go to standard output
// and problems to standard error.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char* kUsageText = "usage: tbm-sim COMMAND [ARGS]\n"
                         "  create SERIAL [--cd-letter X] [--secure-letter Y] [--cd-from FOLDER]\n"
                         "         [--secure-capacity BYTES]\n"
                         "  plug SERIAL            unplug SERIAL            eject SERIAL\n"
                         "  status [SERIAL]        reset SERIAL\n"
                         "  dump-hidden SERIAL [--out FILE]\n"
                         "  load-hidden SERIAL FILE   (12,288 bytes)\n"
                         "  fault SERIAL [WORD...] (no words clears the faults)\n"
                         "  volumes\n"
                         "  decoy VID PID          (hexadecimal ids)\n"
                         "  format [/q] [/x] [/FS:NAME] [/V:LABEL] DRIVE   (DRIVE as E:)\n"
                         "  windows-version [MAJOR.MINOR]   (none: show it)\n"
                         "  free-space DRIVE [BYTES|real]   (DRIVE as E:; none: show it)\n"
                         "  cd-files SERIAL [--cd-from FOLDER] [FILE...]   (prints the CD's folder)\n"
                         "  suspend | resume | logoff   (to the programs of a simulated session)\n"
                         "  idle SECONDS           (the user's last input was SECONDS ago)\n"
                         "The world lives in $TBM_SIM_ROOT.\n";

// An empty problem prints the usage text alone, as main needs when no command is given. The exit
// code is returned so that callers can end with a single return statement.
int usage(const std::string& problem)
{
    if (!problem.empty())
        std::cerr << "tbm-sim: " << problem << "\n";
    std::cerr << kUsageText;
    return kUsage;
}

int fail(const std::string& problem)
{
    std::cerr << "tbm-sim: " << problem << "\n";
    return kFailed;
}

// Why a command cannot work on this drive: there is none, or its state file
// is damaged (then nothing touches it); empty when it can.
std::string unusable(const std::string& serial)
{
    // Damage is tested first, so a damaged drive gets that answer and not the one for a missing
    // drive.
    if (const auto damage = sim::drive::stateDamage(serial))
        return "drive " + serial + " cannot be used: " + *damage + "; nothing was changed";
    if (!sim::drive::status(serial))
        return "no drive " + serial;
    return std::string();
}

// Takes a letter in either case, with or without a colon: "e:" loses its colon, becomes E and
// passes. "c:" is refused, but letter has been set to C by then, so it counts only when the result
// is true.
bool parseLetter(const std::string& text, char& letter)
{
    std::string t = text;
    if (t.size() == 2 && t[1] == ':')
        t.pop_back();
    if (t.size() != 1 || !std::isalpha(static_cast<unsigned char>(t[0])))
        return false;
    letter = char(std::toupper(static_cast<unsigned char>(t[0])));
    return letter >= 'D' && letter <= 'Z';
}

// Takes one to four digits after an optional 0x: "0x1a2B" gives 6699. Four digits cannot exceed 16
// bits, and the digit test keeps signs, spaces and trailing text away from strtoul, which would
// not reject them.
bool parseHex16(const std::string& text, unsigned short& value)
{
    std::string t = text;
    if (t.rfind("0x", 0) == 0 || t.rfind("0X", 0) == 0)
        t = t.substr(2);
    if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    value = static_cast<unsigned short>(std::strtoul(t.c_str(), nullptr, 16));
    return true;
}

std::string letterText(char letter)
{
    return letter ? std::string(1, letter) + ":" : std::string("-");
}

// The numbers are the values of the Windows GetDriveType function; the kinds without a case here,
// such as network drives, show as unknown.
const char* typeName(unsigned type)
{
    switch (type)
    {
    case 2:
        return "removable";
    case 3:
        return "fixed";
    case 5:
        return "cdrom";
    default:
        return "unknown";
    }
}

void printStatus(const sim::DriveStatus& s)
{
    // Faults are fetched apart from the status; no result and an empty result both print as none.
    const auto faults = sim::drive::faults(s.serial);
    // userIsFactory counts only when userSet holds, so a missing user password prints none
    // whatever the other flag says.
    std::cout << s.serial << "\n"
              << "  plugged:         " << (s.plugged ? "yes" : "no") << "\n"
              << "  secure partition: " << (s.unlocked ? "unlocked" : "locked") << "\n"
              << "  admin password:  " << (s.adminIsFactory ? "factory" : "set") << "\n"
              << "  user password:   "
              << (!s.userSet        ? "none"
                  : s.userIsFactory ? "factory"
                                    : "set")
              << "\n"
              << "  CD letter:       " << letterText(s.cdLetter) << "\n"
              << "  secure letter:   " << letterText(s.secureLetter) << "\n"
              << "  hidden area:     " << sim::kHiddenAreaSize << " bytes, " << s.hiddenErasedBytes
              << " erased (0xFF), " << (sim::kHiddenAreaSize - s.hiddenErasedBytes) << " written\n"
              << "  commands run:    " << s.commands << "\n"
              << "  faults:          " << (faults && !faults->empty() ? *faults : "none") << "\n";
}

// Gathers all options into the settings before the drive is made, so a bad option leaves nothing
// behind. A repeated option takes its last value.
int create(const std::vector<std::string>& args)
{
    // An option in first place means the serial was left out; without this test "--cd-letter"
    // would itself become the serial.
    if (args.empty() || args[0].rfind("--", 0) == 0)
        return usage("create needs a serial");
    sim::DriveSettings settings;
    settings.serial = args[0];
    // Steps over a name and its value together, so i stands on an option name at each turn.
    for (std::size_t i = 1; i < args.size(); i += 2)
    {
        // Guards the read of args[i + 1] below: a serial and a lone option make two arguments, and
        // with i = 1 the missing args[2] is refused here.
        if (i + 1 >= args.size())
            return usage("option " + args[i] + " needs a value");
        const std::string& option = args[i];
        const std::string& value = args[i + 1];
        if (option == "--cd-letter" || option == "--secure-letter")
        {
            char letter = 0;
            if (!parseLetter(value, letter))
                return usage("not a drive letter from D to Z: " + value);
            (option == "--cd-letter" ? settings.cdLetter : settings.secureLetter) = letter;
        }
        else if (option == "--cd-from")
        {
            // With an error code, is_directory answers false for a path it cannot examine instead
            // of throwing, so that case also ends in the message below.
            std::error_code ec;
            if (!std::filesystem::is_directory(value, ec))
                return fail("--cd-from " + value + " is not a folder");
            settings.cdSource = value;
        }
        else if (option == "--secure-capacity")
        {
            // The largest number of 19 digits, 9999999999999999999, still fits 64 unsigned bits,
            // so stoull cannot overflow. The last test refuses a value made of zeros only, such as
            // 000.
            if (value.empty() || value.size() > 19 ||
                value.find_first_not_of("0123456789") != std::string::npos ||
                value.find_first_not_of('0') == std::string::npos)
                return usage("not a number of bytes above 0: " + value);
            settings.secureCapacity = std::stoull(value);
        }
        else
            return usage("unknown option " + option);
    }
    // Compared after the loop because the options may come in either order. A CD letter of zero
    // skips the comparison, so two letters left at zero are no clash.
    if (settings.cdLetter && settings.cdLetter == settings.secureLetter)
        return usage("the CD and the secure partition need two letters");
    if (const auto damage = sim::drive::stateDamage(settings.serial))
        return fail("drive " + settings.serial + " exists already, and " + *damage);
    std::string problem;
    if (!sim::drive::create(settings, &problem))
        return fail("cannot create drive " + settings.serial + ": " + problem);
    return kOk;
}

// The CD shows anew the files of a folder and single files, as a drive whose
// CD image was rewritten: what a program built since should run from.
int cdFiles(const std::vector<std::string>& args)
{
    if (args.empty() || args[0].rfind("--", 0) == 0)
        return usage("cd-files needs a serial");
    const std::string& serial = args[0];
    std::string source;
    std::vector<std::string> files;
    // Options and file names may be mixed. A later --cd-from replaces an earlier one, while files
    // add up in the order given.
    for (std::size_t i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--cd-from")
        {
            if (i + 1 >= args.size())
                return usage("--cd-from needs a folder");
            // The increment consumes the folder, so the next turn does not take it for a file.
            source = args[++i];
        }
        else if (args[i].rfind("--", 0) == 0)
            return usage("unknown option " + args[i]);
        else
            files.push_back(args[i]);
    }
    if (const std::string problem = unusable(serial); !problem.empty())
        return fail(problem);
    std::string problem;
    if (!sim::drive::refreshCdFiles(serial, source, files, &problem))
        return fail("cannot refresh the CD of " + serial + ": " + problem);
    // Printed only after success, so captured output is either the CD's folder or empty.
    std::cout << sim::driveFolder(serial) << "/cd\n";
    return kOk;
}

int status(const std::vector<std::string>& args)
{
    if (args.size() > 1)
        return usage("status takes at most one serial");
    if (args.size() == 1)
    {
        if (const std::string problem = unusable(args[0]); !problem.empty())
            return fail(problem);
        // unusable returns only a text, so the status is read again here, and tested again in case
        // the drive has gone in between.
        const auto s = sim::drive::status(args[0]);
        if (!s)
            return fail("no drive " + args[0]);
        printStatus(*s);
        return kOk;
    }
    int result = kOk;
    for (const std::string& serial : sim::host::drives())
    {
        // A damaged drive sets the exit code to 1, and later good drives do not reset it. The loop
        // goes on, so the remaining drives are still shown.
        if (const auto s = sim::drive::status(serial))
            printStatus(*s);
        else if (sim::drive::stateDamage(serial))
            result = fail(unusable(serial));
    }
    return result;
}

// The file must hold the whole area; the drive is not written until the length has been checked.
int loadHidden(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return usage("load-hidden SERIAL FILE");
    if (const std::string problem = unusable(args[0]); !problem.empty())
        return fail(problem);
    std::ifstream in(args[1], std::ios::binary);
    if (!in)
        return fail("cannot read " + args[1]);
    // One byte more than the area, so that a longer file is seen and refused.
    std::string area(12288 + 1, '\0');
    in.read(area.data(), std::streamsize(area.size()));
    // A file of the right size ends before the buffer is full, which puts the stream in a failed
    // state; the count, not the state, therefore decides. 12288 bytes give 12288, and a longer
    // file gives 12289.
    area.resize(std::size_t(in.gcount()));
    if (area.size() != 12288)
        return fail(args[1] + " is not 12288 bytes long");
    return sim::drive::loadHidden(args[0], area) ? kOk : fail("cannot write the hidden area of " + args[0]);
}

// With --out the raw bytes go to a file; otherwise a hex view is printed, 16 bytes a row. Only the
// raw form suits load-hidden, which takes bytes and not text.
int dumpHidden(const std::vector<std::string>& args)
{
    if (args.size() != 1 && !(args.size() == 3 && args[1] == "--out"))
        return usage("dump-hidden SERIAL [--out FILE]");
    if (const std::string problem = unusable(args[0]); !problem.empty())
        return fail(problem);
    const auto area = sim::drive::readHidden(args[0]);
    if (!area)
        return fail("no drive " + args[0]);
    if (args.size() == 3)
    {
        std::ofstream out(args[2], std::ios::binary | std::ios::trunc);
        out.write(area->data(), std::streamsize(area->size()));
        // Also catches a file that could not be opened, since the stream stays failed through the
        // write.
        if (!out)
            return fail("cannot write " + args[2]);
        return kOk;
    }
    for (std::size_t offset = 0; offset < area->size(); offset += 16)
    {
        // A full row takes 7 characters for the offset and its space, 48 for the bytes and one for
        // the terminator, 56 in all.
        char line[96];
        int n = std::snprintf(line, sizeof line, "%06zx ", offset);
        // n is the length so far, hence the place of the next byte. Without the cast a signed char
        // holding 0xFF would be widened to -1 and print as ffffffff instead of ff.
        for (std::size_t i = 0; i < 16 && offset + i < area->size(); ++i)
            n += std::snprintf(line + n, sizeof line - std::size_t(n), " %02x",
                               static_cast<unsigned char>((*area)[offset + i]));
        std::cout << line << "  ";
        for (std::size_t i = 0; i < 16 && offset + i < area->size(); ++i)
        {
            const unsigned char c = static_cast<unsigned char>((*area)[offset + i]);
            // Only printable ASCII, from space to tilde, is shown as itself; control bytes could
            // disturb the terminal.
            std::cout << (c >= 0x20 && c < 0x7F ? char(c) : '.');
        }
        std::cout << "\n";
    }
    return kOk;
}

// Prints one line a volume, its fields two spaces apart; a volume with an empty serial shows the
// word host in that place.
int volumes()
{
    for (const sim::HostVolume& v : sim::host::volumes())
    {
        std::cout << v.letter << ":  " << typeName(v.driveType) << "  "
                  << (v.mounted ? "mounted" : "no-media") << "  " << v.fileSystem << "  " << v.dosDevice
                  << "  " << v.volumeName << "  " << (v.serial.empty() ? "host" : v.serial) << "  "
                  << v.folder << "\n";
    }
    return kOk;
}

// The label a format gives when none is asked for, as the device library's
// own format does.
constexpr const char* kDefaultLabel = "SecureUSB";
// Counted in bytes, so a letter that takes two bytes in UTF-8 counts twice.
constexpr std::size_t kMaxLabel = 32;

// Works on its own copy, so the caller's text keeps its case. The cast is needed because toupper
// is undefined for negative char values.
std::string upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Why a volume could not be formatted, from the platform's error code.
std::string formatProblem(const std::string& drive, const std::string& fileSystem, std::uint32_t code)
{
    namespace error = platform::error;
    // Each case words a code as it applies to a volume: an invalid parameter, for instance, is put
    // down to the file system asked for. Other codes keep their number in the text.
    switch (code)
    {
    case error::kFileNotFound:
        return "no volume " + drive;
    case error::kNotReady:
        return drive + " has no media (a locked drive shows none)";
    case error::kAccessDenied:
        return drive + " is a CD volume and cannot be formatted";
    case error::kInvalidParameter:
        return "cannot format " + drive + " as " + fileSystem + " (exFAT, FAT32 or NTFS)";
    default:
        return "cannot format " + drive + " (error " + std::to_string(code) + ")";
    }
}

// format [/q] [/x] [/FS:NAME] [/V:LABEL] E: -- the switches of the host's
// format command; every format here is quick, and /x only checks that the
// volume is there to be dismounted.
int format(const std::vector<std::string>& args)
{
    std::string drive;
    std::string fileSystem = "exFAT";
    std::string label = kDefaultLabel;
    bool dismount = false;
    for (const std::string& arg : args)
    {
        // Switches are matched on the upper-case copy but values are cut from arg, so /v:MyDisk
        // works and keeps the label as typed.
        const std::string name = upper(arg);
        if (name == "/Q")
            continue;
        // A bare /FS: has just 4 characters and falls through to the unknown switch, while a bare
        // /V: asks for an empty label in place of the default.
        if (name == "/X")
            dismount = true;
        else if (name.rfind("/FS:", 0) == 0 && name.size() > 4)
            fileSystem = arg.substr(4);
        else if (name.rfind("/V:", 0) == 0)
            label = arg.substr(3);
        else if (!arg.empty() && arg[0] == '/')
            return usage("unknown format switch " + arg);
        else if (!drive.empty())
            return usage("format takes one drive");
        else
            drive = arg;
    }
    const bool driveForm =
        (drive.size() == 2 || (drive.size() == 3 && (drive[2] == '\\' || drive[2] == '/'))) &&
        std::isalpha(static_cast<unsigned char>(drive[0])) && drive[1] == ':';
    if (!driveForm)
        return usage(drive.empty() ? "format needs a drive such as E:" : "not a drive: " + drive);
    drive = upper(drive.substr(0, 2));
    // The label goes into the drive's state file as a line of its own.
    if (label.size() > kMaxLabel)
        return usage("a volume label has at most " + std::to_string(kMaxLabel) + " characters");
    // A line break would end the label's line early. The cast keeps bytes from 0x80 up, as in
    // UTF-8 letters, from looking negative and being refused as control characters.
    for (char c : label)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return usage("a volume label holds no control characters");
    platform::VolumeControl& control = platform::VolumeControl::instance();
    // When the dismount fails, the format is not tried. The error code is read at once, before
    // another platform call can replace it.
    if (dismount && !control.dismount(drive))
        return fail(formatProblem(drive, fileSystem, platform::lastError()));
    if (!control.format(drive, fileSystem, label))
        return fail(formatProblem(drive, fileSystem, platform::lastError()));
    return kOk;
}

// windows-version [MAJOR.MINOR]: shows or sets the Windows version the host
// reports.
int windowsVersion(const std::vector<std::string>& args)
{
    if (args.size() > 1)
        return usage("windows-version takes at most one version");
    if (args.empty())
    {
        const sim::HostVersion version = sim::host::windowsVersion();
        std::cout << version.major << "." << version.minor << "\n";
        return kOk;
    }
    sim::HostVersion version;
    // The host's version is set only once the text has parsed, so a bad one changes nothing.
    if (!sim::host::parseWindowsVersion(args[0], version))
        return usage("not a version such as 6.1: " + args[0]);
    return sim::host::setWindowsVersion(version) ? kOk : fail("cannot write the host registry");
}

// free-space DRIVE [BYTES|real]: shows or sets the free space a volume
// reports; "real" returns it to its folder's.
int freeSpace(const std::vector<std::string>& args)
{
    // The size tests come first, so the characters read exist. Letters from A to Z pass here, not
    // just those from D that a drive may ask for, so C: is accepted.
    if (args.empty() || args.size() > 2 || args[0].size() != 2 || args[0][1] != ':' ||
        !std::isalpha(static_cast<unsigned char>(args[0][0])))
        return usage("free-space takes a drive such as E: and at most one size");
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(args[0][0])));
    if (args.size() == 1)
    {
        const std::int64_t bytes = sim::host::freeSpace(letter);
        // Negative means that no figure is set and the folder's own free space counts. Zero is a
        // figure like others, a full volume, and prints as 0.
        if (bytes < 0)
            std::cout << "real\n";
        else
            std::cout << bytes << "\n";
        return kOk;
    }
    // Stays -1 for the word real, which clears the figure through the same call that sets one.
    std::int64_t bytes = -1;
    if (args[1] != "real")
    {
        // 18 digits stay below the signed 64-bit limit of about 9.2 times 10 to the 18th, so stoll
        // cannot overflow. The digit test refuses a typed -1, which would otherwise act as real.
        if (args[1].empty() || args[1].size() > 18 ||
            args[1].find_first_not_of("0123456789") != std::string::npos)
            return usage("not a number of bytes: " + args[1]);
        bytes = std::stoll(args[1]);
    }
    return sim::host::setFreeSpace(letter, bytes) ? kOk : fail("cannot write the host registry");
}

// suspend, resume, logoff: the session event to every program of the world
// that runs with TBM_SIM_SESSION set.
int sessionEvent(const std::string& command, const std::vector<std::string>& args)
{
    if (!args.empty())
        return usage(command + " takes no arguments");
    // main passes only three commands, so the last branch is logoff. The number travels as the
    // broadcast's first value, and receivers must use the same numbering.
    const std::uintptr_t event = command == "suspend" ? 1 : command == "resume" ? 2 : 3;
    platform::WindowMessages& messages = platform::WindowMessages::instance();
    const std::uint32_t id = messages.registerMessage(sim::host::kSessionEventMessage);
    return messages.broadcast(id, event, 0) ? kOk : fail("cannot reach the world's programs");
}

int idle(const std::vector<std::string>& args)
{
    // Nine digits give at most 999999999, which fits a 32-bit unsigned. The digit test also
    // refuses a minus sign, which stoul would accept and wrap to a huge value.
    if (args.size() != 1 || args[0].empty() || args[0].size() > 9 ||
        args[0].find_first_not_of("0123456789") != std::string::npos)
        return usage("idle takes a number of seconds");
    // Giving the same seconds twice still changes the world, because setIdleSeconds raises the
    // generation at each call.
    return sim::host::setIdleSeconds(static_cast<unsigned>(std::stoul(args[0])))
               ? kOk
               : fail("cannot write the world");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage("");
    const std::string command = argv[1];
    // argc is at least 2 here, so the range is valid, and empty when the command stands alone.
    // Handlers find their first argument in args[0].
    const std::vector<std::string> args(argv + 2, argv + argc);
    // Help that was asked for goes to standard output with success, unlike the same text after a
    // mistake.
    if (command == "-h" || command == "--help" || command == "help")
    {
        std::cout << kUsageText;
        return kOk;
    }
    if (command == "create")
        return create(args);
    if (command == "status")
        return status(args);
    if (command == "volumes")
        return args.empty() ? volumes() : usage("volumes takes no arguments");
    if (command == "dump-hidden")
        return dumpHidden(args);
    if (command == "load-hidden")
        return loadHidden(args);
    if (command == "format")
        return format(args);
    if (command == "windows-version")
        return windowsVersion(args);
    if (command == "free-space")
        return freeSpace(args);
    if (command == "cd-files")
        return cdFiles(args);
    if (command == "suspend" || command == "resume" || command == "logoff")
        return sessionEvent(command, args);
    if (command == "idle")
        return idle(args);
    if (command == "decoy")
    {
        // The ids are read as hexadecimal even without 0x, so 1000 means 4096. Both must parse
        // before the registry is touched.
        unsigned short vid = 0, pid = 0;
        if (args.size() != 2 || !parseHex16(args[0], vid) || !parseHex16(args[1], pid))
            return usage("decoy VID PID, both hexadecimal");
        return sim::host::addHidDecoy(vid, pid) ? kOk : fail("cannot write the host registry");
    }
    // These five share one check that the drive exists and is undamaged, made before any of them
    // acts.
    if (command == "plug" || command == "unplug" || command == "eject" || command == "reset" ||
        command == "fault")
    {
        // Only fault may have words after the serial, so for it the count has no upper limit.
        if (args.empty() || (command != "fault" && args.size() != 1))
            return usage(command + " takes one serial");
        const std::string& serial = args[0];
        if (const std::string problem = unusable(serial); !problem.empty())
            return fail(problem);
        if (command == "plug")
            return sim::host::plug(serial) ? kOk : fail("cannot plug " + serial + ": no free drive letters");
        if (command == "unplug")
            return sim::host::unplug(serial) ? kOk : fail(serial + " is not plugged in");
        if (command == "eject")
        {
            // Asked first, so that an unplugged drive gets its own message and a failure of eject
            // can be reported as a refusal.
            const auto s = sim::drive::status(serial);
            if (!s || !s->plugged)
                return fail(serial + " is not plugged in");
            return sim::host::eject(serial) ? kOk : fail("the removal of " + serial + " was refused");
        }
        if (command == "reset")
            return sim::drive::reset(serial) ? kOk : fail("cannot reset " + serial);
        // Only fault gets this far. Its words are joined by single spaces, and with no words the
        // empty string clears the faults.
        std::string words;
        for (std::size_t i = 1; i < args.size(); ++i)
            words += (i > 1 ? " " : "") + args[i];
        return sim::drive::setFaults(serial, words) ? kOk : fail("unknown fault words: " + words);
    }
    return usage("unknown command " + command);
}
