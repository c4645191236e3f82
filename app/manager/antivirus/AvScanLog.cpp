// Lines of the scan log: CR LF ends, the host's local 8-bit text, a
// rotation check after every line.
#include "AvScanLog.h"

#include "HostPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace
{
QString TimeStamp()
{
    // Lines come in bursts during a scan: one formatting per second is enough.
    static qint64 second = -1;
    static QString text;
    const QDateTime now = AvLogRotation::Now();
    const qint64 at = now.toMSecsSinceEpoch() / 1000;
    if (at != second || text.isEmpty())
    {
        text = now.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
        second = at;
    }
    return text;
}

bool IsControl(char16_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}
} // namespace

QString AvScanLog::EscapeControls(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar ch) { return IsControl(ch.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text)
    {
        const char16_t c = ch.unicode();
        if (!IsControl(c))
            out += ch;
        else
            out += QString::asprintf(c <= 0xFF ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c));
    }
    return out;
}

bool AvScanLog::Open(const QString& path)
{
    path_ = path;
    const QString host = quor::HostPath(path);
    hostPath_ = host;
    QDir().mkpath(QFileInfo(host).absolutePath());
    rotation_.Configure(path);
    logClean_ = true;
    logSkipped_ = true;
    QFile file(host);
    const bool ok =
        file.open(QIODevice::WriteOnly | QIODevice::Append) && file.error() == QFileDevice::NoError;
    file.close();
    return ok;
}

void AvScanLog::WriteDbVersion(const QString& version, const QString& timeText, const QString& md5)
{
    WriteLine(TimeStamp() + QStringLiteral(" -------- using ") + QLatin1String(kEngineMaker) +
              QStringLiteral(" db ver.%1 from %2 md5=%3")
                  .arg(EscapeControls(version), EscapeControls(timeText.left(10)), EscapeControls(md5)));
}

void AvScanLog::WriteScanEvent(bool realTime, const QString& text)
{
    QString event = text;
    event.remove(QLatin1Char('\r'));
    WriteLine(TimeStamp() + QLatin1Char(' ') +
              (realTime ? QStringLiteral("Real-Time-Scan") : QStringLiteral("On-Demand-Scan")) +
              QLatin1Char(' ') + EscapeControls(event));
}

void AvScanLog::WriteLine(const QString& text)
{
    if (path_.isEmpty())
        return;
    std::int64_t sizeBefore = -1;
    // The host's name of the log, as found at the last line; found again
    // when it no longer opens (the volume may have moved).
    for (int attempt = 0; attempt < 2 && sizeBefore < 0; ++attempt)
    {
        if (attempt > 0 || hostPath_.isEmpty())
        {
            const QString host = quor::HostPath(path_);
            if (host == hostPath_ && attempt > 0)
                break;
            hostPath_ = host;
        }
        QFile file(hostPath_);
        if (!hostPath_.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Append) &&
            file.error() == QFileDevice::NoError)
        {
            sizeBefore = file.size();
            // The drive's readers expect CR LF, whatever the host writes natively.
            file.write((text + QStringLiteral("\r\n")).toLocal8Bit());
            file.flush();
            file.close();
        }
    }
    rotation_.RotateIfNeeded(sizeBefore >= 0 ? sizeBefore : rotation_.LogSize());
}
