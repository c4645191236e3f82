// An IOSSNotifications that records which operation ran, with what and on
// which thread, and answers a chosen result. The report slots may run on a
// worker thread, so the record is guarded.
#pragma once

#include "IOSSNotifications.h"
#include "PingAction.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Stands in for an IOSSNotifications in tests: each slot passes its name and action to Record,
// which notes the call with the current thread and picks the HRESULT. Tests set the public fields
// first, let the code under test call the slots, and then read the calls through Calls, Operations
// or Saw. The mutex covers the list of calls but not writes to the public fields, so those are to
// be set before a worker starts.
class RecordingSink : public IOSSNotifications
{
public:
    struct Call
    {
        std::string operation;
        int actionId;
        QThread* thread;
    };

    HRESULT answer = S_OK;
    // Per action id, in place of `answer`.
    std::map<int, HRESULT> answers;
    // Written before Record takes the mutex, so a test that has seen OnAfterPing among the calls
    // also sees this value. Clear does not reset it.
    bool afterPingArgument = false;
    // What the report slots hand back.
    SettingList security = {{L"mpIsEnabled", L"NONE"}};
    SettingList device = {{L"hostname", L"HOST"}};
    SettingList device2;
    SettingList all = {{L"OSS_ENABLED", L"true"}};
    // Runs once a report slot has collected its lists: a write landing there.
    std::function<void()> afterCollect;

    // Returns a copy, so callers can walk the list with the mutex free while a worker adds more.
    // Operations and Saw rely on that and must not lock the mutex themselves, as it is not
    // recursive.
    std::vector<Call> Calls() const
    {
        QMutexLocker guard(&mutex_);
        return calls_;
    }
    std::vector<std::string> Operations() const
    {
        std::vector<std::string> names;
        for (const Call& call : Calls())
            names.push_back(call.operation);
        return names;
    }
    bool Saw(const std::string& operation) const
    {
        for (const Call& call : Calls())
            if (call.operation == operation)
                return true;
        return false;
    }
    void Clear()
    {
        QMutexLocker guard(&mutex_);
        calls_.clear();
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
    HRESULT OSS_OnDeviceRefreshDeviceInfo(PingAction* a, SettingList& s, SettingList& d,
                                          SettingList& d2) override
    {
        // An action with, say, two parameters is still recorded but gets E_FAIL, whatever answers
        // holds, and the lists stay untouched. A null action skips the check.
        if (a && a->GetParamCount() != 3)
            return Record("OnDeviceRefreshDeviceInfo", a, E_FAIL);
        s = security;
        d = device;
        d2 = device2;
        // The lists are already copied and the mutex is free. A change the hook makes to the
        // device list misses this report, and the hook may read Calls, where this operation is not
        // yet entered.
        if (afterCollect)
            afterCollect();
        return Record("OnDeviceRefreshDeviceInfo", a);
    }
    HRESULT OSS_OnRefreshAllDeviceProps(SettingList& list) override
    {
        list = all;
        if (afterCollect)
            afterCollect();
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
    // A failing forced value wins, then the entry for the action's id, then answer. If answers
    // maps 7 to E_FAIL and answer is S_OK, action 7 fails and action 8 succeeds. A null action
    // counts as id 0, so an entry for 0 also decides OnRefreshAllDeviceProps.
    HRESULT Record(const char* operation, PingAction* action, HRESULT forced = S_OK)
    {
        QMutexLocker guard(&mutex_);
        const int id = action ? action->GetActionId() : 0;
        calls_.push_back({operation, id, QThread::currentThread()});
        if (FAILED(forced))
            return forced;
        const auto found = answers.find(id);
        return found != answers.end() ? found->second : answer;
    }

    mutable QMutex mutex_;
    std::vector<Call> calls_;
};
