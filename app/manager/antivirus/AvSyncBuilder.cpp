// The sync-map builder and the list request with its retries.
#include "AvSyncBuilder.h"

#include "ErrorLogging.h"
#include "HostPath.h"
#include "HtmlClient.h"
#include "Md5.h"

#include <platform/Clock.h>

#include <QDir>

// Gathers in one map what the update service lists and what two local folders hold, so that
// ComputeSyncStates can compare them file by file. Build empties the map, downloads and parses the
// list, then adds the digests of the current and the new folder under the same relative names; the
// first step that fails ends the pass. A cancel may come from another thread: it sets a flag that
// the loops poll and aborts the registered transfer. The lock held here keeps that client alive
// during the abort, since FetchText must take the same lock to unregister it.
void TransferCancel::Cancel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    canceled_ = true;
    if (client_)
        client_->Abort();
}

void TransferCancel::SetClient(HtmlClient* client)
{
    std::lock_guard<std::mutex> lock(mutex_);
    client_ = client;
}

long FetchText(const QString& url, QByteArray& sink, TransferCancel& cancel, int timeoutSeconds)
{
    HtmlClient client(url.toStdWString(), timeoutSeconds);
    cancel.SetClient(&client);
    // This is also the answer when a cancel came before the first attempt.
    long result = HtmlClient::kTransferFailed;
    std::string body;
    for (int attempt = 0; !cancel.IsCanceled(); ++attempt)
    {
        if (attempt > 0)
        {
            platform::Clock::instance().sleepMs(1000);
            // A cancel does not shorten the pause, so it is looked for again before another
            // request goes out.
            if (cancel.IsCanceled())
                break;
        }
        std::string contentType;
        long status = 0;
        // Drops whatever a failed attempt left, so the reply does not follow a fragment.
        body.clear();
        result = client.Send(contentType, body, &status, std::string());
        if (result != HtmlClient::kTransferFailed)
            break;
        if (!client.IsRetryableError())
        {
            // Each way out unregisters the client before it goes out of scope; otherwise a later
            // Cancel would call Abort on a destroyed object.
            cancel.SetClient(nullptr);
            return result;
        }
    }
    cancel.SetClient(nullptr);
    // On a negative result the caller's buffer keeps its old content.
    if (result >= 0)
        sink = QByteArray::fromStdString(body);
    return result;
}

AvSyncBuilder::AvSyncBuilder(SyncMap& map, const QString& currentDb, const QString& newDb,
                             const QString& listUrl, QObject* parent)
    : QObject(parent), m_map(map), m_currentDb(currentDb), m_newDb(newDb), m_listUrl(listUrl)
{
}

void AvSyncBuilder::Cancel()
{
    m_cancel.Cancel();
}

bool AvSyncBuilder::Build()
{
    m_map.clear();
    const bool built = FetchList() && ScanCurrentDb() && ScanNewDb();
    if (!built || m_cancel.IsCanceled())
        return false;
    return ComputeSyncStates(m_map);
}

bool AvSyncBuilder::FetchList()
{
    if (m_cancel.IsCanceled())
        return false;
    QByteArray text;
    const long result = FetchText(m_listUrl, text, m_cancel, listTimeout);
    // Checked before the result, because an aborted transfer also looks like a failure and would
    // tell the user that the server is unreachable.
    if (m_cancel.IsCanceled())
        return false;
    if (result < 0)
    {
        emit ShowBaloon(BALOON_UPDATE_SERVER_UNREACHABLE);
        return false;
    }
    QByteArray status;
    switch (ParseUpdateList(text, m_map, status, &m_cancel.Flag()))
    {
    case UpdateListResult::Ok:
        ErrorLogging::Write(ErrorLogging::GetInstance(), L"TAvUpdater - updateStatus OK", 2);
        return true;
    case UpdateListResult::BadStatus:
        ErrorLogging::Log(ErrorLogging::GetInstance(), L"TAvUpdater - error update status: %hs",
                          status.toStdString());
        return false;
    case UpdateListResult::BadCount:
        ErrorLogging::Write(ErrorLogging::GetInstance(), L"TAvUpdater - update list incomplete", 2);
        return false;
    case UpdateListResult::Canceled:
        return false;
    }
    return false;
}

bool AvSyncBuilder::ScanCurrentDb()
{
    // The prefix is the database folder for both calls, so files of the subfolder keep "Plugins/"
    // in their key. The second call is needed because ScanFolder does not descend into subfolders.
    const QString prefix = m_currentDb + QLatin1Char('/');
    return ScanFolder(m_currentDb, &SyncEntry::currentHash, prefix) &&
           ScanFolder(m_currentDb + QStringLiteral("/Plugins"), &SyncEntry::currentHash, prefix);
}

bool AvSyncBuilder::ScanNewDb()
{
    const QString prefix = m_newDb + QLatin1Char('/');
    return ScanFolder(m_newDb, &SyncEntry::newHash, prefix) &&
           ScanFolder(m_newDb + QStringLiteral("/Plugins"), &SyncEntry::newHash, prefix);
}

bool AvSyncBuilder::ScanFolder(const QString& folder, QString SyncEntry::*target, const QString& prefix)
{
    const QString host = quor::HostPath(folder);
    // With the drive gone there is nothing to compare against: fail rather
    // than report an empty database.
    if (host.isEmpty())
        return false;
    // A folder that does not exist gives an empty list and counts as success.
    const QStringList files = QDir(host).entryList(QDir::Files | QDir::NoSymLinks);
    for (const QString& file : files)
    {
        if (m_cancel.IsCanceled())
            return false;
        const QString path = folder + QLatin1Char('/') + file;
        QString hash;
        // One unreadable file fails the whole pass; skipping it would make it look absent.
        if (!FileMd5(path, hash))
            return false;
        // For the folder "E:/Db/Plugins" and the prefix "E:/Db/", 6 characters are cut and the key
        // is "Plugins/a.dat". A file the list does not name gets a new entry here; `target` picks
        // which of the two hashes is filled.
        m_map[path.mid(prefix.size())].*target = hash;
    }
    return true;
}
