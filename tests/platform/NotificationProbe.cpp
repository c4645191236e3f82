// A second listening process for the notification tests: subscribes, says
// "ready", then prints every broadcast it hears ("QueryRemove 00000018").
// With --refuse it refuses every query-remove.
#include "platform/DeviceNotifications.h"

#include <QCoreApplication>
#include <QObject>

#include <cstdio>
#include <cstring>

namespace
{

const char* nameOf(platform::DeviceEvent event)
{
    switch (event)
    {
    case platform::DeviceEvent::Arrival:
        return "Arrival";
    case platform::DeviceEvent::QueryRemove:
        return "QueryRemove";
    case platform::DeviceEvent::QueryRemoveFailed:
        return "QueryRemoveFailed";
    case platform::DeviceEvent::RemovePending:
        return "RemovePending";
    case platform::DeviceEvent::RemoveComplete:
        return "RemoveComplete";
    }
    return "Unknown";
}

class PrintingSink : public platform::DeviceChangeSink
{
public:
    explicit PrintingSink(bool refuse) : refuse_(refuse) {}

    bool onDeviceChange(const platform::VolumeBroadcast& b) override
    {
        std::printf("%s %08X\n", nameOf(b.event), b.unitMask);
        std::fflush(stdout);
        return !(refuse_ && b.event == platform::DeviceEvent::QueryRemove);
    }

private:
    bool refuse_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool refuse = argc > 1 && std::strcmp(argv[1], "--refuse") == 0;
    PrintingSink sink(refuse);
    QObject context;
    auto& notifications = platform::DeviceNotifications::instance();
    const auto subscription = notifications.subscribe(&sink, &context);
    std::printf("ready\n");
    std::fflush(stdout);
    const int rc = app.exec(); // ends when the test kills the probe
    notifications.unsubscribe(subscription);
    return rc;
}
