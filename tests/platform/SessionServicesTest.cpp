// The session's services on this machine against a private bus: a small
// logind and systemd of the test's own answer as the real ones do. And the
// simulated session: tbm-sim's events and idle time.
#include "SimWorld.h"

#include "platform/Clock.h"
#include "platform/IdleTime.h"
#include "platform/ServiceRegistry.h"
#include "platform/SessionEvents.h"
#include "platform/SystemErrors.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace
{

using platform::SessionEvent;

bool serveUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A dbus-daemon of the test on a socket in a temporary folder.
class PrivateBus
{
public:
    bool start()
    {
        if (!dir_.isValid())
            return false;
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:path=%1</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                       "<allow receive_sender=\"*\"/><allow own=\"*\"/><allow user=\"*\"/></policy>"
                       "</busconfig>\n")
                       .arg(dir_.filePath(QStringLiteral("bus")))
                       .toUtf8());
        file.close();
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                              QStringLiteral("--config-file=") + config});
        daemon_.start();
        if (!daemon_.waitForStarted(10000))
            return false;
        while (!daemon_.canReadLine())
            if (!daemon_.waitForReadyRead(10000))
                return false;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return !address_.isEmpty();
    }
    ~PrivateBus()
    {
        if (daemon_.state() != QProcess::NotRunning)
        {
            daemon_.terminate();
            daemon_.waitForFinished(10000);
        }
    }
    const QString& address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

} // namespace

// logind's manager as far as the programs use it.
class FakeLogin1 : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
    Q_PROPERTY(bool IdleHint READ idleHint)
    Q_PROPERTY(qulonglong IdleSinceHintMonotonic READ idleSince)

public:
    std::atomic<int> inhibits{0};
    std::atomic<bool> idle{false};
    std::atomic<qulonglong> idleSinceUs{0};

    bool idleHint() const { return idle.load(); }
    qulonglong idleSince() const { return idleSinceUs.load(); }

    // The read end of the newest delay lock: at its end of file the lock is gone.
    int lockReadEnd()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return readEnd_;
    }
    ~FakeLogin1() override
    {
        if (readEnd_ >= 0)
            ::close(readEnd_);
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString&, const QString&, const QString& mode)
    {
        if (what != QLatin1String("sleep") || mode != QLatin1String("delay"))
            return QDBusUnixFileDescriptor();
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return QDBusUnixFileDescriptor();
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (readEnd_ >= 0)
                ::close(readEnd_);
            readEnd_ = ends[0];
        }
        QDBusUnixFileDescriptor lock(ends[1]);
        ::close(ends[1]);
        ++inhibits;
        return lock;
    }
    QDBusObjectPath GetSessionByPID(uint)
    {
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_31"));
    }

private:
    std::mutex mutex_;
    int readEnd_ = -1;
};

class FakeSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(QString State READ state)

public:
    QString state() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return state_;
    }
    void setState(const QString& state)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        state_ = state;
    }

private:
    mutable std::mutex mutex_;
    QString state_ = QStringLiteral("active");
};

// systemd's manager: LoadUnit gives a unit object for any valid name, whose
// LoadState says whether such a unit exists.
class FakeSystemdUnit : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Unit")
    Q_PROPERTY(QString LoadState READ loadState)

public:
    explicit FakeSystemdUnit(const QString& state) : state_(state) {}
    QString loadState() const { return state_; }

private:
    QString state_;
};

class FakeSystemd : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")

public:
    QDBusConnection* bus = nullptr;
    QStringList installed;

public slots:
    QDBusObjectPath LoadUnit(const QString& name)
    {
        if (name.isEmpty() || name.contains(QLatin1Char('/')))
        {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Unit name is not valid."));
            return QDBusObjectPath();
        }
        QString escaped;
        for (const QChar c : name)
            escaped += c.isLetterOrNumber() ? QString(c)
                                            : QStringLiteral("_%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        const QString path = QStringLiteral("/org/freedesktop/systemd1/unit/") + escaped;
        if (!units_.contains(path))
        {
            auto* unit = new FakeSystemdUnit(installed.contains(name) ? QStringLiteral("loaded")
                                                                      : QStringLiteral("not-found"));
            unit->moveToThread(thread());
            unit->setParent(this);
            bus->registerObject(path, unit, QDBusConnection::ExportAllProperties);
            units_ << path;
        }
        return QDBusObjectPath(path);
    }

private:
    QStringList units_;
};

namespace
{

// The fake services on a thread of their own, so that the code under test
// may call them blocking from the test's thread.
class FakeHost
{
public:
    bool start(const QString& address)
    {
        thread_.start();
        login_ = new FakeLogin1;
        session_ = new FakeSession;
        systemd_ = new FakeSystemd;
        for (QObject* object : std::initializer_list<QObject*>{login_, session_, systemd_})
            object->moveToThread(&thread_);
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("fake-host")));
        if (!bus_->isConnected())
            return false;
        systemd_->bus = bus_.get();
        systemd_->installed << QStringLiteral("trmc-device-control.service");
        return bus_->registerService(QStringLiteral("org.freedesktop.login1")) &&
               bus_->registerService(QStringLiteral("org.freedesktop.systemd1")) &&
               bus_->registerObject(QStringLiteral("/org/freedesktop/login1"), login_,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
               bus_->registerObject(QStringLiteral("/org/freedesktop/login1/session/_31"), session_,
                                    QDBusConnection::ExportAllProperties) &&
               bus_->registerObject(QStringLiteral("/org/freedesktop/systemd1"), systemd_,
                                    QDBusConnection::ExportAllSlots);
    }
    ~FakeHost()
    {
        // The services go while the bus still runs, so that its own thread,
        // tearing the connection down, finds nothing of them left to reach.
        if (bus_)
            bus_->unregisterObject(QStringLiteral("/org/freedesktop"), QDBusConnection::UnregisterTree);
        for (QObject* object : std::initializer_list<QObject*>{login_, session_, systemd_})
            if (object)
                QMetaObject::invokeMethod(
                    object, [object] { delete object; }, Qt::BlockingQueuedConnection);
        if (bus_)
        {
            bus_.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-host"));
        }
        thread_.quit();
        thread_.wait();
    }
    void prepareForSleep(bool starting)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << starting;
        bus_->send(signal);
    }

    FakeLogin1* login_ = nullptr;
    FakeSession* session_ = nullptr;
    FakeSystemd* systemd_ = nullptr;

private:
    QThread thread_;
    std::unique_ptr<QDBusConnection> bus_;
};

// At end of file: every copy of the lock's write end is closed.
bool lockReleased(int readEnd)
{
    pollfd p = {readEnd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    char byte;
    return ::read(readEnd, &byte, 1) == 0;
}

class LinuxSessionServicesTest : public tbmtest::SimWorldTest
{
protected:
    void SetUp() override
    {
        const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        if (previous)
            savedAddress_ = previous;
        hadAddress_ = previous != nullptr;
        ASSERT_TRUE(bus.start());
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8().constData(), 1);
        ASSERT_TRUE(host.start(bus.address()));
    }
    void TearDown() override
    {
        if (hadAddress_)
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", savedAddress_.c_str(), 1);
        else
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    struct Heard
    {
        std::mutex mutex;
        std::vector<SessionEvent> events;
        // Per event: whether the delay lock was still held while the listener ran.
        std::vector<bool> lockHeld;
        std::size_t count()
        {
            std::lock_guard<std::mutex> guard(mutex);
            return events.size();
        }
    };

    PrivateBus bus;
    FakeHost host;

private:
    std::string savedAddress_;
    bool hadAddress_ = false;
};

TEST_F(LinuxSessionServicesTest,
       SuspendIsHeardUnderTheDelayLockWhichGoesOnlyAfterTheListenerAndComesBackOnResume)
{
    auto events = platform::makeLinuxSessionEvents();
    QObject context;
    Heard heard;
    const auto subscription =
        events->subscribe(&context,
                          [&](SessionEvent event)
                          {
                              // The machine must still wait while the listener runs.
                              const int readEnd = host.login_->lockReadEnd();
                              std::lock_guard<std::mutex> guard(heard.mutex);
                              heard.events.push_back(event);
                              heard.lockHeld.push_back(readEnd >= 0 && !lockReleased(readEnd));
                          });
    ASSERT_NE(subscription, 0u);
    ASSERT_EQ(host.login_->inhibits.load(), 1);
    const int firstLock = host.login_->lockReadEnd();

    host.prepareForSleep(true);
    ASSERT_TRUE(serveUntil([&] { return heard.count() == 1; }));
    EXPECT_EQ(heard.events[0], SessionEvent::Suspend);
    EXPECT_TRUE(heard.lockHeld[0]) << "the machine went to sleep before the listener was done";
    ASSERT_TRUE(serveUntil([&] { return lockReleased(firstLock); })) << "the delay lock was never let go";

    host.prepareForSleep(false);
    ASSERT_TRUE(serveUntil([&] { return heard.count() == 2; }));
    EXPECT_EQ(heard.events[1], SessionEvent::Resume);
    EXPECT_EQ(host.login_->inhibits.load(), 2) << "no delay lock for the next sleep";

    events->unsubscribe(subscription);
    host.prepareForSleep(true);
    QElapsedTimer quiet;
    quiet.start();
    serveUntil([&] { return quiet.elapsed() > 300; });
    EXPECT_EQ(heard.count(), 2u) << "a listener was called after it unsubscribed";
}

TEST_F(LinuxSessionServicesTest, TheSessionClosingAndTheEndingSignalsAreALogOff)
{
    auto events = platform::makeLinuxSessionEvents();
    QObject context;
    Heard heard;
    events->subscribe(&context,
                      [&](SessionEvent event)
                      {
                          std::lock_guard<std::mutex> guard(heard.mutex);
                          heard.events.push_back(event);
                      });
    host.session_->setState(QStringLiteral("closing"));
    ASSERT_TRUE(serveUntil([&] { return heard.count() == 1; }));
    EXPECT_EQ(heard.events[0], SessionEvent::LogOff);

    ::raise(SIGHUP);
    ASSERT_TRUE(serveUntil([&] { return heard.count() == 2; }));
    ::raise(SIGTERM);
    ASSERT_TRUE(serveUntil([&] { return heard.count() == 3; }));
    EXPECT_EQ(heard.events[1], SessionEvent::LogOff);
    EXPECT_EQ(heard.events[2], SessionEvent::LogOff);

    // Gone with the service: the process's own handling of the signals is back.
    events.reset();
    struct sigaction current = {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST_F(LinuxSessionServicesTest, ServicesAreThoseSystemdCanLoad)
{
    auto services = platform::makeLinuxServiceRegistry();
    EXPECT_TRUE(services->isInstalled("trmc-device-control.service"));
    EXPECT_FALSE(services->isInstalled("other.service"));
    EXPECT_EQ(platform::lastError(), platform::error::kNotFound);
    EXPECT_FALSE(services->isInstalled("bad/name"));

    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tbm-bus", 1);
    EXPECT_FALSE(services->isInstalled("trmc-device-control.service"));
    EXPECT_EQ(platform::lastError(), platform::error::kNotReady);
}

TEST_F(LinuxSessionServicesTest, WithoutXTheIdleTimeIsLogindsHint)
{
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    ::unsetenv("DISPLAY");
    auto idle = platform::makeLinuxIdleTime();
    std::uint64_t ms = 99;
    ASSERT_TRUE(idle->idleMs(ms));
    EXPECT_EQ(ms, 0u) << "a user logind does not take for idle is active";

    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    host.login_->idleSinceUs = qulonglong(now.tv_sec) * 1000000u + qulonglong(now.tv_nsec) / 1000u - 5000000u;
    host.login_->idle = true;
    ASSERT_TRUE(idle->idleMs(ms));
    EXPECT_GE(ms, 5000u);
    EXPECT_LT(ms, 60000u);

    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tbm-bus", 1);
    auto unknown = platform::makeLinuxIdleTime();
    EXPECT_FALSE(unknown->idleMs(ms));
    if (display)
        ::setenv("DISPLAY", savedDisplay.c_str(), 1);
}

using SimSessionTest = tbmtest::SimWorldTest;

TEST_F(SimSessionTest, TheToolsEventsReachTheWorldsProgramsAndIdleCountsOnFromTheSetting)
{
    ::setenv("TBM_SIM_SESSION", "1", 1);
    platform::SessionEvents::install(nullptr);
    platform::IdleTime::install(nullptr);
    auto clock = std::make_shared<platform::ManualClock>();
    auto previousClock = platform::Clock::install(clock);

    QObject context;
    std::vector<SessionEvent> heard;
    const auto subscription = platform::SessionEvents::instance().subscribe(&context, [&](SessionEvent event)
                                                                            { heard.push_back(event); });
    ASSERT_NE(subscription, 0u);
    for (const char* command : {"suspend", "resume", "logoff"})
        ASSERT_EQ(QProcess::execute(QStringLiteral(TBM_SIM_TOOL), {QString::fromLatin1(command)}), 0);
    ASSERT_TRUE(serveUntil([&] { return heard.size() == 3; }));
    // The host's own request to end is a log-off here too.
    ::raise(SIGTERM);
    ASSERT_TRUE(serveUntil([&] { return heard.size() == 4; }));
    EXPECT_EQ(heard, (std::vector<SessionEvent>{SessionEvent::Suspend, SessionEvent::Resume,
                                                SessionEvent::LogOff, SessionEvent::LogOff}));
    platform::SessionEvents::instance().unsubscribe(subscription);
    struct sigaction current = {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL) << "the process's own handling is back";

    std::uint64_t ms = 1;
    ASSERT_TRUE(platform::IdleTime::instance().idleMs(ms));
    EXPECT_EQ(ms, 0u) << "no idle time set: the user is active";
    ASSERT_EQ(QProcess::execute(QStringLiteral(TBM_SIM_TOOL), {QStringLiteral("idle"), QStringLiteral("30")}),
              0);
    ASSERT_TRUE(platform::IdleTime::instance().idleMs(ms));
    EXPECT_EQ(ms, 30000u);
    clock->advance(4000);
    ASSERT_TRUE(platform::IdleTime::instance().idleMs(ms));
    EXPECT_EQ(ms, 34000u);
    ASSERT_EQ(QProcess::execute(QStringLiteral(TBM_SIM_TOOL), {QStringLiteral("idle"), QStringLiteral("0")}),
              0);
    ASSERT_TRUE(platform::IdleTime::instance().idleMs(ms));
    EXPECT_EQ(ms, 0u) << "input now starts the count over";
    EXPECT_NE(
        QProcess::execute(QStringLiteral(TBM_SIM_TOOL), {QStringLiteral("idle"), QStringLiteral("soon")}), 0);

    platform::Clock::install(previousClock);
    ::unsetenv("TBM_SIM_SESSION");
    platform::SessionEvents::install(nullptr);
    platform::IdleTime::install(nullptr);
}

} // namespace

#include "SessionServicesTest.moc"
