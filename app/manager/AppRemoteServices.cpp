// The application's side of remote management. This build has no connection
// to the management server: the start-up steps act as with remote management
// switched off, server actions are refused, and what the drive's settings
// decide on their own (the panic mode's due date, the local administrator's
// choice, the server's address, the proxy record) is real.
#include "CTovarelBastynManagerApp.h"

#include "AppFunctions.h"
#include "AppUtil.h"
#include "CMainFrame.h"
#include "ErrorLogging.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "remote/HtmlClient.h"
#include "remote/OnlineSecurityServices.h"
#include "remote/PingAction.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/GuiHandOver.h"
#include "ui/WaitEvent.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <atomic>
#include <ctime>

#ifndef TBM_MANAGEMENT_HOST
#error "TBM_MANAGEMENT_HOST names the built-in management server (a build setting)"
#endif

namespace
{
template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

std::uint32_t Hex(HRESULT code)
{
    return static_cast<std::uint32_t>(code);
}

// Panic-mode days the drive falls back to when it names none.
constexpr int kDefaultPanicModeDays = 2555;
constexpr std::int64_t kSecondsPerDay = 86400;

// The after-ping hook runs once per process.
std::atomic<bool> g_firstPing{true};

HRESULT NoServerAction(const wchar_t* name)
{
    Log(L"CTovarelBastynManagerApp::%s - no management server connection in this build, action refused",
        name);
    return E_FAIL;
}
} // namespace

void CTovarelBastynManagerApp::StopOSS()
{
    if (!networkDisabled_ && ossWorker_)
        ossWorker_->Stop();
}

bool CTovarelBastynManagerApp::InitOSS(bool firstRun)
{
    Log(L"CTovarelBastynManagerApp::InitOSS - first run: %d, no management server connection: remote "
        L"management "
        L"stays off",
        firstRun);
    return true;
}

bool CTovarelBastynManagerApp::AutoReenrollToCloud()
{
    return true;
}

HRESULT CTovarelBastynManagerApp::IsDeviceStolen()
{
    const HRESULT sent = ossWorker_ ? ossWorker_->SendUpdatesToServer() : E_FAIL;
    if (FAILED(sent))
        Log(L"App.InitInstance - SendUpdatesToServer returned: 0x%08X", Hex(sent));
    if (networkDisabled_)
        return sent;
    stolenReported_ = false;
    if (SUCCEEDED(sent) && ossWorker_)
    {
        const HRESULT ping = ossWorker_->GetPing();
        Log(L"App.IsDeviceStolen - getting ping returned code: 0x%08X", Hex(ping));
        if (stolenReported_)
        {
            Log(L"App.InitInstance - device was detected to be stolen, exiting");
            return static_cast<HRESULT>(0x80040317u);
        }
    }
    return sent;
}

bool CTovarelBastynManagerApp::StartOSS(bool)
{
    return true;
}

HRESULT CTovarelBastynManagerApp::TestServerConnection()
{
    serverReachableAtStart_ = false;
    int timeout = 60;
    if (FAILED(propertyBag_.GetIntProperty(FIRST_CONNECTION_TIMEOUT, timeout)))
        timeout = 60;
    HRESULT rc = E_FAIL;
    if (ossWorker_)
    {
        ossWorker_->SetTimeout(timeout);
        rc = ossWorker_->TestServerConnection();
        ossWorker_->SetTimeout(60);
    }
    if (FAILED(rc))
        offline_ = true;
    serverReachableAtStart_ = rc == S_OK;
    return rc;
}

HRESULT CTovarelBastynManagerApp::UpdateOssPanicModeDueDate()
{
    if (networkDisabled_)
        return S_OK;
    int type = 0;
    const HRESULT typeRead = GetStoredPasswordType(&type);
    if (FAILED(typeRead))
        return typeRead;

    const bool autoFlush = propertyBag_.IsAutoFlush();
    propertyBag_.SetAutoFlush(false);
    HRESULT result = S_OK;
    if (type == 2 || type == 4)
    {
        int days = 0;
        const HRESULT read = propertyBag_.GetIntProperty(OSS_PANIC_MODE_DAYS, days);
        if (read == E_PROP_NOT_SET)
            days = kDefaultPanicModeDays;
        Log(L"CTovarelBastynManagerApp::UpdateOssPanicModeDueDate PropertyBag.App::OSS_PANIC_MODE_DAYS = %d",
            days);
        if (SUCCEEDED(read))
        {
            const std::int64_t due = static_cast<std::int64_t>(std::time(nullptr)) + days * kSecondsPerDay;
            result = propertyBag_.SetStringProperty(OSS_PANIC_MODE_DUE_DATE, AppUtil::FormatDate(due));
        }
        else if (read != E_PROP_NOT_SET)
            result = read;
    }
    else
        result = propertyBag_.SetStringProperty(OSS_PANIC_MODE_DUE_DATE, L"2037.01.01");
    if (autoFlush)
    {
        const HRESULT flushed = propertyBag_.SetAutoFlush(true);
        if (SUCCEEDED(result) && FAILED(flushed))
            result = flushed;
    }
    return result;
}

HRESULT CTovarelBastynManagerApp::OSS_ProcessStolenOrDisable(PingAction*)
{
    return NoServerAction(L"OSS_ProcessStolenOrDisable");
}

bool CTovarelBastynManagerApp::IssOssSetFromTLX()
{
    std::wstring enabled;
    const HRESULT enabledRead = propertyBag_.GetStringProperty(OSS_ENABLED, enabled);
    PropertyBagHddV2::LogProperty(L"CTovarelBastynManagerApp::IssOssSetFromTLX", OSS_ENABLED, enabled);
    if (enabledRead == E_PROP_NOT_SET)
        return false;
    std::wstring source;
    const HRESULT sourceRead = propertyBag_.GetStringProperty(OSS_SOURCE, source);
    PropertyBagHddV2::LogProperty(L"CTovarelBastynManagerApp::IssOssSetFromTLX", OSS_SOURCE, source);
    return SUCCEEDED(sourceRead) && source == L"TLX";
}

bool CTovarelBastynManagerApp::EnrollToCloud(const std::wstring& cloudAccountId)
{
    // Nothing can reach the cloud service: the transport failure's message.
    Log(L"CTovarelBastynManagerApp::EnrollToCloud - no management server connection, account %s not enrolled",
        cloudAccountId);
    QString text;
    FormatPrintf(TranslateTextQ("Failed to register device. Error code: 0x%08X ."),
                 {static_cast<std::uint32_t>(HtmlClient::kTransferFailed)}, text);
    AppUtil::ShowMessageBox(nullptr, QStringLiteral("Attention!"), text, true, AppUtil::MbOk, 3);
    return false;
}

void CTovarelBastynManagerApp::GetTrmcServerUrl(std::wstring& url)
{
    if (FAILED(propertyBag_.GetStringProperty(TRMC_URL, url)) || url.empty())
        url = QStringLiteral(TBM_MANAGEMENT_HOST ":443").toStdWString();
}

void CTovarelBastynManagerApp::LoadProxySettingsFromDevice()
{
    // The store is read without the lock, so that HTTP clients asking for the
    // proxy meanwhile wait only for the record's copy.
    ProxySettings record;
    {
        QMutexLocker guard(&proxyMutex_);
        record = deviceProxy_;
    }
    record.LoadFromDevice(propertyBag_);
    QMutexLocker guard(&proxyMutex_);
    deviceProxy_ = record;
}

void CTovarelBastynManagerApp::LoadProxySettings()
{
    std::wstring disabled;
    if (SUCCEEDED(propertyBag_.GetStringProperty(PROXY_DISABLED, disabled)) && disabled == L"true")
        return;
    LoadProxySettingsFromDevice();
    LoadSystemProxySettings();
}

void CTovarelBastynManagerApp::LoadSystemProxySettings()
{
    ProxySettings record;
    record.LoadFromSystem();
    QMutexLocker guard(&proxyMutex_);
    systemProxy_ = record;
}

void CTovarelBastynManagerApp::GetDeviceProxySettings(ProxySettings& out, bool reread)
{
    // Only the GUI thread reads the settings store; a worker gets the record
    // as the GUI thread read it last (the tray re-reads it after each change).
    if (reread && GuiHandOver::IsGuiThread())
        LoadProxySettingsFromDevice();
    QMutexLocker guard(&proxyMutex_);
    out = deviceProxy_;
}

void CTovarelBastynManagerApp::GetSystemProxySettings(ProxySettings& out)
{
    QMutexLocker guard(&proxyMutex_);
    out = systemProxy_;
}

void CTovarelBastynManagerApp::ProxySettingsCallback_SL(IProxyManager*& out)
{
    QMutexLocker guard(&proxyMutex_);
    out = &proxyManager_;
    if (deviceProxy_.set)
    {
        proxyManager_.MarkDeviceSet();
        proxyManager_.LoadDeviceProxySettings();
    }
    if (systemProxy_.set)
    {
        proxyManager_.MarkSystemSet();
        proxyManager_.LoadSystemProxySettings();
    }
}

void CTovarelBastynManagerApp::ProxyManagerCallback(IProxyManager*& out)
{
    out = nullptr;
    if (CTovarelBastynManagerApp* app = Instance())
        emit app->ProxySettingsCallback_SI(out);
}

bool CTovarelBastynManagerApp::ClosingCallback()
{
    CTovarelBastynManagerApp* app = Instance();
    return app && app->IsClosing();
}

void CTovarelBastynManagerApp::OnExecOssAction_SL(WaitEvent* done, PingAction* action)
{
    if (ossWorker_ && action)
        ossWorker_->ProcessAction(action);
    if (done)
        done->Set();
}

void CTovarelBastynManagerApp::ResetAfterPingHook()
{
    g_firstPing = true;
}

void CTovarelBastynManagerApp::OSS_OnBeforePing() {}

void CTovarelBastynManagerApp::OSS_OnAfterPing(bool)
{
    if (g_firstPing.exchange(false))
        UpdateOssPanicModeDueDate();
}

void CTovarelBastynManagerApp::OSS_OnBeforeAction() {}

void CTovarelBastynManagerApp::OSS_OnAfterAction()
{
    if (!exitAfterAction_)
        return;
    closing_ = true;
    if (mainFrame_)
        mainFrame_->StopBackgroundTasks();
    QCoreApplication::exit(-1);
}

HRESULT CTovarelBastynManagerApp::OSS_OnDeviceStolen(PingAction* action)
{
    return OSS_ProcessStolenOrDisable(action);
}

HRESULT CTovarelBastynManagerApp::OSS_OnUserMessage(PingAction*)
{
    return NoServerAction(L"OSS_OnUserMessage");
}

HRESULT CTovarelBastynManagerApp::OSS_OnDeviceReProvision(PingAction*)
{
    return NoServerAction(L"OSS_OnDeviceReProvision");
}

HRESULT CTovarelBastynManagerApp::OSS_OnDeviceSetMp(PingAction*)
{
    return NoServerAction(L"OSS_OnDeviceSetMp");
}

HRESULT CTovarelBastynManagerApp::OSS_OnDeviceChangeMp(PingAction*)
{
    return NoServerAction(L"OSS_OnDeviceChangeMp");
}

HRESULT CTovarelBastynManagerApp::OSS_OnDeviceChangeUserPassword(PingAction*)
{
    return NoServerAction(L"OSS_OnDeviceChangeUserPassword");
}

HRESULT CTovarelBastynManagerApp::OSS_OnDeviceRefreshDeviceInfo(PingAction*, SettingList&, SettingList&,
                                                                SettingList&)
{
    return NoServerAction(L"OSS_OnDeviceRefreshDeviceInfo");
}

HRESULT CTovarelBastynManagerApp::OSS_OnRefreshAllDeviceProps(SettingList&)
{
    return NoServerAction(L"OSS_GetPropertyNamePairs");
}

HRESULT CTovarelBastynManagerApp::OSS_OnEraseDevice(PingAction* action)
{
    return OSS_ProcessStolenOrDisable(action);
}

HRESULT CTovarelBastynManagerApp::OSS_OnDisableDevice(PingAction* action)
{
    return OSS_ProcessStolenOrDisable(action);
}

HRESULT CTovarelBastynManagerApp::OSS_OnLiveUpdate(PingAction*)
{
    return NoServerAction(L"OSS_OnLiveUpdate");
}

HRESULT CTovarelBastynManagerApp::OSS_OnAutolaunch(PingAction*)
{
    return NoServerAction(L"OSS_OnAutolaunch");
}

HRESULT CTovarelBastynManagerApp::OSS_OnFilePush(PingAction*)
{
    return NoServerAction(L"OSS_OnFilePush");
}

HRESULT CTovarelBastynManagerApp::OSS_OnContactInfo(PingAction*)
{
    return NoServerAction(L"OSS_OnContactInfo");
}

HRESULT CTovarelBastynManagerApp::OSS_OnAccessControl(PingAction*)
{
    return NoServerAction(L"OSS_OnAccessControl");
}

HRESULT CTovarelBastynManagerApp::OSS_OnDisableLogging(PingAction*)
{
    return NoServerAction(L"OSS_OnDisableLogging");
}

HRESULT CTovarelBastynManagerApp::OSS_OnResetForNewUser(PingAction*)
{
    return NoServerAction(L"OSS_OnResetForNewUser");
}

HRESULT CTovarelBastynManagerApp::OSS_OnMultiAccessControl(PingAction*)
{
    return NoServerAction(L"OSS_OnMultiAccessControl");
}
