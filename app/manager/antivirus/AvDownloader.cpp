// The download of database files over one persistent connection.
#include "AvDownloader.h"

#include "AvFileOps.h"
#include "HostPath.h"
#include "HtmlClient.h"
#include "Md5.h"

#include <platform/Clock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <curl/curl.h>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace
{

// Writes `body` to `path` (created or truncated); the errno of the failing
// open, write or close is left in errno.
bool WriteBody(const QString& path, const std::string& body)
{
    const QString host = quor::HostPath(path);
    if (host.isEmpty())
    {
        // DownloadFile looks at errno after a failure, so a path without a host path gets a
        // definite value too, one for which no AvError is emitted.
        errno = ENOENT;
        return false;
    }
    const QByteArray name = QFile::encodeName(host);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    // write may take fewer bytes than offered: of 10 bytes with 6 taken, the next call starts at
    // offset 6 with 4 left.
    while (written < body.size())
    {
        const ssize_t n = ::write(fd, body.data() + written, body.size() - written);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // close can overwrite errno, and the caller needs the reason the write failed.
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    // Some file systems report a full disk or quota only at close, so its result counts as well.
    return ::close(fd) == 0;
}

} // namespace

QString DownloadProgressText(int done, int total)
{
    // An empty map gives 0.00 instead of a division by zero.
    const double percent = total > 0 ? done * 100.0 / total : 0.0;
    return QStringLiteral(" (updating %1%)").arg(percent, 0, 'f', 2);
}

QString RemoteFileName(const QString& name, bool cloud)
{
    if (cloud)
        return name.startsWith(QLatin1String("Plugins/")) ? name.mid(8) : name;
    QString remote = name;
    return remote.replace(QLatin1Char('/'), QLatin1String("%7C"));
}

AvDownloader::AvDownloader(QObject* parent) : QObject(parent) {}

AvDownloader::~AvDownloader()
{
    CloseTransfer();
}

void AvDownloader::Cancel()
{
    // OpenTransfer creates the client under this same lock and then looks at the flag, so a cancel
    // is either seen there or finds a client to abort. Nothing resets the flag, so the object
    // cannot download again.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancel = true;
    if (m_client)
        m_client->Abort();
}

QStringList AvDownloader::BuildDownloadList(const SyncMap& map) const
{
    QStringList names;
    // The names become part of the URL and of the path below the new database folder, so
    // unacceptable ones are dropped here. They stay in the map's size and thus count as done in
    // the progress.
    for (const auto& item : map)
        if (item.second.needDownload && !IsLocalOnlyName(item.first) && IsAcceptableDbName(item.first))
            names << item.first;
    std::shuffle(names.begin(), names.end(), std::mt19937(std::random_device()()));
    return names;
}

bool AvDownloader::Download(SyncMap& map, const QString& newDb, const QString& downloadBase, bool cloud)
{
    const QStringList names = BuildDownloadList(map);
    const int total = static_cast<int>(map.size());
    // Entries that are not fetched count as done from the start: with 8 in the map and 5 to fetch,
    // done begins at 3 and the first file brings it to 4, shown as 50.00%.
    int done = total - names.size();
    bool fetched = OpenTransfer(downloadBase, cloud);
    if (!fetched)
        return false;
    // Opening a file for writing creates no folders. This makes the new database folder and its
    // Plugins folder in one call, before the first file needs either.
    if (const QString host = quor::HostPath(newDb + QStringLiteral("/Plugins")); !host.isEmpty())
        QDir().mkpath(host);
    for (const QString& name : names)
    {
        if (m_cancel)
        {
            emit AvDownloadProgress(QString());
            fetched = false;
            break;
        }
        if (!DownloadFile(name, newDb, downloadBase, cloud, map[name].remoteHash))
        {
            fetched = false;
            break;
        }
        ++done;
        emit AvDownloadProgress(DownloadProgressText(done, total));
    }
    CloseTransfer();
    emit AvDownloadProgress(QString());
    return fetched;
}

bool AvDownloader::OpenTransfer(const QString& downloadBase, bool cloud)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_client = std::make_unique<HtmlClient>(downloadBase.toStdWString(), timeoutSeconds);
    m_headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
    // The storage token belongs to the container only, never to the updates server.
    const std::string token = cloud ? HtmlClient::GetDownloadHeader() : std::string();
    if (m_headers && !token.empty())
        m_headers = curl_slist_append(m_headers, token.c_str());
    if (m_cancel)
        m_client->Abort();
    // Download returns at once when this fails, without CloseTransfer, so the client and the
    // header list are released here.
    if (!m_headers || !m_client->InitCurlHandle(m_headers, false))
    {
        m_client.reset();
        curl_slist_free_all(m_headers);
        m_headers = nullptr;
        return false;
    }
    return true;
}

void AvDownloader::CloseTransfer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The handle goes before the list because libcurl does not copy a header list set on it. A
    // second call, as from the destructor after a finished download, finds both null and does
    // nothing.
    if (m_client)
        m_client->CleanupCurlHandle();
    m_client.reset();
    curl_slist_free_all(m_headers);
    m_headers = nullptr;
}

bool AvDownloader::DownloadFile(const QString& name, const QString& newDb, const QString& downloadBase,
                                bool cloud, const QString& remoteHash)
{
    const QString url =
        downloadBase + QLatin1Char('/') + RemoteFileName(name, cloud) + QStringLiteral(".upd");
    const QString target = newDb + QLatin1Char('/') + name;
    // FetchToFile leaves a write error's errno behind; starting from 0 keeps an older value from
    // being reported as a write-protected or full drive.
    errno = 0;
    if (FetchToFile(url, target, remoteHash))
        return true;
    if (errno == EROFS)
        emit AvError(AV_ERR_WRITE_PROTECTED);
    else if (errno == ENOSPC || errno == EDQUOT)
        emit AvError(AV_ERR_DEVICE_FULL);
    return false;
}

bool AvDownloader::FetchToFile(const QString& url, const QString& target, const QString& remoteHash)
{
    if (!m_client)
        return false;
    const std::string address = url.toStdString();
    std::string body;
    // There is no limit on attempts: a retryable error is tried again after a one-second pause,
    // until the transfer succeeds, fails for good or is cancelled.
    for (int attempt = 0;; ++attempt)
    {
        if (m_cancel)
            return false;
        if (attempt > 0)
        {
            platform::Clock::instance().sleepMs(1000);
            if (m_cancel)
                return false;
        }
        std::string headers;
        body.clear();
        long status = 400;
        if (m_client->PerformGet(address, headers, body, status))
            break;
        if (!m_client->IsRetryableError())
        {
            // A failed transfer is no drive error, whatever errno the network calls left.
            errno = 0;
            return false;
        }
    }
    if (!WriteBody(target, body))
        return false;
    errno = 0;
    if (Md5::Digest(body.data(), body.size()) == remoteHash)
        return true;
    // Gone at once: a file that matches the next list would otherwise count
    // as fetched, and a pass with nothing left to fetch never marks the
    // download whole.
    RemoveFile(target);
    errno = 0;
    return false;
}
