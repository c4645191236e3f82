// The remote-management worker: status, ping thread, hand-over of actions,
// registration, the secure connection and the settings reports.
#include "OnlineSecurityServices.h"

#include "AppUtilMessageBox.h"
#include "CTBMSoapClient.h"
#include "CertificateConverter.h"
#include "DeviceWrapper.h"
#include "ErrorLogging.h"
#include "GuiHandOver.h"
#include "HtmlClient.h"
#include "IOssHost.h"
#include "PingAction.h"
#include "PropertyBagHddV2.h"
#include "PropertyReport.h"
#include "Quor.h"
#include "StoreResults.h"
#include "WorkerThread.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace
{
// Looked up anew for each line, so no logger pointer is kept in this file.
ErrorLogging* Log()
{
    return ErrorLogging::GetInstance();
}

// Arguments go through by reference to ErrorLogging::Log, so format and arguments must agree at
// each call: HRESULTs are passed through Hex for 0x%08X, wide strings go to %s or %ws, and narrow
// ones to %hs.
template <typename... Args> void LogLine(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(Log(), format, args...);
}

// Gives the bit pattern as an unsigned 32-bit number, which both the %08X log format and the range
// test on 0x8004.... codes need; a failed HRESULT is negative when taken as a signed number.
std::uint32_t Hex(HRESULT code)
{
    return static_cast<std::uint32_t>(code);
}

// All texts are looked up in the one context "MTEXT"; a text missing from that context comes back
// untranslated.
QString Translate(const char* text)
{
    return QCoreApplication::translate("MTEXT", text);
}

// One recovery from a rejected certificate per run of the program.
std::atomic<bool> g_certificateRecoveryUsed{false};

// Results that never count as a lost connection.
bool IsExemptFromConnectionLoss(HRESULT result)
{
    // Both ends belong to the range: 0x80040801 and 0x8004085C are exempt, 0x80040800 and
    // 0x8004085D are not. The comparison has to be unsigned, hence Hex.
    const std::uint32_t code = Hex(result);
    return code >= 0x80040801u && code <= 0x8004085Cu;
}

const char kReprovisionText[] = "Your device is registered with TRMC, but has not been provisioned.\nPlease "
                                "contact your admin for manually provisioning your drive.";
const char kConnectionLostText[] =
    "The application cannot communicate with the TRMC Server and will now close.";

// The ids whose changed flags the full report clears.
std::vector<int> FullReportIds()
{
    // The list decides which flags are cleared, not what is sent: an id left out here keeps its
    // changed flag even when the collector put its value into the report.
    std::vector<int> ids = {0, 2};
    auto range = [&ids](int from, int to)
    {
        // Inclusive at both ends, so range(14, 19) adds six ids.
        for (int id = from; id <= to; ++id)
            ids.push_back(id);
    };
    range(14, 19);
    range(43, 50);
    range(54, 62);
    range(65, 72);
    ids.push_back(76);
    ids.push_back(78);
    range(80, 85);
    ids.push_back(88);
    range(91, 94);
    for (int id : {98, 99, 101, 102, 108, 109})
        ids.push_back(id);
    range(111, 121);
    range(123, 127);
    range(130, 135);
    for (int id : {137, 140, 143})
        ids.push_back(id);
    return ids;
}

// This list and the two below stand for the three parts of the short report. They choose the
// values to compare and the flags to clear after a part was sent; the content itself comes from
// the sink. An id sent but not listed keeps its flag.
const std::vector<int> kSecurityReportIds = {MP_SOURCE};
const std::vector<int> kDeviceReportIds = {USER_NUMBER,
                                           USER_EMAIL,
                                           EMPLOYEE_ID_NAME,
                                           USER_DEPARTMENT,
                                           USER_COMMENTS,
                                           OSS_REFRESH_RATE,
                                           OSS_USE_ACCESS_CONTROL,
                                           ACCESS_CONTROL_BASED_TYPE,
                                           ACCESS_CONTROL_LIST_TYPE,
                                           ACCESS_CONTROL_IP_LIST,
                                           ACCESS_CONTROL_DOMAIN_LIST,
                                           ACCESS_CONTROL_MAC_ADDR_LIST,
                                           AV_LAST_UPDATE_DATE};
const std::vector<int> kDevice2ReportIds = {OSS_DEVICE_DISABLED};

// Lays the parameters out as ProcessAction reads them from a server action: the id as text at 0,
// the unique id at 1, the message at 2.
PingAction MakeAction(int id, const std::string& uniqueId, const std::string& message)
{
    PingAction action(id);
    action.AddParam(std::to_string(id));
    action.AddParam(uniqueId);
    action.AddParam(message);
    return action;
}

// Gives 0 to 63 for a Base64 digit, for example 'B' 1, 'b' 27, '0' 52, and -1 for everything else.
// '=' is among the latter, so the caller has to deal with padding before it asks.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

// The worker's lock. A GUI-thread caller keeps the GUI's queued work running
// while it waits, since the holder may be waiting for the GUI thread (the
// proxy question of an HTTP request).
class OnlineSecurityServices::WorkerLock
{
public:
    explicit WorkerLock(QRecursiveMutex& mutex) : mutex_(mutex)
    {
        // A thread other than the GUI thread may simply block: it has no event queue that the
        // holder could be waiting for.
        if (!GuiHandOver::IsGuiThread())
        {
            mutex_.lock();
            return;
        }
        // Each round tries for 10 ms and then runs queued events for up to 10 ms. Other GUI work
        // can therefore run inside this constructor, so a caller must test shared state such as
        // client_ after taking the lock, not before.
        while (!mutex_.tryLock(10))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ~WorkerLock() { mutex_.unlock(); }
    WorkerLock(const WorkerLock&) = delete;
    WorkerLock& operator=(const WorkerLock&) = delete;

private:
    // The mutex is recursive because locked methods call each other: InitializeSecureConnection
    // holds it while CompleteRegistration and IsCertificateRejected take it again.
    QRecursiveMutex& mutex_;
};

OnlineSecurityServices::OnlineSecurityServices() = default;

OnlineSecurityServices::~OnlineSecurityServices()
{
    // The join has to come first: RunLoop uses this object's members until the thread has ended.
    Stop();
    RemoveCertificateFiles();
}

// The flag belongs to the whole program, not to one object. After this call the next rejected
// certificate may again lead to one new registration.
void OnlineSecurityServices::ResetCertificateRecovery()
{
    g_certificateRecoveryUsed = false;
}

HRESULT OnlineSecurityServices::Initialize(PropertyBagHddV2* bag, bool corporate)
{
    // The bag and the certificate store must be in place before GetStatusFromDevice runs, since it
    // reads both.
    bag_ = bag;
    corporate_ = corporate;
    certificateStore_ = std::make_unique<OssCertificateStore>(bag);
    if (bag_)
        endpoint_.InitServerSettings(*bag_);
    // The result of the read is not passed on: when it fails, status_ takes whatever
    // GetStatusFromDevice left in its argument, kNotConfigured or kSettingsUnreadable, and
    // StartThread then refuses.
    int status = kNotConfigured;
    GetStatusFromDevice(status);
    status_ = status;
    // Qt needs pointer types registered under the names used in the signature when a signal that
    // carries them is queued.
    qRegisterMetaType<WaitEvent*>("WaitEvent*");
    qRegisterMetaType<PingAction*>("PingAction*");
    if (QCoreApplication* app = QCoreApplication::instance())
    {
        // The slot is looked up by its normalized signature, without blanks after the comma. An
        // application object without it is no error: handOverWired_ stays false and Dispatch calls
        // ProcessAction itself. The flag also stops a second Initialize from connecting again,
        // which would run each action twice.
        const int slot = app->metaObject()->indexOfSlot("OnExecOssAction_SL(WaitEvent*,PingAction*)");
        if (slot >= 0 && !handOverWired_)
            handOverWired_ = connect(this, SIGNAL(ExecOssAction_SI(WaitEvent*, PingAction*)), app,
                                     SLOT(OnExecOssAction_SL(WaitEvent*, PingAction*)));
    }
    return S_OK;
}

void OnlineSecurityServices::SetSecureConnectionParams(const std::wstring& certificateFile,
                                                       IOSSNotifications* sink)
{
    // Call this before StartThread: the mutex guards the two paths, while sink_ is read elsewhere
    // without it. p12File_ keeps the given path for good; certificateFile_ starts out equal and
    // moves to the PEM file once the certificate has been converted.
    std::lock_guard<std::mutex> guard(pathMutex_);
    certificateFile_ = certificateFile;
    p12File_ = certificateFile;
    sink_ = sink;
}

std::wstring OnlineSecurityServices::GetCertificateFile() const
{
    std::lock_guard<std::mutex> guard(pathMutex_);
    return certificateFile_;
}

void OnlineSecurityServices::SetTimeout(int seconds)
{
    WorkerLock guard(lock_);
    // The transfer library takes 0 for no limit at all: an exchange on the
    // GUI thread could then wait for ever.
    if (seconds <= 0)
        seconds = kDefaultTimeoutSeconds;
    // Kept for clients made later; a client that already exists is told at once.
    timeout_ = seconds;
    if (client_)
        client_->SetTimeout(seconds);
}

// The status and the returned result are separate answers. A corporate drive is judged by its
// stored certificate alone. Otherwise the OSS_ENABLED switch decides, then the disabled flag with
// a certificate, and a stored certificate finally turns kNotRegistered into kRegistered.
HRESULT OnlineSecurityServices::GetStatusFromDevice(int& status)
{
    // Set before the first return, so the caller has a defined status even when there is no bag.
    status = kNotConfigured;
    HRESULT result = S_OK;
    if (!bag_)
        return E_FAIL;
    if (corporate_)
    {
        status = certificateStore_ && certificateStore_->HasCertificate() ? kRegistered : kNotRegistered;
    }
    else
    {
        std::wstring enabled;
        HRESULT read = bag_->GetStringProperty(OSS_ENABLED, enabled);
        // A switch that cannot be read is handled as one that is not set, which leads to the check
        // of OSS_DEVICE_DISABLED below.
        if (FAILED(read))
            read = E_PROP_NOT_SET;
        else
        {
            std::wstring source;
            const HRESULT sourceRead = bag_->GetStringProperty(OSS_SOURCE, source);
            // The switch counts only together with its source. With an empty OSS_SOURCE even an
            // enabled "true" is handled as not set, which is why SetOssEnabled writes both.
            read = source.empty() ? E_PROP_NOT_SET : sourceRead;
        }
        PropertyBagHddV2::LogProperty(L"OnlineSecurityServices::GetStatusFromDevice", OSS_ENABLED, enabled);
        if (SUCCEEDED(read))
        {
            // Only the exact text "true" switches the service on; any other text means disabled.
            // kNotRegistered is provisional here: with enabled "true", a source and a stored
            // certificate, the last step of this method makes it kRegistered.
            status = enabled == L"true" ? kNotRegistered : kDisabled;
        }
        else if (read == E_PROP_NOT_SET)
        {
            // Without a usable switch, a drive marked disabled still counts as registered if it
            // holds a certificate, so it can go on talking to the server. In the other cases the
            // status stays kNotConfigured.
            std::wstring disabled;
            if (SUCCEEDED(bag_->GetStringProperty(OSS_DEVICE_DISABLED, disabled)) && disabled == L"true")
            {
                PropertyBagHddV2::LogProperty(L"OnlineSecurityServices::GetStatusFromDevice",
                                              OSS_DEVICE_DISABLED, disabled);
                std::vector<std::uint8_t> buffer(OssCertificateStore::kReadBuffer);
                std::uint32_t size = OssCertificateStore::kReadBuffer;
                const HRESULT certificate = bag_->GetProperty(OSS_CERT, size, buffer.data());
                // A missing certificate is a normal outcome and leaves the result at S_OK; another
                // read error is returned to the caller while the status stays kNotConfigured.
                if (SUCCEEDED(certificate))
                    status = kRegistered;
                else if (certificate != E_PROP_NOT_SET)
                    result = certificate;
            }
        }
        else
        {
            status = kSettingsUnreadable;
            result = read;
        }
    }
    if (SUCCEEDED(result) && status == kNotRegistered && certificateStore_ &&
        certificateStore_->HasCertificate())
        status = kRegistered;
    LogLine(L"OnlineSecurityServices::GetStatusFromDevice - status: %d, hr = 0x%08X", status, Hex(result));
    return result;
}

// ---------------------------------------------------------------------------
// The ping thread

HRESULT OnlineSecurityServices::StartThread(int refreshSeconds, bool runOnlyIfConnected, int)
{
    // The same two statuses that InitializeSecureConnection accepts: with any other, each round of
    // the loop would fail before reaching the server.
    const int status = status_.load();
    if (status != kNotRegistered && status != kRegistered)
        return E_FAIL;
    // The pointer stays set after the loop has ended by itself, so a finished thread is also
    // joined and deleted here before a new one is made.
    if (thread_)
        Stop();
    // A period of nothing would ping without pause.
    refreshSeconds_ = refreshSeconds > 0 ? refreshSeconds : 120;
    runOnlyIfConnected_ = runOnlyIfConnected;
    {
        // Both stop signals, this flag and stopEvent_, must be cleared before the thread starts; a
        // leftover request would end RunLoop at its first test.
        std::lock_guard<std::mutex> guard(stopMutex_);
        stopRequested_ = false;
    }
    stopEvent_.Reset();
    WorkerThread* thread = new WorkerThread(QStringLiteral("***OSSThread"));
    // Stored before RunAsync, because the worker recognises itself by comparing its own thread
    // with this pointer. Started the other way round, its first exchange could be taken for a
    // foreign caller and refused.
    thread_ = thread;
    thread->RunAsync(&OnlineSecurityServices::OssThreadProc, this);
    return S_OK;
}

// False once the loop has ended, even though thread_ stays set until Stop has joined it.
bool OnlineSecurityServices::IsThreadRunning() const
{
    WorkerThread* thread = thread_;
    return thread && !thread->isFinished();
}

// Call it from a thread other than the worker, since it waits for the worker and deletes it.
// Without a thread it still drops the connection and removes the certificate files, so it also
// serves for resetting a connection made without the loop.
HRESULT OnlineSecurityServices::Stop()
{
    if (thread_)
    {
        {
            std::lock_guard<std::mutex> guard(stopMutex_);
            stopRequested_ = true;
            // A server that accepts and never answers would otherwise hold
            // the join for every attempt's full time-out.
            for (HtmlClient* client : clientsInUse_)
                client->Abort();
        }
        // Two waiters need waking: the event ends a hand-over waiting for the GUI thread, the
        // condition ends the pause between pings. The flag was set under the mutex before, so a
        // pause that is just beginning sees it too.
        stopEvent_.Set();
        stopChanged_.notify_all();
        // Never terminated: a hand-over waiting for the GUI thread gives up
        // on the stop request, an exchange in flight is aborted above.
        // The worker knows itself by this pointer until it has ended.
        WorkerThread* thread = thread_;
        GuiHandOver::WaitForThread(thread);
        thread_ = nullptr;
        delete thread;
    }
    {
        // Taken only after the join: the worker needs this lock to finish its last exchange.
        // Clearing ready_ makes the next exchange build a new client.
        WorkerLock guard(lock_);
        ReplaceClient(nullptr);
        ready_ = false;
    }
    RemoveCertificateFiles();
    return S_OK;
}

// Deletes the P12 file and the PEM file made from it, and puts certificateFile_ back to the P12
// path, from which the next connection starts. The results of the deletions are ignored, so a file
// that is already gone does no harm.
void OnlineSecurityServices::RemoveCertificateFiles()
{
    std::wstring p12;
    {
        std::lock_guard<std::mutex> guard(pathMutex_);
        p12 = p12File_;
        certificateFile_ = p12File_;
    }
    if (p12.empty())
        return;
    const std::string path = quor::WStringToStringOrUtf8(p12);
    ::unlink(path.c_str());
    ::unlink(CertificateConverter::PemPathFor(path).c_str());
}

void OnlineSecurityServices::TrackClient(HtmlClient* client, bool inUse)
{
    // The list shares the mutex of the stop request. Stop can thus abort clients from another
    // thread without meeting one that is being destroyed, provided each client is taken off the
    // list before its destructor runs.
    std::lock_guard<std::mutex> guard(stopMutex_);
    if (!inUse)
    {
        clientsInUse_.erase(std::remove(clientsInUse_.begin(), clientsInUse_.end(), client),
                            clientsInUse_.end());
        return;
    }
    // Made by a worker already asked to stop: ended before its first request.
    if (stopRequested_ && OnWorkerThread())
        client->Abort();
    clientsInUse_.push_back(client);
}

// Takes the old client off the list before the assignment destroys it, and lists the new one
// before its first request. A null pointer just drops the connection. The caller holds lock_.
void OnlineSecurityServices::ReplaceClient(std::unique_ptr<CTBMSoapClient> client)
{
    if (client_)
        TrackClient(client_.get(), false);
    client_ = std::move(client);
    if (client_)
        TrackClient(client_.get(), true);
}

int OnlineSecurityServices::OssThreadProc(void* argument)
{
    return static_cast<OnlineSecurityServices*>(argument)->RunLoop();
}

bool OnlineSecurityServices::StopRequested()
{
    std::lock_guard<std::mutex> guard(stopMutex_);
    return stopRequested_;
}

bool OnlineSecurityServices::WaitForStop(unsigned milliseconds)
{
    // True when a stop was requested, false when the time ran out. The predicate also catches a
    // request made before the wait began.
    std::unique_lock<std::mutex> lock(stopMutex_);
    return platform::Clock::instance().waitFor(stopChanged_, lock, milliseconds,
                                               [this] { return stopRequested_; });
}

bool OnlineSecurityServices::IsClosing()
{
    // Without a host the HTTP client's own closing flag answers instead.
    return host_ ? host_->OssIsClosing() : HtmlClient::IsApplicationClosing();
}

bool OnlineSecurityServices::OnWorkerThread() const
{
    WorkerThread* thread = thread_;
    return thread && QThread::currentThread() == thread;
}

// Tells whether somebody other than the worker is asking while the loop is alive. PingExchange
// refuses such callers, so two threads do not fetch and run the same actions. Without a thread, or
// after the loop has ended, any thread may ping.
bool OnlineSecurityServices::ForeignWhileThreadRuns() const
{
    WorkerThread* thread = thread_;
    return thread && !thread->isFinished() && QThread::currentThread() != thread;
}

// One round is an exchange, the judgement of its result, then a pause that a stop request cuts
// short. The first exchange is repeated each round until it has succeeded once; after that the
// rounds only ping.
int OnlineSecurityServices::RunLoop()
{
    if (StopRequested())
        return 0;
    HRESULT result = S_OK;
    bool firstDone = false;
    for (;;)
    {
        // Read again each round, so a changed refresh rate takes effect after the current pause.
        // 120 seconds become 120000 ms.
        const unsigned period = static_cast<unsigned>(std::max(0, refreshSeconds_.load())) * 1000u;
        if (IsClosing())
            return 0;
        // Cleared before the offline test: an offline round makes no exchange and keeps the
        // previous round's result, and that old failure must not count as contact lost now.
        exchangeFailed_ = false;
        if (!(host_ && host_->OssIsOffline()))
        {
            if (!firstDone)
            {
                if (host_)
                    result = host_->OssFirstExchange();
                else
                {
                    // Without a host the settings report takes the place of the first exchange.
                    // The ping follows only when the report went well; otherwise both are tried
                    // again in the next round.
                    result = SendUpdatesToServer();
                    if (SUCCEEDED(result))
                        result = GetPing();
                }
                firstDone = SUCCEEDED(result);
            }
            else
                result = GetPing();
        }
        // Tested before the result is judged: an exchange aborted by Stop comes back as a failure
        // and would otherwise look like a lost connection and bring up the message.
        if (StopRequested())
            return 0;
        if (result == kDeviceStolen)
        {
            // A drive reported stolen ends the program without any message.
            EndApplication(false);
            return 0;
        }
        // An action that fails comes back with every ping: the server is
        // there all the same, and only a failed exchange is lost contact.
        if (FAILED(result) && exchangeFailed_ && runOnlyIfConnected_ && !IsExemptFromConnectionLoss(result))
        {
            EndApplication(true);
            return 0;
        }
        if (WaitForStop(period))
            return 0;
    }
}

// Called on the worker thread just before RunLoop returns.
void OnlineSecurityServices::EndApplication(bool connectionLost)
{
    if (connectionLost)
    {
        // Suppressed popups are passed on as a flag instead of leaving out the call, so the
        // message box function still learns of the message.
        const bool show = !(host_ && host_->OssPopupsSuppressed());
        AppUtil::ShowMessageBox(nullptr, Translate("Error"), Translate(kConnectionLostText), show,
                                AppUtil::MbOk, 3);
    }
    // Closing stops background tasks and touches windows: the GUI thread's work.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Copied into a local so that the queued function does not touch this object, which may be
    // gone by the time the GUI thread gets to it.
    IOssHost* host = host_;
    // Queued and not waited for: the worker can leave its loop at once, and the GUI thread can
    // then join it while closing.
    QMetaObject::invokeMethod(
        app,
        [host]
        {
            if (host)
                host->OssEndApplication();
            else
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Exchanges

void OnlineSecurityServices::DispatchInternal(int id, const char* extra)
{
    // Without a sink there is nobody to tell, so nothing is handed over and no failure is logged.
    if (!sink_)
        return;
    PingAction action = PingAction::Internal(id);
    // Appended after the parameters the action starts with; for kAfterPing, ProcessAction looks
    // for "true" at index 2. The result of a bracket is not used.
    if (extra)
        action.AddParam(extra);
    Dispatch(&action);
}

HRESULT OnlineSecurityServices::GetPing()
{
    return PingExchange(false);
}

HRESULT OnlineSecurityServices::CheckForReprovisionAction()
{
    return PingExchange(true);
}

// Shared by both kinds of ping. It announces the ping, makes the connection if needed, fetches the
// actions, runs them and closes the bracket with whether the server answered. With `reprovision`
// only action 6 is run, and a failure ends in a message to the user and S_OK.
HRESULT OnlineSecurityServices::PingExchange(bool reprovision)
{
    const wchar_t* name = reprovision ? L"CheckForReprovisionAction" : L"GetPing";
    if (ForeignWhileThreadRuns())
        return E_FAIL;
    // Closing is not a failure: S_OK without any bracket keeps the caller from reporting a lost
    // connection during shutdown.
    if (IsClosing())
        return S_OK;
    DispatchInternal(PingAction::kBeforePing);
    if (OnWorkerThread() && StopRequested())
        return kAborted;

    HRESULT result = S_OK;
    bool exchange = true;
    bool answered = false;
    // A failed connection does not return here. It only skips the exchange, so that the failure is
    // still noted and the after-ping bracket still reaches the application.
    if (!ready_)
    {
        WorkerLock guard(lock_);
        result = InitializeSecureConnection();
        if (FAILED(result))
        {
            LogLine(L"OnlineSecurityServices.%s - failed to initialize secure connection, error code: 0x%08X",
                    name, Hex(result));
            exchange = false;
        }
    }
    // Registration happens inside InitializeSecureConnection, so the status can be judged only
    // after that step.
    if (exchange && status_ != kRegistered)
    {
        LogLine(L"OnlineSecurityServices.%s - incompatible device status", name);
        result = E_FAIL;
        exchange = false;
    }
    if (exchange)
    {
        std::vector<PingAction> actions;
        bool pinged = false;
        {
            // Held for the request alone and released before the actions run. Those run on the GUI
            // thread, which takes this lock itself to acknowledge them; if the worker kept it
            // while waiting for the GUI thread, neither could go on.
            WorkerLock guard(lock_);
            pinged = client_ && client_->GetPing(actions);
        }
        answered = pinged;
        if (pinged)
        {
            result = reprovision ? ProcessReprovisionActions(actions, sink_) : ProcessActions(actions, sink_);
            LogLine(L"OnlineSecurityServices.%s - %d actions found, retuning code: 0x%08X", name,
                    static_cast<int>(actions.size()), Hex(result));
        }
        else
        {
            LogLine(L"OnlineSecurityServices.%s - failed to get ping", name);
            result = E_FAIL;
        }
        // The user learns of a failed ping as well as of a failed or missing provisioning action.
        // The message is the whole handling, hence the S_OK after it.
        if (reprovision && (!pinged || FAILED(result)))
        {
            AppUtil::ShowMessageBox(nullptr, Translate("Attention!"), Translate(kReprovisionText), true,
                                    AppUtil::MbOk, 2);
            result = S_OK;
        }
    }
    if (!answered)
        NoteExchangeFailed();
    // The server answered, whatever the actions' results: an action that
    // keeps failing must not make a reachable server look gone.
    DispatchInternal(PingAction::kAfterPing, answered ? "true" : "false");
    return result;
}

// Runs the actions in the server's order and returns the result of the last one looked at, so an
// earlier failure shows only in the log and in the missing acknowledgement.
HRESULT OnlineSecurityServices::ProcessActions(std::vector<PingAction>& actions, IOSSNotifications* sink)
{
    LogLine(L"OnlineSecurityServices.ProcessActions - %d actions found", static_cast<int>(actions.size()));
    HRESULT result = S_OK;
    for (PingAction& action : actions)
    {
        // Reset for each action, so that one that is passed over does not hand on its
        // predecessor's failure.
        result = S_OK;
        if (IsClosing())
            return S_OK;
        // The actions not yet run stay unacknowledged. On another thread a stop request does not
        // matter, since it is meant for the worker.
        if (OnWorkerThread() && StopRequested())
            return kAborted;
        if (sink)
            DispatchInternal(PingAction::kBeforeAction);
        const bool lacksUserPassword = host_ && host_->OssLacksUserPassword();
        // While the drive has no user password, action 6 is passed over: neither run nor
        // acknowledged, and counted as S_OK.
        if (lacksUserPassword && action.GetActionId() == 6)
            continue;
        result = Dispatch(&action);
        if (sink)
            DispatchInternal(PingAction::kAfterAction);
        // A successful action 9 ends the list: what comes after it is neither run nor acknowledged
        // in this ping.
        if (action.GetActionId() == 9 && SUCCEEDED(result))
            break;
    }
    return result;
}

HRESULT OnlineSecurityServices::ProcessReprovisionActions(std::vector<PingAction>& actions,
                                                          IOSSNotifications* sink)
{
    // Starts as failed so that an empty list makes PingExchange show the provisioning message.
    // Each entry then replaces the value, with S_OK for an id other than 6.
    HRESULT result = E_FAIL;
    for (PingAction& action : actions)
    {
        result = S_OK;
        if (IsClosing())
            return S_OK;
        if (action.GetActionId() != 6)
            continue;
        if (sink)
            DispatchInternal(PingAction::kBeforeAction);
        result = Dispatch(&action);
        if (sink)
            DispatchInternal(PingAction::kAfterAction);
    }
    return result;
}

// Brings an action to the GUI thread and waits for its result there. On the GUI thread it is a
// plain call, since waiting for itself would never end.
HRESULT OnlineSecurityServices::Dispatch(PingAction* action)
{
    if (GuiHandOver::IsGuiThread())
        return ProcessAction(action);
    // The GUI thread runs the action; the hand-over gives up, and the action
    // does not run, when this worker is asked to stop or the GUI closes first.
    HRESULT result = E_FAIL;
    const bool fromWorker = OnWorkerThread();
    const bool ran = GuiHandOver::Run(
        [this, action, &result, fromWorker]
        {
            // A stop asked for while this waited in the queue: the action
            // stays with the server for a later run.
            if (fromWorker && StopRequested())
            {
                result = kAborted;
                return;
            }
            // A signal returns nothing, so the result travels through this member, which
            // ProcessAction sets on each of its ways out.
            lastActionResult_ = S_OK;
            if (handOverWired_)
            {
                // This function already runs on the GUI thread, where the application object
                // lives, so the connection calls the slot directly. The event and the action
                // therefore live long enough, and the result is there when emit returns.
                WaitEvent done(false, true);
                emit ExecOssAction_SI(&done, action);
            }
            else
                ProcessAction(action);
            result = lastActionResult_;
        },
        fromWorker ? &stopEvent_ : nullptr);
    // A stop request that came while the action ran also gives kAborted, whatever the action
    // returned, so the caller leaves off at once. Callers that are not the worker pass no event
    // and are not affected.
    if (!ran || (fromWorker && stopEvent_.Wait(0)))
        return kAborted;
    return result;
}

// An unreadable setting counts as not enabled. Actions 2 and 3 then end with S_FALSE, which is a
// success code: the action is not run, yet the server gets an acknowledgement carrying 1 and need
// not send it again.
bool OnlineSecurityServices::IsMasterPasswordEnabled(const wchar_t* caseName)
{
    std::wstring text;
    if (!bag_ || FAILED(bag_->GetStringProperty(MP_IS_ENABLED, text)) || text != L"true")
        return false;
    LogLine(L"OnlineSecurityServices::case %s PropertyBag.App::MP_IS_ENABLED = %s", caseName, text);
    return true;
}

// Serves the server's own request for a refresh: sends the three parts in order and stops at the
// first failure. Changed flags are left alone here; SendUpdatesToServer is the one that clears
// them.
HRESULT OnlineSecurityServices::RefreshAction(PingAction* action)
{
    SettingList security, device, device2;
    HRESULT result = sink_->OSS_OnDeviceRefreshDeviceInfo(action, security, device, device2);
    if (FAILED(result))
        return result;
    // Taken after the collector has run, so the application's code is not called with the lock
    // held.
    WorkerLock guard(lock_);
    if (!client_)
        return E_FAIL;
    result = client_->SendUpdatesToServer(L"UpdateSecParam", security);
    LogLine(L"OnlineSecurityServices.ProcessActions - UpdateSecParam hr: 0x%08X", Hex(result));
    if (SUCCEEDED(result))
    {
        result = client_->SendUpdatesToServer(L"UpdateDevice", device);
        LogLine(L"OnlineSecurityServices.ProcessActions - UpdateDevice hr: 0x%08X", Hex(result));
        // An empty third part is left out. A failure in it fails the whole action, unlike in
        // SendUpdatesToServer, which only logs it.
        if (SUCCEEDED(result) && !device2.empty())
        {
            result = client_->SendUpdatesToServer(L"UpdateDevice2", device2);
            LogLine(L"OnlineSecurityServices.ProcessActions - UpdateDevice2 hr: 0x%08X", Hex(result));
        }
    }
    return result;
}

// Runs one action through the sink and, if it succeeded, acknowledges it to the server under its
// unique id. Failed actions are not acknowledged, which leaves them with the server. Internal
// brackets take the same way but are never reported.
HRESULT OnlineSecurityServices::ProcessAction(PingAction* action)
{
    if (!action || action->GetParamCount() < 2 || !sink_)
    {
        // Whichever thread asked, such an action comes back failed.
        lastActionResult_ = E_FAIL;
        return E_FAIL;
    }
    const int id = action->GetActionId();
    const std::wstring uniqueId = quor::StringToWStringOrUtf8(action->GetParam(1));
    LogLine(L"OnlineSecurityServices.ProcessActions - processing action: %d, ID: %ws, message: %hs", id,
            uniqueId, action->GetParam(2));

    HRESULT result = E_FAIL;
    // Set by the cases whose outcome is not acknowledged here: the four brackets, and actions 9
    // and 13.
    bool skip = false;
    switch (id)
    {
    case 1:
        result = sink_->OSS_OnDeviceStolen(action);
        break;
    case 2:
        result = IsMasterPasswordEnabled(L"action_ChangeUserPass")
                     ? sink_->OSS_OnDeviceChangeUserPassword(action)
                     : S_FALSE;
        break;
    case 3:
        // A changed password is followed by a report. If the report fails, its error becomes the
        // action's result and the acknowledgement is left out, although the password has been
        // changed.
        if (!IsMasterPasswordEnabled(L"action_ChangeMasterPass"))
            result = S_FALSE;
        else if (SUCCEEDED(result = sink_->OSS_OnDeviceChangeMp(action)))
            result = SendUpdatesToServer();
        break;
    case 4:
        result = sink_->OSS_OnUserMessage(action);
        break;
    case 5:
        // Needs no lock on entry: RefreshAction takes it after collecting the settings.
        result = RefreshAction(action);
        break;
    case 6:
    case 101:
        result = sink_->OSS_OnDeviceReProvision(action);
        break;
    case 7:
        result = sink_->OSS_OnEraseDevice(action);
        break;
    case 8:
    // Both ids share one handler, which receives the action and can tell 8 from 11 by its id.
    case 11:
        result = sink_->OSS_OnDisableDevice(action);
        break;
    case 9:
        result = sink_->OSS_OnLiveUpdate(action);
        // No acknowledgement from here even after success; AcknowledgeAction can send one
        // separately.
        skip = true;
        break;
    case 10:
        result = sink_->OSS_OnAccessControl(action);
        break;
    case 12:
        result = sink_->OSS_OnAutolaunch(action);
        break;
    case 13:
        result = sink_->OSS_OnFilePush(action);
        skip = true;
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
        result = sink_->OSS_OnDeviceSetMp(action);
        // Only a failed report replaces the result. A success code of the handler, such as
        // S_FALSE, is kept and goes to the server as it is.
        if (SUCCEEDED(result))
        {
            const HRESULT sent = SendUpdatesToServer();
            if (FAILED(sent))
                result = sent;
        }
        break;
    case PingAction::kBeforePing:
        sink_->OSS_OnBeforePing();
        result = S_OK;
        skip = true;
        break;
    case PingAction::kAfterPing:
        // A missing or different third parameter counts as a failed ping.
        sink_->OSS_OnAfterPing(action->GetParamCount() > 2 && action->GetParam(2) == "true");
        result = S_OK;
        skip = true;
        break;
    case PingAction::kBeforeAction:
        sink_->OSS_OnBeforeAction();
        result = S_OK;
        skip = true;
        break;
    case PingAction::kAfterAction:
        sink_->OSS_OnAfterAction();
        result = S_OK;
        skip = true;
        break;
    default:
        // An unknown id is refused and thus not acknowledged.
        result = E_FAIL;
        break;
    }

    LogLine(L"OnlineSecurityServices.ProcessActions - finished processing action: %d, ID: %ws, hr: 0x%08X",
            id, uniqueId, Hex(result));
    if (skip)
        LogLine(L"OnlineSecurityServices.ProcessActions - skipped acknowledge for action: %d, ID: %ws, hr: "
                L"0x%08X",
                id, uniqueId, Hex(result));
    else if (FAILED(result))
        LogLine(
            L"OnlineSecurityServices.ProcessActions - ERROR returned while processing action: %d, ID: %ws, "
            L"hr: 0x%08X",
            id, uniqueId, Hex(result));
    else
    {
        bool acknowledged = false;
        {
            WorkerLock guard(lock_);
            // The server gets the handler's success code: 0 for S_OK, 1 for S_FALSE. If the
            // acknowledgement does not get through, this is only logged, and the action's own
            // result stands.
            acknowledged = client_ && client_->Acknowledge(uniqueId, static_cast<int>(result));
        }
        LogLine(L"OnlineSecurityServices.ProcessActions - %hs action: %d, ID: %ws, hr: 0x%08X",
                acknowledged ? "ACKNOWLEDGED" : "FAILED to acknowledge", id, uniqueId, Hex(result));
    }
    lastActionResult_ = result;
    return result;
}

HRESULT OnlineSecurityServices::AcknowledgeAction(const std::wstring& uniqueId)
{
    // Reports 0 for an action that ProcessAction left unacknowledged. It uses the existing client
    // and fails without one; it does not make a connection.
    WorkerLock guard(lock_);
    return client_ && client_->Acknowledge(uniqueId, 0) ? S_OK : E_FAIL;
}

bool OnlineSecurityServices::GetClientCertificate(std::wstring& pemPath, std::wstring& passPhrase)
{
    // Held from the connection to the reading of the path, so that path and pass phrase belong to
    // the same certificate. Both outputs are emptied first, and the path may already be filled
    // when the pass phrase cannot be read, so go by the return value.
    WorkerLock guard(lock_);
    pemPath.clear();
    passPhrase.clear();
    if (!bag_ || (!ready_ && FAILED(InitializeSecureConnection())))
        return false;
    pemPath = GetCertificateFile();
    return !pemPath.empty() && SUCCEEDED(bag_->GetStringProperty(OSS_CERT_PASS, passPhrase));
}

HRESULT OnlineSecurityServices::DownloadFile(const std::wstring& url, const std::wstring& path,
                                             IProgressDlg* progress)
{
    // Kept for the whole download. Other threads' exchanges wait that long, and a GUI-thread
    // caller goes on running its events meanwhile.
    WorkerLock guard(lock_);
    if (!client_)
        return E_FAIL;
    // The client takes a pointer, so it gets a copy, and timeout_ stays as SetTimeout left it.
    int timeout = timeout_;
    return client_->DownloadFile(url, &timeout, path, progress);
}

HRESULT OnlineSecurityServices::TestServerConnection()
{
    WorkerLock guard(lock_);
    if (client_)
        return client_->Noop(nullptr);
    // Without a connection the registration address is tried with a client that has no
    // certificate, so the test also works on a drive that is not registered yet.
    CTBMSoapClient temporary(endpoint_.RegistrationServiceUrl(), endpoint_.Port(), timeout_);
    // Declared after the client and so destroyed before it: the list that Stop walks must not hold
    // a client that is already gone.
    const ClientInUse tracked(*this, temporary);
    return temporary.Noop(nullptr);
}

HRESULT OnlineSecurityServices::ReportOnlineLogin(bool success)
{
    // One login, made online; success becomes 1 and failure 0.
    return ReportLoginCount(success ? 1 : 0, 0, 1);
}

HRESULT OnlineSecurityServices::ReportLoginCount(int status, int offline, int count)
{
    WorkerLock guard(lock_);
    // The result is not looked at because ready_ is tested right after: it is set only when every
    // step of the connection succeeded.
    if (!ready_)
        InitializeSecureConnection();
    // On a disabled drive there is nobody to report to, which is no error; in any other status the
    // missing connection is one.
    if (!ready_ || !client_)
        return status_ == kDisabled ? S_OK : E_FAIL;
    return client_->UpdateDeviceLogin(status != 0, offline != 0, count);
}

// ---------------------------------------------------------------------------
// Switching on and off, registration and the secure connection

HRESULT OnlineSecurityServices::SetOssEnabled(bool enable, QWidget*, int)
{
    if (!bag_)
        return E_FAIL;
    // The previous setting is remembered and put back, so a caller that has already switched
    // auto-flush off keeps it off and does the writing itself.
    const bool autoFlush = bag_->IsAutoFlush();
    bag_->SetAutoFlush(false);
    const HRESULT enabled = bag_->SetStringProperty(OSS_ENABLED, enable ? L"true" : L"false");
    // GetStatusFromDevice ignores the switch while its source is empty, so the two have to be
    // written together.
    const HRESULT source = bag_->SetStringProperty(OSS_SOURCE, L"USER");
    // Switching auto-flush back on writes both settings at once.
    const HRESULT flush = bag_->SetAutoFlush(autoFlush);
    // The first failure in the order switch, source, flush is the one returned. All three calls
    // are made in any case, so auto-flush is restored even after a failed write.
    HRESULT result = FAILED(enabled) ? enabled : FAILED(source) ? source : flush;
    LogLine(L"OnlineSecurityServices::SetOssEnabled %s returned: 0x%08X", enable ? L"true" : L"false",
            Hex(result));
    if (FAILED(result))
        return result;
    int status = kNotConfigured;
    // If the new status cannot be read, status_ keeps its old value and no message appears, but
    // the switch itself still counts as written.
    if (SUCCEEDED(GetStatusFromDevice(status)))
    {
        status_ = status;
        // Without a host the password is taken as present, so only the status decides about the
        // message.
        const bool master = host_ ? host_->OssHasMasterPassword() : true;
        if (enable && !corporate_ && (status == kNotRegistered || !master))
            AppUtil::ShowMessageBox(
                nullptr, Translate("Attention!"),
                QStringLiteral("Cloud was enabled for your device , please complete the "
                               "registration by entering the TRMC Cloud Account ID in the "
                               "below form."),
                true, AppUtil::MbOk, 1);
    }
    return result;
}

// Strict Base64 decoding: blanks and line breaks are dropped, and anything else outside the
// alphabet is refused. For example "QUI=" has one padding sign, so its size is 4 / 4 * 3 - 1 = 2,
// and it gives the bytes "AB". Empty text is valid and gives no bytes.
bool OnlineSecurityServices::DecodeCertificate(const std::string& text, std::size_t limit, std::string& bytes)
{
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t')
            compact += c;
    if (compact.size() % 4 != 0)
        return false;
    std::size_t padding = 0;
    // At most two signs count as padding. A third one, as in "A===", is then met as a digit and
    // refused by Base64Value.
    while (padding < 2 && padding < compact.size() && compact[compact.size() - 1 - padding] == '=')
        ++padding;
    // Known before anything is decoded, so an oversized text is refused without reserving memory
    // for the output.
    const std::size_t size = compact.size() / 4 * 3 - padding;
    if (size > limit)
        return false;
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < compact.size(); i += 4)
    {
        const bool last = i + 4 == compact.size();
        // Only the last group may be short. A '=' in an earlier group is read as a digit and makes
        // the whole text invalid.
        const int used = last ? 4 - static_cast<int>(padding) : 4;
        std::uint32_t group = 0;
        for (int k = 0; k < 4; ++k)
        {
            const int value = k < used ? Base64Value(compact[i + k]) : 0;
            if (value < 0)
                return false;
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        // The bits beyond the last byte must be zero.
        if ((used == 3 && (group & 0xFF)) || (used == 2 && (group & 0xFFFF)))
            return false;
        out += static_cast<char>(group >> 16);
        if (used >= 3)
            out += static_cast<char>(group >> 8 & 0xFF);
        if (used == 4)
            out += static_cast<char>(group & 0xFF);
    }
    // Only here is the caller's string touched; after any failure it still has its old content.
    bytes.swap(out);
    return true;
}

// Sends the drive's ids and serial number to the server and stores the certificate and password it
// returns. registrationValue is set only on success; CompleteRegistration later sends it back as
// confirmation.
HRESULT OnlineSecurityServices::Register(int& registrationValue)
{
    DeviceWrapper* device = DeviceWrapper::Instance();
    char vid[8] = {};
    char pid[8] = {};
    // The ids go out as at least four upper-case hex digits with leading zeros: 10 becomes "000A".
    // Without a device both are "0000" and the serial number is empty.
    std::snprintf(vid, sizeof vid, "%04X", device ? device->GetVendorId() : 0);
    std::snprintf(pid, sizeof pid, "%04X", device ? device->GetProductId() : 0);
    const char* serialText = device ? device->GetSerial() : nullptr;
    const std::wstring serial = quor::StringToWStringOrUtf8(serialText ? serialText : "");
    const std::wstring vendorId = quor::StringToWStringOrUtf8(vid);
    const std::wstring productId = quor::StringToWStringOrUtf8(pid);
    LogLine(L"OnlineSecurityServices.Register - trying to register device: %s,%s,%s with the server",
            vendorId, productId, serial);

    std::wstring certificate, password, code;
    bool ok = false;
    {
        // A client of its own without a certificate, since that is what is being asked for. The
        // block ends its tracking and its life before the answer is looked at.
        CTBMSoapClient client(endpoint_.RegistrationServiceUrl(), endpoint_.Port(), timeout_);
        const ClientInUse tracked(*this, client);
        ok = client.Register(vendorId, productId, serial, certificate, password, code);
        LogLine(L"OnlineSecurityServices.Register - csc.Register %hs", ok ? "succeeded" : "failed");
    }
    // This is about the exchange itself; whether the server accepted the drive is told by `code`.
    if (!ok)
    {
        LogLine(L"OnlineSecurityServices.Register - error in communicating with the server");
        return E_FAIL;
    }

    HRESULT result = S_OK;
    if (code == L"1")
    {
        LogLine(L"OnlineSecurityServices.Register - device registered successfully registration code is: 1");
        // Decoded into memory with the store's size limit, so a broken or oversized text leaves
        // the stored certificate as it was. An answer without a certificate stores nothing and
        // still counts as registered.
        std::string bytes;
        // The whole certificate is judged before anything is stored.
        if (!DecodeCertificate(quor::WStringToStringOrUtf8(certificate), OssCertificateStore::kMaxCertificate,
                               bytes))
        {
            LogLine(
                L"OnlineSecurityServices.Register - the certificate is no Base64 text of at most %d bytes",
                static_cast<int>(OssCertificateStore::kMaxCertificate));
            result = E_FAIL;
        }
        else if (!bytes.empty())
        {
            result = bag_
                         ? bag_->SetProperty(OSS_CERT, static_cast<std::uint32_t>(bytes.size()), bytes.data())
                         : E_FAIL;
            // Certificate and password are of use only as a pair. If either write fails, the
            // certificate is cleared, so no certificate stays behind without its password.
            if (SUCCEEDED(result))
                result = bag_->SetStringProperty(OSS_CERT_PASS, password);
            if (FAILED(result))
                certificateStore_->ClearCertificate();
        }
        // Overwritten before the string gives its memory back, so the password does not linger
        // there. The other password copies in this file are treated likewise.
        std::fill(password.begin(), password.end(), L'\0');
    }
    else if (code == L"-1" || code == L"-2")
        result = kRegistrationRefused;
    else if (code == L"-3")
        result = kRegistrationRefused3;
    else
        result = E_FAIL;
    if (FAILED(result))
    {
        LogLine(L"OnlineSecurityServices.Register - error returned from server for device registration code "
                L"is: %s",
                code);
        return result;
    }
    registrationValue = 1;
    return S_OK;
}

// On entry `path` is where the P12 file is to be written, on success it becomes the PEM file's
// path; after a failure it is unchanged. Registers first if the drive needs it, then copies the
// stored certificate to the file and converts it.
HRESULT OnlineSecurityServices::AssureCertificate(std::wstring& path)
{
    std::vector<std::uint8_t> buffer(OssCertificateStore::kReadBuffer);
    std::uint32_t size = OssCertificateStore::kReadBuffer;
    // Only the results of these two reads matter: they show whether both halves of the pair are
    // stored.
    const HRESULT certificateProbe = bag_ ? bag_->GetProperty(OSS_CERT, size, buffer.data()) : E_FAIL;
    std::wstring probePassword;
    const HRESULT passwordProbe = bag_ ? bag_->GetStringProperty(OSS_CERT_PASS, probePassword) : E_FAIL;
    std::fill(probePassword.begin(), probePassword.end(), L'\0');

    HRESULT result = S_OK;
    const int status = status_.load();
    // A drive marked registered is registered again only when a half is reported as not set.
    // Another read error does not lead here, so a passing fault of the drive does not use up a
    // registration.
    if (status == kNotRegistered ||
        (status == kRegistered && (certificateProbe == E_PROP_NOT_SET || passwordProbe == E_PROP_NOT_SET)))
    {
        int value = 0;
        result = Register(value);
        LogLine(L"OnlineSecurityServices.AssureCertificate - Register, hr = 0x%08X", Hex(result));
        if (SUCCEEDED(result))
        {
            // Remembered until the server has taken the confirmation. If a later step fails, the
            // next attempt finds the status kRegistered, does not register again, and still sends
            // the confirmation.
            registeredThisRun_ = true;
            registrationValue_ = value;
            status_ = kRegistered;
        }
    }
    if (SUCCEEDED(result) && status_ == kRegistered)
    {
        // The probe above used `size` for its own result, so the full capacity is set again before
        // the second read.
        size = OssCertificateStore::kReadBuffer;
        result = certificateStore_->ReadCertificate(buffer.data(), size);
        LogLine(L"OnlineSecurityServices.AssureCertificate - DownloadCerFromDevice, hr = 0x%08X",
                Hex(result));
        if (SUCCEEDED(result))
        {
            // The reported size is capped at the buffer's, so no byte beyond it is copied.
            const std::string bytes(reinterpret_cast<const char*>(buffer.data()),
                                    std::min<std::size_t>(size, buffer.size()));
            result = CertificateConverter::WritePrivateFile(quor::WStringToStringOrUtf8(path), bytes)
                         ? S_OK
                         : E_FAIL;
            LogLine(L"OnlineSecurityServices.AssureCertificate - BufToFile #1, hr = 0x%08X", Hex(result));
        }
    }
    else if (SUCCEEDED(result))
    {
        LogLine(L"OnlineSecurityServices.AssureCertificate - Bad OSS status. ossStatus=%d,  hr = 0x%08X",
                status_.load(), Hex(result));
        return kBadStatus;
    }
    // The buffer held the certificate container, which is wiped whether or not the steps above
    // succeeded.
    std::fill(buffer.begin(), buffer.end(), 0);
    if (FAILED(result))
        return result;

    std::wstring password;
    result = bag_->GetStringProperty(OSS_CERT_PASS, password);
    if (FAILED(result))
        return result;
    // Init and Cleanup enclose the conversion, and Cleanup runs before the result is judged, so a
    // failed conversion is cleaned up as well.
    CertificateConverter converter;
    converter.Init();
    std::wstring pemPath;
    const int converted = converter.ConvertP12ToPem(path, password, pemPath);
    converter.Cleanup();
    std::fill(password.begin(), password.end(), L'\0');
    if (converted != 0)
    {
        LogLine(L"OnlineSecurityServices.AssureCertificate - failed to convert certificate, error: %d",
                converted);
        return kCertificateConversion;
    }
    path = pemPath;
    return S_OK;
}

// Builds the certified client step by step and sets ready_ last. S_OK means newly made, S_FALSE
// already there; both pass the FAILED test of the callers. After a failure ready_ stays false and
// the next call begins again.
HRESULT OnlineSecurityServices::InitializeSecureConnection()
{
    WorkerLock guard(lock_);
    if (ready_)
        return S_FALSE;
    const int status = status_.load();
    if (status != kNotRegistered && status != kRegistered)
    {
        LogLine(L"OnlineSecurityServices.InitializeSecureConnection - bad status: %d", status);
        LogLine(L"OnlineSecurityServices.InitializeSecureConnection - hr = 0x%08X", Hex(kBadStatus));
        return kBadStatus;
    }
    std::wstring path = GetCertificateFile();
    HRESULT result = AssureCertificate(path);
    if (FAILED(result))
    {
        LogLine(L"OnlineSecurityServices.InitializeSecureConnection - hr = 0x%08X", Hex(result));
        return result;
    }
    {
        std::lock_guard<std::mutex> pathGuard(pathMutex_);
        certificateFile_ = path;
    }
    std::wstring password;
    result = bag_->GetStringProperty(OSS_CERT_PASS, password);
    if (FAILED(result))
        return result;
    // The client goes into client_ before it gets its certificate, because the confirmation and
    // the check below work through that member and Stop can abort it there.
    ReplaceClient(std::make_unique<CTBMSoapClient>(endpoint_.SecureServiceUrl(), endpoint_.Port(), timeout_));
    const bool certified = client_->InitCertData(path, password);
    std::fill(password.begin(), password.end(), L'\0');
    if (!certified)
    {
        LogLine(L"OnlineSecurityServices.InitializeSecureConnection - InitCertData failed. hr = 0x%08X",
                Hex(kCertificateData));
        return kCertificateData;
    }
    // The confirmation goes out over the new certified connection, so it comes after InitCertData.
    // The flag is cleared only after success; until then each further attempt sends it again.
    if (registeredThisRun_)
    {
        result = CompleteRegistration(registrationValue_);
        if (FAILED(result))
            return result;
        registeredThisRun_ = false;
    }
    if (IsCertificateRejected())
    {
        // exchange returns the old value: false the first time, so the recovery goes ahead, and
        // true from then on, which ends in kCertificateData. The call to itself below therefore
        // cannot go on without end.
        if (g_certificateRecoveryUsed.exchange(true))
            return kCertificateData;
        // Going back to kNotRegistered makes AssureCertificate fetch a new certificate instead of
        // using the rejected one again. The path returns to the P12 file because certificateFile_
        // already names the PEM file.
        status_ = kNotRegistered;
        {
            std::lock_guard<std::mutex> pathGuard(pathMutex_);
            certificateFile_ = p12File_;
        }
        return InitializeSecureConnection();
    }
    ready_ = true;
    return S_OK;
}

HRESULT OnlineSecurityServices::CompleteRegistration(int registrationValue)
{
    WorkerLock guard(lock_);
    // Needs the client that InitializeSecureConnection has just set up; without one it fails.
    return client_ && client_->AcknowledgeRegistration(registrationValue) ? S_OK : E_FAIL;
}

bool OnlineSecurityServices::IsCertificateRejected()
{
    WorkerLock guard(lock_);
    if (!client_)
        return false;
    // Preset to a good status and Noop's result ignored: a server that cannot be reached gives no
    // verdict on the certificate and must not cause a new registration.
    long status = 200;
    client_->Noop(&status);
    // 400, 401 and 403 are standard HTTP refusals; 495 and 496 are non-standard codes that some
    // web servers use for a bad or missing client certificate. Others, such as 500, say nothing
    // about the certificate.
    return status == 400 || status == 401 || status == 403 || status == 495 || status == 496;
}

// ---------------------------------------------------------------------------
// Settings reports

std::map<int, std::wstring> OnlineSecurityServices::Snapshot(const std::vector<int>& ids)
{
    // Without a bag the map is empty; nothing then counts as unchanged and no flag is cleared.
    std::map<int, std::wstring> values;
    if (!bag_)
        return values;
    for (int id : ids)
    {
        // Text is the kind used unless KindOf sets another. Every value is turned into text, so
        // two snapshots can be compared as strings.
        PropertyReport::Kind kind = PropertyReport::Kind::Text;
        PropertyReport::KindOf(id, kind);
        values[id] = PropertyReport::ValueAsText(*bag_, id, kind);
    }
    return values;
}

std::map<int, std::wstring> OnlineSecurityServices::SentValues(const std::vector<int>& ids,
                                                               const std::map<int, std::wstring>& before)
{
    // A value that changed while the report was collected may have gone out
    // either way: it counts as changed, and its flag stays for the next report.
    std::map<int, std::wstring> sent = Snapshot(ids);
    for (auto it = sent.begin(); it != sent.end();)
    {
        // If a value was L"60" before the collector ran and is L"120" after it, nobody can tell
        // which one went out, so the id is dropped from the map.
        const auto earlier = before.find(it->first);
        if (earlier == before.end() || earlier->second != it->second)
            it = sent.erase(it);
        else
            ++it;
    }
    return sent;
}

void OnlineSecurityServices::NoteExchangeFailed()
{
    // Only the worker's own failures count. A report failing on another thread must not make
    // RunLoop close the program.
    if (OnWorkerThread())
        exchangeFailed_ = true;
}

HRESULT OnlineSecurityServices::ClearUnchangedFlags(const std::vector<int>& ids,
                                                    const std::map<int, std::wstring>& sent)
{
    // The third look at the values, after the sending. A flag is cleared only when the value was
    // the same before collecting, after collecting and now; a change made during the request keeps
    // its flag and goes out next time.
    const std::map<int, std::wstring> now = Snapshot(ids);
    std::vector<int> unchanged;
    for (int id : ids)
    {
        const auto before = sent.find(id);
        const auto after = now.find(id);
        if (before != sent.end() && after != now.end() && before->second == after->second)
            unchanged.push_back(id);
        else
            LogLine(L"OnlineSecurityServices - %s changed while it was reported, its flag stays",
                    PropertyIndexTable::LogName(id));
    }
    // This also covers the case without a bag, where both snapshots are empty, so bag_ is not used
    // below.
    if (unchanged.empty())
        return S_OK;
    return bag_->ClearChangedFlags(unchanged.data(), static_cast<int>(unchanged.size()));
}

// Sends the short report in up to three parts and clears the flags of each part once the server
// has it. A failure of the connection or of the first two parts is noted for RunLoop as lost
// contact.
HRESULT OnlineSecurityServices::SendUpdatesToServer()
{
    if (!ready_)
    {
        const HRESULT made = InitializeSecureConnection();
        if (FAILED(made))
        {
            LogLine(
                L"OnlineSecurityServices.SendUpdatesToServer - failed to initialize secure connection, error "
                L"code is: 0x%08X",
                Hex(made));
            NoteExchangeFailed();
            return made;
        }
    }
    // Nothing to report is no failure, so the first exchange can go on to the ping.
    if (status_ != kRegistered || !sink_)
        return S_OK;

    // Only there because the collector expects an action. It does not go through Dispatch, so its
    // id is never acknowledged.
    PingAction action = MakeAction(5, "dummyId", "");
    SettingList security, device, device2;
    // These snapshots must come before the collector and SentValues after it; only the pair shows
    // whether a value changed in between.
    const auto securityBefore = Snapshot(kSecurityReportIds);
    const auto deviceBefore = Snapshot(kDeviceReportIds);
    const auto device2Before = Snapshot(kDevice2ReportIds);
    const HRESULT collected = sink_->OSS_OnDeviceRefreshDeviceInfo(&action, security, device, device2);
    // The settings could not be read, but the server is not to blame: S_OK keeps this from
    // counting as a lost connection.
    if (FAILED(collected))
    {
        LogLine(
            L"OnlineSecurityServices.SendUpdatesToServer - OSS_OnDeviceRefreshDeviceInfo failed with error "
            L"code: 0x%08X",
            Hex(collected));
        return S_OK;
    }
    const auto securitySent = SentValues(kSecurityReportIds, securityBefore);
    const auto deviceSent = SentValues(kDeviceReportIds, deviceBefore);
    const auto device2Sent = SentValues(kDevice2ReportIds, device2Before);

    // Taken only now, so the application's collector does not run under the lock, and then kept
    // over all parts so that no other exchange comes between them.
    WorkerLock guard(lock_);
    if (!client_)
    {
        NoteExchangeFailed();
        return E_FAIL;
    }
    HRESULT result = client_->SendUpdatesToServer(L"UpdateSecParam", security);
    // Flags are cleared part by part. If this part goes through and UpdateDevice fails, the
    // security flags are gone and the device flags remain for the next report.
    if (SUCCEEDED(result))
        ClearUnchangedFlags(kSecurityReportIds, securitySent);
    else
        LogLine(
            L"OnlineSecurityServices.SendUpdatesToServer - failed to update the security parameters on the "
            L"server, error code: 0x%08X",
            Hex(result));
    if (SUCCEEDED(result))
    {
        result = client_->SendUpdatesToServer(L"UpdateDevice", device);
        if (SUCCEEDED(result))
        {
            ClearUnchangedFlags(kDeviceReportIds, deviceSent);
            // Sent only with exactly one entry, which matches the single id in kDevice2ReportIds.
            // Its failure is logged and leaves its flag set, but does not change the result.
            if (device2.size() == 1)
            {
                const HRESULT second = client_->SendUpdatesToServer(L"UpdateDevice2", device2);
                if (SUCCEEDED(second))
                    ClearUnchangedFlags(kDevice2ReportIds, device2Sent);
                else
                    LogLine(L"OnlineSecurityServices.SendUpdatesToServer - failed to update the device "
                            L"parameters "
                            L"2 on the server, error code: 0x%08X",
                            Hex(second));
            }
        }
        else
            LogLine(
                L"OnlineSecurityServices.SendUpdatesToServer - failed to update the device parameters on the "
                L"server, error code: 0x%08X",
                Hex(result));
    }
    if (FAILED(result))
    {
        LogLine(L"OnlineSecurityServices.SendUpdatesToServer - failed with error code: 0x%08X", Hex(result));
        NoteExchangeFailed();
    }
    return result;
}

// The full report has the same pattern as the short one, snapshot, collect, compare, send, clear,
// but in a single request. Its failures are returned to the caller and not noted here for RunLoop.
HRESULT OnlineSecurityServices::SendAllSettingsToServer()
{
    if (!ready_)
    {
        const HRESULT made = InitializeSecureConnection();
        if (FAILED(made))
        {
            LogLine(
                L"OnlineSecurityServices.SendAllSettingsToServer - failed to initialize secure connection, "
                L"error code is: 0x%08X",
                Hex(made));
            return made;
        }
    }
    if (!sink_)
        return E_FAIL;
    // Built once on the first call and used for all three snapshots, so they cover the same ids.
    static const std::vector<int> kIds = FullReportIds();
    const auto before = Snapshot(kIds);
    SettingList all;
    HRESULT result = sink_->OSS_OnRefreshAllDeviceProps(all);
    if (FAILED(result))
        return result;
    const auto sent = SentValues(kIds, before);
    {
        // Held for the request alone. The client is tested under the lock because Stop may have
        // dropped it while the settings were being collected.
        WorkerLock guard(lock_);
        result = client_ ? client_->UpdateDeviceHidden(all) : E_FAIL;
    }
    if (FAILED(result))
        LogLine(L"OnlineSecurityServices.SendAllSettingsToServer - failed to send all security parameters to "
                L"server, error code: 0x%08X",
                Hex(result));
    else
        ClearUnchangedFlags(kIds, sent);
    // The proxy record's password travelled in the list.
    for (auto& pair : all)
        std::fill(pair.second.begin(), pair.second.end(), L'\0');
    if (FAILED(result))
        LogLine(L"OnlineSecurityServices.SendAllSettingsToServer - failed with error code: 0x%08X",
                Hex(result));
    return result;
}
