// The sync map's states, syncMap.txt and the update list.
#include "SyncMap.h"

#include "AvFileOps.h"
#include "HostPath.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

namespace
{

// Keeps the table that tells which database files must be fetched. ParseUpdateList puts the remote
// hashes into a SyncMap, ComputeSyncStates derives each entry's state and download flag from its
// hashes, and the small predicates answer questions about the result. WriteSyncMap and ReadSyncMap
// carry the hashes through a fixed-width text file. States are not stored there, so parsing
// computes them anew, and the widths used for writing must match the offsets used for reading.
constexpr int kNameWidth = 32;
// Three characters of " | " plus a 32-character hash.
constexpr int kColumnWidth = 35;
constexpr int kHashLength = 32;
// What follows a row's first bar: four columns make 140 characters, less the space and the bar
// that open the first one. Change this together with the widths and the offsets.
constexpr int kRowRestLength = 138;
// Counted from just after the first bar, where one space precedes the first hash. Each next hash
// is 35 further on, and the last ends at 106 + 32 = 138, the full rest length.
const int kHashOffsets[4] = {1, 36, 71, 106};

QString Padded(const QString& text, int width)
{
    // Longer text is kept whole, never cut. A long name only shifts its row, which the parser
    // tolerates because it measures from the bar.
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char(' '));
}

QByteArray FormatLine(const QString& name, const QString (&columns)[4])
{
    QString line = Padded(name, kNameWidth);
    for (const QString& column : columns)
        line += Padded(column, kColumnWidth);
    return line.toUtf8() + "\r\n";
}

// Lines split on LF, a CR before it dropped; a final LF opens no line.
QList<QByteArray> SplitLines(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

} // namespace

bool ComputeSyncStates(SyncMap& map)
{
    for (auto& item : map)
    {
        SyncEntry& entry = item.second;
        // The order matters: an entry with neither a remote nor a current hash counts as Removed,
        // not Added.
        if (entry.remoteHash.isEmpty())
            entry.state = Removed;
        else if (entry.currentHash.isEmpty())
            entry.state = Added;
        else if (entry.currentHash == entry.remoteHash)
            entry.state = Unchanged;
        else
            entry.state = Changed;
        // A new file whose hash already equals the remote one has been fetched, so it is not
        // requested again.
        entry.needDownload =
            (entry.state == Added || entry.state == Changed) && entry.newHash != entry.remoteHash;
    }
    return true;
}

bool IsDbUpToDate(const SyncMap& map)
{
    // Plugins/catdb may differ without making the database outdated. An empty map counts as up to
    // date.
    for (const auto& item : map)
        if (item.first != QLatin1String("Plugins/catdb") && item.second.state != Unchanged)
            return false;
    return true;
}

bool IsLocalOnlyName(const QString& name)
{
    return name.isEmpty() || name.startsWith(QLatin1String("version.dat"));
}

bool HasFilesToDownload(const SyncMap& map)
{
    for (const auto& item : map)
        if (item.second.needDownload && !IsLocalOnlyName(item.first))
            return true;
    return false;
}

bool IsStaleNewFile(const SyncEntry& entry)
{
    return entry.newHash != entry.remoteHash;
}

bool IsAcceptableDbName(const QString& name)
{
    // A bar in the name would be taken for the first column separator when syncMap.txt is read
    // back.
    if (name.isEmpty() || name.contains(QLatin1Char('|')) || name.contains(QLatin1Char('\\')))
        return false;
    // Reading a row trims the name, so outer spaces would not survive the round trip.
    if (name.at(0).isSpace() || name.at(name.size() - 1).isSpace())
        return false;
    QString file = name;
    // One leading Plugins/ is the only folder allowed. Plugins/a.dat passes, while
    // Plugins/../a.dat still holds a slash after the prefix and is refused, so a name cannot climb
    // out of its folder.
    if (name.startsWith(QLatin1String("Plugins/")))
        file = name.mid(8);
    if (file.isEmpty() || file.contains(QLatin1Char('/')) || file == QLatin1String(".") ||
        file == QLatin1String(".."))
        return false;
    for (const QChar c : file)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

QByteArray FormatSyncMap(const SyncMap& map)
{
    const QString header[4] = {QStringLiteral(" | prevHash"), QStringLiteral(" | currentHash"),
                               QStringLiteral(" | newHash"), QStringLiteral(" | remoteHash")};
    QByteArray text = FormatLine(QStringLiteral("File name"), header);
    for (const auto& item : map)
    {
        const SyncEntry& e = item.second;
        const QString columns[4] = {QStringLiteral(" | ") + e.prevHash, QStringLiteral(" | ") + e.currentHash,
                                    QStringLiteral(" | ") + e.newHash, QStringLiteral(" | ") + e.remoteHash};
        text += FormatLine(item.first, columns);
    }
    return text;
}

bool WriteSyncMap(const QString& path, const SyncMap& map)
{
    const QString host = quor::HostPath(path);
    if (host.isEmpty())
        return false;
    // A cut write must not leave half a map that the next start would mix by.
    QSaveFile file(host);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = FormatSyncMap(map);
    if (file.write(text) != text.size())
    {
        file.cancelWriting();
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only here, so a failure earlier
    // leaves the old map in place.
    return file.commit();
}

bool ParseSyncMap(const QByteArray& text, SyncMap& map)
{
    map.clear();
    const QList<QByteArray> lines = SplitLines(text);
    if (lines.isEmpty())
        return false;
    // Row 0 is the header and is skipped unchecked; a blank line ends the table. A header alone
    // gives an empty map and success.
    for (int i = 1; i < lines.size(); ++i)
    {
        if (lines[i].isEmpty())
            break;
        const QString line = QString::fromUtf8(lines[i]);
        const int bar = line.indexOf(QLatin1Char('|'));
        if (bar < 0)
            return false;
        const QString rest = line.mid(bar + 1);
        // One row of the wrong length rejects the whole text. The map then keeps the rows read so
        // far, so callers must not use it after false.
        if (rest.size() != kRowRestLength)
            return false;
        SyncEntry& entry = map[line.left(bar).trimmed()];
        QString* fields[4] = {&entry.prevHash, &entry.currentHash, &entry.newHash, &entry.remoteHash};
        for (int f = 0; f < 4; ++f)
            *fields[f] = rest.mid(kHashOffsets[f], kHashLength).trimmed();
    }
    return ComputeSyncStates(map);
}

bool ReadSyncMap(const QString& path, SyncMap& map)
{
    map.clear();
    QByteArray text;
    if (!ReadFileContents(path, text))
        return false;
    return ParseSyncMap(text, map);
}

UpdateListResult ParseUpdateList(const QByteArray& text, SyncMap& map, QByteArray& statusLine,
                                 const std::atomic<bool>* cancel)
{
    const QList<QByteArray> lines = SplitLines(text);
    statusLine = lines.isEmpty() ? QByteArray() : lines[0].trimmed();
    // The status line is handed back even on failure, so the caller can see what the server
    // answered.
    if (statusLine != "0")
        return UpdateListResult::BadStatus;

    // Line 2 says how many file lines follow, so that a list cut at a line
    // end is not taken for a list without the files it lost.
    int fileLines = 0;
    // File lines start at index 4. Every line that isn't blank counts, including those the loop
    // below skips as malformed, because the announced number covers them too.
    for (int i = 4; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty())
            ++fileLines;
    bool ok = false;
    const int announced = lines.size() > 1 ? lines[1].trimmed().toInt(&ok) : 0;
    if (!ok || announced != fileLines)
        return UpdateListResult::BadCount;

    for (int i = 4; i < lines.size(); ++i)
    {
        // Entries already added stay in the map on cancellation.
        if (cancel && cancel->load())
            return UpdateListResult::Canceled;
        const QByteArray line = lines[i].trimmed();
        // The shortest line considered is a hash plus one separator character; the empty name this
        // leaves is refused below.
        if (line.size() < kHashLength + 1)
            continue;
        const QByteArray hexHash = line.right(kHashLength);
        // Only a digest can ever match a file; anything else would also
        // break syncMap.txt's columns.
        if (QByteArray::fromHex(hexHash).toHex() != hexHash.toLower())
            continue;
        const QString hash = QString::fromLatin1(hexHash.toLower());
        // The name is all before the hash except one separator, whatever that character is. In a
        // 41-character line, 41 - 32 - 1 leaves a name of 8.
        QString name = QString::fromUtf8(line.left(line.size() - kHashLength - 1));
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!IsAcceptableDbName(name))
            continue;
        // The map isn't cleared first: a listed name loses its old local hashes, unlisted entries
        // stay, and for a repeated name the last line wins. States are not computed here.
        SyncEntry& entry = map[name];
        entry.prevHash.clear();
        entry.currentHash.clear();
        entry.newHash.clear();
        entry.remoteHash = hash;
    }
    return UpdateListResult::Ok;
}
