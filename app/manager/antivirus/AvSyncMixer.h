// Moves database files between AvCurrentDb, NewDifDb and PrevDifDb by the
// states of the sync map, and undoes such a move.
#pragma once

#include "SyncMap.h"

#include <QObject>

#include <functional>

class AvSyncMixer : public QObject
{
    Q_OBJECT

public:
    AvSyncMixer(SyncMap& map, const QString& currentDb, const QString& newDb, const QString& prevDb,
                QObject* parent = nullptr);

    // With `resume`, a mix cut short earlier is finished: PrevDifDb keeps what
    // it holds and a move whose source is gone but whose target is there
    // counts as done.
    bool Mix(bool resume = false);
    bool Rollback();
    void ClearAll();

    // Called once PrevDifDb is ready and before the first move: from here on
    // a cut mix must be resumed, not started again.
    std::function<void()> onMovesStarting;
    // Called after each file the mix moved or removed.
    std::function<void()> onMove;

private:
    void EnsureFolders();
    bool BackupOutgoing(bool resume);
    bool ApplyIncoming(bool resume);
    bool ReturnIncoming();
    bool RestoreOutgoing();
    QString In(const QString& folder, const QString& name) const;
    void Moved() const;

    SyncMap& m_map;
    QString m_currentDb;
    QString m_newDb;
    QString m_prevDb;
};
