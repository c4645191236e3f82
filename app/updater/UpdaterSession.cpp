// Start-up of the updater after the single-instance check.
#include "UpdaterSession.h"

#include "AppUtilMessageBox.h"
#include "DeviceWrapper.h"
#include "ErrorLogging.h"
#include "GuiHandOver.h"
#include "IProgressDlg.h"
#include "LanguageManager.h"
#include "NewProgressDlg.h"
#include "Quor.h"
#include "UpdaterText.h"
#include "UpdaterWizardDlg.h"
#include "WorkerThread.h"
#include "platform/Clock.h"
#include "platform/Processes.h"

#include <QString>

#include <atomic>

namespace
{
// Takes the updater from construction to its wizard. Run calls Start, which waits until no manager
// process is left, then has the temporary folder filled and hands its path to the update engine;
// the wizard opens only if all of that succeeded. The first look for a manager happens on the
// calling thread, the later ones on a worker thread that shares a WaitArguments with the waiting
// dialog's owner. The constructor publishes the session for Current() and its language manager for
// the text functions, and the destructor withdraws both.
std::atomic<UpdaterSession*> g_current{nullptr};

ErrorLogging* Log()
{
    return ErrorLogging::GetInstance();
}
} // namespace

UpdaterSession::UpdaterSession(const std::wstring& appDir)
    : languageManager_(std::make_unique<LanguageManager>()), manager_(appDir)
{
    // Set in the body, after the members are built, so Current() hands out a session whose engine
    // and language manager exist.
    g_current = this;
    SetUpdaterLanguageManager(languageManager_.get());
}

UpdaterSession::~UpdaterSession()
{
    // The library was loaded from the temporary folder: it goes before the folder does.
    DeviceWrapper::Instance()->Unload();
    // Withdrawn before the object is destroyed: from here TranslateQ falls back to the English
    // text instead of using a dangling pointer.
    SetUpdaterLanguageManager(nullptr);
    languageManager_.reset();
    // The exchange needs a variable it may overwrite. It clears the pointer only if it still names
    // this session, so one registered later stays.
    UpdaterSession* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

UpdaterSession* UpdaterSession::Current()
{
    return g_current;
}

bool UpdaterSession::IsManagerRunning()
{
    static const QString names[] = {QStringLiteral("TBMH"), QStringLiteral("TBMH.exe"),
                                    QStringLiteral("TBM_v2.exe")};
    for (const platform::ProcessInfo& process : platform::Processes::instance().list())
    {
        const QString name = QString::fromStdString(process.name);
        // Whole names are compared: "tbmh.EXE" counts, a longer name that merely begins with TBMH
        // does not.
        for (const QString& manager : names)
            if (name.compare(manager, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

namespace
{

// WaitForManagers turns Gone into true and Cancelled into false at once; TimeLimit leads to the
// Retry question.
enum class WaitOutcome
{
    Gone,
    TimeLimit,
    Cancelled
};

// Lives on the stack of WaitForManagers. The worker writes outcome, and the caller reads it only
// after WaitForThread.
struct WaitArguments
{
    IProgressDlg* progress;
    std::uint64_t start; // before the first check, on the platform clock
    WaitOutcome outcome;
};

// The checks after the first one, behind the waiting dialog: one every
// check interval, until no manager runs, the time limit is reached or the
// user cancels.
int CheckUntilManagersEnd(void* arguments)
{
    auto* args = static_cast<WaitArguments*>(arguments);
    platform::Clock* clock = &platform::Clock::instance();
    IProgressDlg* progress = args->progress;
    // One step per planned check: 60000 / 500 = 120.
    progress->JobIoBegin(static_cast<int>(UpdaterSession::kWaitLimitMs / UpdaterSession::kCheckIntervalMs));
    args->outcome = WaitOutcome::TimeLimit;
    for (int i = 1;; ++i)
    {
        // Measured from the caller's start time, not by counting rounds, so slow process scans use
        // up the limit too and fewer than 120 checks may run.
        if (clock->nowMs() - args->start >= UpdaterSession::kWaitLimitMs)
            break;
        clock->sleepMs(UpdaterSession::kCheckIntervalMs);
        // Looked at after the pause and before the scan, so a cancel can take one interval to act
        // and wins over a manager that ended meanwhile.
        if (progress->IsCanceled())
        {
            args->outcome = WaitOutcome::Cancelled;
            break;
        }
        ErrorLogging::Log(Log(), L"TbmUpdaterApp::InitInstance() TBMH is still running ! retry : %d", i);
        if (!UpdaterSession::IsManagerRunning())
        {
            args->outcome = WaitOutcome::Gone;
            break;
        }
        progress->JobIoCompletedSteps(1);
    }
    // Reached on every way out of the loop, always with S_OK; the real result travels in
    // args->outcome.
    progress->JobIoEnd(S_OK);
    return 0;
}

} // namespace

bool UpdaterSession::WaitForManagers()
{
    platform::Clock* clock = &platform::Clock::instance();
    for (;;)
    {
        // Taken anew in each round, so Retry grants another full time limit.
        const std::uint64_t start = clock->nowMs();
        ErrorLogging::Log(Log(), L"TbmUpdaterApp::InitInstance() TBMH is still running ! retry : %d", 0);
        if (!IsManagerRunning())
            return true;
        // The manager may still flush the drive's settings: nothing is
        // written until it is gone, or the user decides. The user sees the
        // wait from its first moment, and can end it.
        WaitArguments arguments{nullptr, start, WaitOutcome::TimeLimit};
        {
            NewProgressDlg progress(languageManager_.get(), nullptr);
            progress.setObjectName(QStringLiteral("ManagerWaitDlg"));
            progress.SetCancelable(true);
            progress.SetCaptionFollowsTitle(true);
            progress.SetTitle(TranslateQ("Attention!"));
            progress.SetText(
                TranslateQ("The Tovarel Bastyn HDD Manager is still running.\nThe update starts once it has "
                           "ended. Please close it, or press <Cancel> to quit the updater."));
            // Must be set before RunAsync, as the worker uses the dialog at once.
            arguments.progress = &progress;
            WorkerThread thread(QStringLiteral("***WaitForManagers"));
            thread.RunAsync(&CheckUntilManagersEnd, &arguments);
            progress.Exec();
            // The worker holds pointers to the dialog and to arguments, so it has to be finished
            // before this block destroys them.
            GuiHandOver::WaitForThread(&thread);
        }
        if (arguments.outcome == WaitOutcome::Gone)
            return true;
        if (arguments.outcome == WaitOutcome::TimeLimit)
        {
            const int answer = AppUtil::ShowMessageBox(
                nullptr, TranslateQ("Attention!"),
                TranslateQ("The Tovarel Bastyn HDD Manager is still running.\nPlease close it and press "
                           "<Retry>, or press <Cancel> to quit the updater."),
                true, AppUtil::MbRetry | AppUtil::MbCancel, 2);
            if (answer == AppUtil::MbRetry)
                continue;
        }
        ErrorLogging::Write(Log(), L"TbmUpdaterApp::InitInstance() the user quit while TBMH runs", 2);
        return false;
    }
}

bool UpdaterSession::Start()
{
    ErrorLogging::Write(Log(), L"TbmUpdaterApp.InitInstance - started", 2);
    ErrorLogging::Log(Log(), L"TbmUpdaterApp version %s", std::wstring(L"1,1,1,7 - 2"));
    std::string os;
    quor::GetOsName(os);
    ErrorLogging::Log(Log(), L"TovarelBastynManager OS version : %s", os);
    if (!WaitForManagers())
        return false;
    if (!tempFolder_.ExtractDependencies())
        return false;
    // The path is empty until ExtractDependencies has chosen a folder, so it is passed on only
    // now.
    manager_.SetTempFolder(tempFolder_.GetPath());
    return true;
}

void UpdaterSession::Run()
{
    if (!Start())
        return;
    UpdaterWizardDlg wizard(nullptr);
    wizard.exec();
}
