// Parsing, storing and firing injected faults.
#include "Faults.h"

#include "DriveFiles.h"

#include <sstream>

namespace sim::drive
{

namespace
{

// Takes 1 to 9 digits and nothing else. The length limit keeps the value at or below 999999999, so
// stoul cannot throw and the cast to a 32-bit unsigned loses nothing; a sign, a space or an empty
// text is refused with out unchanged.
bool parseCount(const std::string& text, unsigned& out)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    out = static_cast<unsigned>(std::stoul(text));
    return true;
}

// A countdown set to 3 goes 2, 1, 0 and fires on the third call. From then on it stays at 0, which
// is off, so a fault fires once per setting.
bool tick(unsigned& countdown)
{
    if (countdown == 0)
        return false;
    return --countdown == 0;
}

} // namespace

bool Faults::parse(const std::string& words, Faults& out, std::string* error)
{
    // Words are gathered here and copied to out at the end, so a bad word leaves out as it was.
    // Words not given get their defaults, and a word given twice keeps its last value.
    Faults result;
    std::istringstream stream(words);
    std::string word;
    while (stream >> word)
    {
        const auto eq = word.find('=');
        const std::string key = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        bool ok = false;
        if (eq == std::string::npos)
            ok = false;
        else if (key == "refuse")
            ok = parseCount(value, result.refuse);
        else if (key == "nostatus")
            ok = parseCount(value, result.noStatus);
        else if (key == "flood")
            ok = parseCount(value, result.flood);
        else if (key == "floodreports")
            ok = parseCount(value, result.floodReports) && result.floodReports >= 1 &&
                 result.floodReports <= 64;
        else if (key == "badstatus")
            ok = parseCount(value, result.badStatus);
        else if (key == "unplug")
            ok = parseCount(value, result.unplug);
        else if (key == "cdunplug")
            ok = parseCount(value, result.cdUnplug);
        else if (key == "openfail")
            ok = parseCount(value, result.openFail);
        else if (key == "enumfail")
            ok = parseCount(value, result.enumFail);
        else if (key == "cdidentify")
        {
            ok = value == "signature" || value == "tags" || value == "size" || value == "short" ||
                 value == "check" || value == "none";
            result.cdIdentify = value == "none" ? std::string() : value;
        }
        else
            ok = false;
        if (!ok)
        {
            if (error)
                *error = word;
            return false;
        }
    }
    out = result;
    return true;
}

std::string Faults::format() const
{
    std::string text;
    auto add = [&text](const std::string& key, unsigned value)
    {
        if (value)
            text += (text.empty() ? "" : " ") + key + "=" + std::to_string(value);
    };
    add("refuse", refuse);
    add("nostatus", noStatus);
    add("flood", flood);
    // The size goes out with a running flood alone, so a custom one is dropped from the text once
    // the flood has fired; parse() then starts again from 17.
    if (flood && floodReports != 17)
        add("floodreports", floodReports);
    add("badstatus", badStatus);
    add("unplug", unplug);
    add("cdunplug", cdUnplug);
    add("openfail", openFail);
    add("enumfail", enumFail);
    if (!cdIdentify.empty())
        text += (text.empty() ? "" : " ") + std::string("cdidentify=") + cdIdentify;
    return text;
}

bool Faults::load(const std::string& serial)
{
    std::string raw;
    if (!files::readFile(files::faultsIni(serial), raw))
    {
        *this = Faults();
        return true; // no file: no faults
    }
    std::string text;
    for (const auto& [key, value] : files::parseIni(raw))
        text += key + "=" + value + " ";
    // parse() does the checking, so a damaged file answers false and leaves this set unchanged.
    return parse(text, *this);
}

bool Faults::save(const std::string& serial) const
{
    std::string text;
    std::istringstream words(format());
    std::string word;
    while (words >> word)
        text += word + "\n";
    return files::writeFileAtomic(files::faultsIni(serial), text);
}

// Moves all five command countdowns in one go, so several may fire on the same command. The change
// is in memory until the caller saves it.
Faults::Fired Faults::countCommand()
{
    Fired fired;
    fired.refuse = tick(refuse);
    fired.noStatus = tick(noStatus);
    fired.flood = tick(flood);
    fired.badStatus = tick(badStatus);
    fired.unplug = tick(unplug);
    return fired;
}

// Tells the caller whether a command needs counting and saving at all. cdUnplug, openFail and
// enumFail are left out, since countCommand() does not move them.
bool Faults::anyCountdown() const
{
    return refuse || noStatus || flood || badStatus || unplug;
}

} // namespace sim::drive
