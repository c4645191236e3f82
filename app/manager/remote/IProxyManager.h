// How the HTTP client reads the proxy settings, prompts for a proxy and keeps
// one that worked. `device` picks the device set, else the system set.
#pragma once

#include <string>

class IProxyManager
{
public:
    virtual void LoadProxySettings() = 0;
    virtual void SaveProxySettings() = 0;
    virtual void SetAddress(const std::string& address, bool device) = 0;
    virtual void SetType(int type, bool device) = 0;
    virtual void SetUser(const std::string& user, bool device) = 0;
    virtual void SetPassword(const std::string& password, bool device) = 0;
    virtual void OnConnectionFailed(bool askFirst, bool authenticationRequired) = 0;
    virtual std::string GetAddress(bool device) = 0;
    virtual int GetType(bool device) = 0;
    virtual std::string GetUser(bool device) = 0;
    virtual std::string GetPassword(bool device) = 0;
    virtual bool IsDeviceSet() = 0;
    virtual bool IsSystemSet() = 0;
    virtual void MarkDeviceSet() = 0;
    virtual void MarkSystemSet() = 0;
    virtual bool GetAsked() = 0;
    virtual void ClearAsked() = 0;
    virtual bool IsProxySetFromUTLX() = 0;

protected:
    // Handed out, never deleted through the interface.
    ~IProxyManager() = default;
};
