// Defines the process-wide slot that TBM_PLATFORM_SERVICE declares.
#pragma once

#include <memory>
#include <mutex>

// makeDefault is an expression yielding std::shared_ptr<Type>: the machine's
// implementation, made on first use.
#define TBM_DEFINE_PLATFORM_SERVICE(Type, makeDefault)                                                       \
    namespace                                                                                                \
    {                                                                                                        \
    std::mutex& Type##SlotMutex()                                                                            \
    {                                                                                                        \
        static std::mutex m;                                                                                 \
        return m;                                                                                            \
    }                                                                                                        \
    std::shared_ptr<Type>& Type##Slot()                                                                      \
    {                                                                                                        \
        static std::shared_ptr<Type> slot;                                                                   \
        return slot;                                                                                         \
    }                                                                                                        \
    }                                                                                                        \
    Type& Type::instance()                                                                                   \
    {                                                                                                        \
        std::lock_guard<std::mutex> guard(Type##SlotMutex());                                                \
        if (!Type##Slot())                                                                                   \
            Type##Slot() = (makeDefault);                                                                    \
        return *Type##Slot();                                                                                \
    }                                                                                                        \
    std::shared_ptr<Type> Type::install(std::shared_ptr<Type> replacement)                                   \
    {                                                                                                        \
        std::lock_guard<std::mutex> guard(Type##SlotMutex());                                                \
        std::shared_ptr<Type> previous = Type##Slot();                                                       \
        Type##Slot() = replacement ? std::move(replacement) : std::shared_ptr<Type>(makeDefault);            \
        return previous;                                                                                     \
    }
