// Device-change broadcasts of the simulated host: the host's journal of
// events, tailed on a dispatch thread, handed to each subscriber on its
// context's thread.
#pragma once

#include "platform/DeviceNotifications.h"

#include <QPointer>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform
{

class SimDeviceNotifications : public DeviceNotifications
{
public:
    // How long a query-remove waits for one subscriber's answer.
    static constexpr unsigned kAnswerTimeoutMs = 5000;

    SimDeviceNotifications();
    ~SimDeviceNotifications() override;
    SimDeviceNotifications(const SimDeviceNotifications&) = delete;
    SimDeviceNotifications& operator=(const SimDeviceNotifications&) = delete;

    Subscription subscribe(DeviceChangeSink* sink, QObject* context) override;
    void unsubscribe(Subscription subscription) override;

    struct Entry
    {
        Subscription id = 0;
        DeviceChangeSink* sink = nullptr;
        QPointer<QObject> context;
        std::recursive_mutex call; // held while the sink runs
        bool alive = true;
    };

private:
    struct Dispatcher;

    std::vector<std::shared_ptr<Entry>> snapshot();
    void post(const VolumeBroadcast& broadcast);
    // Asks the subscribers in order; false at the first refusal.
    bool ask(const VolumeBroadcast& broadcast);
    void stopDispatcher(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    Subscription next_ = 1;
    std::unique_ptr<Dispatcher> dispatcher_;
};

} // namespace platform
