// The scripted engine library of the tests (see FakeThreatScanner.h).
#include "FakeThreatScanner.h"

#include "../src/WideText.h"

#include <atomic>
#include <mutex>
#include <set>

// Answers the engine's exported calls from a script instead of scanning anything, and journals
// each call so a test can read back what the binding did. A test calls Reset, fills the script
// through Current(), lets the binding make its calls, then checks the journal and the count of
// live instances. That state is process-wide, so one test's leftovers reach the next unless Reset
// runs between them. An instance carries the callback and context to which ScanObject hands the
// scripted reports.
struct ThreatScannerInstance
{
    ThreatScannerScanCallback callback = nullptr;
    void* context = nullptr;
    std::atomic<bool> scanning{false};
};

namespace
{

// Recursive, so code that already holds it may still call Note or Next, which lock it themselves.
std::recursive_mutex g_mutex;
fakescan::Script g_script;
std::vector<std::string> g_journal;
// Owns the instances: CreateInstance adds them, DestroyInstance or Reset deletes them.
std::set<ThreatScannerInstance*> g_instances;
bool g_initialized = false;

void Note(const std::string& line)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_journal.push_back(line);
}

// Consumes the scripted list from the front. With {TS_E_INSTANCE_BUSY} the first call answers busy
// and later ones TS_OK.
ThreatScannerResult Next(std::vector<ThreatScannerResult>& results)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (results.empty())
        return TS_OK;
    const ThreatScannerResult result = results.front();
    results.erase(results.begin());
    return result;
}

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

} // namespace

namespace fakescan
{

void Reset()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // Assigned in place, so a reference obtained from Current() still points at the live script.
    g_script = Script();
    g_journal.clear();
    for (ThreatScannerInstance* instance : g_instances)
        delete instance;
    g_instances.clear();
    g_initialized = false;
}

Script& Current()
{
    return g_script;
}

std::vector<std::string> Journal()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    return g_journal;
}

void ClearJournal()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_journal.clear();
}

int LiveInstances()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    return static_cast<int>(g_instances.size());
}

} // namespace fakescan

THREATSCANNER_API ThreatScannerResult ThreatScanner_InitializeEx(const wchar_t* databaseFolder,
                                                                 const wchar_t* initText, std::uint32_t,
                                                                 ThreatScannerConfig* config)
{
    Note("InitializeEx " + avengine::ToUtf8(databaseFolder) + " " + avengine::ToUtf8(initText));
    if (config)
    {
        Note("config size " + std::to_string(config->size));
        if (config->eventCallback)
        {
            // Starts at 7 so the journal shows whether the callback wrote to it: one that stores 0
            // and returns 1 gives "event 80000001 answer 1 value 0".
            std::uint32_t value = 7;
            const int answer =
                config->eventCallback(config->context, TS_EVENT_QUERY_RESTART, nullptr, &value);
            Note("event " + Hex(TS_EVENT_QUERY_RESTART) + " answer " + std::to_string(answer) + " value " +
                 std::to_string(value));
        }
    }
    // Copied under the lock but run outside it, so a hook that blocks does not stall calls on
    // other threads.
    std::function<void()> hook;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        hook = g_script.onInitialize;
    }
    if (hook)
        hook();
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (g_script.initResult == TS_OK)
        g_initialized = true;
    return g_script.initResult;
}

THREATSCANNER_API ThreatScannerResult ThreatScanner_Uninitialize()
{
    Note("Uninitialize");
    const ThreatScannerResult result = Next(g_script.uninitResults);
    if (result == TS_OK)
        g_initialized = false;
    return result;
}

THREATSCANNER_API ThreatScannerResult ThreatScanner_CreateInstance(ThreatScannerHandle* handle)
{
    Note("CreateInstance");
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // A scripted failure leaves *handle untouched and adds no live instance.
    if (g_script.createResult != TS_OK)
        return g_script.createResult;
    auto* instance = new ThreatScannerInstance;
    g_instances.insert(instance);
    *handle = instance;
    return TS_OK;
}

THREATSCANNER_API ThreatScannerResult ThreatScanner_SetScanCallback2(ThreatScannerHandle handle,
                                                                     ThreatScannerScanCallback callback,
                                                                     void* context)
{
    Note("SetScanCallback2");
    // Stored before the scripted answer is returned, whatever that answer is.
    handle->callback = callback;
    handle->context = context;
    return g_script.callbackResult;
}

THREATSCANNER_API ThreatScannerResult ThreatScanner_SetIntOption(ThreatScannerHandle, std::uint32_t option,
                                                                 std::uint32_t value)
{
    Note("SetIntOption " + std::to_string(option) + " " + std::to_string(value));
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // Options without an entry succeed. TS_OPTION_STOP_SCAN is only journaled like the others; it
    // does not end a running scan.
    auto found = g_script.optionResults.find(option);
    return found == g_script.optionResults.end() ? TS_OK : found->second;
}

THREATSCANNER_API ThreatScannerResult ThreatScanner_ScanObject(ThreatScannerHandle handle, std::uint32_t,
                                                               const wchar_t* path, std::uint32_t,
                                                               std::uint32_t*, std::uint32_t*, std::uint32_t*,
                                                               std::uint32_t, const wchar_t*)
{
    const std::wstring file = path ? path : L"";
    Note("ScanObject " + avengine::ToUtf8(file.c_str()));
    handle->scanning = true;
    // Runs before the reports are looked up, so the hook can still script the scan it is called
    // from.
    if (g_script.onScan)
        g_script.onScan(file);
    std::vector<fakescan::Report> reports;
    ThreatScannerResult result = TS_OK;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        auto found = g_script.reports.find(file);
        // An entry with an empty list gives no report at all, even with cleanByDefault set.
        if (found != g_script.reports.end())
            reports = found->second;
        else if (g_script.cleanByDefault)
            reports.push_back(fakescan::Report{file, L"", L"", TS_STATUS_CLEAN, TS_THREAT_VIRUS, L"", true});
        // Independent of the reports: a path scripted only with a failure still gives its default
        // CLEAN report first.
        auto scanned = g_script.scanResults.find(file);
        if (scanned != g_script.scanResults.end())
            result = scanned->second;
    }
    for (const fakescan::Report& scripted : reports)
    {
        ThreatScannerReport report{};
        // These pointers lead into the local copy of the reports, which outlives the callback.
        report.file = scripted.file.empty() ? nullptr : scripted.file.c_str();
        report.part = scripted.part.empty() ? nullptr : scripted.part.c_str();
        report.subPart = scripted.subPart.empty() ? nullptr : scripted.subPart.c_str();
        report.status = scripted.status;
        report.threatType = scripted.threatType;
        // A scripted name arrives only once nullThreatName is cleared, as it defaults to true.
        report.threatName = scripted.nullThreatName ? nullptr : scripted.threatName.c_str();
        std::uint32_t answer = 0;
        if (handle->callback)
            handle->callback(&report, &answer, handle->context);
        Note("answer " + avengine::ToUtf8(file.c_str()) + " " + std::to_string(answer));
        // Overrides the scripted result and drops the remaining reports: aborting at the second of
        // three journals two answers.
        if (answer == TS_ANSWER_ABORT)
        {
            result = TS_S_SCAN_STOPPED;
            break;
        }
    }
    handle->scanning = false;
    return result;
}

THREATSCANNER_API ThreatScannerResult ThreatScanner_DestroyInstance(ThreatScannerHandle handle)
{
    Note("DestroyInstance");
    // A scripted failure returns before the erase, so the handle stays valid and counted, and the
    // caller can try again.
    const ThreatScannerResult result = Next(g_script.destroyResults);
    if (result != TS_OK)
        return result;
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // Looks up the pointer value alone, so a handle that Reset already deleted is not deleted
    // twice.
    if (g_instances.erase(handle))
        delete handle;
    return TS_OK;
}
