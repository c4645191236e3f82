// The updater's hub: its language manager, temporary folder and update
// engine, the start-up steps after the single-instance check, and the run of
// the wizard. The application object owns one; the wizard pages and their
// threads reach it through Current().
#pragma once

#include "UpdaterManager.h"
#include "UpdaterTempFolder.h"

#include <QString>

#include <memory>
#include <string>

class LanguageManager;

class UpdaterSession
{
public:
    // Checks for a running device manager: every kCheckIntervalMs, for at
    // most kWaitLimitMs, then the user chooses to retry or quit.
    static constexpr unsigned kCheckIntervalMs = 500;
    static constexpr unsigned kWaitLimitMs = 60000;

    explicit UpdaterSession(const std::wstring& appDir);
    ~UpdaterSession();
    UpdaterSession(const UpdaterSession&) = delete;
    UpdaterSession& operator=(const UpdaterSession&) = delete;

    static UpdaterSession* Current();

    LanguageManager* GetLanguageManager() const { return languageManager_.get(); }
    UpdaterManager* GetManager() { return &manager_; }
    UpdaterTempFolder& GetTempFolder() { return tempFolder_; }

    // A device manager process runs ("TBMH", "TBMH.exe" or "TBM_v2.exe", any case).
    static bool IsManagerRunning();
    // True once no manager runs; false when the user chose to quit.
    bool WaitForManagers();
    // The start-up log lines, the wait and the extraction: true when the
    // wizard may run.
    bool Start();
    // Start, then the wizard, modally.
    void Run();

private:
    // Destroyed last: its folder holds the library unloaded before it goes.
    UpdaterTempFolder tempFolder_;
    std::unique_ptr<LanguageManager> languageManager_;
    UpdaterManager manager_;
};
