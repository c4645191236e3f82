// Registered messages between the processes of one user: a name gives the
// same message id in every process, and a broadcast reaches every process of
// the user that listens, the way a registered window message posted to all
// top-level windows does.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QObject;

namespace platform
{

struct WindowMessage
{
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

class TBM_PLATFORM_API WindowMessages
{
    TBM_PLATFORM_SERVICE(WindowMessages)

public:
    using Listener = std::function<void(const WindowMessage& message)>;
    using Subscription = std::uint64_t;

    // Ids of registered names lie in 0xC000..0xFFFF, as the system's do.
    static constexpr std::uint32_t kFirstRegisteredId = 0xC000;
    static constexpr std::uint32_t kLastRegisteredId = 0xFFFF;

    virtual ~WindowMessages();

    // The id of a message name: the same in every process; 0 for an empty name.
    virtual std::uint32_t registerMessage(const std::string& name) = 0;
    // Posts the message to every listening process of this user, this one
    // included, and returns without waiting for it to be handled. False
    // when the message could not be posted (no listener is no failure).
    virtual bool broadcast(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // Every message posted from now on reaches `listener` once, on the
    // thread of `context` (the GUI thread for the application). 0 when this
    // process cannot listen.
    virtual Subscription listen(QObject* context, Listener listener) = 0;
    // After it returns the listener is never called again.
    virtual void unlisten(Subscription subscription) = 0;
};

} // namespace platform
