// Device-change broadcasts for volumes: a drive letter arrived, is about to
// be removed (a listener may refuse), or has gone.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <memory>

class QObject;

namespace platform
{

enum class DeviceEvent : std::uint32_t
{
    Arrival = 0x8000,
    QueryRemove = 0x8001,
    QueryRemoveFailed = 0x8002,
    RemovePending = 0x8003,
    RemoveComplete = 0x8004,
};

// Flags of a volume broadcast.
namespace volumeflags
{
constexpr std::uint16_t kMedia = 0x0001; // media in a drive changed
constexpr std::uint16_t kNet = 0x0002;   // a network volume
} // namespace volumeflags

constexpr std::uint32_t kDeviceTypeVolume = 2;

struct VolumeBroadcast
{
    DeviceEvent event = DeviceEvent::Arrival;
    std::uint32_t deviceType = kDeviceTypeVolume;
    std::uint32_t unitMask = 0; // bit i = drive letter 'A' + i
    std::uint16_t flags = 0;
};

class TBM_PLATFORM_API DeviceChangeSink
{
public:
    virtual ~DeviceChangeSink();
    // Answer false to refuse a QueryRemove; the answer of other events is ignored.
    virtual bool onDeviceChange(const VolumeBroadcast& broadcast) = 0;
};

class TBM_PLATFORM_API DeviceNotifications
{
    TBM_PLATFORM_SERVICE(DeviceNotifications)

public:
    using Subscription = std::uint64_t;

    virtual ~DeviceNotifications();

    // The sink is called on the thread of `context` through that thread's
    // event loop, the way a hidden window hears broadcasts on its thread.
    // A QueryRemove waits for the sink's answer (a bounded wait: a thread
    // that does not answer in time counts as not refusing).
    virtual Subscription subscribe(DeviceChangeSink* sink, QObject* context) = 0;
    // After unsubscribe returns the sink is never called again.
    virtual void unsubscribe(Subscription subscription) = 0;
};

} // namespace platform
