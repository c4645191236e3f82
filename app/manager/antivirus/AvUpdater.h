// Keeps the engine's signature database on the secure partition current: the
// database in three sibling folders with their states in avdb.ini, update
// passes over the sync map, the mix of a finished download, the restore of
// the previous files and the reset.
#pragma once

#include "AvTypes.h"
#include "SyncMap.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

enum AvDbState
{
    AvDbEmpty = 0,
    AvDbIncomplete = 1,
    AvDbComplete = 2,
};

// "Empty", "Incomplete", "Complete"; exactly the last two read back as
// themselves, any other text as Empty.
QString AvDbStateText(AvDbState state);
AvDbState ParseAvDbState(const QString& text);

class AvSyncBuilder;
class AvDownloader;
class HtmlClient;

class AvUpdater : public QObject
{
    Q_OBJECT

public:
    explicit AvUpdater(QObject* parent = nullptr);
    ~AvUpdater() override;

    // The update service's host when the drive names none (UPDATES_URL empty),
    // and its base address "https://" host ":443". Init takes that base for
    // an empty one.
    static const char* const kBuiltInUpdatesHost;
    static QString BuiltInBaseUrl();

    void Init(const QString& root, const QString& baseUrl, int vendorId, int productId, const QString& serial,
              const QString& keyText, bool offline, bool updatesDisabled);

    // True when the engine may start on CurrentDbPath.
    bool UpdateDatabase();
    // After 30 s, one more pass while the engine runs; its download waits in
    // NewDifDb for the next start.
    bool DelayedUpdate();
    // Undoes the mix of this run (nothing when none succeeded) and marks the
    // folders Complete, Incomplete, Empty.
    void RestorePreviousDatabase();
    void ResetDatabase();

    QString CurrentDbPath() const;
    QString NewDbPath() const;
    QString PrevDbPath() const;
    QString UpdateListUrl() const;
    QString FileBaseUrl() const;

    // Whether a mix succeeded on this object: only then is there something to restore.
    bool MixedThisRun() const { return m_mixedThisRun; }

    // The folder states in avdb.ini; a write that fails is ignored by the
    // update, as the states are written again by the next pass.
    AvDbState ReadState(const QString& folder) const;
    bool WriteState(const QString& folder, AvDbState state) const;
    // The mark around a mix: set before its first move, cleared with the
    // states that record its end. Set at a start means a mix was cut short.
    bool IsMixMarked() const;

    // Time-outs in seconds of the list request, the downloads and the
    // storage query; tests lower them.
    int listTimeout = 450;
    int downloadTimeout = 450;
    int resolveTimeout = 30;
    // Called after each move of a mix, with the number of moves so far; tests
    // end the process there.
    std::function<void(int)> onMixMove;

    static const QString kCurrentDb;
    static const QString kNewDb;
    static const QString kPrevDb;

signals:
    void ShowBaloon(AvBaloonMsgId id);
    void AvDownloadProgress(QString text);
    void AvError(AvErrorId id);
    void NewAvDbDownloaded();
    void PrivateCanceling();

public slots:
    // Any thread: stops the running pass or wait at its next check and ends a
    // running transfer; never undone.
    void Cancel();

private:
    bool PrepareFolders();
    bool MigrateOldLayout();
    bool RunUpdate(bool delayed);
    bool BuildSyncMap();
    void RemoveStaleNewFiles();
    bool DownloadNewFiles();
    void FinishDownload(bool delayed);
    void ResolveDownloadBase();
    bool MixDatabase(bool resume);
    void DropNewDownload();
    bool WriteMixEnd(AvDbState current, AvDbState prev);
    QString SettingsPath() const;
    QString SyncMapPath() const;

    QString m_root;
    int m_vendorId = 0;
    int m_productId = 0;
    QString m_serial;
    QString m_keyText;
    QString m_baseUrl;
    bool m_offline = false;
    bool m_updatesDisabled = false;
    std::atomic<bool> m_cancel{false};
    SyncMap m_syncMap;
    QString m_downloadBase;
    bool m_cloud = false;
    bool m_noDelayedUpdate = false;
    bool m_mixedThisRun = false;

    // The running builder, downloader or storage query a cancel must reach.
    std::mutex m_runningMutex;
    AvSyncBuilder* m_builder = nullptr;
    AvDownloader* m_downloader = nullptr;
    HtmlClient* m_resolver = nullptr;
};
