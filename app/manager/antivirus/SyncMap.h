// How the signature database on the drive differs from the one the update
// service offers, file by file, and its saved form, syncMap.txt.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <map>

enum SyncState
{
    Unchanged = 0,
    Added = 1,
    Removed = 2,
    Changed = 3,
};

struct SyncEntry
{
    QString prevHash;
    QString currentHash;
    QString newHash;
    QString remoteHash;
    SyncState state = Unchanged;
    bool needDownload = false;
};

// Keys are names relative to a database folder ("version.dat",
// "Plugins/daily.hdb"), ordered by character code.
using SyncMap = std::map<QString, SyncEntry>;

bool ComputeSyncStates(SyncMap& map);
bool IsDbUpToDate(const SyncMap& map);
bool HasFilesToDownload(const SyncMap& map);
bool IsStaleNewFile(const SyncEntry& entry);
// Names the download and the mix leave alone: the engine writes
// "version.dat..." files itself.
bool IsLocalOnlyName(const QString& name);
// A name of the list the updater may write under a database folder: a bare
// file name or one under Plugins/, no "|", no blanks at either end, no ".".
bool IsAcceptableDbName(const QString& name);

// syncMap.txt, written with CR LF through a temporary file renamed over the
// old one; read with CR LF or LF. Paths are program paths.
bool WriteSyncMap(const QString& path, const SyncMap& map);
bool ReadSyncMap(const QString& path, SyncMap& map);
QByteArray FormatSyncMap(const SyncMap& map);
bool ParseSyncMap(const QByteArray& text, SyncMap& map);

enum class UpdateListResult
{
    Ok,
    BadStatus, // line 1 is not "0"
    BadCount,  // line 2 does not give the number of file lines that came
    Canceled,
};

// The update list: line 1 the status, line 2 the number of file lines, lines
// 3 and 4 read past, then "name<separator>md5" lines into remoteHash.
// `statusLine` gets the stripped first line.
UpdateListResult ParseUpdateList(const QByteArray& text, SyncMap& map, QByteArray& statusLine,
                                 const std::atomic<bool>* cancel = nullptr);
