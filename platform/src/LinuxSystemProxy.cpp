// The system proxy from the environment or GNOME's settings.
#include "LinuxSystemProxy.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdlib>

namespace platform
{

namespace
{
// Finds the proxy in two stages: query takes the first environment variable that is not empty and
// hands it to parseProxyUrl, and with none set queryDesktop runs gsettings once for each key it
// needs. Both stages fill a ProxyConfig with a "host:port" address and a type number, 0 for HTTP
// and 4 or 5 for SOCKS. The caller's object stays untouched whenever the answer is false.
const char* Variable(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to an empty text counts as unset, so the search moves on to the next name.
    return value && *value ? value : nullptr;
}

// One key of the desktop's settings, without the quotes gsettings puts
// around texts; empty when gsettings is missing or fails.
QString Setting(const QString& schema, const QString& key)
{
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key});
    // Blocks the caller for up to three seconds per key; a gsettings that cannot start fails here
    // too.
    if (!gsettings.waitForFinished(3000) || gsettings.exitStatus() != QProcess::NormalExit ||
        gsettings.exitCode() != 0)
        return QString();
    QString value = QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}
} // namespace

bool LinuxSystemProxy::parseProxyUrl(const std::string& text, ProxyConfig& proxy)
{
    QString url = QString::fromUtf8(text.c_str()).trimmed();
    if (url.isEmpty())
        return false;
    // Without a scheme, QUrl would read "proxy:3128" as scheme "proxy" and path "3128", leaving no
    // host.
    if (!url.contains(QLatin1String("://")))
        url.prepend(QLatin1String("http://"));
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    int type;
    if (scheme == QLatin1String("http"))
        type = 0;
    else if (scheme == QLatin1String("socks4"))
        type = 4;
    else if (scheme == QLatin1String("socks5"))
        type = 5;
    else
        return false;
    const int port = parsed.port(type == 0 ? 80 : 1080);
    QString host = parsed.host();
    // QUrl returns an IPv6 host without its brackets; they go back on so that "::1" and port 8080
    // give "[::1]:8080".
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    proxy.address = (host + QLatin1Char(':') + QString::number(port)).toStdString();
    proxy.type = type;
    proxy.user = parsed.userName(QUrl::FullyDecoded).toStdString();
    proxy.password = parsed.password(QUrl::FullyDecoded).toStdString();
    return true;
}

bool LinuxSystemProxy::queryDesktop(ProxyConfig& proxy)
{
    const QString root = QStringLiteral("org.gnome.system.proxy");
    if (Setting(root, QStringLiteral("mode")) != QLatin1String("manual"))
        return false;
    struct Source
    {
        const char* schema;
        int type;
    };
    // The order is the preference: the first entry with both a host and a positive port wins.
    for (const Source& source : {Source{"https", 0}, Source{"http", 0}, Source{"socks", 5}})
    {
        const QString schema = root + QLatin1Char('.') + QLatin1String(source.schema);
        const QString host = Setting(schema, QStringLiteral("host"));
        const int port = Setting(schema, QStringLiteral("port")).toInt();
        if (host.isEmpty() || port <= 0)
            continue;
        proxy = ProxyConfig();
        proxy.address = (host + QLatin1Char(':') + QString::number(port)).toStdString();
        proxy.type = source.type;
        // The credentials are read from the http schema even when the https entry was chosen.
        if (source.type == 0 && Setting(root + QStringLiteral(".http"),
                                        QStringLiteral("use-authentication")) == QLatin1String("true"))
        {
            proxy.user =
                Setting(root + QStringLiteral(".http"), QStringLiteral("authentication-user")).toStdString();
            proxy.password =
                Setting(root + QStringLiteral(".http"), QStringLiteral("authentication-password"))
                    .toStdString();
        }
        return true;
    }
    return false;
}

bool LinuxSystemProxy::query(ProxyConfig& proxy)
{
    for (const char* name :
         {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
    {
        if (const char* value = Variable(name))
        {
            ProxyConfig parsed;
            // A variable that is set but does not parse ends the search; neither the later names
            // nor the desktop are asked.
            if (!parseProxyUrl(value, parsed))
                return false;
            proxy = parsed;
            return true;
        }
    }
    return queryDesktop(proxy);
}

} // namespace platform
