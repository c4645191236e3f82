// Builds the sync map for one update pass: the service's list, then the
// digests of the files in AvCurrentDb and NewDifDb.
#pragma once

#include "AvTypes.h"
#include "SyncMap.h"

#include <QObject>

#include <atomic>
#include <mutex>
#include <string>

class HtmlClient;

// The transfer a cancel must end: the flag the loops poll and the client
// whose transfer is running, if any.
class TransferCancel
{
public:
    void Cancel();
    bool IsCanceled() const { return canceled_.load(); }
    const std::atomic<bool>& Flag() const { return canceled_; }
    // The running client; null when none. Aborts at once after a cancel.
    void SetClient(HtmlClient* client);

private:
    std::atomic<bool> canceled_{false};
    std::mutex mutex_;
    HtmlClient* client_ = nullptr;
};

// POSTs an empty body to `url` until a reply or a non-retryable failure,
// pausing a second between attempts; only a cancel ends the retries.
long FetchText(const QString& url, QByteArray& sink, TransferCancel& cancel, int timeoutSeconds = 450);

class AvSyncBuilder : public QObject
{
    Q_OBJECT

public:
    AvSyncBuilder(SyncMap& map, const QString& currentDb, const QString& newDb, const QString& listUrl,
                  QObject* parent = nullptr);

    bool Build();
    bool FetchList();
    bool ScanCurrentDb();
    bool ScanNewDb();

    // The list request's time-out in seconds; tests lower it.
    int listTimeout = 450;

signals:
    void ShowBaloon(AvBaloonMsgId id);

public slots:
    void Cancel();

private:
    bool ScanFolder(const QString& folder, QString SyncEntry::*target, const QString& prefix);

    SyncMap& m_map;
    QString m_currentDb;
    QString m_newDb;
    QString m_listUrl;
    TransferCancel m_cancel;
};
