// The antivirus engine library's interface: the functions the device manager
// resolves from libscan.so at run time, the records they exchange and the
// result, status and option codes both sides name.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#define THREATSCANNER_API extern "C" __attribute__((visibility("default")))
#else
#define THREATSCANNER_API extern "C"
#endif

using ThreatScannerResult = std::uint32_t;

// Results.
constexpr ThreatScannerResult TS_OK = 0;
constexpr ThreatScannerResult TS_E_SCAN_FAILED = 0xC0000000u;
constexpr ThreatScannerResult TS_E_FILE_OPEN = 0xC0000001u;
constexpr ThreatScannerResult TS_E_OUT_OF_MEMORY = 0xC0000010u;
constexpr ThreatScannerResult TS_E_DISINFECTION_FAILED = 0xC0000013u;
constexpr ThreatScannerResult TS_E_FILE_NOT_ACCESSIBLE = 0xC000001Du;
constexpr ThreatScannerResult TS_E_PLUGIN_SYSTEM = 0xC000001Fu;
// The signature files are there but cannot be read as signatures.
constexpr ThreatScannerResult TS_E_DATABASE_MALFORMED = 0xC0000020u;
constexpr ThreatScannerResult TS_E_ENGINE_LOADING = 0xC0001003u;
constexpr ThreatScannerResult TS_E_SHAREDMEM_MAPPING = 0xC0001005u;
constexpr ThreatScannerResult TS_E_INIT_REQUIRED = 0xC0001007u;
constexpr ThreatScannerResult TS_E_INSTANCE_BUSY = 0xC0001009u;
constexpr ThreatScannerResult TS_S_SCAN_STOPPED = 0x40000001u;
constexpr ThreatScannerResult TS_S_INTERNAL_ERROR = 0x40000003u;
constexpr ThreatScannerResult TS_S_MAX_FILES = 0x40000004u;
constexpr ThreatScannerResult TS_S_MAX_ARCHIVE_DEPTH = 0x40000005u;
constexpr ThreatScannerResult TS_S_MAX_SCAN_BYTES = 0x40000006u;

// Statuses of a report.
enum ThreatScannerStatus : std::uint32_t
{
    TS_STATUS_SCAN_FAILED = 0,
    TS_STATUS_CLEAN = 1,
    TS_STATUS_DISINFECTED = 2,
    TS_STATUS_INFECTED = 3,
    TS_STATUS_SUSPICIOUS = 4,
    TS_STATUS_DELETED = 5,
    TS_STATUS_MOVED = 6,
    TS_STATUS_HIDDEN = 7,
    TS_STATUS_UPDATE_FAILED = 8,
    TS_STATUS_DELETE_AFTER_REBOOT = 9,
    TS_STATUS_PASSWORD_PROTECTED = 10,
    TS_STATUS_MOVE_AFTER_REBOOT = 11,
    TS_STATUS_SKIPPED = 0x40000000u,
    TS_STATUS_UNKNOWN = 0x80000000u,
    TS_STATUS_REPACK_FAILED = 0x80001000u,
};

// Threat types of a report.
enum ThreatScannerThreatType : std::uint32_t
{
    TS_THREAT_VIRUS = 0,
    TS_THREAT_SPYWARE = 1,
    TS_THREAT_ADWARE = 2,
    TS_THREAT_SPAM = 3,
    TS_THREAT_ROOTKIT = 4,
    TS_THREAT_DIALER = 5,
    TS_THREAT_APP = 6,
    TS_THREAT_ARCHBOMB = 7,
};

// Answers the scan callback writes for a report.
enum ThreatScannerAnswer : std::uint32_t
{
    TS_ANSWER_CONTINUE = 1,
    TS_ANSWER_ABORT = 2,
    TS_ANSWER_RENAME = 4,
    TS_ANSWER_DELETE = 5,
    TS_ANSWER_DISINFECT = 10,
};

// Instance options.
enum ThreatScannerOption : std::uint32_t
{
    TS_OPTION_SCAN_ARCHIVES = 25,
    TS_OPTION_SCAN_PACKED = 26,
    TS_OPTION_SCAN_EMAILS = 27,
    TS_OPTION_STOP_SCAN = 56,
    TS_OPTION_REPORT_SKIPPED = 71,
    TS_OPTION_HEURISTICS = 4080,
    TS_OPTION_REPORT_CLEAN = 4081,
};

// Engine events, passed to the configuration's event callback.
enum ThreatScannerEvent : std::uint32_t
{
    TS_EVENT_QUERY_RESTART = 0x80000001u, // value: 0 keeps the engine running
    TS_EVENT_LOADING = 0x80000002u,
    TS_EVENT_LOADED = 0x80000003u,
    // A diagnostic line of the engine; the third argument is its UTF-8 text.
    TS_EVENT_MESSAGE = 0x80000004u,
};

using ThreatScannerEventCallback = int (*)(void* unused, std::uint32_t event, void* data,
                                           std::uint32_t* value);

// Configuration of ThreatScanner_InitializeEx. All zero but the size, the
// context and the callback.
struct ThreatScannerConfig
{
    std::uint32_t size; // sizeof(ThreatScannerConfig)
    std::uint32_t reserved1[9];
    void* context;
    ThreatScannerEventCallback eventCallback;
    std::uint32_t reserved2[2];
};

// One report of the scan callback. Strings stay valid during the call only.
struct ThreatScannerReport
{
    std::uint32_t reserved1[2];
    const wchar_t* file;    // the scanned file
    const wchar_t* part;    // the first member inside it, or null
    const wchar_t* subPart; // the innermost member, or null
    std::uint32_t reserved2[2];
    std::uint32_t status; // ThreatScannerStatus
    std::uint32_t reserved3;
    std::uint32_t threatType; // ThreatScannerThreatType
    std::uint32_t reserved4[2];
    const wchar_t* threatName; // null: none
};

struct ThreatScannerInstance;
using ThreatScannerHandle = ThreatScannerInstance*;

using ThreatScannerScanCallback = void (*)(const ThreatScannerReport* report, std::uint32_t* answer,
                                           void* context);

THREATSCANNER_API ThreatScannerResult ThreatScanner_InitializeEx(const wchar_t* databaseFolder,
                                                                 const wchar_t* initText,
                                                                 std::uint32_t reserved,
                                                                 ThreatScannerConfig* config);
THREATSCANNER_API ThreatScannerResult ThreatScanner_Uninitialize();
THREATSCANNER_API ThreatScannerResult ThreatScanner_CreateInstance(ThreatScannerHandle* handle);
THREATSCANNER_API ThreatScannerResult ThreatScanner_SetScanCallback2(ThreatScannerHandle handle,
                                                                     ThreatScannerScanCallback callback,
                                                                     void* context);
THREATSCANNER_API ThreatScannerResult ThreatScanner_SetIntOption(ThreatScannerHandle handle,
                                                                 std::uint32_t option, std::uint32_t value);
THREATSCANNER_API ThreatScannerResult ThreatScanner_ScanObject(ThreatScannerHandle handle,
                                                               std::uint32_t reserved1, const wchar_t* path,
                                                               std::uint32_t reserved2, std::uint32_t* out1,
                                                               std::uint32_t* out2, std::uint32_t* out3,
                                                               std::uint32_t processId, const wchar_t* path2);
THREATSCANNER_API ThreatScannerResult ThreatScanner_DestroyInstance(ThreatScannerHandle handle);

// Function types, for the binding that resolves them.
using ThreatScanner_InitializeEx_t = decltype(&ThreatScanner_InitializeEx);
using ThreatScanner_Uninitialize_t = decltype(&ThreatScanner_Uninitialize);
using ThreatScanner_CreateInstance_t = decltype(&ThreatScanner_CreateInstance);
using ThreatScanner_SetScanCallback2_t = decltype(&ThreatScanner_SetScanCallback2);
using ThreatScanner_SetIntOption_t = decltype(&ThreatScanner_SetIntOption);
using ThreatScanner_ScanObject_t = decltype(&ThreatScanner_ScanObject);
using ThreatScanner_DestroyInstance_t = decltype(&ThreatScanner_DestroyInstance);
