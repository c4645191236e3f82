// The values antivirus events carry from the scanning threads to the user
// interface: balloons, errors, the question about one object, the state of an
// object, the counters of a scan and the notifications about one object.
#pragma once

#include "WStringMetaType.h"

#include <QMetaType>

#include <cstdint>
#include <string>

// The ids arrive from the engine as plain numbers, unknown ones included, so
// each enum holds every int.
enum AvBaloonMsgId : int
{
    BALOON_UPDATE_SERVER_UNREACHABLE = 0,
    BALOON_SCANNER_INITIALIZED = 1,
    BALOON_ENGINE_LOADING = 4,
    BALOON_ENGINE_FILE_OPEN = 5,
    BALOON_PLUGIN_SYSTEM_ERROR = 6,
    BALOON_UNKNOWN_ERROR = 7,
    BALOON_ALREADY_UP_TO_DATE = 8,
    BALOON_NOW_UP_TO_DATE = 9,
    BALOON_CHECKING_FOR_UPDATES = 10,
    BALOON_DB_DOWNLOADING = 11,
};

enum AvErrorId : int
{
    AV_ERR_DEVICE_FULL = 0,
    AV_ERR_WRITE_PROTECTED = 1,
    AV_ERR_INIT_REQUIRED = 3,
    AV_ERR_NO_MEMORY = 4,
    AV_ERR_INSTANCE_BUSY = 6,
    AV_ERR_SHAREDMEM_MAPPING = 7,
    AV_ERR_INSTANCE_CODE = 8,
    AV_ERR_SCAN_FAILED = 9,
    AV_ERR_DISINFECT_FAILED = 10,
    AV_ERR_PATH_INACCESSIBLE = 11,
    AV_ERR_ENGINE_BUSY = 12,
    AV_ERR_SCAN_CODE = 13,
    AV_ERR_SCAN_STOPPED = 14,
    AV_ERR_INTERNAL = 15,
    AV_ERR_MAX_FILES = 16,
    AV_ERR_MAX_ARCHIVE_LEVELS = 17,
    AV_ERR_MAX_SCAN_BYTES = 18,
    AV_ERR_RT_MISSED_CHANGES = 19,
    AV_ERR_OFFLINE = 20,
    AV_ERR_UPDATES_DISABLED = 21,
};

// The engine's answers for one reported object.
enum
{
    SCAN_ACTION_CONTINUE = 1,
    SCAN_ACTION_ABORT = 2,
    SCAN_ACTION_RENAME = 4,
    SCAN_ACTION_DELETE = 5,
    SCAN_ACTION_DISINFECT = 10,
};

// The question about one object; valid only during AskUserFeedback, whose
// receiver writes the answer.
struct FileScanAction
{
    std::wstring object;     // parts joined by "=>"
    std::wstring statusText; // for example "[INFECTED: <virus> X]"
    std::int32_t answer = 0;
};

enum ThreatTransition : int
{
    TT_NONE = 0,
    TT_SCAN_FAILED = 1,
    TT_CLEAN = 2,
    TT_DISINFECTED = 3,
    TT_INFECTED = 4,
    TT_SUSPICIOUS = 5,
    TT_RENAMED = 6,
    TT_DELETED = 7,
    TT_DELETION_FAILED = 8,
    TT_MOVED = 9,
    TT_PASSWORD_PROTECTED = 10,
    TT_MOVE_FAILED = 11,
    TT_ARCHIVE_REPACK_FAILED = 12,
    TT_SKIPPED = 13,
};

// The scan log's word for a transition; empty for TT_NONE.
const char* ThreatTransitionText(ThreatTransition transition);

struct StatisticInfo
{
    std::uint32_t objectsScanned = 0;
    std::uint32_t cleanObjects = 0;
    std::uint32_t suspiciousObjects = 0;
    std::uint32_t infectedObjects = 0;
    std::uint32_t otherStatusObjects = 0;
    std::uint32_t unknownThreats = 0;
    std::uint32_t virusesFound = 0;
    std::uint32_t spywareFound = 0;
    std::uint32_t adwareFound = 0;
};

enum ScanNotifType : int
{
    SN_DEFAULT_ACTION_FAILED = 1,
    SN_ABORT_FAILED = 2,
    SN_DISINFECT_OR_DELETE_FAILED = 3,
    SN_RENAME_FAILED = 4,
    SN_DELETE_FAILED = 5,
    SN_COPY_TO_QUARANTINE_FAILED = 6,
    SN_MOVE_TO_QUARANTINE_FAILED = 7,
    SN_COPY_ARCHIVE_TO_QUARANTINE_FAILED = 8,
    SN_MOVE_ARCHIVE_TO_QUARANTINE_FAILED = 9,
    SN_DISINFECT_FAILED = 10,
    SN_DISINFECTED = 11,
    SN_DELETED = 12,
    SN_MOVED = 13,
    SN_MOVE_FAILED = 14,
    SN_ARCHIVE_NOT_UPDATED = 15,
    SN_PASSWORD_PROTECTED = 16,
    SN_STATUS_UNKNOWN = 17,
};

Q_DECLARE_METATYPE(AvBaloonMsgId)
Q_DECLARE_METATYPE(AvErrorId)
Q_DECLARE_METATYPE(FileScanAction)
Q_DECLARE_METATYPE(ThreatTransition)
Q_DECLARE_METATYPE(StatisticInfo)
Q_DECLARE_METATYPE(ScanNotifType)

// What the UI connector registers before its connections.
void RegisterAvConnectorTypes();
// What each scanning job registers before it connects its engine.
void RegisterAvScanTypes();
