// Idle time from the X server, else from logind.
#include "LinuxIdleTime.h"

#include "platform/SystemErrors.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform
{

namespace
{
// Measures how long the user has been idle, in milliseconds. idleMs asks the X screen saver
// extension first and turns to logind on the system bus if that fails; if neither answers, it
// reports kNotSupported. The X connection is opened once and reused under the mutex, while each
// logind query opens a bus connection of its own, which this counter gives a unique name.
std::atomic<unsigned> g_connectionCount{0};

// The toolkit draws on X: xcb, or no platform named and a display set.
bool onX()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    // Only the first three characters are compared, as the variable may carry options after the
    // plugin name.
    return !qpa || !*qpa || std::strncmp(qpa, "xcb", 3) == 0;
}

bool logindProperty(QDBusConnection& bus, const char* name, QVariant& value)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.login1.Manager") << QString::fromLatin1(name);
    // Blocks for up to two seconds. fromLogind may read two properties, so idleMs can hold its
    // mutex for about four.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Get returns its result inside a D-Bus variant, so the wrapper is unpacked before the value
    // itself can be read.
    value = qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
    return value.isValid();
}
} // namespace

LinuxIdleTime::LinuxIdleTime() = default;

LinuxIdleTime::~LinuxIdleTime()
{
    if (display_)
        XCloseDisplay(static_cast<Display*>(display_));
}

bool LinuxIdleTime::idleMs(std::uint64_t& ms)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (fromX(ms))
        return true;
    if (fromLogind(ms))
        return true;
    setLastError(error::kNotSupported);
    return false;
}

bool LinuxIdleTime::fromX(std::uint64_t& ms)
{
    if (!xTried_)
    {
        // Set before the attempt, so that a failure is remembered too: later calls skip X and go
        // straight to logind.
        xTried_ = true;
        if (!onX())
            return false;
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        int eventBase = 0, errorBase = 0;
        // The server may lack the extension. The connection is then closed at once and display_
        // stays null, which leaves the destructor nothing to close.
        if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        {
            XCloseDisplay(display);
            return false;
        }
        display_ = display;
        xUsable_ = true;
    }
    if (!xUsable_)
        return false;
    Display* display = static_cast<Display*>(display_);
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return false;
    const bool ok = XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0;
    if (ok)
        ms = info->idle;
    XFree(info);
    return ok;
}

bool LinuxIdleTime::fromLogind(std::uint64_t& ms)
{
    QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    if (address.isEmpty())
        address = QStringLiteral("unix:path=/run/dbus/system_bus_socket");
    const QString name = QStringLiteral("tbm-idle-time-%1").arg(g_connectionCount.fetch_add(1));
    bool known = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        QVariant hint, since;
        if (bus.isConnected() && logindProperty(bus, "IdleHint", hint))
        {
            if (!hint.toBool())
            {
                ms = 0;
                known = true;
            }
            else if (logindProperty(bus, "IdleSinceHintMonotonic", since))
            {
                timespec now = {};
                clock_gettime(CLOCK_MONOTONIC, &now);
                // logind gives the start of idleness in microseconds of CLOCK_MONOTONIC, so the
                // present must come from the same clock. With now at 12500000 and since at
                // 10000000, the result is 2500 ms.
                const std::uint64_t nowUs =
                    std::uint64_t(now.tv_sec) * 1000000u + std::uint64_t(now.tv_nsec) / 1000u;
                const std::uint64_t sinceUs = since.toULongLong();
                // The values are unsigned, so a start later than now would wrap to a huge idle
                // time; it counts as 0 instead.
                ms = nowUs > sinceUs ? (nowUs - sinceUs) / 1000u : 0;
                known = true;
            }
        }
    }
    // Comes after the block, because Qt closes a connection only when no QDBusConnection object
    // refers to it any more.
    QDBusConnection::disconnectFromBus(name);
    return known;
}

std::shared_ptr<IdleTime> makeLinuxIdleTime()
{
    return std::make_shared<LinuxIdleTime>();
}

} // namespace platform
