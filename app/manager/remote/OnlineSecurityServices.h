// The remote-management worker: owns the drive's remote-management status and
// runs the server's actions through the application's IOSSNotifications.
// This build has no connection to the management server: the status is
// "switched off" (2), no ping thread starts, and every exchange with the
// server fails without sending anything, as with remote management off.
#pragma once

#include "HResult.h"
#include "WaitEvent.h"

#include <QObject>

#include <string>

class IOSSNotifications;
class PingAction;
class PropertyBagHddV2;
class QWidget;

class OnlineSecurityServices : public QObject
{
    Q_OBJECT

public:
    // Remote-management status.
    enum Status : int
    {
        kNotConfigured = 0,
        kSettingsUnreadable = 1,
        kDisabled = 2,
        kNotRegistered = 3,
        kRegistered = 4
    };

    OnlineSecurityServices();
    ~OnlineSecurityServices() override;

    // Keeps the store and the corporate flag, computes the status and wires
    // the hand-over of actions to the application's
    // OnExecOssAction_SL(WaitEvent*,PingAction*). Answers 0.
    HRESULT Initialize(PropertyBagHddV2* bag, bool corporate);
    void SetSecureConnectionParams(const std::wstring& certificateFile, IOSSNotifications* sink);
    int GetOssStatus() const { return status_; }
    void SetTimeout(int seconds) { timeout_ = seconds; }
    int GetTimeout() const { return timeout_; }

    // The ping thread runs only for status 3 or 4; E_FAIL otherwise.
    HRESULT StartThread(int refreshSeconds, bool runOnlyIfConnected, int unused);
    // Stops the ping thread, when there is one. Answers 0.
    HRESULT Stop();

    // Exchanges with the server.
    HRESULT SendUpdatesToServer();
    HRESULT SendAllSettingsToServer();
    // 0 without sending while remote management is switched off (status 2),
    // E_FAIL in every other state without a connection.
    HRESULT ReportLoginCount(int status, int offline, int count);
    HRESULT ReportOnlineLogin(bool success);
    // One ping, bracketed by the internal actions 10000 and 10001 when a sink
    // is set: E_FAIL unless registered; 0 at once while the application closes.
    HRESULT GetPing();
    HRESULT TestServerConnection();
    // The setup wizard's look for a re-provisioning action, on its job thread.
    HRESULT CheckForReprovisionAction();
    // Writes OSS_ENABLED ("true"/"false") and OSS_SOURCE "USER" with one flush;
    // the first failure is the result.
    HRESULT SetOssEnabled(bool enable, QWidget* parent, int unused);

    // Runs one action on the GUI thread; from another thread it is handed
    // over and waited for. E_ABORT when the worker was stopped meanwhile or
    // the GUI closed before it ran.
    HRESULT Dispatch(PingAction* action);
    // Runs one action through the sink by its id; GUI thread only. Actions
    // with fewer than two parameters and unknown ids give E_FAIL.
    HRESULT ProcessAction(PingAction* action);

signals:
    void ExecOssAction_SI(WaitEvent* done, PingAction* action);

private:
    void DispatchInternal(int id, const char* extra = nullptr);
    bool IsMasterPasswordEnabled();
    // Acknowledgement needs the server; it is logged as failed.
    void Acknowledge(int id, const std::wstring& uniqueId, HRESULT result);

    PropertyBagHddV2* bag_ = nullptr;
    bool corporate_ = false;
    bool secureConnectionReady_ = false;
    std::wstring certificateFile_;
    IOSSNotifications* sink_ = nullptr;
    int status_ = kNotConfigured;
    int refreshSeconds_ = 120;
    bool runOnlyIfConnected_ = false;
    int timeout_ = 30;
    HRESULT lastActionResult_ = S_OK;
    bool handOverWired_ = false;
    WaitEvent stopEvent_{false, true};
};
