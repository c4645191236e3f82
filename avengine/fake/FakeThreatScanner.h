// Control of libscan_fake.so, the engine library the tests script: what each
// call answers, the reports each path produces, and a journal of the calls.
// A test links the library and the binding loads the same copy by path.
#pragma once

#include "ThreatScanner.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#define FAKESCAN_API __attribute__((visibility("default")))

namespace fakescan
{

struct Report
{
    std::wstring file;
    std::wstring part;
    std::wstring subPart;
    std::uint32_t status = TS_STATUS_CLEAN;
    std::uint32_t threatType = TS_THREAT_VIRUS;
    std::wstring threatName;
    bool nullThreatName = true; // pass null rather than threatName
};

struct Script
{
    ThreatScannerResult initResult = TS_OK;
    std::vector<ThreatScannerResult> uninitResults; // one per call, then TS_OK
    ThreatScannerResult createResult = TS_OK;
    ThreatScannerResult callbackResult = TS_OK;
    std::map<std::uint32_t, ThreatScannerResult> optionResults;
    std::vector<ThreatScannerResult> destroyResults; // one per call, then TS_OK
    // Per path as the binding passes it: the reports, then the result.
    std::map<std::wstring, std::vector<Report>> reports;
    std::map<std::wstring, ThreatScannerResult> scanResults;
    // Files without reports give one CLEAN report.
    bool cleanByDefault = true;
    // Runs on the scanning thread inside each scan, before the reports.
    std::function<void(const std::wstring& path)> onScan;
    // Runs inside InitializeEx before it answers, on the caller's thread.
    std::function<void()> onInitialize;
};

// Forgets the script, the journal and every instance.
FAKESCAN_API void Reset();
FAKESCAN_API Script& Current();
// "InitializeEx <folder>", "ScanObject <path>", "answer <path> <n>", ...
FAKESCAN_API std::vector<std::string> Journal();
FAKESCAN_API void ClearJournal();
// Instances created and not destroyed.
FAKESCAN_API int LiveInstances();

} // namespace fakescan
