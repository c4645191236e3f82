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
    // Runs work under the drive lock with the drive's state as drive.ini holds
    // it now and a descriptor of cd.img open for reading and writing (-1 when
    // it cannot be opened). False, work not run, when the drive does not exist
    // or its state cannot be read.
    static bool run(const std::string& serial,
                    const std::function<void(const DriveState&, int cdImage)>& work);
};

} // namespace sim::drive
