// The simulated session: events as registered messages of the world, idle
// time from the world's setting.
#include "SimSessionEvents.h"

#include "platform/Clock.h"
#include "platform/SystemErrors.h"

#include "sim/Host.h"

namespace platform
{

// Both maps are swapped out under the mutex and handled after it is released, so no outside code
// runs while it is held. The inner listeners go first; the watches end with the local map when the
// body closes.
SimSessionEvents::~SimSessionEvents()
{
    std::map<Subscription, WindowMessages::Subscription> left;
    std::map<Subscription, std::unique_ptr<EndingSignalWatch>> watches;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        left.swap(subscriptions_);
        watches.swap(signalWatches_);
    }
    for (const auto& entry : left)
        WindowMessages::instance().unlisten(entry.second);
}

SessionEvents::Subscription SimSessionEvents::subscribe(QObject* context, Listener listener)
{
    // 0 stands for failure throughout: real subscription numbers start at 1.
    if (!context || !listener)
    {
        setLastError(error::kInvalidParameter);
        return 0;
    }
    WindowMessages& messages = WindowMessages::instance();
    const std::uint32_t id = messages.registerMessage(sim::host::kSessionEventMessage);
    const WindowMessages::Subscription inner =
        messages.listen(context,
                        [id, listener](const WindowMessage& message)
                        {
                            if (message.message != id)
                                return;
                            // The range is checked before the cast, so a wParam of 0 or 4 is
                            // dropped instead of reaching the listener as an event it does not
                            // know.
                            if (message.wParam >= 1 && message.wParam <= 3)
                                listener(static_cast<SessionEvent>(message.wParam));
                        });
    if (!inner)
        return 0;
    // Created only once listening has succeeded, so a failed subscription leaves no watch behind.
    // Its signal reaches the same listener as a broadcast logoff.
    auto watch = std::make_unique<EndingSignalWatch>(context, [listener] { listener(SessionEvent::LogOff); });
    std::lock_guard<std::mutex> guard(mutex_);
    const Subscription subscription = next_++;
    // Both maps use the same key, which is how unsubscribe finds the watch that belongs to a
    // listener.
    subscriptions_[subscription] = inner;
    signalWatches_[subscription] = std::move(watch);
    return subscription;
}

void SimSessionEvents::unsubscribe(Subscription subscription)
{
    WindowMessages::Subscription inner = 0;
    // Declared outside the locked block so that the watch is destroyed after the mutex is
    // released.
    std::unique_ptr<EndingSignalWatch> watch;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = subscriptions_.find(subscription);
        if (it == subscriptions_.end())
            return;
        inner = it->second;
        subscriptions_.erase(it);
        auto found = signalWatches_.find(subscription);
        if (found != signalWatches_.end())
        {
            watch = std::move(found->second);
            signalWatches_.erase(found);
        }
    }
    WindowMessages::instance().unlisten(inner);
}

bool SimIdleTime::idleMs(std::uint64_t& ms)
{
    sim::host::IdleSetting setting;
    if (!sim::host::idleSetting(setting))
    {
        // Nobody set an idle time: the user is at the keyboard.
        ms = 0;
        return true;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    const std::uint64_t now = Clock::instance().nowMs();
    // A new generation restarts the count at the first question that sees it. With 60 seconds set,
    // that question gets 60000 and one asked 5 seconds later gets 65000.
    if (setting.generation != generation_)
    {
        generation_ = setting.generation;
        seenAt_ = now;
    }
    ms = std::uint64_t(setting.seconds) * 1000u + (now - seenAt_);
    return true;
}

} // namespace platform
