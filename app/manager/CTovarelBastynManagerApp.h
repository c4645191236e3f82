// The device manager's one application object: the toolkit application with
// the single-instance check, the state of the run that every window and
// worker reaches through the process-wide pointer, the listener of drive
// events and the sink of the remote-management worker.
#pragma once

#include "Environment.h"
#include "HResult.h"
#include "PasswordBuffer.h"
#include "QtSingleApplication.h"
#include "SecurePartitionSession.h"
#include "device/ISimpleDeviceNotification.h"
#include "device/PropertyBagHddV2.h"
#include "remote/FilePushManager.h"
#include "remote/IOSSNotifications.h"
#include "remote/IOssHost.h"
#include "remote/IProxySettingsSource.h"
#include "remote/ProxyManager.h"
#include "remote/ProxySettings.h"

#include "platform/SessionEvents.h"
#include "platform/WindowMessages.h"

#include <QMetaType>
#include <QRecursiveMutex>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Queued signals carry wide texts under the name "tstring".
#include "WStringMetaType.h"

class CLoginDlg;
class CMainFrame;
class StartupRemote;
class HtmlClient;
class IProgressDlg;
class IProxyManager;
class QWidget;
class LanguageManager;
class OnlineSecurityServices;
class PingAction;
class UsbAdapterLight;
class WaitEvent;

class CTovarelBastynManagerApp : public QtSingleApplication,
                                 public ISimpleDeviceNotification,
                                 public IOSSNotifications,
                                 public IOssHost,
                                 public IProxySettingsSource
{
    Q_OBJECT

public:
    // The program's version as the log shows it.
    static constexpr const wchar_t* kVersionText = L"1,1,1,7 - 2";

    CTovarelBastynManagerApp(const QString& instanceId, int& argc, char** argv);
    ~CTovarelBastynManagerApp() override;

    // The process-wide application; null outside the entry point's run.
    static CTovarelBastynManagerApp* Instance();
    static void SetInstance(CTovarelBastynManagerApp* app);

    // Start-up; false ends the run.
    virtual bool InitInstance();
    // Everything after the launcher stage, on this process's command line.
    bool StartUp();
    // The start-up's steps of its own.
    bool InitComputerIndependentProperties();
    // After a save the drive's removal cut off: a password state it took
    // with it is kept as a user password set, never read as a new drive.
    void KeepPasswordStateAfterInterruptedSave();
    bool DeviceControlRunning();
    bool IsDeviceControlServiceRunning();
    void ReadStartupFlags();
    // The first-use wizard, modally; true when it completed. Tests fill it in.
    virtual bool RunSetupWizard();
    // The login of the start-up (DoLogin); tests log in their own way.
    virtual bool RunLogin();
    // Remote management as the start-up calls it; null returns to the
    // application's own (tests put a double of the worker here).
    void SetStartupRemote(StartupRemote* remote) { startupRemote_ = remote; }
    StartupRemote& Remote();
    // The device-control agent's program and the service on this host.
    static const char* const kDeviceControlAgent;
    static const char* const kDeviceControlService;
    virtual int GetExitCode();

    // The native-message hook: hands every message to the main window while
    // it exists. True when the window consumed it.
    virtual bool winEventFilter(const platform::WindowMessage& message, long* result);

    // Accessors and small operations.
    LanguageManager* GetLanguageManager() { return languageManager_; }
    PropertyBagHddV2* GetPropertyBag() { return &propertyBag_; }
    CMainFrame* GetMainFrame() { return mainFrame_; }
    void SetMainFrame(CMainFrame* frame) { mainFrame_ = frame; }
    void ClearMainFrame() { mainFrame_ = nullptr; }
    void SetClosing();
    bool IsClosing() const { return closing_.load(); }
    // Ends the run from wherever start-up stands: sets the closing flag and
    // tells the event loops to exit with -1. Every modal loop started after
    // this returns at once until the main loop runs, so the rest of the
    // start-up falls through its dialogs.
    void ExitEventLoops();
    bool IsNetworkDisabled() const { return networkDisabled_.load(); }
    bool IsOffline() const { return offline_.load(); }
    bool IsOssInCorporateMode() const { return corporateMode_; }
    bool IsAntivirusDialogRequested() const { return antivirusDialogRequested_; }
    bool WasClosedGracefully() const { return lastRunClosedGracefully_; }
    bool IsImproperDisconnectSuppressed() const { return improperDisconnectSuppressed_; }
    bool IsPopupSuppressed() const { return suppressPopups_; }
    std::uint32_t GetUnmountMessage() const { return unmountMessage_; }
    std::wstring GetMacro(const std::wstring& name) const { return macros_.GetValue(name); }
    bool IsMacroDefined(const std::wstring& name) const { return macros_.IsDefined(name); }
    void SetMacro(const std::wstring& name, const std::wstring& value) { macros_.SetValue(name, value); }
    bool IsLoggingRequested() const { return loggingRequested_; }
    void SetLoggingRequested(bool requested) { loggingRequested_ = requested; }
    bool IsTempTreeSet() const { return tempTree_; }
    OnlineSecurityServices* GetOnlineSecurityServices() { return ossWorker_; }
    void StopOSS();
    ProxyManager* GetProxyManager() { return &proxyManager_; }
    FilePushManager* GetFilePushManager() { return &filePush_; }
    const std::string& GetDeviceSerial() const { return deviceSerial_; }

    PasswordBuffer& GetLoginPassword() { return loginPassword_; }
    PasswordBuffer& GetOldPassword() { return oldPassword_; }
    PasswordBuffer& GetNewPassword() { return newPassword_; }

    // The close request's message: the same id in every process of the user.
    static std::uint32_t RegisterUnmountMessage();
    // The native message a session event stands for, as the main window reads
    // it: suspend and resume as power broadcasts, log-off as the end of the
    // session with the log-off bit.
    static platform::WindowMessage SessionMessage(platform::SessionEvent event);
    // Posts a message to every listening process of this user.
    static bool BroadcastMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    // Deletes the folder a relaunched copy ran from and its parents that are
    // empty then, up to the "Tovarel" folder. Refuses any folder that is not
    // laid out as the launcher makes them.
    static bool DeleteRunFolder(const QString& folder);

    // The progress callback of the settings store while it opens.
    static void SplashProgress(const wchar_t* text);

    // Device bring-up: from the CD partition to the drive open in the device
    // library and the secure partition's letter known; GUI thread, the work
    // on a job behind the progress dialog.
    bool InitUsb();
    // The job's body; 0 or E_FAIL.
    HRESULT DoInitUsb(IProgressDlg* progress);
    // The drive watcher, taken once for the run.
    bool TakeDriveWatcher();
    bool DoInitUsb2(IProgressDlg* progress);
    // The launch folder lies on a CD-ROM drive; undetermined drive types are
    // asked again for kCdCheckTimeoutMs, then the user chooses.
    bool AssureLaunchedFromCD(const std::wstring& launchPath, IProgressDlg* progress, bool* errorShown);
    // Until the drive shows 2 or 3 letters, for at most 120 s.
    bool WaitForTwoDriveLetters(wchar_t letter, IProgressDlg* progress, bool select);
    bool UsbEnumeration(IProgressDlg* progress);
    static constexpr unsigned kCdCheckTimeoutMs = 10000;
    wchar_t GetDeviceLetter() const { return static_cast<wchar_t>(deviceLetter_); }

    // Services (any thread where noted).
    // A notice in the notification area, or a box that does not wait while
    // there is no main window. Any thread.
    void ShowNotification(const std::wstring& title, const std::wstring& text, int kind, int timeoutMs);
    void ShowAboutBox();
    // Switches the language at once and stores it when asked.
    HRESULT ChangeLanguage(int index, bool save);
    void RestoreUserLanguage();
    struct LanguageJob
    {
        int index = 0;
        bool save = false;
    };
    // The job body of "ChangeLanguage", on the job runner's thread.
    HRESULT SaveLanguageJob(const LanguageJob& job);
    void ApplyLoggingSetting();
    void ReadImproperDisconnectValue();
    bool SetClosedGracefully(bool value);
    HRESULT GetStoredPasswordType(int* type);
    // 1 with a valid answer, 0 after an error (already shown).
    int IsFirstRun(bool* firstRun);
    static std::int64_t GetRunningManagerPid();
    // Locks, dismounts and ejects the secure partition's volume.
    bool EjectSecureVolume();

    // The secure partition.
    enum PartitionChange
    {
        CP_LOGIN = 0,
        CP_LOGOUT = 1,
        CP_FORCE_LOGOUT = 2,
    };
    SecurePartitionSession* GetPartitionSession() { return partitionSession_.get(); }
    // Unlocks or locks on a worker behind the progress dialog; GUI thread.
    HRESULT ChangePartitions(int mode, QWidget* parent);
    // The job of ChangePartitions, on the job runner's thread.
    HRESULT DoChangePartitions(int mode);
    // "E:" for the secure partition's letter in TBL_DEVICE_DOCUMENT_LETTER;
    // empty when the macro holds no drive letter.
    std::string SecureDriveText() const;

    // Partition jobs behind the progress dialog; GUI thread.
    HRESULT FormatSecurePartition(int mode);
    HRESULT Do_FormatSecurePartition(IProgressDlg* progress);
    HRESULT DeleteAllInfo(QWidget* parent, bool configuring);
    HRESULT ResetForNewUser(bool configuring);
    // The body of both erase jobs: `eraseSet` is the sorted list of property
    // indexes to delete; `dialog` parents the write-protect question.
    HRESULT DoEraseJob(IProgressDlg* progress, QWidget* dialog, bool configuring,
                       const std::vector<int>& eraseSet);
    static const std::vector<int>& DeleteAllInfoSet();
    static const std::vector<int>& ResetForNewUserSet();
    HRESULT SaveSecurityParameters(QWidget* parent, bool initialSetup);
    HRESULT DoSaveSecurityParameters(bool initialSetup);
    HRESULT HasMasterPassword(bool* has, int* storedType, std::wstring* mpSource);
    HRESULT UpdateUserPasswordDueDate();
    // Password services: each takes the block over, wipes and frees it.
    HRESULT SetLoginPassword(PasswordBuffer* block);
    HRESULT SetOldPassword(PasswordBuffer* block);
    HRESULT SetPasswordChange(bool useGivenOld, PasswordBuffer* oldBlock, PasswordBuffer* newBlock);

    // Login at start-up: the password-change rules, the login dialog until the
    // drive unlocks, the login counters, the first-use format and auto-run.
    // False when the start-up must end.
    bool DoLogin();
    // 0 when no change was due or it was made; E_FAIL when a required change
    // was not made; a due date that cannot be read gives its read failure.
    HRESULT TestPassChangeDays();
    // 0 when the login password meets the drive's rules or was changed to one
    // that does; E_FAIL otherwise (with "Later" the drive is locked first).
    HRESULT CheckPasswordRequirements();
    void IncrementSuccessfulOfflineLoginsCount();
    void IncrementFailedOfflineLoginsCount();
    bool GetClosedGracefully(bool* closedGracefully);
    void RunAutoLaunch(CLoginDlg* dialog);

    // Host access control.
    HRESULT CheckAccessControl(bool* allowed);
    HRESULT AddAccessControlProperties(std::wstring& use, std::wstring& basedType, std::wstring& listType,
                                       std::wstring& ipList, std::wstring& domainList, std::wstring& macList);
    bool AllowHostByDomain(const std::wstring& domainList, bool isBlackList);

    // Remote management at start-up, in the start-up sequence's order: false
    // (true for IsDeviceDisabled) ends the start-up.
    bool InitOSS(bool firstRun);
    bool RequiresConnection(bool firstRun);
    bool IsCorporateInitialized();
    // Sets the corporate-mode flag from OSS_IN_CORPORATE_MODE.
    void DetermineOssInCorporateMode();
    bool IsOssEnabled();
    bool IsOssEnabledByTLX();
    // Acknowledges an applied live update through the worker and deletes its
    // record; without a worker the record waits.
    void VerifyLiveUpdateState();
    // Finishes a reset that an unplug or crash interrupted.
    bool VerifyPrevResetDevice();
    bool IsDeviceDisabled();
    // After a first run's setup wizard: the connection it may require, then
    // the drive's settings to the server and a ping. False ends the start-up.
    bool FinishFirstRunWithServer();
    // The ping thread, the full settings report and the offline login
    // counters, as far as remote management is on. False ends the start-up.
    bool StartRemoteManagement(bool firstRun);
    // The panic mode: a drive out of contact beyond its due date is erased
    // (0x80040313); a due date that cannot be read is renewed, never acted on.
    HRESULT PreRunTests();
    HRESULT TestPanicMode();
    // Makes the worker over the settings store, with this application as
    // its sink and host and the certificate file in the run's private
    // temporary folder; true when it exists afterwards.
    bool CreateOssWorker();
    // Hands the certificate file's path and the sink to the worker, unless
    // the network is disabled.
    void SetSecureConnectionParams();
    // The certificate file of this run ("cer.p12" in a folder only this user
    // reads); empty before SetSecureConnectionParams.
    std::wstring GetCertificateFilePath() const;
    // UPDATES_URL, or the built-in updates host with port 443; true when the
    // setting could be read.
    bool GetUpdatesServerUrl(std::wstring& url);
    // Enrolment in a cloud account (re-enrolment with an empty id): true when
    // the server took it. Shows its own messages.
    bool EnrollDeviceToCloud(const QString& accountId);
    bool ReenrollToCloud();
    // The settings report's collector: (name, value) pairs of the table's
    // entries, only changed ones when asked.
    struct ReportEntry
    {
        int index;
        const wchar_t* name;
        int kind; // PropertyReport::Kind
    };
    HRESULT OSS_GetPropertyNamePairs(SettingList& list, bool onlyChanged, const ReportEntry* table,
                                     int count);
    HRESULT GetAccessControlPairs(SettingList& list);
    bool AutoReenrollToCloud();
    HRESULT IsDeviceStolen();
    bool StartOSS(bool firstRun);
    HRESULT TestServerConnection();
    // The due date of the panic mode, from the days the drive allows.
    HRESULT UpdateOssPanicModeDueDate();
    HRESULT OSS_ProcessStolenOrDisable(PingAction* action);
    // Remote management imposed by the local administrator tool.
    bool IssOssSetFromTLX();
    bool EnrollToCloud(const std::wstring& cloudAccountId);
    // TRMC_URL, or the built-in server with port 443.
    void GetTrmcServerUrl(std::wstring& url);
    // Re-reads PROXY_SETTINGS into the device proxy.
    void LoadProxySettingsFromDevice();

    // Server actions as the remote-management handlers carry them out. The
    // acknowledgement and the download's client set-up come from the
    // remote-management worker; unique ids stay the server's text.
    using ActionAcknowledge = std::function<HRESULT(const std::string& uniqueId)>;
    using DownloadSetup = std::function<void(HtmlClient& client)>;
    // The message of a server action (UTF-8, XML entities undone) in a box
    // titled "Attention!"; nothing for a blank message. Waits for the user.
    void ShowServerMessage(const std::string& message);
    // A secret as the log shows it: as many "*" as the text has bytes.
    static std::string MaskText(const std::string& text);
    // Whether the drive's secure partition is mounted (the drive unlocked).
    bool IsSecurePartitionMounted();
    // Runs a password change of the device, which logs out and in again on
    // the drive, with the partition session following the drive across it:
    // a session that held the partition still holds it after the change
    // when the drive is unlocked, so the end of the run locks it.
    // `keepsLockState`: a change that succeeds leaves the drive locked or
    // unlocked as it found it, whatever the host shows yet.
    HRESULT RunPasswordChange(const std::function<HRESULT()>& change, bool keepsLockState);
    // A removal of the secure partition's letter while the drive itself is
    // still plugged is a lock, not an unplug: the session follows the drive
    // and true is answered; the removal handling then has nothing to do.
    bool FollowDriveOnRemoval(DEVICEHANDLE hDeviceHandle);
    // The file push: the file `serverFile` (the action's parameter 3) from
    // the updates host into the secure partition's Downloads folder, behind
    // the push's progress dialog. S_FALSE when nothing was done (the secure
    // partition is locked, or the push ran already in this run); else the
    // push's result, which only reaches the server as the acknowledgement.
    HRESULT PushFile(const std::string& pushId, const std::string& message, const std::string& serverFile,
                     const ActionAcknowledge& acknowledge, const DownloadSetup& setup = DownloadSetup());
    // "https://" + UPDATES_URL, else the built-in updates host on port 443.
    std::string UpdatesBaseUrl();
    // The set-up of a download client for a server action: the worker's
    // client certificate; nothing without a connection.
    DownloadSetup WorkerDownloadSetup();
    // The live update: downloads the updater and its signature from the
    // management host behind a progress dialog, checks the signature, records
    // the unique id in LIVE_UPDATE_STATE and starts the updater with
    // "-LiveUpdate"; then the event loop ends with 0. Any failure is the
    // result, and then the application runs on.
    HRESULT LiveUpdate(const std::string& uniqueId, const std::string& message,
                       const DownloadSetup& setup = DownloadSetup());
    // At start: a record "live_update_applied ... uniqueId=<id>" is acknowledged
    // with the id's text and deleted once that succeeded.
    HRESULT VerifyLiveUpdateState(const ActionAcknowledge& acknowledge);
    // The live update's updater file name, beside the running program.
    static constexpr const char* kUpdaterFileName = "TbmUpdater";
    // Checks a detached Ed25519 signature of `data` against a raw 32-byte key.
    static bool VerifyDetachedSignature(const QByteArray& data, const QByteArray& signature,
                                        const QByteArray& publicKey);
    // The key the live update trusts (raw 32 bytes): the build's, unless a
    // test set another; an empty key gives the build's back.
    static QByteArray LiveUpdatePublicKey();
    static void SetLiveUpdatePublicKey(const QByteArray& publicKey);
    // Seconds a server download may go without a byte.
    void SetDownloadStallSeconds(int seconds);
    int GetDownloadStallSeconds() const { return downloadStallSeconds_; }
    // At start-up: unless PROXY_DISABLED is "true", the device record from
    // PROXY_SETTINGS and the system record from the host's proxy.
    void LoadProxySettings();
    void LoadSystemProxySettings();
    // The HTTP client's callbacks.
    static void ProxyManagerCallback(IProxyManager*& out);
    static bool ClosingCallback();

    // The server's password actions run with the drive's lock state kept:
    // a drive locked before is locked again, and the session follows what
    // the device call left.
    HRESULT RunPasswordDeviceCall(const std::function<HRESULT()>& call);
    // The set-master-password action built by the state actions from their
    // fourth parameter (nothing acknowledged or uploaded for it).
    HRESULT SetMasterPasswordFromServer(const std::string& password);

    // IOSSNotifications, in its order.
    void OSS_OnBeforePing() override;
    void OSS_OnAfterPing(bool pingSucceeded) override;
    void OSS_OnBeforeAction() override;
    void OSS_OnAfterAction() override;
    HRESULT OSS_OnDeviceStolen(PingAction* action) override;
    HRESULT OSS_OnUserMessage(PingAction* action) override;
    HRESULT OSS_OnDeviceReProvision(PingAction* action) override;
    HRESULT OSS_OnDeviceSetMp(PingAction* action) override;
    HRESULT OSS_OnDeviceChangeMp(PingAction* action) override;
    HRESULT OSS_OnDeviceChangeUserPassword(PingAction* action) override;
    HRESULT OSS_OnDeviceRefreshDeviceInfo(PingAction* action, SettingList& securityList,
                                          SettingList& deviceList, SettingList& deviceList2) override;
    HRESULT OSS_OnRefreshAllDeviceProps(SettingList& allSettings) override;
    HRESULT OSS_OnEraseDevice(PingAction* action) override;
    HRESULT OSS_OnDisableDevice(PingAction* action) override;
    HRESULT OSS_OnLiveUpdate(PingAction* action) override;
    HRESULT OSS_OnAutolaunch(PingAction* action) override;
    HRESULT OSS_OnFilePush(PingAction* action) override;
    HRESULT OSS_OnContactInfo(PingAction* action) override;
    HRESULT OSS_OnAccessControl(PingAction* action) override;
    HRESULT OSS_OnDisableLogging(PingAction* action) override;
    HRESULT OSS_OnResetForNewUser(PingAction* action) override;
    HRESULT OSS_OnMultiAccessControl(PingAction* action) override;

    // IOssHost.
    bool OssIsClosing() override { return IsClosing(); }
    bool OssIsOffline() override { return IsOffline(); }
    bool OssPopupsSuppressed() override { return IsPopupSuppressed(); }
    HRESULT OssFirstExchange() override { return IsDeviceStolen(); }
    bool OssLacksUserPassword() override;
    bool OssHasMasterPassword() override;
    void OssEndApplication() override;

    // IProxySettingsSource; any thread.
    void GetDeviceProxySettings(ProxySettings& out, bool reread) override;
    void GetSystemProxySettings(ProxySettings& out) override;

    // Test seams: the flags the start-up reads from the drive, and the one
    // server action that asks the application to end.
    void SetNetworkDisabled(bool disabled) { networkDisabled_ = disabled; }
    void SetPopupsSuppressed(bool suppressed) { suppressPopups_ = suppressed; }
    void SetDeviceSerial(const std::string& serial) { deviceSerial_ = serial; }
    void SetExitAfterAction(bool exit) { exitAfterAction_ = exit; }
    void SetOffline(bool offline) { offline_ = offline; }
    // The once-per-run flag of the after-ping hook, process-wide.
    static void ResetAfterPingHook();

signals:
    void ProxySettingsCallback_SI(IProxyManager*& out);

public slots:
    // Runs one server action on the GUI thread, then lets the waiting worker go.
    void OnExecOssAction_SL(WaitEvent* done, PingAction* action);
    // Runs on the asking thread; guarded, since workers ask concurrently.
    void ProxySettingsCallback_SL(IProxyManager*& out);

    // ISimpleDeviceNotification: nothing until the device bring-up selects
    // the drive and registers the application.
    void DeviceArrived(DEVICEHANDLE hDeviceHandle) override;
    void DeviceRemoved(DEVICEHANDLE hDeviceHandle) override;
    bool DeviceQueryRemove(DEVICEHANDLE hDeviceHandle) override;
    void DeviceChanged(DEVICEHANDLE hDeviceHandle) override;

private:
    void IncrementOfflineLoginsCount(int property, const wchar_t* name);
    // After a password change outside a login: a drive the session does not
    // hold unlocked is locked again.
    void RelockAfterPasswordChange();

    // Whether the setting reads exactly "true"; logs the value read under `method`.
    bool ReadsTrue(int index, const wchar_t* method, std::wstring* value = nullptr);
    // After a start-up exchange: whether one of its actions asked the
    // application to end.
    bool StartupMustEnd();
    // Any argument containing "-log", arguments joined as the launcher joins them.
    bool ScanLoggingRequested() const;
    // A close request or the session's end before the main window exists
    // (the login dialog open, the bring-up running) ends the run; the drive
    // is locked as the application goes. True when it did.
    bool EndRunBeforeMainFrame(const platform::WindowMessage& message);
    void InitLanguageFiles();

    Environment macros_;
    UsbAdapterLight* driveWatcher_ = nullptr;
    // Registered with the drive watcher: taken off again at the end.
    bool listening_ = false;
    StartupRemote* startupRemote_ = nullptr;
    std::unique_ptr<StartupRemote> ownRemote_;
    std::uint32_t unmountMessage_ = 0;
    platform::WindowMessages::Subscription messageSubscription_ = 0;
    platform::SessionEvents::Subscription sessionSubscription_ = 0;
    LanguageManager* languageManager_ = nullptr;
    DEVICEHANDLE deviceLetter_ = '_';
    bool tempTree_ = false;
    PropertyBagHddV2 propertyBag_;
    bool lastRunClosedGracefully_ = true;
    bool improperDisconnectSuppressed_ = false;
    // Workers read these three without the GUI thread's help.
    std::atomic<bool> closing_{false};
    std::uint32_t arrivalTick_ = 0;
    int exitCode_ = -1;
    CMainFrame* mainFrame_ = nullptr;
    bool stolenReported_ = false;
    bool corporateMode_ = false;
    bool serverReachableAtStart_ = false;
    OnlineSecurityServices* ossWorker_ = nullptr;
    bool exitAfterAction_ = false;
    ProxyManager proxyManager_;
    bool antivirusDialogRequested_ = false;
    // The first successful pass through the login dialog in this run.
    bool firstLoginPass_ = true;
    // Guards the two proxy records and the proxy callback's body: HTTP
    // clients on several threads ask at once.
    QRecursiveMutex proxyMutex_;
    ProxySettings deviceProxy_;
    ProxySettings systemProxy_;
    PasswordBuffer loginPassword_;
    PasswordBuffer oldPassword_;
    PasswordBuffer newPassword_;
    // Made after the password buffers, whose login buffer it reads.
    std::unique_ptr<SecurePartitionSession> partitionSession_;
    std::atomic<bool> networkDisabled_{false};
    bool suppressPopups_ = false;
    std::string deviceSerial_;
    bool loggingRequested_ = false;
    FilePushManager filePush_;
    std::unique_ptr<FilePushManager::Host> pushHost_;
    int downloadStallSeconds_ = FilePushManager::kDefaultStallSeconds;
    std::atomic<bool> offline_{false};
    // The run's private folder of the certificate files.
    std::unique_ptr<QTemporaryDir> certificateFolder_;
    std::wstring certificateFile_;
};
