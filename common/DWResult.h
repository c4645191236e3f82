// A result that is either a plain result code or a device status shared by
// its copies; the status is released once, by the last holder.
#pragma once

#include "HResult.h"

class IDWStatus;

class DWResult
{
public:
    DWResult(HRESULT code = S_OK);
    // Takes over a status the caller owns (as released from a DWStatusPtr).
    // Null, the empty handle, is nothing to report: a plain success.
    DWResult(IDWStatus* status);
    DWResult(const DWResult& other);
    ~DWResult();

    DWResult& operator=(HRESULT code);
    DWResult& operator=(IDWStatus* status);
    DWResult& operator=(const DWResult& other);

    bool Succeeded() const;
    // Device status n (failed) -> 0x80040000 | (0x350 + n).
    HRESULT GetHResult() const;
    // Lets go of a held status and holds the plain code 0.
    void Reset();

private:
    void Hold(IDWStatus* status);

    int kind_ = 1; // 1: plain code, 0: device status
    HRESULT code_ = S_OK;
    IDWStatus* status_ = nullptr;
    int* shareCount_ = nullptr; // plain int: a result is not shared between threads
};
