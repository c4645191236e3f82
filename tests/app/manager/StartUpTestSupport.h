// A double of remote management's worker for tests that run the start-up:
// every call noted, answers set by the test.
#pragma once

#include "StartupRemote.h"

#include <string>
#include <vector>

namespace tbmtest
{

// The worker as the start-up sees it: every call noted, answers set by the test.
class WorkerDouble : public StartupRemote
{
public:
    bool InitOSS(bool firstRun) override { return note("InitOSS", firstRun), initOss; }
    bool AutoReenrollToCloud() override { return note("AutoReenrollToCloud"), true; }
    HRESULT IsDeviceStolen() override { return note("IsDeviceStolen"), stolenResult; }
    bool StartOSS(bool firstRun) override { return note("StartOSS", firstRun), true; }
    bool HasWorker() override { return true; }
    int GetOssStatus() override { return status; }
    HRESULT SendUpdatesToServer() override { return note("SendUpdatesToServer"), S_OK; }
    HRESULT GetPing() override { return note("GetPing"), S_OK; }
    HRESULT SendAllSettingsToServer() override { return note("SendAllSettingsToServer"), S_OK; }
    HRESULT ReportLoginCount(int status, int offline, int count) override
    {
        calls.push_back("ReportLoginCount " + std::to_string(status) + " " + std::to_string(offline) + " " +
                        std::to_string(count));
        return status == 1 ? successfulReport : failedReport;
    }

    bool initOss = true;
    int status = 4;
    HRESULT stolenResult = S_OK;
    HRESULT successfulReport = S_OK;
    HRESULT failedReport = S_OK;
    std::vector<std::string> calls;

private:
    void note(const char* name) { calls.push_back(name); }
    void note(const char* name, bool flag) { calls.push_back(std::string(name) + (flag ? " first" : "")); }
};

} // namespace tbmtest
