// A password as bytes, owned by the application object: every copy it makes
// is overwritten with zeros before its memory goes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class PasswordBuffer
{
public:
    // Called with the buffer's bytes after they were zero-filled and just
    // before they are freed, so that a test can see what the memory held.
    using FreeObserver = std::function<void(const std::uint8_t* data, std::uint32_t length)>;

    PasswordBuffer() = default;
    ~PasswordBuffer();
    PasswordBuffer(const PasswordBuffer&) = delete;
    PasswordBuffer& operator=(const PasswordBuffer&) = delete;

    // Copies the caller's bytes in; the previous content is wiped first. The
    // caller wipes its own copy.
    void Set(const void* data, std::uint32_t length);
    void Clear();

    const std::uint8_t* Data() const { return data_; }
    std::uint32_t Length() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }

    // Test hook; empty to remove it.
    static void SetFreeObserver(FreeObserver observer);

private:
    std::uint8_t* data_ = nullptr;
    std::uint32_t length_ = 0;
};
