// The shared status holder.
#include "DWResult.h"

#include "IDWStatus.h"

DWResult::DWResult(HRESULT code) : code_(code) {}

DWResult::DWResult(IDWStatus* status)
{
    Hold(status);
}

DWResult::DWResult(const DWResult& other)
    : kind_(other.kind_), code_(other.code_), status_(other.status_), shareCount_(other.shareCount_)
{
    if (shareCount_)
        ++*shareCount_;
}

DWResult::~DWResult()
{
    Reset();
}

DWResult& DWResult::operator=(HRESULT code)
{
    Reset();
    code_ = code;
    return *this;
}

DWResult& DWResult::operator=(IDWStatus* status)
{
    // Holding the status already: taking it over again would count one owner twice.
    if (status && status == status_)
        return *this;
    Reset();
    Hold(status);
    return *this;
}

DWResult& DWResult::operator=(const DWResult& other)
{
    // Count the new share before letting go of the old one, so assigning a
    // holder to itself or to another holder of the same status never frees it.
    if (other.shareCount_)
        ++*other.shareCount_;
    const int kind = other.kind_;
    const HRESULT code = other.code_;
    IDWStatus* status = other.status_;
    int* count = other.shareCount_;
    Reset();
    kind_ = kind;
    code_ = code;
    status_ = status;
    shareCount_ = count;
    return *this;
}

bool DWResult::Succeeded() const
{
    if (kind_ == 1)
        return code_ >= 0;
    return status_->IsOk();
}

HRESULT DWResult::GetHResult() const
{
    if (kind_ == 1)
        return code_;
    if (status_->IsOk())
        return S_OK;
    return static_cast<HRESULT>(0x80040000u | static_cast<unsigned>(status_->GetCode() + 0x350));
}

void DWResult::Reset()
{
    if (shareCount_ && --*shareCount_ == 0)
    {
        if (status_)
            status_->Release();
        delete shareCount_;
    }
    shareCount_ = nullptr;
    status_ = nullptr;
    kind_ = 1;
    code_ = S_OK;
}

void DWResult::Hold(IDWStatus* status)
{
    if (!status)
        return;
    kind_ = 0;
    code_ = S_OK;
    status_ = status;
    shareCount_ = new int(1);
}
