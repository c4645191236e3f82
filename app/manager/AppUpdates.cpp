// The automatic-update thread and the update check with its questions.
#include "AppUpdates.h"

#include "AppFunctions.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "device/PropertyBagHddV2.h"
#include "device/PropertyIndex.h"
#include "ui/AppUtilMessageBox.h"
#include "HostPath.h"
#include "LiveUpdate.h"
#include "ui/GuiHandOver.h"
#include "ui/NewProgressDlg.h"
#include "ui/StepsGenerator.h"
#include "ui/WorkerThread.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>

namespace
{

template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

// Without an application object nothing counts as closing.
bool AppClosing()
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    return app && app->IsClosing();
}

// One question handed to the GUI thread: the answer arrives here, also after
// the thread that asked stopped waiting.
struct PendingAnswer
{
    std::mutex mutex;
    std::condition_variable done;
    // Tells a real answer of 0 from no answer yet; both fields are read and written under the
    // mutex.
    bool answered = false;
    int answer = 0;
};

} // namespace

// The flag exists from the start, so IsStopping can be called before any thread was started.
AppUpdates::AppUpdates() : stopping_(std::make_shared<std::atomic<bool>>(false)) {}

// The thread works on this object through a raw pointer, so it has to be joined before the members
// go away.
AppUpdates::~AppUpdates()
{
    StopAutoUpdateThread();
}

// The store is borrowed and must outlive this object. Both values have to be set before
// StartAutoUpdateThread, which reads them.
void AppUpdates::Init(PropertyBagHddV2* store, bool networkDisabled)
{
    store_ = store;
    networkDisabled_ = networkDisabled;
}

// Only the exact text "true" disables updates. A missing store, an unset property or a failed read
// leaves them enabled.
bool AppUpdates::IsLiveUpdateDisabled()
{
    std::wstring text;
    const HRESULT rc = store_ ? store_->GetStringProperty(LIVEUPDATE_DISABLED, text) : E_FAIL;
    Log(L"PropertyBag.App::LIVEUPDATE_DISABLED = %s", text);
    return SUCCEEDED(rc) && text == L"true";
}

bool AppUpdates::IsAutoUpdateThreadRunning() const
{
    return thread_ && thread_->isRunning();
}

// A thread that has finished still occupies thread_, so a second call does nothing until
// StopAutoUpdateThread has cleared it.
void AppUpdates::StartAutoUpdateThread()
{
    if (IsLiveUpdateDisabled() || networkDisabled_ || thread_)
        return;
    // Lowered before the thread starts; a flag left over from an earlier stop would end the new
    // thread in its first pass.
    stopping_->store(false);
    thread_ = std::make_unique<WorkerThread>(QStringLiteral("***AppUpdates_thread"));
    thread_->RunAsync(&AppUpdates::AutoUpdateThreadProc, this);
}

// Waits in steps of up to one second, eight by default, and looks for a stop or a closing
// application before each. The closing flag does not wake the wait, so it is noticed at the next
// step.
int AppUpdates::AutoUpdateThreadProc(void* self)
{
    auto* updates = static_cast<AppUpdates*>(self);
    Log(L"Auto updates thread started");
    for (int second = 0; second < updates->autoDelaySeconds_; ++second)
    {
        if (AppClosing() || updates->IsStopping())
        {
            Log(L"EXIT Loop auto updates...");
            return 0;
        }
        std::unique_lock<std::mutex> lock(updates->waitMutex_);
        platform::Clock::instance().waitFor(updates->waitCondition_, lock, 1000,
                                            [updates] { return updates->IsStopping(); });
    }
    // Covers a stop that came during the last wait, and a delay of 0, with which the loop body
    // never runs.
    if (AppClosing() || updates->IsStopping())
    {
        Log(L"EXIT Loop auto updates...");
        return 0;
    }
    updates->CheckForUpdate(true);
    Log(L"Auto updates thread exiting");
    return 0;
}

void AppUpdates::StopAutoUpdateThread()
{
    if (!thread_)
    {
        // A manual check's transfer ends too.
        AbortActive();
        return;
    }
    {
        // The flag changes under the mutex the waiting thread holds while it tests its condition.
        // Otherwise the change could fall between that test and the wait, and the wake-up would be
        // lost.
        std::lock_guard<std::mutex> lock(waitMutex_);
        stopping_->store(true);
    }
    waitCondition_.notify_all();
    // Comes after the flag is raised: a transfer registered later sees the flag in AddActive and
    // is aborted there.
    AbortActive();
    // The thread's waits end on the stop flag, its transfers on the
    // application's closing flag or the stop flag; it never waits for the
    // GUI thread once stopping, so this wait ends.
    thread_->wait();
    thread_.reset();
}

// Returns the button chosen, or 0 if the question was hidden on the update thread, could not be
// handed over or was abandoned. Callers must not take 0 for a "No".
int AppUpdates::Ask(const QString& title, const QString& text, bool show, int buttons, int icon,
                    int labelMode)
{
    if (GuiHandOver::IsGuiThread())
        return AppUtil::ShowMessageBox(nullptr, title, text, show, buttons, icon, QString(), labelMode);
    if (!show)
        return 0;
    // The queued call holds its own reference, so it can still write its answer after this
    // function has returned.
    auto pending = std::make_shared<PendingAnswer>();
    QObject* gui = QCoreApplication::instance();
    if (!gui)
        return 0;
    QMetaObject::invokeMethod(
        gui,
        [pending, title, text, buttons, icon, labelMode]
        {
            // The box is shown before the mutex is taken. Holding the mutex while the user thinks
            // would block the asking thread, which then could not notice a stop.
            const int answer =
                AppUtil::ShowMessageBox(nullptr, title, text, true, buttons, icon, QString(), labelMode);
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->answer = answer;
            pending->answered = true;
            pending->done.notify_all();
        },
        Qt::QueuedConnection);
    // A stop does not signal this condition, hence the check every 50 ms. The GUI thread may be
    // joining this very thread in StopAutoUpdateThread and could then never run the queued box.
    std::unique_lock<std::mutex> lock(pending->mutex);
    while (!pending->answered && !IsStopping())
        pending->done.wait_for(lock, std::chrono::milliseconds(50));
    // Abandoned by a stop: the box answers into the shared state later.
    return pending->answered ? pending->answer : 0;
}

std::wstring AppUpdates::TargetPath()
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    const std::wstring folder = app ? app->GetMacro(L"TBL_HOST_EXEC_PATH") : std::wstring();
    return folder + L"\\" + QString::fromLatin1(LiveUpdate::kUpdaterName).toStdWString();
}

void AppUpdates::AddActive(LiveUpdate* update)
{
    std::lock_guard<std::mutex> lock(activeMutex_);
    active_.push_back(update);
    // Test and insertion share the lock with AbortActive. Either AbortActive finds the update in
    // the list, or the flag raised before it is seen here, so no transfer slips through.
    if (IsStopping() || AppClosing())
        update->Abort();
}

// Once this returns, AbortActive can no longer reach the pointer, and the caller may destroy the
// update.
void AppUpdates::RemoveActive(LiveUpdate* update)
{
    std::lock_guard<std::mutex> lock(activeMutex_);
    active_.erase(std::remove(active_.begin(), active_.end(), update), active_.end());
}

void AppUpdates::AbortActive()
{
    std::lock_guard<std::mutex> lock(activeMutex_);
    for (LiveUpdate* update : active_)
        update->Abort();
}

namespace
{
// Carries the callable through the untyped pointer of the worker thread.
struct NetworkJob
{
    std::function<HRESULT()> body;
};

int NetworkJobProc(void* argument)
{
    return static_cast<NetworkJob*>(argument)->body();
}
} // namespace

// On the update thread the body runs directly and its result is returned. On the GUI thread a
// worker runs it while the dialog keeps handling events, and the result is taken from the dialog.
HRESULT AppUpdates::RunNetworkStep(const char* text, const std::function<HRESULT()>& body)
{
    if (!GuiHandOver::IsGuiThread())
        return body();
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    StepsGenerator generator(100);
    NewProgressDlg dialog(app ? app->GetLanguageManager() : nullptr, nullptr);
    dialog.SetTitle(TranslateTextQ("Tovarel Bastyn HDD Manager"));
    dialog.SetText(TranslateTextQ(text));
    generator.SetEstimatedSteps(300);
    NetworkJob job{body};
    WorkerThread* counter =
        generator.Run(&NetworkJobProc, &job, &dialog, QStringLiteral("_CheckForUpdate_thread"));
    dialog.Exec();
    if (counter)
    {
        // The body refers to locals of CheckForUpdate, and the job is a local here. Leaving before
        // the thread has ended would pull both from under it.
        GuiHandOver::WaitForThread(counter);
        delete counter;
    }
    return dialog.GetResult();
}

// Goes through query, question, download and launch, and returns at the first step that fails, is
// declined or is aborted. The automatic run keeps quiet where the manual one reports that nothing
// is new.
void AppUpdates::CheckForUpdate(bool automatic)
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    const bool suppressed = app && app->IsPopupSuppressed();
    const QString attention = TranslateTextQ("Attention!");
    const std::wstring target = TargetPath();

    LiveUpdate update;
    AddActive(&update);
    // Declared after update and therefore destroyed before it, so the pointer leaves the active
    // list on every return path while the object still exists.
    struct Clear
    {
        AppUpdates* self;
        LiveUpdate* update;
        ~Clear() { self->RemoveActive(update); }
    } clear{this, &update};

    Log(L"Contacting the live update server.");
    bool available = false, force = false;
    std::string version, message, errorText;
    const HRESULT queried =
        RunNetworkStep("Contacting the live update server...", [&]
                       { return update.QueryUpdate(&available, &version, &message, &force, &errorText); });
    Log(SUCCEEDED(queried) ? L"Contacted the live update server."
                           : L"Could not contact the live update server.");
    // After a stop the results mean nothing, so no message is shown.
    if (update.IsAborted() || IsStopping())
        return;

    // A text reported by the query goes first, even if the query also failed, because it says more
    // than the general notice below.
    if (!errorText.empty())
    {
        Ask(attention, QString::fromLocal8Bit(errorText.c_str()), !suppressed, AppUtil::MbOk, 1);
        return;
    }
    if (FAILED(queried))
    {
        if (app)
            app->ShowNotification(TranslateText("Attention!"),
                                  TranslateText("Could not contact the live update server"), 1, 2000);
        return;
    }
    if (!available)
    {
        if (!automatic)
            Ask(attention, TranslateTextQ("You have the latest version available."), !suppressed,
                AppUtil::MbOk, 1);
        return;
    }

    // A forced update skips both the question and the list of postponed versions and goes straight
    // to the download.
    if (!force)
    {
        QString question =
            message.empty()
                ? TranslateTextQ("There is a new version of the application available for download: "
                                 "%1.\nDo you want to upgrade to this version?")
                      .arg(QString::fromStdString(version))
                : QString::fromLocal8Bit(message.c_str());
        question = question.left(8191);
        // Postponed versions are kept for the run: the drive has no place for them.
        std::wstring list;
        {
            // A manual and an automatic check may overlap, so the list is copied under the lock
            // and then used without it.
            std::lock_guard<std::mutex> lock(postponedMutex_);
            list = postponed_;
        }
        Log(L"CMainFrame::CheckForUpdate PropertyBag.App::UPGRADE_VERSIONS_LIST = %s", list);
        // A postponed version silences the automatic check only; the manual one asks again.
        if (automatic && LiveUpdate::IsVersionListed(list, version))
        {
            Log(L"CMainFrame::CheckForUpdate upgrade version is in UPGRADE_VERSIONS_LIST. User to check for "
                L"updates manually.");
            return;
        }
        const int answer = Ask(attention, question, true, AppUtil::MbYes | AppUtil::MbNo, 4, 1);
        // Only an explicit "No" postpones the version. An abandoned question gives 0 and ends the
        // check without recording anything.
        if (answer == AppUtil::MbNo)
        {
            std::lock_guard<std::mutex> lock(postponedMutex_);
            // Tested again under the lock, since an overlapping check may have added the version
            // meanwhile. Postponing 1.2 and then 1.3 gives "1.2|1.3".
            if (!LiveUpdate::IsVersionListed(postponed_, version))
            {
                if (!postponed_.empty())
                    postponed_ += L"|";
                postponed_ += QString::fromStdString(version).toStdWString();
            }
            return;
        }
        if (answer != AppUtil::MbYes)
            return;
    }

    const HRESULT downloaded =
        RunNetworkStep("Downloading the update...", [&] { return update.Download(target); });
    if (FAILED(downloaded))
    {
        if (!AppClosing() && !IsStopping() && !update.IsAborted())
            Ask(attention, TranslateTextQ("Failed to download the update."), true, AppUtil::MbOk, 1);
        return;
    }
    Ask(attention,
        TranslateTextQ(
            "The new version of the application was downloaded locally. The current application will "
            "close itself now, and the upgrade process will be launched."),
        true, AppUtil::MbOk, 1);
    // The notice may have been cut short by a stop. The downloaded file is then removed and not
    // launched.
    if (IsStopping() || AppClosing())
    {
        QFile::remove(quor::HostPath(LiveUpdate::TemporaryPath(target)));
        return;
    }
    // A failure is reported only if the updater did not start at all.
    if (FAILED(update.LaunchUpdater(target)) && !update.WasStarted())
        Ask(attention, TranslateTextQ("An error occurred when trying to launch the upgrade process"), true,
            AppUtil::MbOk, 1);
}
