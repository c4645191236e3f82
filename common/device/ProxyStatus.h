// A status object made by the device proxy itself, for the answers it gives
// without a device library: callers test and release it like the library's.
#pragma once

#include "DWStatusPtr.h"
#include "IDWStatus.h"

#include <string>

class ProxyStatus : public IDWStatus
{
public:
    ProxyStatus(int code, std::string message);

    bool IsOk() override;
    int GetCode() override;
    const char* GetMessageText() override;
    void Release() override;

    // A new failed status in its owning handle.
    static DWStatusPtr Failure(int code, const char* message);

private:
    int code_;
    std::string message_;
};
