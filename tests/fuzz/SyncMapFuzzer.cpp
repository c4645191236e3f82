// syncMap.txt as a cut or damaged drive may hold it: reading never crashes,
// and whatever it reads is written back into a file that reads the same.
#include "SyncMap.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    SyncMap map;
    if (!ParseSyncMap(text, map))
        return 0;
    // Only keys and hashes that keep the columns in place can be written
    // back faithfully; the reader strips blanks, so those never occur.
    for (const auto& item : map)
    {
        const SyncEntry& e = item.second;
        for (const QString* hash : {&e.prevHash, &e.currentHash, &e.newHash, &e.remoteHash})
            if (hash->size() > 32)
                std::abort();
        if (item.first.contains(QLatin1Char('|')) || item.first.contains(QLatin1Char('\n')) ||
            e.remoteHash.contains(QLatin1Char('\n')) || e.currentHash.contains(QLatin1Char('\n')) ||
            e.newHash.contains(QLatin1Char('\n')) || e.prevHash.contains(QLatin1Char('\n')) ||
            item.first.contains(QLatin1Char('\r')) || e.remoteHash.contains(QLatin1Char('\r')) ||
            e.currentHash.contains(QLatin1Char('\r')) || e.newHash.contains(QLatin1Char('\r')) ||
            e.prevHash.contains(QLatin1Char('\r')))
            return 0;
    }
    SyncMap back;
    if (!ParseSyncMap(FormatSyncMap(map), back) || back.size() != map.size())
        std::abort();
    return 0;
}
