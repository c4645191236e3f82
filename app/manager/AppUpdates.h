// The live update of the application as the main window owns it: one
// automatic check a few seconds after the window is set up, the manual check
// of the tray entry, and their stop when the application closes.
#pragma once

#include "HResult.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class LiveUpdate;
class PropertyBagHddV2;
class WorkerThread;

class AppUpdates
{
public:
    AppUpdates();
    ~AppUpdates();
    AppUpdates(const AppUpdates&) = delete;
    AppUpdates& operator=(const AppUpdates&) = delete;

    void Init(PropertyBagHddV2* store, bool networkDisabled);
    bool IsLiveUpdateDisabled();
    void StartAutoUpdateThread();
    // Asks the thread to stop, abandons what it waits for on the user
    // (a question it asked answers "no"), aborts its transfers and joins it.
    void StopAutoUpdateThread();
    bool IsAutoUpdateThreadRunning() const;

    // The whole check with its questions; automatic on the update thread,
    // manual from the tray on the GUI thread.
    void CheckForUpdate(bool automatic);

    // Versions the user postponed this run, joined by "|".
    const std::wstring& GetPostponedVersions() const { return postponed_; }
    // Seconds before the automatic check; tests shorten it.
    void SetAutoCheckDelay(int seconds) { autoDelaySeconds_ = seconds; }
    // True once a stop was asked for: transfers and waits end.
    bool IsStopping() const { return stopping_->load(); }

    // Where the updater is written: TBL_HOST_EXEC_PATH and "TBMHUpdater".
    static std::wstring TargetPath();

private:
    static int AutoUpdateThreadProc(void* self);
    // Network work of a check: behind a progress dialog on the GUI thread,
    // where the window goes on serving suspend, idle and removal; as it is
    // on the update thread.
    HRESULT RunNetworkStep(const char* text, const std::function<HRESULT()>& body);
    // Every check under way is known to the stop: the automatic one and a
    // manual one may overlap.
    void AddActive(LiveUpdate* update);
    void RemoveActive(LiveUpdate* update);
    void AbortActive();
    // A message box for the check: on the GUI thread it is shown directly;
    // from the update thread it is handed over and waited for until answered
    // or until a stop abandons it (answer 0).
    int Ask(const QString& title, const QString& text, bool show, int buttons, int icon, int labelMode = 0);

    PropertyBagHddV2* store_ = nullptr;
    bool networkDisabled_ = false;
    std::unique_ptr<WorkerThread> thread_;
    // Shared with the thread and with hand-overs that may outlive a stop.
    std::shared_ptr<std::atomic<bool>> stopping_;
    std::mutex waitMutex_;
    std::condition_variable waitCondition_;
    int autoDelaySeconds_ = 8;
    std::wstring postponed_;
    std::mutex postponedMutex_;
    // The checks under way, aborted by a stop.
    std::mutex activeMutex_;
    std::vector<LiveUpdate*> active_;
};
