// The signature-database update: folder states, passes, mix, restore, reset.
#include "AvUpdater.h"

#include "AvDownloader.h"
#include "AvFileOps.h"
#include "AvSyncBuilder.h"
#include "AvSyncMixer.h"
#include "ErrorLogging.h"
#include "HostPath.h"
#include "HtmlClient.h"

#include <platform/Clock.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#ifndef TBM_UPDATES_HOST
// Keeps the signature database in three folders under one root and takes it through sync map,
// download and mix, with each folder's state in avdb.ini so that a later start can carry on.
// UpdateDatabase finishes a marked mix, downloads when the current database is not complete, then
// mixes in a complete download. DelayedUpdate only downloads and leaves the mix to a later
// UpdateDatabase. Init has to come first, since paths and addresses are built from its values.
// Cancel raises a flag the steps poll and stops the object registered under the mutex.
#define TBM_UPDATES_HOST "avupdates.tovarel.example"
#endif

const char* const AvUpdater::kBuiltInUpdatesHost = TBM_UPDATES_HOST;

QString AvUpdater::BuiltInBaseUrl()
{
    return QStringLiteral("https://") + QLatin1String(kBuiltInUpdatesHost) + QStringLiteral(":443");
}

const QString AvUpdater::kCurrentDb = QStringLiteral("AvCurrentDb");
const QString AvUpdater::kNewDb = QStringLiteral("NewDifDb");
const QString AvUpdater::kPrevDb = QStringLiteral("PrevDifDb");

namespace
{

const QString kGroup = QStringLiteral("AvDb");
// Set while a mix moves files: a start that finds it finishes that mix.
const QString kMixKey = QStringLiteral("Mixing");

// Keeps the low 16 bits and pads to four lower-case digits: 171 gives "00ab" and -1 gives "ffff".
QString Hex4(int value)
{
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0'));
}

// Text from the drive or the caller goes into the path percent-encoded.
QString PathPart(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

void Log(const wchar_t* text)
{
    ErrorLogging::Write(ErrorLogging::GetInstance(), text, 2);
}

// Registers the running object for a cancel and forgets it on scope exit.
template <typename T> class Running
{
public:
    // The slot is held by reference and the object is not owned. Declare the object before its
    // Running: locals die in reverse order, so the slot is null again before the object is gone.
    Running(std::mutex& mutex, T*& slot, T* object) : mutex_(mutex), slot_(slot)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slot_ = object;
    }
    ~Running()
    {
        // Cancel holds this mutex while it uses the object, so the lock makes the scope exit wait
        // until such a call is over.
        std::lock_guard<std::mutex> lock(mutex_);
        slot_ = nullptr;
    }

private:
    std::mutex& mutex_;
    T*& slot_;
};

} // namespace

QString AvDbStateText(AvDbState state)
{
    switch (state)
    {
    case AvDbIncomplete:
        return QStringLiteral("Incomplete");
    case AvDbComplete:
        return QStringLiteral("Complete");
    default:
        return QStringLiteral("Empty");
    }
}

// Missing or unknown text reads as Empty, so a key that was never written means a folder without a
// database.
AvDbState ParseAvDbState(const QString& text)
{
    if (text == QLatin1String("Incomplete"))
        return AvDbIncomplete;
    if (text == QLatin1String("Complete"))
        return AvDbComplete;
    return AvDbEmpty;
}

AvUpdater::AvUpdater(QObject* parent) : QObject(parent) {}

AvUpdater::~AvUpdater()
{
    m_cancel = true;
}

void AvUpdater::Init(const QString& root, const QString& baseUrl, int vendorId, int productId,
                     const QString& serial, const QString& keyText, bool offline, bool updatesDisabled)
{
    m_root = root;
    const QString base = baseUrl.isEmpty() ? BuiltInBaseUrl() : baseUrl;
    // The addresses built later add their own slash after the base, so one at its end is cut off
    // here.
    m_baseUrl = base.endsWith(QLatin1Char('/')) ? base.left(base.size() - 1) : base;
    m_vendorId = vendorId;
    m_productId = productId;
    m_serial = serial;
    m_keyText = keyText;
    m_offline = offline;
    m_updatesDisabled = updatesDisabled;
}

void AvUpdater::Cancel()
{
    // The flag is raised before the lock is taken. A step registers its object under the same
    // mutex and tests the flag afterwards, so either this call finds the object or the step sees
    // the flag.
    m_cancel = true;
    {
        std::lock_guard<std::mutex> lock(m_runningMutex);
        if (m_builder)
            m_builder->Cancel();
        if (m_downloader)
            m_downloader->Cancel();
        if (m_resolver)
            m_resolver->Abort();
    }
    // Emitted after the lock is released, so a directly connected slot can call back into this
    // object without blocking on the mutex.
    emit PrivateCanceling();
}

QString AvUpdater::CurrentDbPath() const
{
    return QStringLiteral("%1/%2").arg(m_root, kCurrentDb);
}

QString AvUpdater::NewDbPath() const
{
    return QStringLiteral("%1/%2").arg(m_root, kNewDb);
}

QString AvUpdater::PrevDbPath() const
{
    return QStringLiteral("%1/%2").arg(m_root, kPrevDb);
}

QString AvUpdater::SettingsPath() const
{
    return m_root + QStringLiteral("/avdb.ini");
}

QString AvUpdater::SyncMapPath() const
{
    return m_root + QStringLiteral("/syncMap.txt");
}

QString AvUpdater::UpdateListUrl() const
{
    // All values go into one arg call, which fills the markers in a single pass. In chained calls
    // an encoded serial such as "a%2Fb" would itself look like it holds the marker %2. An empty
    // key is sent as "null".
    return QStringLiteral("%1/online.php/antiv/update/vid/%2/pid/%3/sn/%4/tkey/%5")
        .arg(m_baseUrl, Hex4(m_vendorId), Hex4(m_productId), PathPart(m_serial),
             m_keyText.isEmpty() ? QStringLiteral("null") : PathPart(m_keyText));
}

QString AvUpdater::FileBaseUrl() const
{
    return QStringLiteral("%1/online.php/antiv/file/vid/%2/pid/%3/sn/%4/get")
        .arg(m_baseUrl, Hex4(m_vendorId), Hex4(m_productId), PathPart(m_serial));
}

// ---- avdb.ini ----

AvDbState AvUpdater::ReadState(const QString& folder) const
{
    const QString host = quor::HostPath(SettingsPath());
    if (host.isEmpty())
        return AvDbEmpty;
    QSettings settings(host, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    return ParseAvDbState(settings.value(folder).toString());
}

bool AvUpdater::WriteState(const QString& folder, AvDbState state) const
{
    const QString host = quor::HostPath(SettingsPath());
    if (host.isEmpty())
        return false;
    QSettings settings(host, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    settings.setValue(folder, AvDbStateText(state));
    settings.endGroup();
    // Writes the file now, so that status() can report a failed write. Without it the write would
    // come in the destructor, after the result was returned.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool AvUpdater::IsMixMarked() const
{
    const QString host = quor::HostPath(SettingsPath());
    if (host.isEmpty())
        return false;
    QSettings settings(host, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    return settings.value(kMixKey).toString() == QLatin1String("true");
}

bool AvUpdater::WriteMixEnd(AvDbState current, AvDbState prev)
{
    // One write: the states and the end of the mark land together or not at all.
    const QString host = quor::HostPath(SettingsPath());
    if (host.isEmpty())
        return false;
    QSettings settings(host, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    settings.setValue(kNewDb, AvDbStateText(AvDbEmpty));
    settings.setValue(kCurrentDb, AvDbStateText(current));
    settings.setValue(kPrevDb, AvDbStateText(prev));
    settings.remove(kMixKey);
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// ---- folders ----

bool AvUpdater::PrepareFolders()
{
    const QString settings = quor::HostPath(SettingsPath());
    if (settings.isEmpty())
        return false;
    // An existing avdb.ini means the three-folder layout is in use, so the older layout is looked
    // for only without one.
    if (QFileInfo::exists(settings))
        return true;
    const QString plugins = quor::HostPath(m_root + QStringLiteral("/Plugins"));
    if (QFileInfo(plugins).isDir())
    {
        if (!MigrateOldLayout())
        {
            Log(L"AvUpdater::PrepareFolders - moving the older database failed");
            return false;
        }
        // The first state creates avdb.ini, so it is written only after the move succeeded. After
        // a failed move there is still no file, and the next start looks for the older layout
        // again.
        WriteState(kCurrentDb, AvDbComplete);
        WriteState(kNewDb, AvDbEmpty);
        WriteState(kPrevDb, AvDbEmpty);
        return true;
    }
    WriteState(kCurrentDb, AvDbEmpty);
    WriteState(kNewDb, AvDbEmpty);
    WriteState(kPrevDb, AvDbEmpty);
    return true;
}

bool AvUpdater::MigrateOldLayout()
{
    // The older database is Plugins and the files beside it; other folders
    // under the root (the scan log's among them) stay where they are.
    const QString host = quor::HostPath(m_root);
    const QString target = CurrentDbPath();
    const QString hostTarget = quor::HostPath(target);
    if (host.isEmpty() || hostTarget.isEmpty() || !QDir().mkpath(hostTarget))
        return false;
    const QFileInfoList entries = QDir(host).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries)
    {
        const QString name = entry.fileName();
        // This also passes over AvCurrentDb, the target folder created just above in the same
        // root.
        if (entry.isDir() && name != QLatin1String("Plugins"))
            continue;
        if (name == QLatin1String("syncMap.txt"))
            continue;
        if (!RenameFile(m_root + QLatin1Char('/') + name, target + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

// ---- the update ----

bool AvUpdater::UpdateDatabase()
{
    if (!PrepareFolders())
        return false;
    // Comes before any state is read: a marked mix may have moved only part of the files, so the
    // states do not yet describe the folders. The result of the resumed mix is not tested, because
    // the states read below decide how to go on.
    if (IsMixMarked())
    {
        Log(L"AvUpdater::UpdateDatabase - finishing a mix that was cut short");
        MixDatabase(true);
    }
    if (ReadState(kCurrentDb) != AvDbComplete)
    {
        if (m_offline)
        {
            emit AvError(AV_ERR_OFFLINE);
            return false;
        }
        if (m_updatesDisabled)
        {
            emit AvError(AV_ERR_UPDATES_DISABLED);
            return false;
        }
        // DelayedUpdate returns at once when this is set, so the server is not asked twice in one
        // run.
        m_noDelayedUpdate = true;
        if (!RunUpdate(false))
            return false;
    }
    if (m_offline || m_updatesDisabled)
        m_noDelayedUpdate = true;
    if (ReadState(kNewDb) == AvDbComplete && !MixDatabase(false))
        // The mix was undone and its download dropped: the database it left
        // is the one to start on.
        return ReadState(kCurrentDb) == AvDbComplete;
    return true;
}

bool AvUpdater::DelayedUpdate()
{
    if (m_noDelayedUpdate)
        return false;
    // Thirty sleeps of 1000 ms rather than one long one, so a cancel is noticed within about a
    // second. The wait blocks the calling thread.
    for (int i = 0; i < 30; ++i)
    {
        platform::Clock::instance().sleepMs(1000);
        if (m_cancel)
            return false;
    }
    return RunUpdate(true);
}

// The delayed argument changes only which balloons are shown; the steps are the same for both
// callers.
bool AvUpdater::RunUpdate(bool delayed)
{
    emit ShowBaloon(delayed ? BALOON_CHECKING_FOR_UPDATES : BALOON_DB_DOWNLOADING);
    if (!BuildSyncMap())
        return false;
    if (m_cancel)
        return false;
    RemoveStaleNewFiles();
    if (IsDbUpToDate(m_syncMap))
    {
        emit ShowBaloon(BALOON_ALREADY_UP_TO_DATE);
        return true;
    }
    if (m_cancel)
        return false;
    if (!HasFilesToDownload(m_syncMap))
        return true;
    // Written before the first file arrives: UpdateDatabase mixes only a Complete folder, so a
    // download cut short from here on is not mixed in.
    WriteState(kNewDb, AvDbIncomplete);
    if (m_cancel)
        return false;
    if (!DownloadNewFiles())
        return false;
    FinishDownload(delayed);
    return true;
}

void AvUpdater::FinishDownload(bool delayed)
{
    WriteState(kNewDb, AvDbComplete);
    emit NewAvDbDownloaded();
    if (delayed)
        emit ShowBaloon(BALOON_NOW_UP_TO_DATE);
}

bool AvUpdater::BuildSyncMap()
{
    AvSyncBuilder builder(m_syncMap, CurrentDbPath(), NewDbPath(), UpdateListUrl());
    builder.listTimeout = listTimeout;
    connect(&builder, &AvSyncBuilder::ShowBaloon, this, &AvUpdater::ShowBaloon, Qt::DirectConnection);
    Running<AvSyncBuilder> running(m_runningMutex, m_builder, &builder);
    if (m_cancel)
        return false;
    if (!builder.Build())
        return false;
    // The map is saved because a mix in a later run starts with an empty m_syncMap and has to read
    // it back from this file.
    if (!WriteSyncMap(SyncMapPath(), m_syncMap))
    {
        Log(L"AvUpdater::BuildSyncMap - syncMap.txt not written");
        return false;
    }
    return true;
}

void AvUpdater::RemoveStaleNewFiles()
{
    // A name becomes part of a path to delete, so it has to pass IsAcceptableDbName first. A file
    // that cannot be removed does not stop the update.
    for (const auto& item : m_syncMap)
        if (IsStaleNewFile(item.second) && IsAcceptableDbName(item.first))
            RemoveFile(NewDbPath() + QLatin1Char('/') + item.first);
}

void AvUpdater::ResolveDownloadBase()
{
    // A base once set is kept, the fallback included, so the storage query runs at most once for
    // each updater.
    if (!m_downloadBase.isEmpty())
        return;
    HtmlClient client(std::wstring(), resolveTimeout);
    {
        std::lock_guard<std::mutex> lock(m_runningMutex);
        m_resolver = &client;
        // A Cancel that came before the registration found no resolver to stop, so the abort is
        // made up for here, before the query starts.
        if (m_cancel)
            client.Abort();
    }
    std::string url;
    const HRESULT result = client.ResolveCloudContainerUrl(0, url);
    {
        std::lock_guard<std::mutex> lock(m_runningMutex);
        m_resolver = nullptr;
    }
    // A failed storage query can answer a positive transfer code and no
    // address: only success with an address names a container.
    if (result == 0 && !url.empty())
    {
        m_downloadBase = QString::fromStdString(url);
        m_cloud = true;
    }
    else
    {
        m_downloadBase = FileBaseUrl();
        m_cloud = false;
    }
}

bool AvUpdater::DownloadNewFiles()
{
    // mkpath also creates missing parents, so this one call makes both NewDifDb and its Plugins
    // folder.
    if (const QString host = quor::HostPath(NewDbPath() + QStringLiteral("/Plugins")); !host.isEmpty())
        QDir().mkpath(host);
    ResolveDownloadBase();
    if (m_cancel)
        return false;
    qRegisterMetaType<AvErrorId>("AvErrorId");
    AvDownloader downloader;
    downloader.timeoutSeconds = downloadTimeout;
    connect(&downloader, &AvDownloader::AvDownloadProgress, this, &AvUpdater::AvDownloadProgress,
            Qt::DirectConnection);
    connect(&downloader, &AvDownloader::AvError, this, &AvUpdater::AvError, Qt::DirectConnection);
    Running<AvDownloader> running(m_runningMutex, m_downloader, &downloader);
    if (m_cancel)
        return false;
    return downloader.Download(m_syncMap, NewDbPath(), m_downloadBase, m_cloud);
}

// ---- mix, restore, reset ----

bool AvUpdater::MixDatabase(bool resume)
{
    // After a download in this run the map is still in memory; otherwise it comes from the saved
    // file. Without it the mixer could not tell which files to add, replace or remove.
    if (m_syncMap.empty() && !ReadSyncMap(SyncMapPath(), m_syncMap))
    {
        Log(L"AvUpdater::MixDatabase - syncMap.txt unreadable, the download is dropped");
        m_syncMap.clear();
        DropNewDownload();
        return false;
    }
    AvSyncMixer mixer(m_syncMap, CurrentDbPath(), NewDbPath(), PrevDbPath());
    // Runs just before the first move. The local QSettings writes its change when it is destroyed
    // at the end of the lambda, so the mark is stored before any file changes place.
    mixer.onMovesStarting = [this]
    {
        const QString host = quor::HostPath(SettingsPath());
        if (host.isEmpty())
            return;
        QSettings settings(host, QSettings::IniFormat);
        settings.beginGroup(kGroup);
        settings.setValue(kMixKey, QStringLiteral("true"));
    };
    int moves = 0;
    if (onMixMove)
        mixer.onMove = [this, &moves] { onMixMove(++moves); };
    if (mixer.Mix(resume))
    {
        // Both states are read before WriteMixEnd overwrites them, because they move on with the
        // files. On a first install New is Complete and Current is Empty, which become Current
        // Complete, Prev Empty and New Empty.
        const AvDbState newer = ReadState(kNewDb);
        const AvDbState current = ReadState(kCurrentDb);
        WriteMixEnd(newer, current);
        m_mixedThisRun = true;
        return true;
    }
    Log(L"AvUpdater::MixDatabase - the mix failed and is undone");
    // The rollback goes first: it moves the incoming files back to NewDifDb, where DropNewDownload
    // then deletes them. In the other order they would be left behind.
    mixer.Rollback();
    DropNewDownload();
    return false;
}

void AvUpdater::DropNewDownload()
{
    // Mixing the same download again would fail the same way at every start.
    ClearFolder(NewDbPath(), false);
    const QString host = quor::HostPath(SettingsPath());
    if (host.isEmpty())
        return;
    QSettings settings(host, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    settings.setValue(kNewDb, AvDbStateText(AvDbEmpty));
    // With the mark gone, the next start does not try to resume a mix whose files were just
    // deleted.
    settings.remove(kMixKey);
}

void AvUpdater::RestorePreviousDatabase()
{
    // Files are moved back only if this run mixed them in; otherwise only the states below change.
    // The flag is cleared so that a second call does not roll back again.
    if (m_mixedThisRun)
    {
        AvSyncMixer mixer(m_syncMap, CurrentDbPath(), NewDbPath(), PrevDbPath());
        mixer.Rollback();
        m_mixedThisRun = false;
    }
    WriteState(kPrevDb, AvDbEmpty);
    // Incomplete keeps UpdateDatabase from mixing the returned files straight back in at the next
    // start.
    WriteState(kNewDb, AvDbIncomplete);
    WriteState(kCurrentDb, AvDbComplete);
}

void AvUpdater::ResetDatabase()
{
    // The states go to Empty before any file is deleted, so a reset cut short does not leave a
    // half-deleted folder listed as Complete.
    WriteState(kCurrentDb, AvDbEmpty);
    WriteState(kNewDb, AvDbEmpty);
    WriteState(kPrevDb, AvDbEmpty);
    m_syncMap.clear();
    m_mixedThisRun = false;
    // ClearAll works on the folder paths alone, so the map emptied above does not matter to it.
    AvSyncMixer mixer(m_syncMap, CurrentDbPath(), NewDbPath(), PrevDbPath());
    mixer.ClearAll();
}
