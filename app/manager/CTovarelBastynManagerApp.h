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
#include "remote/IProxySettingsSource.h"
#include "remote/ProxyManager.h"
#include "remote/ProxySettings.h"

#include "platform/SessionEvents.h"
#include "platform/WindowMessages.h"

#include <QMetaType>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Queued signals carry wide texts under the name "tstring".
#include "WStringMetaType.h"

class CMainFrame;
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

    // Host access control.
    HRESULT CheckAccessControl(bool* allowed);
    HRESULT AddAccessControlProperties(std::wstring& use, std::wstring& basedType, std::wstring& listType,
                                       std::wstring& ipList, std::wstring& domainList, std::wstring& macList);
    bool AllowHostByDomain(const std::wstring& domainList, bool isBlackList);

    // Remote management. This build has no connection to the management
    // server: the start-up steps act as with remote management switched off
    // and no worker is made.
    bool InitOSS(bool firstRun);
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
    // At start-up: unless PROXY_DISABLED is "true", the device record from
    // PROXY_SETTINGS and the system record from the host's proxy.
    void LoadProxySettings();
    void LoadSystemProxySettings();
    // The HTTP client's callbacks.
    static void ProxyManagerCallback(IProxyManager*& out);
    static bool ClosingCallback();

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

    // IProxySettingsSource; any thread.
    void GetDeviceProxySettings(ProxySettings& out, bool reread) override;
    void GetSystemProxySettings(ProxySettings& out) override;

    // Test seams: the flags the start-up reads from the drive, and the one
    // server action that asks the application to end.
    void SetNetworkDisabled(bool disabled) { networkDisabled_ = disabled; }
    void SetPopupsSuppressed(bool suppressed) { suppressPopups_ = suppressed; }
    void SetExitAfterAction(bool exit) { exitAfterAction_ = exit; }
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
    // Any argument containing "-log", arguments joined as the launcher joins them.
    bool ScanLoggingRequested() const;
    void InitLanguageFiles();

    Environment macros_;
    UsbAdapterLight* driveWatcher_ = nullptr;
    // Registered with the drive watcher: taken off again at the end.
    bool listening_ = false;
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
    std::atomic<bool> offline_{false};
};
