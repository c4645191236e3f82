// What the start-up asks of remote management, in one place: the
// application's own steps and its worker's exchanges. The application
// answers by default; tests put a double of the worker here.
#pragma once

#include "HResult.h"

class StartupRemote
{
public:
    virtual ~StartupRemote() = default;

    virtual bool InitOSS(bool firstRun) = 0;
    virtual bool AutoReenrollToCloud() = 0;
    virtual HRESULT IsDeviceStolen() = 0;
    virtual bool StartOSS(bool firstRun) = 0;
    // Whether the worker exists, and its calls.
    virtual bool HasWorker() = 0;
    virtual int GetOssStatus() = 0;
    virtual HRESULT SendUpdatesToServer() = 0;
    virtual HRESULT GetPing() = 0;
    virtual HRESULT SendAllSettingsToServer() = 0;
    virtual HRESULT ReportLoginCount(int status, int offline, int count) = 0;
};
