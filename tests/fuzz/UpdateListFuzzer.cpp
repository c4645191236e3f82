// The update service's list of database files: every name it lets into the
// sync map is one the updater may write under a database folder, every hash
// a digest, and the map survives syncMap.txt unchanged.
#include "SyncMap.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    SyncMap map;
    QByteArray status;
    if (ParseUpdateList(text, map, status) != UpdateListResult::Ok)
        return 0;
    for (const auto& item : map)
    {
        if (!IsAcceptableDbName(item.first) || item.second.remoteHash.size() != 32)
            std::abort();
        for (QChar c : item.second.remoteHash)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                std::abort();
    }
    ComputeSyncStates(map);
    SyncMap back;
    if (!ParseSyncMap(FormatSyncMap(map), back) || back.size() != map.size())
        std::abort();
    for (const auto& item : map)
    {
        const auto found = back.find(item.first);
        if (found == back.end() || found->second.remoteHash != item.second.remoteHash ||
            found->second.state != item.second.state)
            std::abort();
    }
    return 0;
}
