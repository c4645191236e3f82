// The application's side of remote management: the worker runs every server
// action, and its own brackets around pings and actions, through these
// operations, on the GUI thread; only the two report collectors (refresh and
// full report), which just read settings, may run on the worker's thread.
// The order of the operations is fixed.
#pragma once

#include "HResult.h"

#include <string>
#include <utility>
#include <vector>

class PingAction;

// Settings reported to the server: (name, value) pairs in report order.
using SettingList = std::vector<std::pair<std::wstring, std::wstring>>;

class IOSSNotifications
{
public:
    // Brackets (internal actions 10000 to 10003).
    virtual void OSS_OnBeforePing() = 0;
    virtual void OSS_OnAfterPing(bool pingSucceeded) = 0;
    virtual void OSS_OnBeforeAction() = 0;
    virtual void OSS_OnAfterAction() = 0;
    // Server actions; the result is what the server is told.
    virtual HRESULT OSS_OnDeviceStolen(PingAction* action) = 0;
    virtual HRESULT OSS_OnUserMessage(PingAction* action) = 0;
    virtual HRESULT OSS_OnDeviceReProvision(PingAction* action) = 0;
    virtual HRESULT OSS_OnDeviceSetMp(PingAction* action) = 0;
    virtual HRESULT OSS_OnDeviceChangeMp(PingAction* action) = 0;
    virtual HRESULT OSS_OnDeviceChangeUserPassword(PingAction* action) = 0;
    virtual HRESULT OSS_OnDeviceRefreshDeviceInfo(PingAction* action, SettingList& securityList,
                                                  SettingList& deviceList, SettingList& deviceList2) = 0;
    virtual HRESULT OSS_OnRefreshAllDeviceProps(SettingList& allSettings) = 0;
    virtual HRESULT OSS_OnEraseDevice(PingAction* action) = 0;
    virtual HRESULT OSS_OnDisableDevice(PingAction* action) = 0;
    virtual HRESULT OSS_OnLiveUpdate(PingAction* action) = 0;
    virtual HRESULT OSS_OnAutolaunch(PingAction* action) = 0;
    virtual HRESULT OSS_OnFilePush(PingAction* action) = 0;
    virtual HRESULT OSS_OnContactInfo(PingAction* action) = 0;
    virtual HRESULT OSS_OnAccessControl(PingAction* action) = 0;
    virtual HRESULT OSS_OnDisableLogging(PingAction* action) = 0;
    virtual HRESULT OSS_OnResetForNewUser(PingAction* action) = 0;
    virtual HRESULT OSS_OnMultiAccessControl(PingAction* action) = 0;

protected:
    // Never deleted through the interface: the application object owns itself.
    ~IOSSNotifications() = default;
};
