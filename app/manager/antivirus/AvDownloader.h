// Fetches the database files the sync map needs into NewDifDb, from a
// cloud-storage container or from the updates server.
#pragma once

#include "AvTypes.h"
#include "SyncMap.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

class HtmlClient;
struct curl_slist;

// " (updating 37.50%)" for 3 of 8.
QString DownloadProgressText(int done, int total);
// A container keeps the plugins at its top; the updates server takes the
// folder in the name as "%7C".
QString RemoteFileName(const QString& name, bool cloud);

class AvDownloader : public QObject
{
    Q_OBJECT

public:
    explicit AvDownloader(QObject* parent = nullptr);
    ~AvDownloader() override;

    bool Download(SyncMap& map, const QString& newDb, const QString& downloadBase, bool cloud);

    // The transfer time-out in seconds; tests lower it.
    int timeoutSeconds = 450;

signals:
    void AvDownloadProgress(const QString& text);
    void AvError(AvErrorId id);

public slots:
    // Any thread: ends the running transfer and every later one.
    void Cancel();

private:
    QStringList BuildDownloadList(const SyncMap& map) const;
    bool OpenTransfer(const QString& downloadBase, bool cloud);
    void CloseTransfer();
    bool DownloadFile(const QString& name, const QString& newDb, const QString& downloadBase, bool cloud,
                      const QString& remoteHash);
    bool FetchToFile(const QString& url, const QString& target, const QString& remoteHash);

    std::atomic<bool> m_cancel{false};
    std::unique_ptr<HtmlClient> m_client;
    curl_slist* m_headers = nullptr;
    std::mutex m_mutex;
};
