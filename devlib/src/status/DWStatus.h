// The library's status object: a code and a message that accumulates the
// texts of the steps merged into it, newest first.
#pragma once

#include "DWStatusPtr.h"

#include <string>

namespace udw
{

class DWStatus : public IDWStatus
{
public:
    DWStatus() = default;
    DWStatus(int code, const char* text);

    bool IsOk() override;
    int GetCode() override;
    const char* GetMessageText() override;
    void Release() override;

    // Puts text in front of the message, on a line of its own; null or empty
    // text is ignored.
    void AddMessage(const char* text);
    // Takes over another status: its message goes in front, its code
    // replaces this one, also when it is success. Null is ignored; the other
    // object is not released.
    void Assign(IDWStatus* other);
    // Merge of a temporary status, which is released at once.
    void Merge(DWStatusPtr other);
    void SetCode(int code) { code_ = code; }
    // Adds text and sets code: a failure found by the operation itself.
    void Fail(int code, const char* text);

private:
    std::string message_;
    int code_ = 0;
};

// A new status object in a handle.
DWStatusPtr makeStatus(int code = 0, const char* text = nullptr);

} // namespace udw
