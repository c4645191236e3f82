// The library's status object and its accumulation rule.
#include "status/DWStatus.h"

namespace udw
{

// Pairs a result code with a newest-first text; each step's status is merged in, and the code
// follows the latest one, even back to 0.
DWStatus::DWStatus(int code, const char* text) : code_(code)
{
    AddMessage(text);
}

bool DWStatus::IsOk()
{
    return code_ == 0;
}

int DWStatus::GetCode()
{
    return code_;
}

const char* DWStatus::GetMessageText()
{
    return message_.c_str();
}

// The object must come from new, as in makeStatus.
void DWStatus::Release()
{
    delete this;
}

void DWStatus::AddMessage(const char* text)
{
    if (!text || !*text)
        return;
    if (message_.empty())
        message_ = text;
    else
        message_ = std::string(text) + "\n" + message_;
}

void DWStatus::Assign(IDWStatus* other)
{
    if (!other)
        return;
    // With "b" held and "a" taken over, the message becomes "a", a line break, "b".
    AddMessage(other->GetMessageText());
    code_ = other->GetCode();
}

void DWStatus::Merge(DWStatusPtr other)
{
    Assign(other.get());
}

void DWStatus::Fail(int code, const char* text)
{
    AddMessage(text);
    code_ = code;
}

DWStatusPtr makeStatus(int code, const char* text)
{
    return DWStatusPtr(new DWStatus(code, text));
}

} // namespace udw
