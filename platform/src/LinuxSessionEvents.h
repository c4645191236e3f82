// The machine's session events: logind's PrepareForSleep under a delay
// inhibitor lock, the logind session's "closing" state, the session
// manager's commit request, and SIGTERM and SIGHUP through a self-pipe.
#pragma once

#include "platform/SessionEvents.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QSessionManager;
class QTimer;

namespace platform
{

class EndingSignalWatch;
class LinuxSessionEvents;

// Lives on the thread of the first subscriber; hears every source there.
class SessionEventsReceiver : public QObject
{
    Q_OBJECT

public:
    SessionEventsReceiver(LinuxSessionEvents& owner, const QString& connectionName);
    ~SessionEventsReceiver() override;

public slots:
    void start();
    void onPrepareForSleep(bool starting);
    void onCommitDataRequest(QSessionManager& manager);
    void pollSessionState();

private:
    void takeInhibitor();
    void releaseInhibitor();
    void findSession();

    LinuxSessionEvents& owner_;
    QString connectionName_;
    bool busConnected_ = false;
    int inhibitFd_ = -1;
    QString sessionPath_;
    QTimer* stateTimer_ = nullptr;
    bool stateQueryRunning_ = false;
    bool closingSeen_ = false;
    std::unique_ptr<EndingSignalWatch> signals_;
};

class LinuxSessionEvents : public SessionEvents
{
public:
    LinuxSessionEvents();
    ~LinuxSessionEvents() override;

    Subscription subscribe(QObject* context, Listener listener) override;
    void unsubscribe(Subscription subscription) override;

    // Calls every listener on its context's thread and returns when all
    // have returned.
    void deliver(SessionEvent event);

private:
    struct Entry
    {
        Subscription id = 0;
        QPointer<QObject> context;
        std::shared_ptr<Listener> listener;
        std::shared_ptr<std::atomic<bool>> active;
    };

    std::mutex mutex_;
    std::vector<Entry> entries_;
    Subscription next_ = 1;
    SessionEventsReceiver* receiver_ = nullptr;
    QString connectionName_;
};

} // namespace platform
