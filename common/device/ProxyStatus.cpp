// The proxy's own status objects.
#include "ProxyStatus.h"

#include <utility>

// Carries a result code and its own copy of a message, with 0 meaning success; Failure creates it
// on the heap and Release destroys it.
ProxyStatus::ProxyStatus(int code, std::string message) : code_(code), message_(std::move(message)) {}

bool ProxyStatus::IsOk()
{
    return code_ == 0;
}

int ProxyStatus::GetCode()
{
    return code_;
}

const char* ProxyStatus::GetMessageText()
{
    return message_.c_str();
}

void ProxyStatus::Release()
{
    // The object must come from new and must not be touched after this call.
    delete this;
}

DWStatusPtr ProxyStatus::Failure(int code, const char* message)
{
    // A null message becomes empty text, since std::string must not be built from null.
    return DWStatusPtr(new ProxyStatus(code, message ? message : ""));
}
