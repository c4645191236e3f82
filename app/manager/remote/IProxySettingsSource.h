// Where the proxy manager takes the application's two proxy records from.
#pragma once

struct ProxySettings;

class IProxySettingsSource
{
public:
    // A copy of the device record when it is set, else a record with set
    // false; with `reread`, PROXY_SETTINGS is read from the drive first.
    virtual void GetDeviceProxySettings(ProxySettings& out, bool reread) = 0;
    // A copy of the system record when it is set, else set false.
    virtual void GetSystemProxySettings(ProxySettings& out) = 0;

protected:
    ~IProxySettingsSource() = default;
};
