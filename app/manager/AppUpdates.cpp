// The automatic-update thread and the update check with its questions.
#include "AppUpdates.h"

#include "AppFunctions.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "device/PropertyBagHddV2.h"
#include "device/PropertyIndex.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/GuiHandOver.h"
#include "ui/WorkerThread.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QThread>

namespace
{

template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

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
    bool answered = false;
    int answer = 0;
};

} // namespace

AppUpdates::AppUpdates() : stopping_(std::make_shared<std::atomic<bool>>(false)) {}

AppUpdates::~AppUpdates()
{
    StopAutoUpdateThread();
}

void AppUpdates::Init(PropertyBagHddV2* store, bool networkDisabled)
{
    store_ = store;
    networkDisabled_ = networkDisabled;
}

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

void AppUpdates::StartAutoUpdateThread()
{
    if (IsLiveUpdateDisabled() || networkDisabled_ || thread_)
        return;
    stopping_->store(false);
    thread_ = std::make_unique<WorkerThread>(QStringLiteral("***AppUpdates_thread"));
    thread_->RunAsync(&AppUpdates::AutoUpdateThreadProc, this);
}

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
        return;
    {
        std::lock_guard<std::mutex> lock(waitMutex_);
        stopping_->store(true);
    }
    waitCondition_.notify_all();
    // The thread's waits end on the stop flag, its transfers on the
    // application's closing flag or the stop flag; it never waits for the
    // GUI thread once stopping, so this wait ends.
    thread_->wait();
    thread_.reset();
}

int AppUpdates::Ask(const QString& title, const QString& text, bool show, int buttons, int icon,
                    int labelMode)
{
    if (GuiHandOver::IsGuiThread())
        return AppUtil::ShowMessageBox(nullptr, title, text, show, buttons, icon, QString(), labelMode);
    if (!show)
        return 0;
    auto pending = std::make_shared<PendingAnswer>();
    QObject* gui = QCoreApplication::instance();
    if (!gui)
        return 0;
    QMetaObject::invokeMethod(
        gui,
        [pending, title, text, buttons, icon, labelMode]
        {
            const int answer =
                AppUtil::ShowMessageBox(nullptr, title, text, true, buttons, icon, QString(), labelMode);
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->answer = answer;
            pending->answered = true;
            pending->done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(pending->mutex);
    while (!pending->answered && !IsStopping())
        pending->done.wait_for(lock, std::chrono::milliseconds(50));
    // Abandoned by a stop: the box answers into the shared state later.
    return pending->answered ? pending->answer : 0;
}

void AppUpdates::CheckForUpdate(bool automatic)
{
    Log(L"CMainFrame::CheckForUpdate - %s check", std::wstring(automatic ? L"automatic" : L"manual"));
}
