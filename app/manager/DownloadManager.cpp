// Saving finished downloads.
#include "DownloadManager.h"

#include "ErrorLogging.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace AppUtil
{

DownloadManager::DownloadManager() : m_manager(new QNetworkAccessManager(this))
{
    connect(m_manager, &QNetworkAccessManager::finished, this, &DownloadManager::tbmDownloadFinished);
}

DownloadManager::~DownloadManager() = default;

// The target path is read when the reply finishes, not when the request starts. A failed transfer
// is sorted out before the file is opened, so an existing target keeps its content then.
void DownloadManager::tbmDownloadFinished(QNetworkReply* reply)
{
    ErrorLogging* log = ErrorLogging::GetInstance();
    const QString address = reply->url().toString();
    if (reply->error() != QNetworkReply::NoError)
    {
        ErrorLogging::Log(log, L"Download of %s failed: %s\n", address, reply->errorString());
    }
    else
    {
        QFile file(m_target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        {
            ErrorLogging::Log(log, L"Could not open %s for writing: %s\n", m_target, file.errorString());
        }
        else
        {
            const QByteArray data = reply->readAll();
            // A full count from write can still mean bytes held in the buffer, so flush has to
            // succeed as well before the data counts as written, for instance on a full disk.
            const bool written = file.write(data) == data.size() && file.flush();
            file.close();
            // The error is read after close, so a failure while closing also leads to the removal
            // below.
            if (written && file.error() == QFileDevice::NoError)
            {
                ErrorLogging::Log(log, L"Download of %s succeded (saved to %s)\n", address, m_target);
            }
            else
            {
                ErrorLogging::Log(log, L"Could not write %s: %s\n", m_target, file.errorString());
                // A cut file must not pass for the download; only a file we
                // wrote is removed, never a device the target names.
                if (QFileInfo(m_target).isFile())
                    QFile::remove(m_target);
            }
        }
    }
    m_currentDownloads.removeAll(reply);
    // The reply is still emitting its finished signal here, so deletion waits for the event loop.
    reply->deleteLater();
}

} // namespace AppUtil
