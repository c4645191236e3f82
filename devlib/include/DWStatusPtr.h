// The owning handle of a status object, the result of every status-returning
// device operation. Empty is a legal result ("nothing to report").
#pragma once

#include "IDWStatus.h"

class DWStatusPtr
{
public:
    DWStatusPtr() noexcept = default;
    explicit DWStatusPtr(IDWStatus* status) noexcept : status_(status) {}
    DWStatusPtr(DWStatusPtr&& other) noexcept : status_(other.status_) { other.status_ = nullptr; }
    DWStatusPtr& operator=(DWStatusPtr&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            status_ = other.status_;
            other.status_ = nullptr;
        }
        return *this;
    }
    DWStatusPtr(const DWStatusPtr&) = delete;
    DWStatusPtr& operator=(const DWStatusPtr&) = delete;
    ~DWStatusPtr() { reset(); }

    IDWStatus* get() const noexcept { return status_; }
    IDWStatus* operator->() const noexcept { return status_; }
    explicit operator bool() const noexcept { return status_ != nullptr; }

    // Gives up ownership without releasing.
    IDWStatus* release() noexcept
    {
        IDWStatus* status = status_;
        status_ = nullptr;
        return status;
    }
    void reset(IDWStatus* status = nullptr) noexcept
    {
        if (status_)
            status_->Release();
        status_ = status;
    }

private:
    IDWStatus* status_ = nullptr;
};
