// From the program's path notation to the host's file system.
#include "HostPath.h"

#include "platform/Volumes.h"

namespace quor
{

QString HostPath(const QString& input)
{
    // The long-path prefix "\\?\" means nothing to the host.
    const QString path = input.startsWith(QLatin1String("\\\\?\\")) ? input.mid(4) : input;
    const bool driveRooted =
        path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter() &&
        (path.size() == 2 || path[2] == QLatin1Char('\\') || path[2] == QLatin1Char('/'));
    if (driveRooted)
        return QString::fromStdString(platform::Volumes::instance().hostPath(path.toStdString()));
    QString host = path;
    host.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return host;
}

QString HostPath(const std::wstring& path)
{
    return HostPath(QString::fromStdWString(path));
}

} // namespace quor
