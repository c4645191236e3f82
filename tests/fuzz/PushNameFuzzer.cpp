// The file name a pushed file is saved under, taken from the server's text
// in its download address: whatever comes, the name is plain or refused, and
// the file made for it lies in the Downloads folder itself.
#include "FilePushManager.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    const QString name = FilePushManager::PlainFileName(url);
    if (name.isEmpty())
        return 0;
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        std::abort();
    for (const QChar c : name)
        if (c.unicode() < 0x20)
            std::abort();
    static QTemporaryDir folder;
    if (!folder.isValid())
        return 0;
    const QString made = FilePushManager::ReserveFreeName(folder.path(), name);
    if (made.isEmpty())
        return 0;
    // A name too long for the file system is refused; one that was made is
    // a file directly in the folder.
    const QFileInfo info(folder.path() + QLatin1Char('/') + made);
    if (!info.isFile() || info.absolutePath() != QFileInfo(folder.path()).absoluteFilePath())
        std::abort();
    QFile::remove(info.filePath());
    return 0;
}
