// Session events of the simulated world: `tbm-sim suspend`, `resume` and
// `logoff` broadcast them to the world's processes as a registered message.
// SIGTERM and SIGHUP are the host's own and end the session here too.
#pragma once

#include "platform/EndingSignals.h"
#include "platform/IdleTime.h"
#include "platform/SessionEvents.h"
#include "platform/WindowMessages.h"

#include <map>
#include <memory>
#include <mutex>

namespace platform
{

class SimSessionEvents : public SessionEvents
{
public:
    ~SimSessionEvents() override;
    Subscription subscribe(QObject* context, Listener listener) override;
    void unsubscribe(Subscription subscription) override;

private:
    std::mutex mutex_;
    std::map<Subscription, WindowMessages::Subscription> subscriptions_;
    std::map<Subscription, std::unique_ptr<EndingSignalWatch>> signalWatches_;
    Subscription next_ = 1;
};

// The idle time of the simulated user (`tbm-sim idle SECONDS`), counted on
// from the setting with the platform's clock.
class SimIdleTime : public IdleTime
{
public:
    bool idleMs(std::uint64_t& ms) override;

private:
    std::mutex mutex_;
    unsigned long long generation_ = 0;
    std::uint64_t seenAt_ = 0;
};

} // namespace platform
