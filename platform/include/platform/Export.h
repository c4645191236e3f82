// Visibility of the platform layer's interface. The device library builds with
// hidden symbols; the platform services it calls must stay visible so that the
// library and the program share one instance of each service.
#pragma once

#define TBM_PLATFORM_API __attribute__((visibility("default")))

// Declares the process-wide slot of a service: `instance()` answers the
// service in use (the machine's default until a test installs another) and
// `install()` swaps it, returning the previous one (null restores the default).
#define TBM_PLATFORM_SERVICE(Type)                                                                           \
public:                                                                                                      \
    static Type& instance();                                                                                 \
    static std::shared_ptr<Type> install(std::shared_ptr<Type> replacement);
