// An IOSSNotifications that records which operation ran, with what and on
// which thread, and answers a chosen result.
#pragma once

#include "IOSSNotifications.h"
#include "PingAction.h"

#include <QThread>

#include <string>
#include <vector>

class RecordingSink : public IOSSNotifications
{
public:
    struct Call
    {
        std::string operation;
        int actionId;
        QThread* thread;
    };

    std::vector<Call> calls;
    HRESULT answer = S_OK;
    bool afterPingArgument = false;

    std::vector<std::string> Operations() const
    {
        std::vector<std::string> names;
        for (const Call& call : calls)
            names.push_back(call.operation);
        return names;
    }

    void OSS_OnBeforePing() override { Record("OnBeforePing", nullptr); }
    void OSS_OnAfterPing(bool pingSucceeded) override
    {
        afterPingArgument = pingSucceeded;
        Record("OnAfterPing", nullptr);
    }
    void OSS_OnBeforeAction() override { Record("OnBeforeAction", nullptr); }
    void OSS_OnAfterAction() override { Record("OnAfterAction", nullptr); }
    HRESULT OSS_OnDeviceStolen(PingAction* a) override { return Record("OnDeviceStolen", a); }
    HRESULT OSS_OnUserMessage(PingAction* a) override { return Record("OnUserMessage", a); }
    HRESULT OSS_OnDeviceReProvision(PingAction* a) override { return Record("OnDeviceReProvision", a); }
    HRESULT OSS_OnDeviceSetMp(PingAction* a) override { return Record("OnDeviceSetMp", a); }
    HRESULT OSS_OnDeviceChangeMp(PingAction* a) override { return Record("OnDeviceChangeMp", a); }
    HRESULT OSS_OnDeviceChangeUserPassword(PingAction* a) override
    {
        return Record("OnDeviceChangeUserPassword", a);
    }
    HRESULT OSS_OnDeviceRefreshDeviceInfo(PingAction* a, SettingList&, SettingList&, SettingList&) override
    {
        return Record("OnDeviceRefreshDeviceInfo", a);
    }
    HRESULT OSS_OnRefreshAllDeviceProps(SettingList&) override
    {
        return Record("OnRefreshAllDeviceProps", nullptr);
    }
    HRESULT OSS_OnEraseDevice(PingAction* a) override { return Record("OnEraseDevice", a); }
    HRESULT OSS_OnDisableDevice(PingAction* a) override { return Record("OnDisableDevice", a); }
    HRESULT OSS_OnLiveUpdate(PingAction* a) override { return Record("OnLiveUpdate", a); }
    HRESULT OSS_OnAutolaunch(PingAction* a) override { return Record("OnAutolaunch", a); }
    HRESULT OSS_OnFilePush(PingAction* a) override { return Record("OnFilePush", a); }
    HRESULT OSS_OnContactInfo(PingAction* a) override { return Record("OnContactInfo", a); }
    HRESULT OSS_OnAccessControl(PingAction* a) override { return Record("OnAccessControl", a); }
    HRESULT OSS_OnDisableLogging(PingAction* a) override { return Record("OnDisableLogging", a); }
    HRESULT OSS_OnResetForNewUser(PingAction* a) override { return Record("OnResetForNewUser", a); }
    HRESULT OSS_OnMultiAccessControl(PingAction* a) override { return Record("OnMultiAccessControl", a); }

private:
    HRESULT Record(const char* operation, PingAction* action)
    {
        calls.push_back({operation, action ? action->GetActionId() : 0, QThread::currentThread()});
        return answer;
    }
};
