// Defines the process-wide slot that TBM_PLATFORM_SERVICE declares.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace platform::detail
{

// A service no built-in implementation and no host backend answers for:
// the program was linked without a backend. Says so and ends the process.
[[noreturn]] void noHostBackend(const char* service);

// Keeps one shared implementation per service and creates it on first use. The macros below give a
// service type its own slot and forward the type's static instance, install and provide to it.
// provide sets the factory for objects made later, while install swaps the current object and
// hands back the old one. One mutex per slot guards both factory and object, and it stays locked
// while a factory runs, so a factory must not ask its own slot for the instance.
template <class Type> class ServiceSlot
{
public:
    using Factory = typename Type::Factory;

    ServiceSlot(const char* name, Factory builtIn) : name_(name), factory_(std::move(builtIn)) {}

    Type& instance()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!current_)
            current_ = makeDefault();
        // The reference outlives the lock but does not own the object; it stays valid only while
        // the slot or another shared_ptr holds it.
        return *current_;
    }

    std::shared_ptr<Type> install(std::shared_ptr<Type> replacement)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        std::shared_ptr<Type> previous = std::move(current_);
        // An empty replacement brings back a newly made default. The previous pointer is itself
        // empty if the service was never used, so passing it back to install works in either case.
        current_ = replacement ? std::move(replacement) : makeDefault();
        return previous;
    }

    void provide(Factory factory)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // An object already made stays current; the new factory counts from the next time a
        // default is built.
        factory_ = std::move(factory);
    }

private:
    std::shared_ptr<Type> makeDefault()
    {
        // A host service starts with a null factory. noHostBackend does not return, so the empty
        // factory is never called.
        if (!factory_)
            noHostBackend(name_);
        return factory_();
    }

    // Only the pointer is kept, so the text must live as long as the slot; the macro passes a
    // string literal.
    const char* name_;
    std::mutex mutex_;
    Factory factory_;
    std::shared_ptr<Type> current_;
};

} // namespace platform::detail

// The static inside the function is built on the first call, so code that runs during static
// initialization can already reach the slot. The unnamed namespace keeps that function local to
// the file using the macro.
#define TBM_DEFINE_SERVICE_SLOT_(Type, builtIn)                                                              \
    namespace                                                                                                \
    {                                                                                                        \
    platform::detail::ServiceSlot<Type>& Type##Slot()                                                        \
    {                                                                                                        \
        static platform::detail::ServiceSlot<Type> slot(#Type, builtIn);                                     \
        return slot;                                                                                         \
    }                                                                                                        \
    }                                                                                                        \
    Type& Type::instance()                                                                                   \
    {                                                                                                        \
        return Type##Slot().instance();                                                                      \
    }                                                                                                        \
    std::shared_ptr<Type> Type::install(std::shared_ptr<Type> replacement)                                   \
    {                                                                                                        \
        return Type##Slot().install(std::move(replacement));                                                 \
    }                                                                                                        \
    void Type::provide(Factory factory)                                                                      \
    {                                                                                                        \
        Type##Slot().provide(std::move(factory));                                                            \
    }

// A service this machine answers itself: `Implementation` is the default
// unless a host backend provides another.
#define TBM_DEFINE_PLATFORM_SERVICE(Type, Implementation)                                                    \
    TBM_DEFINE_SERVICE_SLOT_(Type, [] { return std::shared_ptr<Type>(std::make_shared<Implementation>()); })

// A service only a host backend answers (the devices, volumes and broadcasts
// of the host): the program links a backend, whose registration provides it.
#define TBM_DEFINE_HOST_SERVICE(Type) TBM_DEFINE_SERVICE_SLOT_(Type, nullptr)
