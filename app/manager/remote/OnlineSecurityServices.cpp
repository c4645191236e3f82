// The remote-management worker without a server connection: its status,
// the action dispatcher and the hand-over of actions to the GUI thread.
#include "OnlineSecurityServices.h"

#include "ErrorLogging.h"
#include "GuiHandOver.h"
#include "HtmlClient.h"
#include "IOSSNotifications.h"
#include "PingAction.h"
#include "PropertyBagHddV2.h"
#include "Quor.h"

#include <QCoreApplication>

namespace
{
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);

ErrorLogging* Log()
{
    return ErrorLogging::GetInstance();
}

std::wstring Widen(const std::string& text)
{
    try
    {
        return quor::StringToWString(text);
    }
    catch (const std::exception&)
    {
        return quor::Utf8ToWString(text);
    }
}
} // namespace

OnlineSecurityServices::OnlineSecurityServices() = default;

OnlineSecurityServices::~OnlineSecurityServices()
{
    Stop();
}

HRESULT OnlineSecurityServices::Initialize(PropertyBagHddV2* bag, bool corporate)
{
    bag_ = bag;
    corporate_ = corporate;
    // Without a connection to the server remote management is off, whatever the drive says.
    status_ = kDisabled;
    ErrorLogging::Log(
        Log(), L"OnlineSecurityServices::Initialize no management server connection, status: %d", status_);
    qRegisterMetaType<WaitEvent*>("WaitEvent*");
    qRegisterMetaType<PingAction*>("PingAction*");
    if (QCoreApplication* app = QCoreApplication::instance())
    {
        const int slot = app->metaObject()->indexOfSlot("OnExecOssAction_SL(WaitEvent*,PingAction*)");
        if (slot >= 0)
            handOverWired_ = connect(this, SIGNAL(ExecOssAction_SI(WaitEvent*, PingAction*)), app,
                                     SLOT(OnExecOssAction_SL(WaitEvent*, PingAction*)));
    }
    return S_OK;
}

void OnlineSecurityServices::SetSecureConnectionParams(const std::wstring& certificateFile,
                                                       IOSSNotifications* sink)
{
    certificateFile_ = certificateFile;
    sink_ = sink;
}

HRESULT OnlineSecurityServices::StartThread(int refreshSeconds, bool runOnlyIfConnected, int)
{
    if (status_ != kNotRegistered && status_ != kRegistered)
        return E_FAIL;
    refreshSeconds_ = refreshSeconds;
    runOnlyIfConnected_ = runOnlyIfConnected;
    // Registered drives need the server connection, which this build lacks.
    return E_FAIL;
}

HRESULT OnlineSecurityServices::Stop()
{
    // There is no ping thread to stop; the stop event stays clear so that a
    // later start could run.
    secureConnectionReady_ = false;
    return S_OK;
}

HRESULT OnlineSecurityServices::SendUpdatesToServer()
{
    // Nothing reaches the server, so the changed flags stay for a later report.
    return E_FAIL;
}

HRESULT OnlineSecurityServices::SendAllSettingsToServer()
{
    return E_FAIL;
}

HRESULT OnlineSecurityServices::ReportLoginCount(int, int, int)
{
    return status_ == kDisabled ? S_OK : E_FAIL;
}

HRESULT OnlineSecurityServices::ReportOnlineLogin(bool)
{
    return status_ == kDisabled ? S_OK : E_FAIL;
}

HRESULT OnlineSecurityServices::TestServerConnection()
{
    return E_FAIL;
}

HRESULT OnlineSecurityServices::GetPing()
{
    if (HtmlClient::IsApplicationClosing())
        return S_OK;
    DispatchInternal(PingAction::kBeforePing);
    HRESULT result = E_FAIL;
    if (status_ != kRegistered)
        ErrorLogging::Write(Log(), L"OnlineSecurityServices.GetPing - incompatible device status", 2);
    DispatchInternal(PingAction::kAfterPing, SUCCEEDED(result) ? "true" : "false");
    return result;
}

HRESULT OnlineSecurityServices::CheckForReprovisionAction()
{
    if (HtmlClient::IsApplicationClosing())
        return S_OK;
    DispatchInternal(PingAction::kBeforePing);
    HRESULT result = E_FAIL;
    if (status_ != kRegistered)
        ErrorLogging::Write(
            Log(), L"OnlineSecurityServices.CheckForReprovisionAction - incompatible device status", 2);
    DispatchInternal(PingAction::kAfterPing, SUCCEEDED(result) ? "true" : "false");
    return result;
}

HRESULT OnlineSecurityServices::SetOssEnabled(bool enable, QWidget*, int)
{
    if (!bag_)
        return E_FAIL;
    const bool autoFlush = bag_->IsAutoFlush();
    bag_->SetAutoFlush(false);
    HRESULT hr = bag_->SetStringProperty(OSS_ENABLED, enable ? L"true" : L"false");
    const HRESULT source = bag_->SetStringProperty(OSS_SOURCE, L"USER");
    if (SUCCEEDED(hr))
        hr = source;
    // Switching auto-flush back on writes both settings at once.
    const HRESULT flush = bag_->SetAutoFlush(autoFlush);
    if (SUCCEEDED(hr))
        hr = flush;
    ErrorLogging::Log(Log(), L"OnlineSecurityServices::SetOssEnabled %s returned: 0x%08X",
                      enable ? L"true" : L"false", static_cast<std::uint32_t>(hr));
    return hr;
}

void OnlineSecurityServices::DispatchInternal(int id, const char* extra)
{
    if (!sink_)
        return;
    PingAction action = PingAction::Internal(id);
    if (extra)
        action.AddParam(extra);
    Dispatch(&action);
}

HRESULT OnlineSecurityServices::Dispatch(PingAction* action)
{
    if (GuiHandOver::IsGuiThread())
        return ProcessAction(action);
    lastActionResult_ = S_OK;
    // The GUI thread emits, so the application's slot runs there directly
    // while this thread waits; the hand-over gives up when the GUI closes.
    const bool ran = GuiHandOver::Run(
        [this, action]
        {
            if (handOverWired_)
            {
                WaitEvent done(false, true);
                emit ExecOssAction_SI(&done, action);
            }
            else
            {
                ProcessAction(action);
            }
        },
        &stopEvent_);
    if (!ran || stopEvent_.Wait(0))
        return E_ABORT;
    return lastActionResult_;
}

bool OnlineSecurityServices::IsMasterPasswordEnabled()
{
    std::wstring text;
    if (!bag_ || FAILED(bag_->GetStringProperty(MP_IS_ENABLED, text)) || text != L"true")
        return false;
    ErrorLogging::Log(Log(), L"OnlineSecurityServices::ProcessAction PropertyBag.App::MP_IS_ENABLED = %s",
                      text);
    return true;
}

void OnlineSecurityServices::Acknowledge(int id, const std::wstring& uniqueId, HRESULT result)
{
    ErrorLogging::Log(Log(), L"OnlineSecurityServices.ProcessActions - %hs action: %d, ID: %ws, hr: 0x%08X",
                      "FAILED to acknowledge", id, uniqueId, static_cast<std::uint32_t>(result));
}

HRESULT OnlineSecurityServices::ProcessAction(PingAction* action)
{
    if (!action || action->GetParamCount() < 2 || !sink_)
        return E_FAIL;
    const int id = action->GetActionId();
    const std::wstring uniqueId = Widen(action->GetParam(1));
    ErrorLogging::Log(Log(),
                      L"OnlineSecurityServices.ProcessActions - processing action: %d, ID: %ws, message: %hs",
                      id, uniqueId, action->GetParam(2));

    HRESULT result = E_FAIL;
    bool acknowledged = true;
    switch (id)
    {
    case 1:
        result = sink_->OSS_OnDeviceStolen(action);
        break;
    case 2:
        result = IsMasterPasswordEnabled() ? sink_->OSS_OnDeviceChangeUserPassword(action) : S_FALSE;
        break;
    case 3:
        if (!IsMasterPasswordEnabled())
            result = S_FALSE;
        else if (SUCCEEDED(result = sink_->OSS_OnDeviceChangeMp(action)))
            result = SendUpdatesToServer();
        break;
    case 4:
        result = sink_->OSS_OnUserMessage(action);
        break;
    case 5:
    {
        SettingList security, device, device2;
        result = sink_->OSS_OnDeviceRefreshDeviceInfo(action, security, device, device2);
        break;
    }
    case 6:
    case 101:
        result = sink_->OSS_OnDeviceReProvision(action);
        break;
    case 7:
        result = sink_->OSS_OnEraseDevice(action);
        break;
    case 8:
    case 11:
        result = sink_->OSS_OnDisableDevice(action);
        break;
    case 9:
        result = sink_->OSS_OnLiveUpdate(action);
        acknowledged = false;
        break;
    case 10:
        result = sink_->OSS_OnAccessControl(action);
        break;
    case 12:
        result = sink_->OSS_OnAutolaunch(action);
        break;
    case 13:
        result = sink_->OSS_OnFilePush(action);
        acknowledged = false;
        break;
    case 14:
        result = sink_->OSS_OnContactInfo(action);
        break;
    case 17:
        result = sink_->OSS_OnDisableLogging(action);
        break;
    case 18:
        result = sink_->OSS_OnResetForNewUser(action);
        break;
    case 19:
        result = sink_->OSS_OnMultiAccessControl(action);
        break;
    case 102:
    {
        result = sink_->OSS_OnDeviceSetMp(action);
        if (SUCCEEDED(result))
        {
            const HRESULT sent = SendUpdatesToServer();
            if (FAILED(sent))
                result = sent;
        }
        break;
    }
    case PingAction::kBeforePing:
        sink_->OSS_OnBeforePing();
        result = S_OK;
        acknowledged = false;
        break;
    case PingAction::kAfterPing:
        sink_->OSS_OnAfterPing(action->GetParam(2) == "true");
        result = S_OK;
        acknowledged = false;
        break;
    case PingAction::kBeforeAction:
        sink_->OSS_OnBeforeAction();
        result = S_OK;
        acknowledged = false;
        break;
    case PingAction::kAfterAction:
        sink_->OSS_OnAfterAction();
        result = S_OK;
        acknowledged = false;
        break;
    default:
        result = E_FAIL;
        break;
    }

    ErrorLogging::Log(
        Log(), L"OnlineSecurityServices.ProcessActions - finished processing action: %d, ID: %ws, hr: 0x%08X",
        id, uniqueId, static_cast<std::uint32_t>(result));
    if (!acknowledged)
        ErrorLogging::Log(Log(),
                          L"OnlineSecurityServices.ProcessActions - skipped acknowledge for action: %d, ID: "
                          L"%ws, hr: 0x%08X",
                          id, uniqueId, static_cast<std::uint32_t>(result));
    else if (FAILED(result))
        ErrorLogging::Log(Log(),
                          L"OnlineSecurityServices.ProcessActions - ERROR returned while processing action: "
                          L"%d, ID: %ws, hr: 0x%08X",
                          id, uniqueId, static_cast<std::uint32_t>(result));
    else
        Acknowledge(id, uniqueId, result);
    lastActionResult_ = result;
    return result;
}
