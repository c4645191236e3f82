// One drive the updater found: its letters and CD mount point, what its
// version file says, how it compares with the update's target, and whether
// it is to be updated.
#pragma once

#include <string>

struct UpdateDeviceRecord
{
    // The drive's entry in the device library's list; its first letter
    // names the drive to SetActiveDevice.
    std::string driveLetters;
    std::string cdMountPoint;
    std::wstring installedVersion;
    std::wstring ccVersion;
    int applicationKind = 0;
    // 2 older than the target, 3 same, 4 newer, 5 the Common Criteria question; 0 not yet judged.
    int versionRelation = 0;
    // 0 unknown kind, 1 same, 2 compatible other kind, 3 incompatible; 0 not yet judged.
    int kindRelation = 0;
    bool selected = true;
};
