// Faults injected into one drive, as faults.ini keeps them: countdowns that
// fire on the Nth command from the moment they were set, counts of opens or
// enumerations to fail, and a bad form for the CD unit's identify answer.
#pragma once

#include <string>

namespace sim::drive
{

struct Faults
{
    // Countdowns over HID commands; 0 is off, 1 fires on the next command.
    unsigned refuse = 0;
    unsigned noStatus = 0;
    unsigned flood = 0;
    unsigned floodReports = 17;
    unsigned badStatus = 0;
    unsigned unplug = 0;
    // Countdown over CD block writes: the drive leaves the bus on the Nth
    // one, which is not written. 0 is off.
    unsigned cdUnplug = 0;
    // How many of the next opens / bus enumerations fail.
    unsigned openFail = 0;
    unsigned enumFail = 0;
    // Empty: identify answers well. Else one of signature, tags, size, short, check.
    std::string cdIdentify;

    // Parses "word=value ..." into a fresh set. False on an unknown word or value.
    static bool parse(const std::string& words, Faults& out, std::string* error = nullptr);
    std::string format() const;

    bool load(const std::string& serial);
    bool save(const std::string& serial) const;

    // What fires for one command, each countdown moved on by one.
    struct Fired
    {
        bool refuse = false;
        bool noStatus = false;
        bool flood = false;
        bool badStatus = false;
        bool unplug = false;
    };
    Fired countCommand();
    bool anyCountdown() const;
};

} // namespace sim::drive
