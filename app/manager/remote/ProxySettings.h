// One proxy setting of the application: the device's (property
// PROXY_SETTINGS on the drive) or the system's.
#pragma once

#include "HResult.h"
#include "ProxySet.h"

#include <string>

class PropertyBagHddV2;

struct ProxySettings : ProxySet
{
    bool set = false;

    // Fills the record from the device's text "address|type|user|password".
    // Missing fields are empty; the password is all after the third bar (it
    // may hold bars itself). Type "socks4" gives 4, "socks5" 5, anything else
    // HTTP. Empty text, or text the narrow form cannot hold, changes nothing
    // and answers false.
    bool ParseDeviceRecord(const std::wstring& text);
    // Re-reads PROXY_SETTINGS from the store and parses it: the read's
    // failure, S_FALSE for an empty or unusable record (nothing changes), or 0.
    HRESULT LoadFromDevice(PropertyBagHddV2& bag);
    // For the log: the password as stars.
    std::wstring Describe() const;

    // "http", "socks4" or "socks5".
    static const wchar_t* TypeWord(int type);
};
