// One drive the wrapper has seen: its USB serial, the SDK path it answers
// under and the two drive letters learnt for it.
#pragma once

#include <string>

class Device
{
public:
    virtual ~Device() = default;

    std::string serial;
    // -1 until known; the public letter is 0 when the watcher found no second letter.
    char publicLetter = -1;
    char secureLetter = -1;
    std::string sdkPath;
    // Seen by the last enumeration. A record that was missing and comes back
    // is a re-plugged drive: its letters are learnt again.
    bool present = true;
    // Counts the drive's comings; a session or a cached hidden area belongs
    // to one of them.
    unsigned generation = 0;
};
