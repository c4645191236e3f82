// The antivirus manager: the update thread, the engine start and the scans.
#include "AvManager.h"

#include "ErrorLogging.h"
#include "ODScanning.h"
#include "RTScanning.h"
#include "ThreatScanner.h"
#include "WorkerThread.h"

namespace
{

// Only a database the engine could not open or read is worth putting back
// or fetching again; a missing library or a lack of memory says nothing
// about the database, which must then stay as it is.
bool IsDatabaseFault(std::uint32_t result)
{
    return result == TS_E_FILE_OPEN || result == TS_E_DATABASE_MALFORMED;
}

void RegisterManagerTypes()
{
    RegisterAvConnectorTypes();
    RegisterAvScanTypes();
    qRegisterMetaType<QString>("QString");
}

} // namespace

AvManager::AvManager()
{
    // The manager runs without the user interface too: its queued
    // signals' types must be known whoever connects first.
    RegisterManagerTypes();
    // Direct connections pass the library's signals on in whatever thread raises them. The
    // updater's signals below use the default type, so one raised on the update thread is queued
    // to the manager's thread.
    connect(&m_library, &ScanLibrary::ShowBaloon, this, &AvManager::ShowBaloon, Qt::DirectConnection);
    connect(&m_library, &ScanLibrary::ShowBaloon2, this, &AvManager::ShowBaloon2, Qt::DirectConnection);
    connect(&m_library, &ScanLibrary::AvDbVerUInfo, this, &AvManager::AvDbVerUInfo, Qt::DirectConnection);
    connect(&m_updater, &AvUpdater::ShowBaloon, this, &AvManager::ShowBaloon);
    connect(&m_updater, &AvUpdater::AvDownloadProgress, this, &AvManager::AvDownloadProgress);
    connect(&m_updater, &AvUpdater::AvError, this, &AvManager::AvError);
    connect(&m_updater, &AvUpdater::NewAvDbDownloaded, this, &AvManager::NewAvDbDownloaded,
            Qt::QueuedConnection);
    // The signal is raised on the update thread, but the scanner must be created in the manager's
    // own thread, so the slot is queued. That thread needs a running event loop, or real time does
    // not start by itself.
    connect(this, &AvManager::ValidAvDbAssured, this, &AvManager::OnValidAvDbAssured, Qt::QueuedConnection);
}

AvManager::~AvManager()
{
    // Must come before the members are destroyed: the update thread and both scanners may still be
    // using the library and the updater.
    Stop();
    // A stopped job whose queued Stopped never arrived goes with the manager.
    delete m_odScanning;
    m_odScanning = nullptr;
}

void AvManager::SetStartParameters(const AvStartParameters& parameters)
{
    m_params = parameters;
    m_params.systemFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void AvManager::Start()
{
    // `m_thread` stays set after its function has returned, and `m_stopping` is not cleared again,
    // so a manager starts its thread once and cannot be restarted after Stop.
    if (m_thread || m_stopping)
        return;
    m_thread = new WorkerThread(QStringLiteral("***AvUpdaterThread"));
    m_thread->RunAsync(&AvManager::UpdaterThreadProc, this);
}

int AvManager::UpdaterThreadProc(void* self)
{
    auto* manager = static_cast<AvManager*>(self);
    // Runs on the update thread. The engine comes up first and real time is announced before
    // DelayedUpdate, so protection need not wait for that later update. The return value is 0 in
    // each case; the outcome travels by signals.
    const bool ready = manager->PrepareDatabaseAndEngine();
    if (!ready || !manager->m_engineRunning || manager->m_stopping)
        return 0;
    emit manager->ValidAvDbAssured();
    const bool updated = manager->m_updater.DelayedUpdate();
    if (!manager->m_stopping)
        emit manager->DelayedUpdateFinished(updated);
    return 0;
}

// Tries the engine at most three times: on the database as updated, on the previous files if this
// run mixed new ones in, and on a database fetched from scratch. Each further step needs a
// database fault as the last result; other failures end the attempt and leave the files alone.
bool AvManager::PrepareDatabaseAndEngine()
{
    m_updater.Init(m_params.systemFolder, m_params.updatesUrl, m_params.vendorId, m_params.productId,
                   m_params.serial, m_params.keyText, m_params.networkDisabled, m_params.updatesDisabled);
    if (!m_updater.UpdateDatabase())
        return false;
    if (InitializeEngine())
        return true;
    if (m_stopping || !IsDatabaseFault(m_library.LastResult()))
        return false;
    // Back to the files the mix of this run replaced, if it made one.
    if (m_updater.MixedThisRun())
    {
        m_updater.RestorePreviousDatabase();
        if (InitializeEngine())
            return true;
        if (m_stopping || !IsDatabaseFault(m_library.LastResult()))
            return false;
    }
    ErrorLogging::Write(ErrorLogging::GetInstance(),
                        L"AvManager - the engine refused the database; it is fetched again", 2);
    // The reset comes first so that the update that follows does not build on the refused files. A
    // failure of the engine after this is final for the run.
    m_updater.ResetDatabase();
    if (!m_updater.UpdateDatabase())
        return false;
    return InitializeEngine();
}

bool AvManager::InitializeEngine()
{
    // A library already up is not initialized twice. The stop check after it keeps a fallback step
    // from starting the engine once Stop has begun.
    if (m_library.IsInitialized())
        return true;
    if (m_stopping)
        return false;
    m_engineRunning = m_library.Initialize(m_params.engineInitText, m_updater.CurrentDbPath());
    return m_engineRunning;
}

void AvManager::RealTimeFolders(const QString& systemFolder, QString& watched, QString& excluded)
{
    QString folder = systemFolder;
    // Worked example: "E:/SYSTEM" is cut to "E:", gets its separator back and stays "E:\" because
    // it is 3 characters long. "E:/A/B" is cut to "E:/A", becomes "E:/A/" with 5 characters and
    // loses the separator again, giving "E:\A". The excluded folder is the input itself without
    // trailing separators.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    watched = slash < 0 ? folder : folder.left(slash);
    // A drive's root keeps its separator: "E:" alone names no folder.
    if (!watched.endsWith(QLatin1Char('/')))
        watched += QLatin1Char('/');
    if (watched.size() > 3 && watched.endsWith(QLatin1Char('/')))
        watched.chop(1);
    watched.replace(QLatin1Char('/'), QLatin1Char('\\'));
    excluded = folder;
    excluded.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

void AvManager::OnValidAvDbAssured()
{
    // Time passes between the signal and this queued call, so a stop or a switch to disabled in
    // between is honoured here.
    if (m_stopping || m_params.realTimeDisabled)
        return;
    StartRealTime();
}

void AvManager::StartRealTime()
{
    // Two paths lead here, the queued slot and ToggleRealTime. If the user enables real time while
    // the slot is still pending, whichever comes second finds the scanner and does nothing.
    if (m_realTime || m_stopping)
        return;
    m_realTime = new RealTimeScanning::RTScanning();
    // Signals and folders are set before Start, so that no early event is lost and the scanner
    // knows its folders from the beginning.
    ConnectRealTimeSignals();
    QString watched, excluded;
    RealTimeFolders(m_params.systemFolder, watched, excluded);
    m_realTime->SetFolders(watched, excluded);
    m_realTime->Start();
}

void AvManager::StopRealTime()
{
    if (!m_realTime)
        return;
    // The member is cleared first, so IsRealTimeRunning already answers false while the scanner is
    // being deleted. Disconnecting before the delete keeps signals raised during the shutdown from
    // reaching the manager.
    RealTimeScanning::RTScanning* scanner = m_realTime;
    m_realTime = nullptr;
    scanner->disconnect(this);
    delete scanner;
}

void AvManager::ToggleRealTime()
{
    if (m_params.realTimeDisabled)
    {
        m_params.realTimeDisabled = false;
        // Before the engine runs the choice waits for it: its valid database starts real time.
        if (m_engineRunning)
            StartRealTime();
    }
    else
    {
        StopRealTime();
        m_params.realTimeDisabled = true;
    }
}

void AvManager::ConnectRealTimeSignals()
{
    using RealTimeScanning::RTScanning;
    connect(m_realTime, &RTScanning::RTStarted, this, &AvManager::RTStarted, Qt::QueuedConnection);
    connect(m_realTime, &RTScanning::AvError, this, &AvManager::AvError, Qt::DirectConnection);
    connect(m_realTime, &RTScanning::AvError2, this, &AvManager::AvError2, Qt::DirectConnection);
    // A direct relay runs inside the scanner's own emit, so the `action` pointer is handed on
    // before that emit returns. Receivers of the manager's signal are therefore called from the
    // scanner's thread unless their own connection is queued.
    connect(m_realTime, &RTScanning::AskUserFeedback, this, &AvManager::AskUserFeedback,
            Qt::DirectConnection);
    connect(m_realTime, &RTScanning::ScanProgress, this, &AvManager::ScanProgress, Qt::DirectConnection);
    connect(m_realTime, &RTScanning::ScanNotification, this, &AvManager::ScanNotification,
            Qt::DirectConnection);
}

void AvManager::ConnectOnDemandSignals()
{
    using OnDemandScanning::ODScanning;
    connect(m_odScanning, &ODScanning::AvError, this, &AvManager::AvError, Qt::DirectConnection);
    connect(m_odScanning, &ODScanning::AvError2, this, &AvManager::AvError2, Qt::DirectConnection);
    connect(m_odScanning, &ODScanning::AskUserFeedback, this, &AvManager::AskUserFeedback,
            Qt::DirectConnection);
    connect(m_odScanning, &ODScanning::ScanProgress, this, &AvManager::ScanProgress, Qt::DirectConnection);
    connect(m_odScanning, &ODScanning::ScanNotification, this, &AvManager::ScanNotification,
            Qt::DirectConnection);
    connect(m_odScanning, &ODScanning::Started, this, &AvManager::ODStarted, Qt::DirectConnection);
    connect(m_odScanning, &ODScanning::Paused, this, &AvManager::ODPaused, Qt::DirectConnection);
    connect(m_odScanning, &ODScanning::Resumed, this, &AvManager::ODResumed, Qt::DirectConnection);
    // Queued, unlike the others, because OnODStopped gives up the job and must not do so from
    // within the job's own emit.
    connect(m_odScanning, &ODScanning::Stopped, this, &AvManager::OnODStopped, Qt::QueuedConnection);
}

void AvManager::ODStart(QStringList paths)
{
    // The pointer stays set until OnODStopped has run, so a start requested between the end of a
    // scan and that slot is ignored.
    if (m_odScanning || m_stopping)
        return;
    m_odScanning = new OnDemandScanning::ODScanning();
    ConnectOnDemandSignals();
    m_odScanning->Start(paths, m_params.systemFolder);
}

void AvManager::ODPause()
{
    if (m_odScanning)
        m_odScanning->Pause();
}

void AvManager::ODResume()
{
    if (m_odScanning)
        m_odScanning->Resume();
}

void AvManager::ODStop()
{
    // Only asks the job to stop; the job is released later, when its queued Stopped arrives.
    if (m_odScanning)
        m_odScanning->Stop();
}

void AvManager::OnODStopped(bool keepGoing)
{
    if (OnDemandScanning::ODScanning* job = m_odScanning)
    {
        // Cleared before ODStopped is emitted, so a receiver called directly may start the next
        // scan at once. The job itself is deleted later by the event loop.
        m_odScanning = nullptr;
        job->disconnect(this);
        job->deleteLater();
    }
    emit ODStopped(keepGoing);
}

void AvManager::Stop()
{
    // The order matters: the flag bars new starts, then the updater is cancelled so that the wait
    // below need not last for a whole download. The second call, from the destructor, finds
    // nothing left to end.
    m_stopping = true;
    m_updater.Cancel();
    StopRealTime();
    if (m_odScanning)
    {
        m_odScanning->Stop();
        // Its engine instance must be gone before the library is shut down.
        m_odScanning->WaitUntilEnded();
    }
    if (m_thread)
    {
        // The thread may set `m_engineRunning` up to its last moment, so the flag is read only
        // after the wait. By then no scan or update uses the library and it can be shut down.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    if (m_engineRunning)
    {
        m_library.Uninitialize();
        m_engineRunning = false;
    }
}
