// Scanning with one engine instance, and the fixed rules that answer the
// engine's reports.
#include "ScanEngine.h"

#include "CThreatScannerIface.h"
#include "ErrorLogging.h"
#include "HostPath.h"
#include "Quor.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace
{

// Set at the start of a run, cleared by the first real-time instance error.
std::atomic<bool> g_realTimeErrorPending{true};

ErrorLogging* Log()
{
    return ErrorLogging::GetInstance();
}

// Gives both sides of a comparison one spelling: "E:/SYSTEM/" becomes "E:\SYSTEM" and "E:\"
// becomes "E:". A lone separator is kept, and case is left to the caller.
QString Normalised(const QString& path)
{
    QString normal = path;
    normal.replace('/', '\\');
    while (normal.size() > 1 && normal.endsWith('\\'))
        normal.chop(1);
    return normal;
}

// A drive letter's folder takes the program's separator, a host folder the
// host's: a name is written in one notation from its root to its file.
QString Child(const QString& folder, const QString& name)
{
    if (folder.endsWith('\\') || folder.endsWith('/'))
        return folder + name;
    return folder + (folder.startsWith('/') ? '/' : '\\') + name;
}

} // namespace

// The status is the index into the table, so the order is fixed; 12 and above fall through to the
// unknown text. DecideByStatus compares against the first entry's text, so the wording matters as
// well.
const char* ScanStatusName(std::uint32_t status)
{
    static const char* const names[] = {"SCAN FAILED",
                                        "CLEAN",
                                        "DISINFECTED",
                                        "INFECTED",
                                        "SUSPICIOUS",
                                        "DELETED",
                                        "MOVED",
                                        "HIDDEN",
                                        "UPDATEFAILED",
                                        "WILL BE DELETED AFTER REBOOT",
                                        "PASSWORD PROTECTED",
                                        "MOVED AFTER REBOOT"};
    return status < sizeof names / sizeof names[0] ? names[status] : "unknown scan status";
}

// Indexed by the threat type. HandleArchiveLimit searches the status text for the last entry, so
// changing that text would change how archive limits are handled.
const char* ThreatTypeName(std::uint32_t type)
{
    static const char* const names[] = {"<virus>",   "<spyware>", "<adware>", "<spam>",
                                        "<rootkit>", "<dialer>",  "<app>",    "<archbomb>"};
    return type < sizeof names / sizeof names[0] ? names[type] : "<unknown threat>";
}

std::wstring BuildStatusText(std::uint32_t status, const wchar_t* threatName, std::uint32_t threatType)
{
    const std::wstring s = QString::fromLatin1(ScanStatusName(status)).toStdWString();
    const std::wstring t = QString::fromLatin1(ThreatTypeName(threatType)).toStdWString();
    const std::wstring n = threatName ? threatName : L"unknown_virus";
    std::wstring suffix;
    // Infected and suspicious objects show whatever is known: type 0 with "X" gives "[INFECTED:
    // <virus> X]", and without a name "[INFECTED: <virus> unknown_virus]". Other states add the
    // threat only when both type and name are known, so a clean object of type 0 without a name is
    // just "[CLEAN]".
    if (status == 3 || status == 4)
    {
        if (t != L"<unknown threat>" || n != L"unknown_virus")
        {
            suffix = L": " + t;
            if (!n.empty())
                suffix += L" " + n;
        }
    }
    else if (t != L"<unknown threat>" && n != L"unknown_virus" && !n.empty())
        suffix = L": " + t + L" " + n;
    return L"[" + s + suffix + L"]";
}

ScanEngine::ScanEngine(bool realTime) : m_realTime(realTime) {}

ScanEngine::~ScanEngine()
{
    if (m_instance)
        DestroyInterface();
}

// Lets the next instance error of a real-time engine be reported again; the flag is shared by all
// engines in the process.
void ScanEngine::ResetRealTimeErrorReport()
{
    g_realTimeErrorPending = true;
}

bool ScanEngine::IsInFolder(const QString& path, const QString& folder)
{
    const QString p = Normalised(path);
    const QString f = Normalised(folder);
    // An empty folder contains nothing; without this test the prefix would become a lone separator
    // and match paths that begin with one.
    if (f.isEmpty())
        return false;
    if (p.compare(f, Qt::CaseInsensitive) == 0)
        return true;
    const QString prefix = f.endsWith('\\') ? f : f + '\\';
    return p.startsWith(prefix, Qt::CaseInsensitive);
}

void ScanEngine::SetExcludedFolder(const QString& folder)
{
    // Tested against subfolders while a tree is walked; the path handed to ScanPath is not
    // compared with it.
    m_excludedFolder = folder;
}

// Creates the engine instance on first use and returns 0 at once when it is ready. After a failure
// nothing is kept, so the next call starts from the beginning; ScanPath calls this for each path.
std::uint32_t ScanEngine::AssureScanIfaceInit()
{
    if (m_instanceReady)
        return 0;
    ErrorLogging::Log(Log(), L"ScanEngine::AssureScanIfaceInit: Initializing...");
    try
    {
        if (!m_instance)
            m_instance = new CThreatScannerIface();
        // The instance holds this pointer as its callback context, so it has to be gone before the
        // ScanEngine is; the destructor sees to that.
        m_instance->SetScanCallback2(&ScanEngine::ScanProgressCallback2, this);
        const std::uint32_t options[][2] = {{TS_OPTION_REPORT_CLEAN, 1}, {TS_OPTION_SCAN_PACKED, 1},
                                            {TS_OPTION_SCAN_EMAILS, 1},  {TS_OPTION_SCAN_ARCHIVES, 1},
                                            {TS_OPTION_HEURISTICS, 1},   {TS_OPTION_REPORT_SKIPPED, 0}};
        for (const auto& option : options)
            m_instance->SetIntOption(option[0], option[1]);
    }
    catch (const CThreatScannerException& e)
    {
        ReportInstanceError(e.Result());
        delete m_instance; // a further failure inside is ignored
        m_instance = nullptr;
        m_instanceReady = false;
        return e.Result();
    }
    ErrorLogging::Log(Log(), L"ScanEngine::AssureScanIfaceInit: Initized...");
    m_instanceReady = true;
    return 0;
}

// Without a callback the scan goes on. OnReport, ScanDirectory and the owner's stop request meet
// here: the callback's false makes the walk end and the next report answer with an abort.
bool ScanEngine::Continue()
{
    return !m_continue || m_continue(m_continueContext);
}

std::uint32_t ScanEngine::ScanPath(const std::wstring& path, ContinueCallback callback, void* context,
                                   bool* keepGoing)
{
    ErrorLogging::Log(Log(), L"ScanEngine::ScanPath entering: %s", path);
    // Reset per path, not per file: during a folder walk the counters sent with ScanProgress are
    // running totals.
    m_counters = StatisticInfo();
    bool ignored = true;
    if (!keepGoing)
        keepGoing = &ignored;
    *keepGoing = true;
    m_continue = callback;
    m_continueContext = context;
    std::uint32_t r = AssureScanIfaceInit();
    if (r == 0)
    {
        ErrorLogging::Log(Log(), L"ScanEngine start scan: %s", path);
        const QString program = QString::fromStdWString(path);
        // For a missing file r stays 0, so the real-time scanner takes it as done and does not
        // requeue it.
        const std::uint32_t attributes = quor::GetFileAttrs(path);
        if (attributes == quor::kInvalidFileAttributes)
            ErrorLogging::Log(Log(), L"ScanEngine file removed from queue because was deleted: %s", path);
        else if (m_realTime || !(attributes & quor::kAttributeDirectory))
            r = ScanObject(program, keepGoing);
        else
        {
            // A separate flag, because r cannot tell a stop from the result of the last file.
            bool stopped = false;
            r = ScanDirectory(program, keepGoing, &stopped);
        }
    }
    ErrorLogging::Log(Log(), L"ScanEngine::ScanPath exiting: %s", path);
    return r;
}

// Scans the files of a folder first and then descends into its subfolders. The return value is
// just the latest result, since each entry overwrites r; errors are reported one by one by
// ReportScanError as they occur.
std::uint32_t ScanEngine::ScanDirectory(const QString& folder, bool* keepGoing, bool* stopped,
                                        const QString& hostFolder)
{
    std::uint32_t r = 0;
    // Regular files only: FIFOs and devices are not listed (opening one could
    // block for ever), and no link is followed. Hidden means a dot-name.
    // The folder's host name is looked up once; its entries are named from it.
    const QString host = hostFolder.isEmpty() ? quor::HostPath(folder) : hostFolder;
    // A folder without a host name is passed over and counts as success.
    if (host.isEmpty())
        return r;
    QDir dir(host);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    for (const QString& name : files)
    {
        // A stop or pause must not wait for the rest of a large folder.
        if (!Continue())
        {
            *stopped = true;
            return r;
        }
        r = ScanObject(Child(folder, name), keepGoing, dir.filePath(name));
    }
    const QStringList folders =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    for (const QString& name : folders)
    {
        if (!Continue())
        {
            *stopped = true;
            return r;
        }
        const QString sub = Child(folder, name);
        // Skips the whole subtree, as the folder is never entered.
        if (!m_excludedFolder.isEmpty() && IsInFolder(sub, m_excludedFolder))
            continue;
        r = ScanDirectory(sub, keepGoing, stopped, dir.filePath(name));
        // The flag is shared by all levels, so one stop unwinds the entire recursion.
        if (*stopped)
            return r;
    }
    return r;
}

// Scans one file. The engine answers through OnReport while the call below runs, and the fields
// reset here gather what it reports; a file with inner parts can yield several objects in turn.
std::uint32_t ScanEngine::ScanObject(const QString& path, bool* keepGoing, const QString& hostPath)
{
    m_reportCount = 0;
    m_lastAnswer = 0;
    m_objectName.clear();
    m_statusText.clear();
    m_initial = m_final = TT_NONE;
    m_progressSent = false;
    const std::uint64_t started = platform::Clock::instance().nowMs();
    m_programPath = path.toStdWString();
    m_hostPath = (hostPath.isEmpty() ? quor::HostPath(path) : hostPath).toStdWString();
    std::uint32_t e = 0;
    try
    {
        m_instance->ScanObject(m_hostPath);
    }
    catch (const CThreatScannerException& failure)
    {
        e = failure.Result();
    }
    if (e == 0)
    {
        // TrackObject sends an object's progress when the next object begins; the last one has no
        // successor and is sent here. No name means that nothing was reported.
        if (!m_progressSent && !m_objectName.empty())
            EmitProgress();
        ErrorLogging::Log(Log(), L"ScanEngine scan done: %s in %d sec", m_programPath,
                          static_cast<int>((platform::Clock::instance().nowMs() - started) / 1000));
        return 0;
    }
    ErrorLogging::Log(Log(), L"Scan path error: %d [0x%08X] at %s", static_cast<int>(e), e, m_programPath);
    // An archive bomb at a limit was handled by its answer: no error for it.
    if (!HandleArchiveLimit(path, e))
    {
        if (e == TS_E_FILE_NOT_ACCESSIBLE)
        {
            ErrorLogging::Log(Log(), L"ScanEngine skiping non-accesible file: %s", m_programPath);
            // Turned into success, so the caller sees no failure and the file is not queued again.
            e = 0;
        }
        else
            ReportScanError(e, keepGoing);
    }
    // Comes after HandleArchiveLimit, which may still change the final state and the object name
    // that are sent.
    if (!m_progressSent && !m_objectName.empty())
        EmitProgress();
    return e;
}

void ScanEngine::ScanProgressCallback2(const ThreatScannerReport* report, std::uint32_t* answer,
                                       void* context)
{
    static_cast<ScanEngine*>(context)->OnReport(report, answer);
}

// The order matters: TrackObject updates the report count and status text that Decide reads, while
// m_lastAnswer still holds the answer to the previous report. It is replaced only once Decide has
// returned.
void ScanEngine::OnReport(const ThreatScannerReport* report, std::uint32_t* answer)
{
    ErrorLogging::Log(Log(), L"ScanProgressCallback2 entering");
    if (!Continue())
    {
        *answer = SCAN_ACTION_ABORT;
        ErrorLogging::Log(Log(), L"ScanProgressCallback2 exiting (abort)");
        return;
    }
    // The engine names the file by the host path it was given; events carry
    // the program's name for it.
    std::wstring file = report->file ? report->file : L"";
    // Only the prefix is exchanged, so an addition survives: with host path "/data/e/a.zip" for
    // "E:\a.zip", a report on "/data/e/a.zip.vir" becomes "E:\a.zip.vir".
    if (!m_hostPath.empty() && file.compare(0, m_hostPath.size(), m_hostPath) == 0)
        file = m_programPath + file.substr(m_hostPath.size());
    // From here file is the file on disk and object the item inside it, such as "E:\a.zip=>b.exe";
    // they are equal when the report names no part.
    std::wstring object = file;
    if (report->part && *report->part)
        object += L"=>" + std::wstring(report->part);
    if (report->subPart && *report->subPart)
        object += L"=>" + std::wstring(report->subPart);
    const std::wstring statusText = BuildStatusText(report->status, report->threatName, report->threatType);
    TrackObject(object, statusText);
    CountReport(report->status, report->threatType);
    m_lastAnswer = Decide(file, object, report->status);
    *answer = m_lastAnswer;
    ErrorLogging::Log(Log(), L"ScanProgressCallback2 exiting");
}

void ScanEngine::TrackObject(const std::wstring& name, const std::wstring& statusText)
{
    // A further report on the same object lengthens its history, as in "[INFECTED: <virus>
    // X]->[DELETED]". The count is 0 during the first report and 1 during the second.
    if (name == m_objectName)
    {
        ++m_reportCount;
        m_statusText += L"->" + statusText;
        return;
    }
    // After a rename answer the same object comes back with ".vir" added. It continues the old
    // entry, and m_lastAnswer is kept so that HandleRenamedObject can recognise it.
    if (m_lastAnswer == SCAN_ACTION_RENAME && name == m_objectName + L".vir")
    {
        ++m_reportCount;
        m_objectName = name;
        return;
    }
    // A new object begins, so the previous one is complete. This runs before CountReport, so the
    // counters sent do not include the new report yet.
    if (!m_progressSent && !m_objectName.empty())
        EmitProgress();
    m_reportCount = 0;
    m_lastAnswer = 0;
    m_initial = m_final = TT_NONE;
    m_progressSent = false;
    m_objectName = name;
    m_statusText = statusText;
}

void ScanEngine::CountReport(std::uint32_t status, std::uint32_t threatType)
{
    // Counts reports, not files: an object reported as infected and then as deleted adds two here,
    // one infected and one of another status.
    ++m_counters.objectsScanned;
    auto countThreat = [this, threatType]
    {
        // The numbers are the indexes of ThreatTypeName; from 3 upwards, rootkits and dialers
        // included, everything goes to the unknown counter.
        switch (threatType)
        {
        case 0:
            ++m_counters.virusesFound;
            break;
        case 1:
            ++m_counters.spywareFound;
            break;
        case 2:
            ++m_counters.adwareFound;
            break;
        default:
            ++m_counters.unknownThreats;
            break;
        }
    };
    switch (status)
    {
    case 0:
        break;
    case 1:
        ++m_counters.cleanObjects;
        break;
    case 3:
        ++m_counters.infectedObjects;
        countThreat();
        break;
    case 4:
        ++m_counters.suspiciousObjects;
        countThreat();
        break;
    default:
        ++m_counters.otherStatusObjects;
        break;
    }
}

std::uint32_t ScanEngine::Decide(const std::wstring& file, const std::wstring& object, std::uint32_t status)
{
    std::uint32_t answer = 0;
    // The ".vir" rule comes first: when it applies, the status is not looked at.
    if (HandleRenamedObject(object, answer))
        return answer;
    return DecideByStatus(file, status);
}

bool ScanEngine::HandleRenamedObject(const std::wstring& object, std::uint32_t& answer)
{
    const std::size_t dot = object.rfind(L'.');
    if (dot == std::wstring::npos || object.substr(dot + 1) != L"vir")
        return false;
    // True for the report that follows this engine's own rename answer, for example "a.exe.vir"
    // after "a.exe" was answered with a rename.
    const bool renamedNow = m_reportCount > 0 && m_lastAnswer == SCAN_ACTION_RENAME;
    if (m_realTime)
    {
        if (!renamedNow)
            return false;
        m_final = TT_RENAMED;
        Notify(SN_MOVED, m_objectName, m_statusText, false);
        answer = SCAN_ACTION_CONTINUE;
        return true;
    }
    // The on-demand scan meets the name for the first time, so the file carried the ending before
    // this scan: it is passed over without asking the user.
    if (m_reportCount == 0)
    {
        m_initial = TT_RENAMED;
        answer = SCAN_ACTION_CONTINUE;
        return true;
    }
    if (!renamedNow)
        return false;
    Notify(SN_MOVED, m_objectName, m_statusText, false);
    m_final = TT_RENAMED;
    answer = SCAN_ACTION_CONTINUE;
    return true;
}

// The first report of an object sets the state it was found in, later ones the state it ended in:
// infected, then deleted. With a single report the final state stays TT_NONE.
void ScanEngine::SetTransition(ThreatTransition transition)
{
    if (m_reportCount == 0)
        m_initial = transition;
    else
        m_final = transition;
}

std::uint32_t ScanEngine::DecideByStatus(const std::wstring& file, std::uint32_t status)
{
    switch (status)
    {
    case TS_STATUS_SCAN_FAILED:
        // The text equals the bare "[SCAN FAILED]" only when no threat was named. Marking the
        // progress as sent keeps such an object out of the results.
        if (m_reportCount == 0 && m_statusText == L"[SCAN FAILED]")
        {
            m_progressSent = true;
            return SCAN_ACTION_CONTINUE;
        }
        // For the first two reports the engine is told to delete. From the third on the file is
        // deleted here, and file is the one on disk, so for an archive part the whole archive
        // goes.
        if (m_reportCount < 2)
            return SCAN_ACTION_DELETE;
        if (quor::DeleteFileForce(file))
        {
            SetTransition(TT_DELETED);
            Notify(SN_DELETED, file, m_statusText, false);
        }
        else
        {
            SetTransition(TT_DELETION_FAILED);
            Notify(SN_DELETE_FAILED, file, m_statusText, true);
        }
        return SCAN_ACTION_CONTINUE;
    case TS_STATUS_CLEAN:
        SetTransition(TT_CLEAN);
        return SCAN_ACTION_CONTINUE;
    case TS_STATUS_DISINFECTED:
        SetTransition(TT_DISINFECTED);
        Notify(SN_DISINFECTED, m_objectName, m_statusText, false);
        return SCAN_ACTION_CONTINUE;
    case TS_STATUS_INFECTED:
    case TS_STATUS_HIDDEN:
    case TS_STATUS_SUSPICIOUS:
        SetTransition(status == TS_STATUS_SUSPICIOUS ? TT_SUSPICIOUS : TT_INFECTED);
        // A real-time engine never reaches AskUser: it answers with a deletion at once.
        return m_realTime ? static_cast<std::uint32_t>(SCAN_ACTION_DELETE)
                          : AskUser(m_objectName, m_statusText);
    case TS_STATUS_DELETED:
        // For a whole file the deletion counts only if DeleteFileForce returns true. For a part,
        // file and object differ, the test stops there and the archive around it is left in place.
        if (file == m_objectName && !quor::DeleteFileForce(file))
        {
            SetTransition(TT_DELETION_FAILED);
            Notify(SN_DELETE_FAILED, m_objectName, m_statusText, true);
        }
        else
        {
            SetTransition(TT_DELETED);
            Notify(SN_DELETED, m_objectName, m_statusText, false);
        }
        return SCAN_ACTION_CONTINUE;
    case TS_STATUS_MOVED:
        SetTransition(TT_MOVED);
        Notify(SN_MOVED, m_objectName, m_statusText, false);
        return SCAN_ACTION_CONTINUE;
    case TS_STATUS_UPDATE_FAILED:
        SetTransition(TT_ARCHIVE_REPACK_FAILED);
        Notify(SN_ARCHIVE_NOT_UPDATED, m_objectName, m_statusText, true);
        return SCAN_ACTION_CONTINUE;
    case TS_STATUS_DELETE_AFTER_REBOOT:
        SetTransition(TT_DELETION_FAILED);
        Notify(SN_DELETE_FAILED, m_objectName, m_statusText, false);
        return SCAN_ACTION_CONTINUE;
    case TS_STATUS_PASSWORD_PROTECTED:
        SetTransition(TT_PASSWORD_PROTECTED);
        Notify(SN_PASSWORD_PROTECTED, m_objectName, m_statusText, false);
        return SCAN_ACTION_CONTINUE;
    case TS_STATUS_MOVE_AFTER_REBOOT:
        Notify(SN_MOVE_FAILED, m_objectName, m_statusText, true);
        SetTransition(TT_MOVE_FAILED);
        return SCAN_ACTION_CONTINUE;
    case TS_STATUS_SKIPPED:
        SetTransition(TT_SKIPPED);
        return SCAN_ACTION_CONTINUE;
    case TS_STATUS_REPACK_FAILED:
        SetTransition(TT_ARCHIVE_REPACK_FAILED);
        Notify(SN_ARCHIVE_NOT_UPDATED, m_objectName, m_statusText, true);
        return SCAN_ACTION_CONTINUE;
    default:
        // A status without a case of its own does not end the scan: it is shown as skipped, with a
        // notification.
        SetTransition(TT_SKIPPED);
        Notify(SN_STATUS_UNKNOWN, m_objectName, m_statusText, true);
        return SCAN_ACTION_CONTINUE;
    }
}

std::uint32_t ScanEngine::AskUser(const std::wstring& object, const std::wstring& statusText)
{
    // Lives on this stack and is passed by pointer, so the slot must finish before emit returns;
    // ODScanning uses a blocking connection for that reason. If nobody fills in an answer, 0 goes
    // back to the engine.
    FileScanAction action;
    action.object = object;
    action.statusText = statusText;
    action.answer = 0;
    ErrorLogging::Log(Log(), L"ScanProgressCallback2 posting show feedback dlg...");
    emit AskUserFeedback(m_realTime, &action);
    if (action.answer == SCAN_ACTION_ABORT)
        ErrorLogging::Log(Log(), L"ScanProgressCallback2: Scanning canceled for obj: %s", object);
    else
        ErrorLogging::Log(Log(), L"ScanProgressCallback2 waiting for user feedback - done.");
    return static_cast<std::uint32_t>(action.answer);
}

void ScanEngine::Notify(ScanNotifType type, const std::wstring& object, const std::wstring& statusText,
                        bool noBalloon)
{
    emit ScanNotification(m_realTime, type, object, statusText, noBalloon, false);
}

void ScanEngine::EmitProgress()
{
    emit ScanProgress(m_realTime, QString::fromStdWString(m_objectName),
                      QString::fromStdWString(m_statusText), m_initial, m_final, m_counters);
    // Keeps ScanObject and TrackObject from sending the same object twice.
    m_progressSent = true;
}

void ScanEngine::ReportInstanceError(std::uint32_t result)
{
    if (result == 0)
        return;
    // The exchange lets one caller through until the flag is set again, so a real-time engine that
    // fails on each file raises one message. The zero test stands before it so that a success does
    // not use up the flag.
    if (m_realTime && !g_realTimeErrorPending.exchange(false))
        return;
    switch (result)
    {
    case TS_E_OUT_OF_MEMORY:
        emit AvError(AV_ERR_NO_MEMORY);
        break;
    case TS_E_SHAREDMEM_MAPPING:
        emit AvError(AV_ERR_SHAREDMEM_MAPPING);
        break;
    case TS_E_INIT_REQUIRED:
        emit AvError(AV_ERR_INIT_REQUIRED);
        break;
    case TS_E_INSTANCE_BUSY:
        emit AvError(AV_ERR_INSTANCE_BUSY);
        break;
    default:
        emit AvError2(AV_ERR_INSTANCE_CODE, static_cast<int>(result));
        break;
    }
}

void ScanEngine::ReportScanError(std::uint32_t result, bool* keepGoing)
{
    // Raises no message in real-time scanning; ScanObject still returns the code to its caller.
    if (m_realTime && result == TS_E_FILE_OPEN)
        return;
    switch (result)
    {
    case TS_E_SCAN_FAILED:
        emit AvError(AV_ERR_SCAN_FAILED);
        break;
    case TS_E_DISINFECTION_FAILED:
        emit AvError(AV_ERR_DISINFECT_FAILED);
        break;
    // The one result that clears keepGoing. ScanPath sets it to true only at its start, so it
    // stays false for the rest of that path.
    case TS_E_INSTANCE_BUSY:
        *keepGoing = false;
        emit AvError(AV_ERR_ENGINE_BUSY);
        break;
    case TS_S_SCAN_STOPPED:
        emit AvError(AV_ERR_SCAN_STOPPED);
        break;
    case TS_S_INTERNAL_ERROR:
        emit AvError(AV_ERR_INTERNAL);
        break;
    case TS_S_MAX_FILES:
        emit AvError(AV_ERR_MAX_FILES);
        break;
    case TS_S_MAX_ARCHIVE_DEPTH:
        emit AvError(AV_ERR_MAX_ARCHIVE_LEVELS);
        break;
    case TS_S_MAX_SCAN_BYTES:
        emit AvError(AV_ERR_MAX_SCAN_BYTES);
        break;
    default:
        emit AvError2(AV_ERR_SCAN_CODE, static_cast<int>(result));
        break;
    }
}

// Carries out the last answer itself when the scan of an archive bomb ended at a limit. True means
// that no error is to be shown, even if the rename or deletion failed; the states then stay as
// they were.
bool ScanEngine::HandleArchiveLimit(const QString& path, std::uint32_t result)
{
    if (result != TS_S_MAX_FILES && result != TS_S_MAX_ARCHIVE_DEPTH && result != TS_S_MAX_SCAN_BYTES)
        return false;
    if (m_statusText.find(L"<archbomb>") == std::wstring::npos)
        return false;
    if (m_lastAnswer == SCAN_ACTION_RENAME)
    {
        // "E:\a.zip" becomes "E:\a.zip.vir"; a name that already has the ending counts as renamed.
        // QFile::rename does not overwrite, so an existing target makes it fail.
        const QString target = path.endsWith(".vir") ? path : path + ".vir";
        if (target == path || QFile::rename(quor::HostPath(path), quor::HostPath(target)))
        {
            m_final = TT_RENAMED;
            // The progress then names the whole file instead of the part reported last.
            m_objectName = path.toStdWString();
        }
    }
    else if (m_lastAnswer == SCAN_ACTION_DELETE)
    {
        if (quor::DeleteFileForce(path.toStdWString()))
        {
            m_final = TT_DELETED;
            m_objectName = path.toStdWString();
        }
    }
    return true;
}

// Needs an existing instance, which the destructor checks. Tries up to seven times to end it: a
// busy instance is told to stop and tried again at once, other failures wait a second, so the
// pauses add up to six seconds at most.
void ScanEngine::DestroyInterface()
{
    std::uint32_t result = 0;
    for (int attempt = 0; attempt < 7; ++attempt)
    {
        result = m_instance->DestroyInstance();
        if (result == 0)
        {
            m_instanceReady = false;
            break;
        }
        if (result == TS_E_INSTANCE_BUSY)
            m_instance->TrySetIntOption(TS_OPTION_STOP_SCAN, 1);
        else if (attempt < 6)
            platform::Clock::instance().sleepMs(1000);
    }
    // Deleted even if every attempt failed; the last error is then reported, which still reaches
    // receivers because the destructor's body is running and the connections exist.
    delete m_instance;
    m_instance = nullptr;
    if (result != 0)
        ReportInstanceError(result);
}
