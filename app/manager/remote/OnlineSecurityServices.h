// The remote-management worker: owns the drive's remote-management status,
// the secure connection to the management server and the ping thread
// "***OSSThread", runs the server's actions through the application's
// IOSSNotifications on the GUI thread and acknowledges them.
#pragma once

#include "HResult.h"
#include "IOSSNotifications.h"
#include "OssCertificateStore.h"
#include "ServerEndpoint.h"
#include "WaitEvent.h"

#include <QObject>
#include <QRecursiveMutex>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CTBMSoapClient;
class HtmlClient;
class IOssHost;
class IProgressDlg;
class PingAction;
class PropertyBagHddV2;
class QWidget;
class WorkerThread;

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

    // Result codes of remote management.
    static constexpr HRESULT kRegistrationRefused3 = static_cast<HRESULT>(0x80040310u);
    static constexpr HRESULT kRegistrationRefused = static_cast<HRESULT>(0x80040311u);
    static constexpr HRESULT kBadStatus = static_cast<HRESULT>(0x80040314u);
    static constexpr HRESULT kCertificateData = static_cast<HRESULT>(0x80040315u);
    static constexpr HRESULT kCertificateConversion = static_cast<HRESULT>(0x80040316u);
    static constexpr HRESULT kDeviceStolen = static_cast<HRESULT>(0x80040317u);
    static constexpr HRESULT kAborted = static_cast<HRESULT>(0x80004004u);
    // The HTTP time-out of the worker's clients until it is set otherwise;
    // SetTimeout takes it for a value of 0 or less.
    static constexpr int kDefaultTimeoutSeconds = 30;

    OnlineSecurityServices();
    ~OnlineSecurityServices() override;

    // Keeps the store and the corporate flag, reads the server's address,
    // computes the status and wires the hand-over of actions to the
    // application's OnExecOssAction_SL(WaitEvent*,PingAction*). Answers 0.
    HRESULT Initialize(PropertyBagHddV2* bag, bool corporate);
    // The PKCS#12 file's path (the PEM file lies beside it) and the sink.
    void SetSecureConnectionParams(const std::wstring& certificateFile, IOSSNotifications* sink);
    // The application's state and the end of the program; without one the
    // worker asks the HTTP client's closing callback and ends the event loop itself.
    void SetHost(IOssHost* host) { host_ = host; }
    HRESULT GetStatusFromDevice(int& status);
    int GetOssStatus() const { return status_.load(); }
    void SetTimeout(int seconds);
    int GetTimeout() const { return timeout_.load(); }
    const ServerEndpoint& Endpoint() const { return endpoint_; }
    // The path the secure connection uses now: the PKCS#12 file's, or the
    // PEM file's once converted.
    std::wstring GetCertificateFile() const;

    // The ping thread runs only for status 3 or 4; E_FAIL otherwise.
    HRESULT StartThread(int refreshSeconds, bool runOnlyIfConnected, int unused);
    bool IsThreadRunning() const;
    // Asks the ping thread to stop and waits for it; drops the connection
    // and the certificate files. Answers 0.
    HRESULT Stop();

    // Exchanges with the server.
    HRESULT SendUpdatesToServer();
    HRESULT SendAllSettingsToServer();
    // 0 without sending while remote management is switched off (status 2),
    // E_FAIL in every other state without a connection.
    HRESULT ReportLoginCount(int status, int offline, int count);
    HRESULT ReportOnlineLogin(bool success);
    HRESULT GetPing();
    HRESULT TestServerConnection();
    // The setup wizard's look for a re-provisioning action; on the GUI thread
    // or a job thread.
    HRESULT CheckForReprovisionAction();
    // Writes OSS_ENABLED ("true"/"false") and OSS_SOURCE "USER" with one
    // flush; the first failure is the result.
    HRESULT SetOssEnabled(bool enable, QWidget* parent, int unused);
    HRESULT AcknowledgeAction(const std::wstring& uniqueId);
    // The PEM file and pass phrase of the secure connection, for downloads
    // that the server's actions make with their own client; false without a
    // connection. GUI thread (reads the settings store).
    bool GetClientCertificate(std::wstring& pemPath, std::wstring& passPhrase);
    HRESULT DownloadFile(const std::wstring& url, const std::wstring& path, IProgressDlg* progress);

    // Registration and the secure connection.
    HRESULT Register(int& registrationValue);
    HRESULT AssureCertificate(std::wstring& path);
    // 0 when built now, 1 when it was ready.
    HRESULT InitializeSecureConnection();
    HRESULT CompleteRegistration(int registrationValue);
    bool IsCertificateRejected();
    bool IsSecureConnectionReady() const { return ready_.load(); }
    OssCertificateStore* GetCertificateStore() { return certificateStore_.get(); }
    // The one recovery from a rejected certificate is allowed once per
    // process; tests give it back.
    static void ResetCertificateRecovery();

    HRESULT ProcessActions(std::vector<PingAction>& actions, IOSSNotifications* sink);
    HRESULT ProcessReprovisionActions(std::vector<PingAction>& actions, IOSSNotifications* sink);
    // Runs one action on the GUI thread; from another thread it is handed
    // over and waited for. E_ABORT when the worker was stopped meanwhile or
    // the GUI closed before it ran.
    HRESULT Dispatch(PingAction* action);
    // Runs one action through the sink by its id and acknowledges it; GUI
    // thread only. Actions with fewer than two parameters and unknown ids
    // give E_FAIL.
    HRESULT ProcessAction(PingAction* action);

    // The certificate's Base64 text as the server sends it: strict alphabet
    // and padding, whitespace allowed between groups. False for anything
    // else, and for more than `limit` bytes, before any byte is kept.
    static bool DecodeCertificate(const std::string& text, std::size_t limit, std::string& bytes);

signals:
    void ExecOssAction_SI(WaitEvent* done, PingAction* action);

private:
    class WorkerLock;
    static int OssThreadProc(void* argument);
    int RunLoop();
    bool WaitForStop(unsigned milliseconds);
    bool StopRequested();
    bool IsClosing();
    void EndApplication(bool connectionLost);
    bool OnWorkerThread() const;
    bool ForeignWhileThreadRuns() const;
    void DispatchInternal(int id, const char* extra = nullptr);
    bool IsMasterPasswordEnabled(const wchar_t* caseName);
    HRESULT PingExchange(bool reprovision);
    HRESULT RefreshAction(PingAction* action);
    HRESULT EnsureConnection(const wchar_t* failureLine);
    void RemoveCertificateFiles();
    // The worker thread's exchange of this pass reached no readable answer.
    void NoteExchangeFailed();
    // Clients whose requests Stop aborts: the connection's and the
    // temporary ones of registration and the connection test.
    void TrackClient(HtmlClient* client, bool inUse);
    void ReplaceClient(std::unique_ptr<CTBMSoapClient> client);
    class ClientInUse
    {
    public:
        ClientInUse(OnlineSecurityServices& owner, HtmlClient& client) : owner_(owner), client_(client)
        {
            owner_.TrackClient(&client_, true);
        }
        ~ClientInUse() { owner_.TrackClient(&client_, false); }
        ClientInUse(const ClientInUse&) = delete;
        ClientInUse& operator=(const ClientInUse&) = delete;

    private:
        OnlineSecurityServices& owner_;
        HtmlClient& client_;
    };

    // Values of the given ids as a report would send them, to clear only the
    // flags of settings that did not change while the report was on its way.
    std::map<int, std::wstring> Snapshot(const std::vector<int>& ids);
    // Of the values taken before a report was collected, those that were
    // still the same after it: the values the report carried.
    std::map<int, std::wstring> SentValues(const std::vector<int>& ids,
                                           const std::map<int, std::wstring>& before);
    HRESULT ClearUnchangedFlags(const std::vector<int>& ids, const std::map<int, std::wstring>& sent);

    PropertyBagHddV2* bag_ = nullptr;
    bool corporate_ = false;
    std::atomic<bool> ready_{false};
    ServerEndpoint endpoint_;
    mutable std::mutex pathMutex_;
    std::wstring certificateFile_;
    std::wstring p12File_;
    IOSSNotifications* sink_ = nullptr;
    IOssHost* host_ = nullptr;
    std::unique_ptr<CTBMSoapClient> client_;
    std::atomic<int> status_{kNotConfigured};
    std::atomic<WorkerThread*> thread_{nullptr};
    bool registeredThisRun_ = false;
    int registrationValue_ = 0;
    std::atomic<int> refreshSeconds_{120};
    std::atomic<bool> runOnlyIfConnected_{false};
    std::atomic<int> timeout_{kDefaultTimeoutSeconds};
    HRESULT lastActionResult_ = S_OK;
    bool handOverWired_ = false;
    std::unique_ptr<OssCertificateStore> certificateStore_;
    // Around the connection's set-up and every use of the SOAP client;
    // never held across a hand-over to the GUI thread.
    QRecursiveMutex lock_;
    // The stop request: the event for the hand-over, the condition for the
    // period's wait on the platform clock.
    WaitEvent stopEvent_{false, true};
    std::mutex stopMutex_;
    std::condition_variable stopChanged_;
    bool stopRequested_ = false;
    std::vector<HtmlClient*> clientsInUse_;
    // Written by the worker thread only, during one pass of its loop.
    bool exchangeFailed_ = false;
};
