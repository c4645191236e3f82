// Reader of VERSION.INI.
#include "VersionInfo.h"

#include <QFile>
#include <QTextStream>

bool VersionInfo::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // A version file is a few lines; anything larger is not one.
    Parse(QString::fromLocal8Bit(file.read(64 * 1024)));
    return true;
}

void VersionInfo::Parse(const QString& text)
{
    QString body = text;
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    QTextStream stream(&body, QIODevice::ReadOnly);
    while (!stream.atEnd())
    {
        const QString line = stream.readLine();
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        // The value starts after the colon and the blank that follows it.
        entries_.insert(line.left(colon), line.mid(colon + 2).trimmed());
    }
}

int VersionInfo::GetSpecialBuildNo() const
{
    bool ok = false;
    const int kind = entries_.value(QStringLiteral("SpecialBuildNo")).toInt(&ok, 10);
    return ok ? kind : 0;
}
