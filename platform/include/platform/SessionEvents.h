// The user's session as the programs must hear of it: the machine is about
// to sleep, it woke up, or the user is logging off. A program that must lock
// something before the machine sleeps does so inside its listener: the
// machine sleeps only after every listener of a suspend has returned.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace platform
{

enum class SessionEvent
{
    Suspend = 1,
    Resume = 2,
    LogOff = 3,
};

class TBM_PLATFORM_API SessionEvents
{
    TBM_PLATFORM_SERVICE(SessionEvents)

public:
    using Listener = std::function<void(SessionEvent event)>;
    using Subscription = std::uint64_t;

    virtual ~SessionEvents();

    // Every event from now on reaches `listener` once, on the thread of
    // `context`. 0 when this process cannot listen (lastError() tells why);
    // a source that is partly missing (no system bus, say) still gives the
    // events of the others.
    virtual Subscription subscribe(QObject* context, Listener listener) = 0;
    // After it returns the listener is never called again.
    virtual void unsubscribe(Subscription subscription) = 0;
};

// The machine's own sources: logind on the system bus (DBUS_SYSTEM_BUS_ADDRESS
// is honoured) for suspend, resume and the session's end, the session
// manager's commit request, and SIGTERM and SIGHUP.
TBM_PLATFORM_API std::shared_ptr<SessionEvents> makeLinuxSessionEvents();

} // namespace platform
