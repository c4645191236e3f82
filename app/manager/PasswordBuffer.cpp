// Wiping password buffers.
#include "PasswordBuffer.h"

#include <cstring>
#include <mutex>
#include <string.h>

namespace
{
std::mutex& observerMutex()
{
    static std::mutex mutex;
    return mutex;
}

PasswordBuffer::FreeObserver& observer()
{
    static PasswordBuffer::FreeObserver hook;
    return hook;
}
} // namespace

PasswordBuffer::~PasswordBuffer()
{
    Clear();
}

// The old bytes are freed before the new ones are read, so data must not point into this buffer.
// Null data or a zero length leaves it empty.
void PasswordBuffer::Set(const void* data, std::uint32_t length)
{
    Clear();
    if (!data || length == 0)
        return;
    data_ = new std::uint8_t[length];
    std::memcpy(data_, data, length);
    length_ = length;
}

void PasswordBuffer::Clear()
{
    if (!data_)
        return;
    // explicit_bzero is not optimised away although the memory is freed next.
    ::explicit_bzero(data_, length_);
    {
        // The hook runs with this mutex held, so it must not call SetFreeObserver or clear another
        // filled buffer: the mutex is not recursive and the thread would deadlock.
        std::lock_guard<std::mutex> guard(observerMutex());
        if (observer())
            observer()(data_, length_);
    }
    delete[] data_;
    data_ = nullptr;
    length_ = 0;
}

void PasswordBuffer::SetFreeObserver(FreeObserver hook)
{
    std::lock_guard<std::mutex> guard(observerMutex());
    observer() = std::move(hook);
}
