// The files a drive's CD unit works on, kept open by this process between
// block requests: opening the drive lock, reading drive.ini and opening
// cd.img again for every 48 KiB block cost more than writing the block.
#pragma once

#include "DriveState.h"

#include <functional>
#include <string>

namespace sim::drive
{

class CdUnitFiles
{
public:
    // What a request works on, as it is while the drive lock is held.
    struct View
    {
        const DriveState& state; // as drive.ini holds it now
        int cdImage;             // cd.img open for reading and writing; -1 when it cannot be opened
        bool faultsPending;      // faults.ini names faults (not yet parsed: only a look at its size)
    };

    // Runs work under the drive lock. False, work not run, when the drive does
    // not exist or its state cannot be read.
    static bool run(const std::string& serial, const std::function<void(const View&)>& work);
    // The same for a block read or write, whose view is current in what such
    // a request reads (plugged, write enable, the image, pending faults); the
    // rest of the state may be older.
    static bool runBlock(const std::string& serial, const std::function<void(const View&)>& work);

    // A second descriptor of the cd.img this process keeps open for the drive,
    // or -1 when none is open or cd.img is now another file. For readers that
    // already hold the drive lock: closing a descriptor of their own would be
    // the file's last close, which makes the file system start writing back
    // the whole image at once when the file was cut short before.
    static int duplicateImage(const std::string& serial);

private:
    static bool run(const std::string& serial, const std::function<void(const View&)>& work, bool block);
};

} // namespace sim::drive
