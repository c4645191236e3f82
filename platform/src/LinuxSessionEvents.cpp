// Session events of this Linux machine.
#include "LinuxSessionEvents.h"

#include "platform/EndingSignals.h"
#include "platform/SystemErrors.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{

namespace
{

// Turns messages from logind, the desktop's session manager and ending signals into Suspend,
// Resume and LogOff events for subscribers. The first subscribe creates one receiver, moves it to
// the thread of that subscriber's context and starts it there. The receiver calls deliver, which
// runs each listener in the thread of its own context and waits for it; this wait lets the sleep
// delay lock last until the listeners are done. The mutex guards the subscriptions and the
// receiver pointer and is not held while listeners run.
const char* const kLogin1Service = "org.freedesktop.login1";
const char* const kLogin1Path = "/org/freedesktop/login1";
const char* const kManagerInterface = "org.freedesktop.login1.Manager";
const char* const kSessionInterface = "org.freedesktop.login1.Session";
const char* const kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr int kCallTimeoutMs = 5000;
// A closing session is noticed up to about two seconds late.
constexpr int kStatePollMs = 2000;

QString systemBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return address.isEmpty() ? QStringLiteral("unix:path=/run/dbus/system_bus_socket") : address;
}

std::atomic<unsigned> g_connectionCount{0};

} // namespace

SessionEventsReceiver::SessionEventsReceiver(LinuxSessionEvents& owner, const QString& connectionName)
    : owner_(owner), connectionName_(connectionName)
{
}

SessionEventsReceiver::~SessionEventsReceiver()
{
    releaseInhibitor();
    // The callback of the watch uses owner_, so the watch ends here, before the rest of the
    // receiver goes.
    signals_.reset();
    if (busConnected_)
        QDBusConnection::disconnectFromBus(connectionName_);
}

void SessionEventsReceiver::start()
{
    QDBusConnection bus = QDBusConnection::connectToBus(systemBusAddress(), connectionName_);
    // Set even if the connection failed, so that the destructor gives up its name in either case.
    busConnected_ = true;
    if (bus.isConnected())
    {
        bus.connect(kLogin1Service, kLogin1Path, kManagerInterface, QStringLiteral("PrepareForSleep"), this,
                    SLOT(onPrepareForSleep(bool)));
        // Taken at the start, not when sleep is announced, because logind waits only for delay
        // locks that already exist by then.
        takeInhibitor();
        findSession();
    }
    else
    {
        std::fprintf(stderr, "session events: no system bus at %s: %s\n", qPrintable(systemBusAddress()),
                     qPrintable(bus.lastError().message()));
    }

    // The session manager of the desktop asks before the session ends.
    if (QCoreApplication* app = QCoreApplication::instance())
        if (app->metaObject()->indexOfSignal("commitDataRequest(QSessionManager&)") >= 0)
            connect(app, SIGNAL(commitDataRequest(QSessionManager&)), this,
                    SLOT(onCommitDataRequest(QSessionManager&)), Qt::DirectConnection);

    // Set up with or without a bus, so that ending signals still report LogOff where logind cannot
    // be reached.
    signals_ = std::make_unique<EndingSignalWatch>(this, [this] { owner_.deliver(SessionEvent::LogOff); });
}

void SessionEventsReceiver::takeInhibitor()
{
    // At most one lock is held. Overwriting the descriptor would leave the first lock open with
    // nobody to close it.
    if (inhibitFd_ >= 0)
        return;
    QDBusConnection bus(connectionName_);
    QDBusMessage call = QDBusMessage::createMethodCall(kLogin1Service, kLogin1Path, kManagerInterface,
                                                       QStringLiteral("Inhibit"));
    // The arguments are what, who, why and mode. In delay mode logind holds sleep back until the
    // lock is closed or its own time limit passes; it does not forbid sleep.
    call << QStringLiteral("sleep") << QStringLiteral("Tovarel Bastyn HDD Manager")
         << QStringLiteral("The drive is locked before the machine sleeps") << QStringLiteral("delay");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    {
        std::fprintf(stderr, "session events: no sleep delay lock: %s\n", qPrintable(reply.errorMessage()));
        return;
    }
    const auto descriptor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
    // The reply closes its own descriptor when it goes, so the lock lives on in a duplicate.
    // Close-on-exec keeps started programs from inheriting it and holding up sleep.
    if (descriptor.isValid())
        inhibitFd_ = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
}

void SessionEventsReceiver::releaseInhibitor()
{
    if (inhibitFd_ >= 0)
    {
        ::close(inhibitFd_);
        // Marks that no lock is held, so that takeInhibitor can take a new one after the machine
        // wakes.
        inhibitFd_ = -1;
    }
}

void SessionEventsReceiver::findSession()
{
    QDBusConnection bus(connectionName_);
    QDBusMessage call = QDBusMessage::createMethodCall(kLogin1Service, kLogin1Path, kManagerInterface,
                                                       QStringLiteral("GetSessionByPID"));
    call << quint32(::getpid());
    QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    // The lookup by process fails if this process does not belong to a session; the session id
    // from the environment is then tried. If that fails too, no polling starts and LogOff comes
    // only from the other sources.
    if (reply.type() != QDBusMessage::ReplyMessage)
    {
        const QString id = qEnvironmentVariable("XDG_SESSION_ID");
        if (id.isEmpty())
            return;
        call = QDBusMessage::createMethodCall(kLogin1Service, kLogin1Path, kManagerInterface,
                                              QStringLiteral("GetSession"));
        call << id;
        reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return;
    }
    if (reply.arguments().isEmpty())
        return;
    sessionPath_ = qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path();
    if (sessionPath_.isEmpty())
        return;
    // logind announces no change of a session's state: it is asked.
    stateTimer_ = new QTimer(this);
    connect(stateTimer_, &QTimer::timeout, this, &SessionEventsReceiver::pollSessionState);
    stateTimer_->start(kStatePollMs);
}

void SessionEventsReceiver::pollSessionState()
{
    // A query may take five seconds but the timer fires every two, so a slow logind would
    // otherwise pile up calls. Once closing is seen there is nothing left to ask.
    if (stateQueryRunning_ || closingSeen_)
        return;
    QDBusConnection bus(connectionName_);
    QDBusMessage call = QDBusMessage::createMethodCall(kLogin1Service, sessionPath_, kPropertiesInterface,
                                                       QStringLiteral("Get"));
    call << QString::fromLatin1(kSessionInterface) << QStringLiteral("State");
    stateQueryRunning_ = true;
    // Asynchronous, because this runs again and again in a subscriber's thread, whose event loop a
    // blocking call would stall.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished)
            {
                finished->deleteLater();
                stateQueryRunning_ = false;
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // A failed query is dropped; the running flag is already cleared, so the next
                // timer tick asks again.
                if (reply.isError() || closingSeen_)
                    return;
                if (reply.value().variant().toString() == QLatin1String("closing"))
                {
                    // Set before the delivery, so that a timer tick during a listener's work
                    // cannot report the same end again.
                    closingSeen_ = true;
                    owner_.deliver(SessionEvent::LogOff);
                }
            });
}

void SessionEventsReceiver::onPrepareForSleep(bool starting)
{
    if (starting)
    {
        owner_.deliver(SessionEvent::Suspend);
        // Every listener has done what it must before the machine sleeps.
        releaseInhibitor();
    }
    else
    {
        // Renewed before the listeners run, so that a new sleep request is delayed even while they
        // still handle Resume.
        takeInhibitor();
        owner_.deliver(SessionEvent::Resume);
    }
}

void SessionEventsReceiver::onCommitDataRequest(QSessionManager&)
{
    // The direct connection made in start() keeps the session manager waiting until the listeners
    // return. The same logout may also arrive through the polled state or a signal, so listeners
    // must cope with more than one LogOff.
    owner_.deliver(SessionEvent::LogOff);
}

LinuxSessionEvents::LinuxSessionEvents()
    : connectionName_(QStringLiteral("tbm-session-events-%1").arg(g_connectionCount.fetch_add(1)))
{
}

LinuxSessionEvents::~LinuxSessionEvents()
{
    SessionEventsReceiver* receiver = nullptr;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        receiver = receiver_;
        // Only the pointer is cleared under the mutex. The deletion follows outside it, because
        // the receiver's thread may be in deliver and need the mutex to finish.
        receiver_ = nullptr;
    }
    if (!receiver)
        return;
    // The receiver's timer must be destroyed in the thread it lives in. The blocking call keeps
    // this object alive until the receiver, which refers to it, is gone; that thread must still
    // run its event loop, or the call does not return.
    if (receiver->thread() == QThread::currentThread())
        delete receiver;
    else
        QMetaObject::invokeMethod(
            receiver, [receiver] { delete receiver; }, Qt::BlockingQueuedConnection);
}

SessionEvents::Subscription LinuxSessionEvents::subscribe(QObject* context, Listener listener)
{
    if (!context || !listener)
    {
        setLastError(error::kInvalidParameter);
        return 0;
    }
    SessionEventsReceiver* toStart = nullptr;
    Subscription id = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        id = next_++;
        // The listener and its active flag are shared, so that the copies made by deliver see a
        // later unsubscribe and keep the listener alive during a call.
        entries_.push_back({id, context, std::make_shared<Listener>(std::move(listener)),
                            std::make_shared<std::atomic<bool>>(true)});
        if (!receiver_)
        {
            receiver_ = new SessionEventsReceiver(*this, connectionName_);
            receiver_->moveToThread(context->thread());
            toStart = receiver_;
        }
    }
    // Started after the mutex is released, because start() makes blocking bus calls and sets up
    // sources that end in deliver, which takes the same mutex.
    if (toStart)
    {
        if (toStart->thread() == QThread::currentThread())
            toStart->start();
        else
            QMetaObject::invokeMethod(toStart, "start", Qt::BlockingQueuedConnection);
    }
    return id;
}

void LinuxSessionEvents::unsubscribe(Subscription subscription)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
    {
        if (it->id == subscription)
        {
            // Stops a delivery that has already copied this entry but not yet called the listener.
            // A listener that is already running is not waited for.
            it->active->store(false);
            entries_.erase(it);
            return;
        }
    }
}

void LinuxSessionEvents::deliver(SessionEvent event)
{
    std::vector<Entry> entries;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Works on a copy, so that a listener may subscribe or unsubscribe during its call without
        // a deadlock on the mutex.
        entries = entries_;
    }
    for (const Entry& entry : entries)
    {
        QObject* context = entry.context.data();
        if (!context || !entry.active->load())
            continue;
        auto call = [listener = entry.listener, active = entry.active, event]
        {
            // Checked again here, because the subscription can end while the call waits in the
            // event queue of the context's thread.
            if (active->load())
                (*listener)(event);
        };
        // A blocking queued call to the current thread would wait for itself forever, so the
        // listener is called directly.
        if (context->thread() == QThread::currentThread())
            call();
        else
            QMetaObject::invokeMethod(context, call, Qt::BlockingQueuedConnection);
    }
}

std::shared_ptr<SessionEvents> makeLinuxSessionEvents()
{
    return std::make_shared<LinuxSessionEvents>();
}

} // namespace platform
