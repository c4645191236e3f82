// systemd's manager on the system bus: LoadUnit, then the unit's LoadState.
#include "LinuxServiceRegistry.h"

#include "platform/SystemErrors.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <atomic>

namespace platform
{

namespace
{
// Tells whether a service is installed by asking systemd over the system bus. isInstalled picks
// the bus address, and ask() makes two blocking calls: LoadUnit returns the unit's object path,
// and Get reads the LoadState property there. False covers both a missing unit and a failed query;
// the last error separates them, with kNotFound for the first and kNotReady for the second. The
// counter gives each connection its own name, so that calls on several threads do not share one.
std::atomic<unsigned> g_connectionCount{0};
// Holds for each call by itself, so the two calls in ask() can block for about ten seconds
// together.
constexpr int kCallTimeoutMs = 5000;

bool ask(const QString& address, const std::string& name)
{
    const QString connectionName = QStringLiteral("tbm-services-%1").arg(g_connectionCount.fetch_add(1));
    bool installed = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
        if (!bus.isConnected())
        {
            setLastError(error::kNotReady);
            QDBusConnection::disconnectFromBus(connectionName);
            return false;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.systemd1"), QStringLiteral("/org/freedesktop/systemd1"),
            QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("LoadUnit"));
        // The name goes to systemd unchanged, so it must be a full unit name with its suffix, such
        // as cron.service.
        call << QString::fromStdString(name);
        // LoadUnit loads the unit if necessary. GetUnit would fail for one not in memory, and an
        // installed but stopped service could look missing.
        const QDBusMessage unit = bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (unit.type() != QDBusMessage::ReplyMessage || unit.arguments().isEmpty())
        {
            // An invalid name is no unit; anything else leaves it unknown.
            setLastError(unit.errorName() == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs")
                             ? error::kNotFound
                             : error::kNotReady);
        }
        else
        {
            const QString path = qvariant_cast<QDBusObjectPath>(unit.arguments().first()).path();
            QDBusMessage get = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.systemd1"), path,
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            get << QStringLiteral("org.freedesktop.systemd1.Unit") << QStringLiteral("LoadState");
            // The second call is needed because LoadUnit also returns a path for a unit that has
            // no file.
            const QDBusMessage state = bus.call(get, QDBus::Block, kCallTimeoutMs);
            if (state.type() != QDBusMessage::ReplyMessage || state.arguments().isEmpty())
            {
                setLastError(error::kNotReady);
            }
            else
            {
                const QString loadState =
                    qvariant_cast<QDBusVariant>(state.arguments().first()).variant().toString();
                // Any other state counts as installed, so a masked unit does too.
                installed = !loadState.isEmpty() && loadState != QLatin1String("not-found");
                if (!installed)
                    setLastError(error::kNotFound);
            }
        }
    }
    // The local QDBusConnection ended with the block, so dropping the name here releases the
    // connection.
    QDBusConnection::disconnectFromBus(connectionName);
    return installed;
}
} // namespace

bool LinuxServiceRegistry::isInstalled(const std::string& name)
{
    QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    if (address.isEmpty())
        address = QStringLiteral("unix:path=/run/dbus/system_bus_socket");
    return ask(address, name);
}

std::shared_ptr<ServiceRegistry> makeLinuxServiceRegistry()
{
    return std::make_shared<LinuxServiceRegistry>();
}

} // namespace platform
