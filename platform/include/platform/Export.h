// Visibility of the platform layer's interface. The device library builds with
// hidden symbols; the platform services it calls must stay visible so that the
// library and the program share one instance of each service.
#pragma once

#include <functional>
#include <memory>

#define TBM_PLATFORM_API __attribute__((visibility("default")))

// Declares the process-wide slot of a service:
// - `instance()` answers the service in use: what a test installed, else the
//   default (the host backend's implementation, else the built-in one);
// - `install()` swaps it, returning the previous one (null restores the
//   default);
// - `provide()` is how a host backend's registration sets the default (see
//   HostBackend.h); it takes effect from the next use of the default.
#define TBM_PLATFORM_SERVICE(Type)                                                                           \
public:                                                                                                      \
    using Factory = std::function<std::shared_ptr<Type>()>;                                                  \
    static Type& instance();                                                                                 \
    static std::shared_ptr<Type> install(std::shared_ptr<Type> replacement);                                 \
    static void provide(Factory factory);
