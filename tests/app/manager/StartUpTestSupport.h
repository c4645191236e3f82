// A double of remote management's worker for tests that run the start-up:
// every call noted, answers set by the test; and a settings save cut off by
// pulling the simulated drive.
#pragma once

#include "StartupRemote.h"
#include "device/DeviceWrapper.h"
#include "device/PropertyBagHddV2.h"
#include "platform/Clock.h"

#include "sim/Drive.h"
#include "sim/Host.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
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

// Pulls the drive out during `save`, made through a store of its own, at the
// first command whose loss the next start reports as `index` reset: the one
// right after the erase of its sector, whichever order the sector is then
// written back in. Leaves the drive plugged in again with the cut-off store
// on it, not yet opened by anybody. Answers that command's number, 0 when no
// pull lost `index`.
inline int CutSaveLosing(const std::string& serial, int index,
                         const std::function<void(PropertyBagHddV2&)>& save)
{
    const std::optional<std::string> before = sim::drive::readHidden(serial);
    const std::wstring folder = QString::fromUtf8(TBM_BIN_DIR).toStdWString();
    DeviceWrapper* device = DeviceWrapper::Instance();
    for (int unplugAt = 1; before && unplugAt <= 64; ++unplugAt)
    {
        if (!sim::drive::loadHidden(serial, *before) || !device->Initialize(folder.c_str(), nullptr))
            return 0;
        auto bag = std::make_unique<PropertyBagHddV2>();
        if (bag->Init(device, nullptr) != S_OK)
        {
            device->Unload();
            return 0;
        }
        sim::drive::setFaults(serial, "unplug=" + std::to_string(unplugAt));
        {
            // The library's pauses once the drive is gone cost no real time.
            const auto systemClock = platform::Clock::install(std::make_shared<platform::ManualClock>(50));
            save(*bag);
            bag.reset(); // its last flush meets the pulled drive too
            platform::Clock::install(systemClock);
        }
        device->Unload();
        sim::drive::setFaults(serial, "");
        // Pulled at that command, or not at all when the save was shorter.
        if (sim::drive::status(serial)->plugged)
            sim::host::unplug(serial);
        if (!sim::host::plug(serial))
            return 0;

        // What the next start would find, looked at on a copy: opening
        // repairs the store and forgets what it lost.
        const std::optional<std::string> cut = sim::drive::readHidden(serial);
        bool lost = false;
        if (cut && device->Initialize(folder.c_str(), nullptr))
        {
            PropertyBagHddV2 next;
            if (next.Init(device, nullptr) == S_OK)
            {
                const std::vector<int>& recovered = next.GetRecoveredProperties();
                lost = std::find(recovered.begin(), recovered.end(), index) != recovered.end();
            }
        }
        device->Unload();
        if (lost)
            return sim::drive::loadHidden(serial, *cut) ? unplugAt : 0;
    }
    return 0;
}

} // namespace tbmtest
