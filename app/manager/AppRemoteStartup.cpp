// Start-up of remote management: whether the application may run on this
// drive and host, the first exchange with the management server, the panic
// mode of drives out of contact for too long, and the ping thread's start.
#include "CTovarelBastynManagerApp.h"

#include "AppFunctions.h"
#include "AppUtil.h"
#include "CMainFrame.h"
#include "ErrorLogging.h"
#include "StartupRemote.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "remote/OnlineSecurityServices.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/GuiHandOver.h"

#include <ctime>

namespace
{
template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    // Each call goes through the one shared log instance, so callers in this file pass only a
    // format and its arguments.
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

// HRESULT is a signed type, while the log lines print codes with %08X. The cast keeps all 32 bits,
// so 0x80040312 shows as written and not as a negative number.
std::uint32_t Hex(HRESULT code)
{
    return static_cast<std::uint32_t>(code);
}

constexpr int kInformationIcon = 1;
constexpr int kWarningIcon = 2;
constexpr int kCriticalIcon = 3;
// Stored number of days that means the panic mode is off. TestPanicMode also falls back to it when
// the property cannot be read, so an unreadable setting never leads to an erase.
constexpr int kPanicModeOff = 2555;
constexpr int kDefaultRefreshSeconds = 120;
// Both codes below have the top bit set, so FAILED() is true for them and they can travel through
// the ordinary HRESULT returns.
constexpr HRESULT kWriteProtected = static_cast<HRESULT>(0x80040312u);
constexpr HRESULT kPanicModeErased = static_cast<HRESULT>(0x80040313u);

// Passes a fixed true where the erase messages pass !suppressPopups_. It is used for messages that
// explain why the start-up is ending, which have to appear even when pop-ups are suppressed.
void ShowAlways(const char* title, const char* text, int icon)
{
    AppUtil::ShowMessageBox(nullptr, TranslateTextQ(title), TranslateTextQ(text), true, AppUtil::MbOk, icon);
}
} // namespace

// The result of the read is not checked: the text starts empty, so a failed read that leaves it
// alone counts as false. The match is exact and case-sensitive: "true" passes, while "True" or "1"
// does not. The optional value receives the raw text for callers that need more than the yes or
// no.
bool CTovarelBastynManagerApp::ReadsTrue(int index, const wchar_t* method, std::wstring* value)
{
    std::wstring text;
    propertyBag_.GetStringProperty(index, text);
    PropertyBagHddV2::LogProperty(method, index, text);
    if (value)
        *value = text;
    return text == L"true";
}

// Stores the answer in corporateMode_ instead of returning it, so it has to run before InitOSS
// tests that field.
void CTovarelBastynManagerApp::DetermineOssInCorporateMode()
{
    corporateMode_ =
        ReadsTrue(OSS_IN_CORPORATE_MODE, L"CTovarelBastynManagerApp::DetermineOssInCorporateMode");
}

bool CTovarelBastynManagerApp::IsCorporateInitialized()
{
    return ReadsTrue(OSS_IS_CORPORATE_INITIALIZED, L"CTovarelBastynManagerApp::IsCorporateInitialized");
}

bool CTovarelBastynManagerApp::IsOssEnabled()
{
    return ReadsTrue(OSS_ENABLED, L"CTovarelBastynManagerApp::IssOssSetFromTLX");
}

// Needs two properties to agree: the enabled flag must read "true" and the source must be exactly
// "TLX". Enabled from another source gives false, and the source is not read at all when the flag
// is off.
bool CTovarelBastynManagerApp::IsOssEnabledByTLX()
{
    if (!IsOssEnabled())
        return false;
    std::wstring source;
    propertyBag_.GetStringProperty(OSS_SOURCE, source);
    PropertyBagHddV2::LogProperty(L"CTovarelBastynManagerApp::IssOssSetFromTLX", OSS_SOURCE, source);
    return source == L"TLX";
}

bool CTovarelBastynManagerApp::RequiresConnection(bool firstRun)
{
    // A drive being set up under remote management needs its settings first.
    if (firstRun && IsOssEnabled())
        return true;
    // Reached on later runs, and on a first run without remote management, where only the stored
    // setting decides.
    return ReadsTrue(RUN_ONLY_IF_CONNECTED, L"CTovarelBastynManagerApp::InitInstance");
}

// More than a query: when it answers true it also sets closing_, so later IsClosing() checks agree
// with the decision. Call it after an exchange with the server, since the actions carried out
// there are what can raise either flag.
bool CTovarelBastynManagerApp::StartupMustEnd()
{
    // An action of the exchange (a reset, a live update) asked the program to
    // end while no event loop ran yet to end: the start-up stops here instead.
    if (!IsClosing() && !exitAfterAction_)
        return false;
    Log(L"App.InitInstance - a server action ended the application during start-up, exiting");
    closing_ = true;
    return true;
}

// Returns false when the application must not go on; the user has by then been told in most
// branches. The order matters: host and server checks come first, then the local erase and
// disabled checks, which also run with the network disabled and see whatever the exchange has just
// stored.
bool CTovarelBastynManagerApp::InitOSS(bool firstRun)
{
    if (!networkDisabled_)
    {
        DetermineOssInCorporateMode();
        if (corporateMode_)
        {
            Log(L"App.InitInstance - running application in corporate mode.");
            if (!IsCorporateInitialized())
            {
                ShowAlways("Error", "Your device is not configured yet, please contact your admin.",
                           kCriticalIcon);
                Log(L"App.InitInstance - corporate mode is not initialized, exiting");
                return false;
            }
        }
        // Comes before the worker is created, so the proxy settings are loaded by the time
        // anything connects.
        LoadProxySettings();
        CreateOssWorker();
        if (corporateMode_ && ossWorker_)
        {
            const HRESULT enabled = ossWorker_->SetOssEnabled(true, nullptr, 0);
            // A failure is only logged: the status check further down decides whether the server
            // is contacted.
            if (FAILED(enabled))
                Log(L"App.InitInstance - SetOssEnabled returned: 0x%08X", Hex(enabled));
        }
        // Starts as true and is believed only if the check succeeds, so a failed access check does
        // not lock the user out here.
        bool allowed = true;
        if (SUCCEEDED(CheckAccessControl(&allowed)) && !allowed)
        {
            ShowAlways("Attention!",
                       "Access is forbidden on current host. Application will close itself now.",
                       kWarningIcon);
            Log(L"App.InitInstance - access control: access is forbidden on this host");
            return false;
        }
        if (ossWorker_ && ossWorker_->GetOssStatus() != OnlineSecurityServices::kDisabled)
        {
            // Being unreachable is not fatal by itself. It ends the start-up only if
            // RequiresConnection says so; otherwise the drive runs on without the server.
            const bool connected = SUCCEEDED(TestServerConnection());
            if (!connected && RequiresConnection(firstRun))
            {
                ShowAlways("Error",
                           firstRun ? "We were unable to download important settings required to continue "
                                      "setup for this managed drive.\nPlease make sure you have a working "
                                      "internet connection and retry setup."
                                    : "Per your administrative settings, this drive requires an active "
                                      "Internet connection.\nPlease relaunch the application once a "
                                      "connection to the Internet is available.",
                           kCriticalIcon);
                Log(L"App.InitInstance - speed test failed in setup wizard and cloud is enabled from UTLX, "
                    L"stop the setup wizard");
                return false;
            }
            const bool disabledRead =
                ReadsTrue(OSS_DEVICE_DISABLED, L"CTovarelBastynManagerApp::InitInstance");
            // A drive marked as disabled tries the exchange even after a failed connection test.
            // IsDeviceDisabled reads the same property again at the end, so a mark cleared by the
            // server in between takes effect in this same start.
            if (connected || disabledRead)
            {
                // Only the stolen code ends the start-up. Any other failure of the exchange is
                // tolerated, because a required connection was dealt with above.
                if (IsDeviceStolen() == OnlineSecurityServices::kDeviceStolen)
                    return false;
                if (StartupMustEnd())
                    return false;
            }
        }
    }
    if (!VerifyPrevResetDevice())
    {
        Log(L"App.InitInstance - VerifyPrevResetDevice returned an error");
        return false;
    }
    if (IsDeviceDisabled())
    {
        Log(L"App.InitInstance - device is disabled, exiting");
        return false;
    }
    return true;
}

// Sends updates first and pings second. The return value carries two answers: kDeviceStolen if the
// ping reported a theft, otherwise the result of the sending, which FinishFirstRunWithServer uses
// as its connection test. Without a worker that result is E_FAIL.
HRESULT CTovarelBastynManagerApp::IsDeviceStolen()
{
    const HRESULT sent = ossWorker_ ? ossWorker_->SendUpdatesToServer() : E_FAIL;
    if (FAILED(sent))
        Log(L"App.InitInstance - SendUpdatesToServer returned: 0x%08X", Hex(sent));
    // The settings store is the GUI thread's: the worker's own first
    // exchange leaves the record to the start-up, which handled it already.
    if (GuiHandOver::IsGuiThread())
        VerifyLiveUpdateState();
    if (networkDisabled_)
        return sent;
    // Cleared right before the ping and read right after it, so a report left over from an earlier
    // exchange cannot be taken for a new one.
    stolenReported_ = false;
    if (SUCCEEDED(sent) && ossWorker_)
    {
        // The ping's own result is logged but not returned: a failed ping after a successful send
        // still counts as contact.
        const HRESULT ping = ossWorker_->GetPing();
        Log(L"App.IsDeviceStolen - getting ping returned code: 0x%08X", Hex(ping));
    }
    if (stolenReported_)
    {
        Log(L"App.InitInstance - device was detected to be stolen, exiting");
        return OnlineSecurityServices::kDeviceStolen;
    }
    return sent;
}

void CTovarelBastynManagerApp::VerifyLiveUpdateState()
{
    OnlineSecurityServices* worker = networkDisabled_ ? nullptr : ossWorker_;
    if (!worker)
    {
        // Without a worker the record waits for a start that can acknowledge it.
        std::wstring state;
        propertyBag_.GetStringProperty(LIVE_UPDATE_STATE, state);
        PropertyBagHddV2::LogProperty(L"CTovarelBastynManagerApp::VerifyLiveUpdateState", LIVE_UPDATE_STATE,
                                      state);
        return;
    }
    // Hands the record to the overload that takes a callback, which converts the action's id to a
    // wide string and acknowledges it through the worker. On failure the record stays for a later
    // start.
    const HRESULT result = VerifyLiveUpdateState(
        [worker](const std::string& uniqueId)
        { return worker->AcknowledgeAction(QString::fromStdString(uniqueId).toStdWString()); });
    if (FAILED(result))
        Log(L"CTovarelBastynManagerApp::VerifyLiveUpdateState - the live update's record stays: 0x%08X",
            Hex(result));
}

// Finishes a factory reset that was interrupted: a marker still reading "true" means the erase has
// to be run again before the drive is used. Returns false only if that erase fails.
bool CTovarelBastynManagerApp::VerifyPrevResetDevice()
{
    std::wstring marker;
    const HRESULT read = propertyBag_.GetStringProperty(RESET_DEVICE_IN_PROGRESS, marker);
    PropertyBagHddV2::LogProperty(L"CTovarelBastynManagerApp::VerifyPrevResetDevice",
                                  RESET_DEVICE_IN_PROGRESS, marker);
    // Tested before the general failure check because a missing marker is the normal case and
    // needs no log entry.
    if (read == E_PROP_NOT_SET)
        return true;
    if (FAILED(read))
    {
        Log(L"App.VerifyPrevResetDevice - failed to read from the hidden stream, error code is: 0x%08X",
            Hex(read));
        // An unreadable marker is no proof of a pending reset, so nothing is erased and the
        // start-up continues.
        return true;
    }
    if (marker != L"true")
        return true;
    const HRESULT erased = DeleteAllInfo(nullptr, false);
    Log(L"App.VerifyPrevResetDevice - reset device to factory default returned 0x%08X", Hex(erased));
    if (SUCCEEDED(erased))
    {
        AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Attention!"),
                                TranslateTextQ("Data was successfully erased."), !suppressPopups_,
                                AppUtil::MbOk, kInformationIcon);
        return true;
    }
    // The write-protect switch has already been reported by the erase.
    if (erased == kWriteProtected)
        return false;
    QString text;
    FormatPrintf(QStringLiteral("%s\n\n(%s)"),
                 {TranslateTextQ("Failed to erase security info. Please restart and try again."),
                  QString::fromStdWString(GetErrorText(erased))},
                 text);
    AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Error"), text, !suppressPopups_, AppUtil::MbOk,
                            kCriticalIcon);
    return false;
}

// Shows the message itself, so a caller that gets true only has to stop.
bool CTovarelBastynManagerApp::IsDeviceDisabled()
{
    if (!ReadsTrue(OSS_DEVICE_DISABLED, L"CTovarelBastynManagerApp::IsDeviceDisabled"))
        return false;
    ShowAlways("Attention!",
               "You are not authorized to use this device. Please contact your administrator.\nTovarel "
               "Bastyn HDD Manager will now close.",
               kWarningIcon);
    return true;
}

HRESULT CTovarelBastynManagerApp::PreRunTests()
{
    const HRESULT result = TestPanicMode();
    Log(L"OnlineSecurityServices::PreRunTests - TestPanicMode returned 0x%08X", Hex(result));
    return result;
}

// Erases the drive once its due date has passed. S_OK means carry on; a failure means either that
// the erase was triggered or that a property could not be read for a reason other than not being
// set. StartOSS stops the start-up in both cases.
HRESULT CTovarelBastynManagerApp::TestPanicMode()
{
    int days = kPanicModeOff;
    HRESULT read = propertyBag_.GetIntProperty(OSS_PANIC_MODE_DAYS, days);
    if (FAILED(read))
        days = kPanicModeOff;
    Log(L"OnlineSecurityServices::TestPanicMode PropertyBag.App::OSS_PANIC_MODE_DAYS = %d", days);
    // The number of days serves here only as an on/off switch; the deadline itself is the stored
    // due date. A property that is not set, or one holding 2555, gives S_OK, while any other read
    // error is passed on.
    if (FAILED(read) || days == kPanicModeOff)
        return read == E_PROP_NOT_SET || SUCCEEDED(read) ? S_OK : read;

    std::wstring dueText;
    read = propertyBag_.GetStringProperty(OSS_PANIC_MODE_DUE_DATE, dueText);
    Log(L"OnlineSecurityServices::TestPanicMode PropertyBag.App::OSS_PANIC_MODE_DUE_DATE = %s", dueText);
    // Panic mode without a due date has no deadline to miss, so nothing is erased.
    if (FAILED(read))
        return read == E_PROP_NOT_SET ? S_OK : read;

    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t due = AppUtil::ParseDate(dueText);
    if (due < 0)
    {
        // A date that cannot be read says nothing about the last contact: the
        // drive is never wiped for it, and gets a date that can be read.
        Log(L"OnlineSecurityServices.TestPanicMode - the due date '%s' cannot be read, renewing it", dueText);
        const HRESULT renewed = UpdateOssPanicModeDueDate();
        if (FAILED(renewed))
            Log(L"OnlineSecurityServices.TestPanicMode - renewing the due date returned 0x%08X",
                Hex(renewed));
        return S_OK;
    }
    // The deadline still counts as met in the very second it falls due: with due 1000, a now of
    // 1000 passes and 1001 erases.
    if (due >= now)
        return S_OK;

    Log(L"OnlineSecurityServices.TestPanicMode -  tNow: %d, tLoaded: %d", static_cast<int>(now),
        static_cast<int>(due));
    Log(L"OnlineSecurityServices.TestPanicMode -  panic mode activated, reseting the device.");
    // Stopped before the erase so that background work does not run on the drive while it is being
    // wiped. The window may not exist yet at this point, hence the check.
    if (mainFrame_)
        mainFrame_->StopBackgroundTasks();
    const HRESULT erased = DeleteAllInfo(nullptr, true);
    if (FAILED(erased))
        Log(L"OnlineSecurityServices.TestPanicMode - erasing the device returned 0x%08X", Hex(erased));
    AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Attention!"),
                            QString::fromStdWString(GetErrorText(kPanicModeErased)), !suppressPopups_,
                            AppUtil::MbOk, kWarningIcon);
    // Returned even if the erase failed, so the caller ends the application either way.
    return kPanicModeErased;
}

// Starts the ping thread after the panic mode test. A false return ends the start-up; a thread
// that fails to start does so only if a connection is required.
bool CTovarelBastynManagerApp::StartOSS(bool)
{
    if (networkDisabled_ || !ossWorker_)
        return true;
    // Below zero the drive has just been erased by the panic mode.
    if (FAILED(PreRunTests()))
        return false;

    int refresh = 0;
    if (FAILED(propertyBag_.GetIntProperty(OSS_REFRESH_RATE, refresh)))
        refresh = 0;
    Log(L"CTovarelBastynManagerApp::StartOSS PropertyBag.App::OSS_REFRESH_RATE = %d", refresh);
    // A failed read, zero or a negative rate becomes 120, while a stored 30 is used as it is.
    if (refresh < 1)
        refresh = kDefaultRefreshSeconds;
    bool runOnlyIfConnected = ReadsTrue(RUN_ONLY_IF_CONNECTED, L"CTovarelBastynManagerApp::StartOSS");
    const bool waiver = ReadsTrue(OFFLINE_LOGIN_ENABLED_BY_AC, L"CTovarelBastynManagerApp::StartOSS");
    bool allowed = true;
    const HRESULT checked = CheckAccessControl(&allowed);
    // The offline waiver counts only together with a successful access check that allows this
    // host. If the check fails, the connection requirement stands.
    if (waiver && SUCCEEDED(checked) && allowed)
        runOnlyIfConnected = false;

    const HRESULT started = ossWorker_->StartThread(refresh, runOnlyIfConnected, 0);
    if (SUCCEEDED(started) || !runOnlyIfConnected)
        return true;
    Log(L"App.StartOSS - running TRMC thread returned error: 0x%08X, quiting", Hex(started));
    ShowAlways("Error", "The application cannot communicate with the TRMC Server and will now close.",
               kCriticalIcon);
    return false;
}

bool CTovarelBastynManagerApp::FinishFirstRunWithServer()
{
    // After the setup wizard of a first run: the first login formats the
    // secure partition.
    StartupRemote& remote = Remote();
    const HRESULT marked = propertyBag_.SetBoolProperty(IS_FIRST_RUN, L"true");
    if (FAILED(marked))
        Log(L"App.InitInstance - SetStringProperty IS_FIRST_RUN returned: 0x%08X", Hex(marked));

    std::wstring onlyConnected, waiver;
    propertyBag_.GetStringProperty(RUN_ONLY_IF_CONNECTED, onlyConnected);
    Log(L"App.InitInstance -  RUN_ONLY_IF_CONNECTED = %s", onlyConnected);
    const bool waiverRead = SUCCEEDED(propertyBag_.GetStringProperty(OFFLINE_LOGIN_ENABLED_BY_AC, waiver));
    Log(L"App.InitInstance -  OFFLINE_LOGIN_ENABLED_BY_AC = %s", waiver);
    // Starts as false, unlike in InitOSS: here the answer can lift the connection requirement, so
    // a failed check must not grant it.
    bool allowed = false;
    if (FAILED(CheckAccessControl(&allowed)))
        allowed = false;
    // With onlyConnected "true" and waiver "true", an allowed host gives false and a forbidden one
    // gives true. If onlyConnected is anything else, no connection is required.
    const bool required = onlyConnected == L"true" && !(waiver == L"true" && allowed);
    // With the network disabled there is no worker to ask, and no connection
    // was required before the wizard either.
    if (networkDisabled_)
        return true;
    if (waiverRead && required)
    {
        const HRESULT stolen = remote.IsDeviceStolen();
        // Asked before the result is judged, so an exchange that ended the application does not
        // also show the communication error.
        if (StartupMustEnd())
            return false;
        if (FAILED(stolen))
        {
            Log(L"App.InitInstance - offline test returned: 0x%08X", Hex(stolen));
            ShowAlways("Error", "The application cannot communicate with the TRMC Server and will now close.",
                       kCriticalIcon);
            return false;
        }
    }
    if (!remote.HasWorker())
        return true;
    // The result is only logged, since a required connection has already been proven above.
    Log(L"App.InitInstance - updating server parameters returned: 0x%08X", Hex(remote.SendUpdatesToServer()));
    remote.GetPing();
    // This last exchange can also bring an action that ends the program, so the flags are checked
    // once more.
    return !StartupMustEnd();
}

// Runs in two stages: starting the ping thread, which can stop the application, then sending
// settings and login counts, where failures are only logged and the return stays true.
bool CTovarelBastynManagerApp::StartRemoteManagement(bool firstRun)
{
    if (networkDisabled_)
        return true;
    StartupRemote& remote = Remote();
    if (remote.GetOssStatus() != OnlineSecurityServices::kDisabled && !remote.StartOSS(firstRun))
    {
        Log(L"App.InitInstance -  StartOSS failed, quiting");
        return false;
    }
    // Asked again after StartOSS, because the reports below need a worker, an enabled service and
    // a drive that is not offline.
    if (!remote.HasWorker() || remote.GetOssStatus() == OnlineSecurityServices::kDisabled || offline_)
        return true;
    const HRESULT sent = remote.SendAllSettingsToServer();
    Log(L"App.InitInstance - sending hidden props to server returned: 0x%08X", Hex(sent));

    // Logins made while the server could not be told, each counter deleted
    // once the server has it.
    const bool autoFlush = propertyBag_.IsAutoFlush();
    // Switched off while the counters are deleted and switched back on only if it was on before,
    // so the caller's setting survives.
    propertyBag_.SetAutoFlush(false);
    const struct
    {
        int index;
        int success;
        const wchar_t* line;
    } counters[] = {
        {OFFLINE_LOGIN_SUCCESS_COUNT, 1,
         L"App.InitInstance - sending offline successful logins count to server returned: 0x%08X"},
        {OFFLINE_LOGIN_FAILURE_COUNT, 0,
         L"App.InitInstance - sending offline failed logins count to server returned: 0x%08X"}};
    for (const auto& counter : counters)
    {
        int count = 0;
        // A counter that cannot be read, such as one never set, has nothing to report and is
        // skipped without affecting the other.
        if (FAILED(propertyBag_.GetIntProperty(counter.index, count)))
            continue;
        const HRESULT reported = remote.ReportLoginCount(counter.success, 1, count);
        Log(counter.line, Hex(reported));
        // A counter whose report failed is kept, so its logins can be sent at a later start
        // instead of being lost.
        if (SUCCEEDED(reported))
            propertyBag_.DeleteProperty(counter.index);
    }
    if (autoFlush)
        propertyBag_.SetAutoFlush(true);
    return true;
}
