// The mix of a downloaded update into the database and its rollback.
#include "AvSyncMixer.h"

#include "AvFileOps.h"
#include "HostPath.h"
#include "Md5.h"

#include <QDir>
#include <QFileInfo>

namespace
{

bool Exists(const QString& path)
{
    const QString host = quor::HostPath(path);
    return !host.isEmpty() && QFileInfo::exists(host);
}

bool IsIncoming(SyncState state)
{
    return state == Added || state == Changed;
}

bool IsOutgoing(SyncState state)
{
    return state == Removed || state == Changed;
}

} // namespace

AvSyncMixer::AvSyncMixer(SyncMap& map, const QString& currentDb, const QString& newDb, const QString& prevDb,
                         QObject* parent)
    : QObject(parent), m_map(map), m_currentDb(currentDb), m_newDb(newDb), m_prevDb(prevDb)
{
}

QString AvSyncMixer::In(const QString& folder, const QString& name) const
{
    return folder + QLatin1Char('/') + name;
}

void AvSyncMixer::Moved() const
{
    if (onMove)
        onMove();
}

bool AvSyncMixer::Mix(bool resume)
{
    EnsureFolders();
    const bool mixed = BackupOutgoing(resume) && ApplyIncoming(resume);
    ClearFolder(m_newDb, false);
    return mixed;
}

bool AvSyncMixer::Rollback()
{
    ReturnIncoming();
    return RestoreOutgoing();
}

void AvSyncMixer::ClearAll()
{
    ClearFolder(m_prevDb, false);
    ClearFolder(m_currentDb, false);
    ClearFolder(m_newDb, false);
}

void AvSyncMixer::EnsureFolders()
{
    for (const QString& folder : {m_currentDb, m_newDb, m_prevDb})
    {
        const QString host = quor::HostPath(folder + QStringLiteral("/Plugins"));
        if (!host.isEmpty())
            QDir().mkpath(host);
    }
}

bool AvSyncMixer::BackupOutgoing(bool resume)
{
    if (!resume && !ClearFolder(m_prevDb, false))
        return false;
    if (onMovesStarting)
        onMovesStarting();
    for (const auto& item : m_map)
    {
        if (!IsOutgoing(item.second.state) || IsLocalOnlyName(item.first))
            continue;
        const QString from = In(m_currentDb, item.first);
        const QString to = In(m_prevDb, item.first);
        // Saved by the mix that was cut short.
        if (resume && Exists(to))
            continue;
        // Nothing to keep for a file the database no longer holds.
        if (item.second.state == Removed && !Exists(from))
            continue;
        if (!RenameFile(from, to))
            return false;
        Moved();
    }
    return true;
}

bool AvSyncMixer::ApplyIncoming(bool resume)
{
    for (const auto& item : m_map)
    {
        if (IsLocalOnlyName(item.first))
            continue;
        const QString current = In(m_currentDb, item.first);
        if (IsIncoming(item.second.state))
        {
            const QString incoming = In(m_newDb, item.first);
            // Moved in by the mix that was cut short.
            if (resume && !Exists(incoming) && Exists(current))
                continue;
            if (!RenameFile(incoming, current))
                return false;
            Moved();
        }
        else if (item.second.state == Removed && Exists(current))
        {
            if (!RemoveFile(current))
                return false;
            Moved();
        }
    }
    return true;
}

bool AvSyncMixer::ReturnIncoming()
{
    bool returned = true;
    for (const auto& item : m_map)
    {
        if (IsLocalOnlyName(item.first))
            continue;
        if (!IsIncoming(item.second.state))
            continue;
        // A mix cut before this entry left the old file in place: it stays.
        // (A Removed file still there was never taken out either.)
        const QString current = In(m_currentDb, item.first);
        QString hash;
        if (item.second.state == Changed && FileMd5(current, hash) && hash == item.second.currentHash)
            continue;
        returned = RenameFile(current, In(m_newDb, item.first)) && returned;
    }
    return returned;
}

bool AvSyncMixer::RestoreOutgoing()
{
    bool restored = true;
    for (const auto& item : m_map)
    {
        if (!IsOutgoing(item.second.state) || IsLocalOnlyName(item.first))
            continue;
        const QString saved = In(m_prevDb, item.first);
        // A Removed entry the mix found no file for left nothing to bring back.
        if (item.second.state == Removed && !Exists(saved))
            continue;
        restored = RenameFile(saved, In(m_currentDb, item.first)) && restored;
    }
    return restored;
}
