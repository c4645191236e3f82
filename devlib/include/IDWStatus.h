// The status object of every device operation: success flag, code, the
// accumulated message, and its release. Its slot order is part of the binary
// contract between the device libraries and the programs.
#pragma once

class IDWStatus
{
public:
    IDWStatus() = default;
    IDWStatus(const IDWStatus&) = default;
    IDWStatus(IDWStatus&&) = default;
    IDWStatus& operator=(const IDWStatus&) = default;
    IDWStatus& operator=(IDWStatus&&) = default;

    virtual bool IsOk() = 0;
    virtual int GetCode() = 0;
    // Never null; "" when there is no message. Valid until Release.
    virtual const char* GetMessageText() = 0;
    // Destroys the object; the receiver of a status calls it exactly once.
    virtual void Release() = 0;
    // Last, so that the four operations above keep their slots.
    virtual ~IDWStatus() = default;
};
