// The application's side of remote management: the worker's sink and host,
// the certificate file's place, the server addresses, cloud enrolment and the
// settings the reports collect. The server's actions have their handlers in
// files of their own.
#include "CTovarelBastynManagerApp.h"

#include "AccessControl.h"
#include "AppFunctions.h"
#include "AppUtil.h"
#include "CMainFrame.h"
#include "ErrorLogging.h"
#include "Quor.h"
#include "antivirus/AvUpdater.h"
#include "device/DeviceWrapper.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "remote/HtmlClient.h"
#include "remote/OnlineSecurityServices.h"
#include "remote/OssCertificateStore.h"
#include "remote/PingAction.h"
#include "remote/PropertyReport.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/GuiHandOver.h"
#include "ui/WaitEvent.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <sstream>

namespace
{
template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

// Panic-mode days the drive falls back to when it names none.
constexpr int kDefaultPanicModeDays = 2555;
// Being 64 bits wide, this makes the product of days and seconds 64-bit as well. As 32-bit
// numbers, 2555 * 86400 = 220,752,000 would fit, but 30,000 days would not.
constexpr std::int64_t kSecondsPerDay = 86400;

// The after-ping hook renews the due date once per process, after the first
// exchange that reached the server.
std::atomic<bool> g_firstPing{true};

// A setting list as the log shows it: name(, a line per pair, ).
std::wstring FormatSettingsList(const wchar_t* name, const SettingList& list)
{
    std::wostringstream out;
    out << name << L"(";
    for (const auto& pair : list)
        out << L"\n\t" << pair.first << L"=" << pair.second;
    out << L"\n)\n";
    return out.str();
}
} // namespace

void CTovarelBastynManagerApp::StopOSS()
{
    if (!networkDisabled_ && ossWorker_)
        ossWorker_->Stop();
}

// Enrols again at the drive's own request, without an account id. True also means that there was
// nothing to do: corporate mode, management not enabled, or no certificate on the drive. False
// comes from an attempted enrolment that failed.
bool CTovarelBastynManagerApp::AutoReenrollToCloud()
{
    if (corporateMode_)
        return true;
    std::wstring enabled;
    if (FAILED(propertyBag_.GetStringProperty(OSS_ENABLED, enabled)) || enabled != L"true")
        return true;
    OssCertificateStore store(&propertyBag_);
    if (!store.HasCertificate())
        return true;
    return ReenrollToCloud();
}

// Creates the worker at the first call and keeps it for later ones. True means that a worker
// exists, false that networking is disabled.
bool CTovarelBastynManagerApp::CreateOssWorker()
{
    if (networkDisabled_)
        return false;
    if (!ossWorker_)
    {
        ossWorker_ = new OnlineSecurityServices();
        // The host is set before Initialize, and the connection parameters come last because
        // SetSecureConnectionParams does nothing while ossWorker_ is null.
        ossWorker_->SetHost(this);
        ossWorker_->Initialize(&propertyBag_, corporateMode_);
        SetSecureConnectionParams();
    }
    return true;
}

// Gives the worker the certificate file's path and this object as its second argument. The folder
// is made once and reused, so later calls pass the same path again.
void CTovarelBastynManagerApp::SetSecureConnectionParams()
{
    if (networkDisabled_ || !ossWorker_)
        return;
    // QTemporaryDir replaces the X characters with random ones and by default deletes the folder
    // when it is destroyed. The member therefore has to live as long as the certificate file is
    // needed.
    if (!certificateFolder_)
    {
        // A folder of this run that only this user can enter: two managers
        // never share a certificate file, and no one else reads it.
        certificateFolder_ =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/TBMH-XXXXXX"));
        if (!certificateFolder_->isValid())
        {
            Log(L"App.SetSecureConnectionParams - no private folder for the certificate file");
            // Dropping the invalid object lets the next call try again, since the test above looks
            // for a null pointer.
            certificateFolder_.reset();
            return;
        }
        certificateFile_ = certificateFolder_->filePath(QStringLiteral("cer.p12")).toStdWString();
    }
    Log(L"App.SetSecureConnectionParams - using certificate file: %s", certificateFile_);
    ossWorker_->SetSecureConnectionParams(certificateFile_, this);
}

std::wstring CTovarelBastynManagerApp::GetCertificateFilePath() const
{
    return certificateFile_;
}

// The caller gets a usable address in every case: a failed read or an empty text is replaced by
// the built-in host with port 443. The return value tells whether the property could be read, not
// which address was chosen.
bool CTovarelBastynManagerApp::GetUpdatesServerUrl(std::wstring& url)
{
    url.clear();
    const HRESULT read = propertyBag_.GetStringProperty(UPDATES_URL, url);
    Log(L"CTovarelBastynManagerApp::GetUpdatesServerUrl PropertyBag.App::UPDATES_URL = %s", url);
    if (FAILED(read) || url.empty())
        url = quor::StringToWStringOrUtf8(AvUpdater::kBuiltInUpdatesHost) + L":443";
    return SUCCEEDED(read);
}

bool CTovarelBastynManagerApp::OssLacksUserPassword()
{
    bool noUserPassword = false;
    // Both conditions are needed: IsFirstRun has to answer exactly 1 and also set the flag.
    // Another answer, an error included, counts as not lacking a password.
    return IsFirstRun(&noUserPassword) == 1 && noUserPassword;
}

bool CTovarelBastynManagerApp::OssHasMasterPassword()
{
    bool has = false;
    int type = 0;
    std::wstring source;
    // A failed query counts as having no administrator password.
    return SUCCEEDED(HasMasterPassword(&has, &type, &source)) && has;
}

void CTovarelBastynManagerApp::OssEndApplication()
{
    // The shutdown is marked as graceful and as under way before the event loop is told to end, so
    // code that runs while it ends already sees both.
    SetClosedGracefully(true);
    SetClosing();
    QCoreApplication::exit(-1);
}

// Tests the server with the drive's own time limit and records the outcome in two members. Without
// a worker the result is E_FAIL, which puts the program offline like a failed test.
HRESULT CTovarelBastynManagerApp::TestServerConnection()
{
    serverReachableAtStart_ = false;
    int timeout = 60;
    // The transfer library takes 0 for no limit: the test runs on the GUI
    // thread and must end.
    if (FAILED(propertyBag_.GetIntProperty(FIRST_CONNECTION_TIMEOUT, timeout)) || timeout <= 0)
        timeout = 60;
    HRESULT rc = E_FAIL;
    if (ossWorker_)
    {
        ossWorker_->SetTimeout(timeout);
        rc = ossWorker_->TestServerConnection();
        // The stored limit applies to this first connection alone; later requests go back to 60.
        ossWorker_->SetTimeout(60);
    }
    // The flag is raised here and not lowered, so a successful test does not bring back a program
    // that was already offline.
    if (FAILED(rc))
        offline_ = true;
    // Other success codes leave offline_ alone, yet they do not count as the server having been
    // reached.
    serverReachableAtStart_ = rc == S_OK;
    return rc;
}

// Sets the date up to which the drive may go without contact. With a user password, types 2 and 4,
// it is today plus the drive's number of days; with the other types a fixed date in 2037 is
// written.
HRESULT CTovarelBastynManagerApp::UpdateOssPanicModeDueDate()
{
    if (networkDisabled_)
        return S_OK;
    int type = 0;
    const HRESULT typeRead = GetStoredPasswordType(&type);
    if (FAILED(typeRead))
        return typeRead;

    // The earlier returns come before this point, so they cannot leave automatic flushing switched
    // off. The old setting is remembered because a caller may have switched it off for a larger
    // group of writes.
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
            // With 30 days, 30 * 86400 = 2,592,000 seconds are added to the present time before it
            // is formatted as a date.
            const std::int64_t due = static_cast<std::int64_t>(std::time(nullptr)) + days * kSecondsPerDay;
            result = propertyBag_.SetStringProperty(OSS_PANIC_MODE_DUE_DATE, AppUtil::FormatDate(due));
        }
        else if (read != E_PROP_NOT_SET)
            result = read;
    }
    else
        result = propertyBag_.SetStringProperty(OSS_PANIC_MODE_DUE_DATE, L"2037.01.01");
    // Flushing is switched on again just when it was on before. Its own failure is reported if the
    // write succeeded; an earlier error takes precedence.
    if (autoFlush)
    {
        const HRESULT flushed = propertyBag_.SetAutoFlush(true);
        if (SUCCEEDED(result) && FAILED(flushed))
            result = flushed;
    }
    return result;
}

// True when OSS_SOURCE holds "TLX". The value of OSS_ENABLED does not matter, but the property
// must have been set at some time; if it never was, the source is not consulted.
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
    return EnrollDeviceToCloud(QString::fromStdWString(cloudAccountId));
}

bool CTovarelBastynManagerApp::ReenrollToCloud()
{
    // The empty account id is what tells EnrollDeviceToCloud that this is a re-enrolment.
    return EnrollDeviceToCloud(QString());
}

// Sends one request that carries the device's identity in its path and judges the reply by its
// exact text. It shows message boxes for failures and new enrolments, so it belongs on the GUI
// thread. True means that the device is registered, whether just now or earlier.
bool CTovarelBastynManagerApp::EnrollDeviceToCloud(const QString& accountId)
{
    const bool reenrolment = accountId.isEmpty();
    DeviceWrapper* device = DeviceWrapper::Instance();
    char ids[16] = {};
    // For ids 0x0951 and 0x1666 this gives "0951/1666". The slash is meant as a path separator,
    // which is why this text is added below without encoding.
    std::snprintf(ids, sizeof ids, "%04X/%04X", device ? device->GetVendorId() : 0,
                  device ? device->GetProductId() : 0);
    // The three texts may be null, with or without a device; the path then gets an empty step in
    // their place.
    const char* serial = device ? device->GetSerial() : nullptr;
    const char* vendor = device ? device->GetVendorName() : nullptr;
    const char* product = device ? device->GetProductName() : nullptr;

    // Always the built-in management host, whatever TRMC_URL says; its port
    // is 443 unless the deployment names one.
    std::wstring base;
    int port = 443;
    HtmlClient::ParseUrl(L"https://" +
                             quor::StringToWStringOrUtf8(HtmlClient::GetDeployment().managementHost),
                         base, port, 443);
    // Every text from outside travels percent-encoded: a "/" in the account
    // id must not become a path step.
    const std::string path =
        std::string(reenrolment ? "app.php/device/reenroll/" : "app.php/device/enroll/") +
        UrlEncode(accountId.toUtf8().toStdString()) + "/" + ids + "/" + UrlEncode(serial ? serial : "") +
        "/" + UrlEncode(vendor ? vendor : "") + "/" + UrlEncode(product ? product : "") + "/TBMHClient";
    const std::wstring url = base + L"/" + quor::StringToWStringOrUtf8(path);
    Log(L"CTovarelBastynManagerApp::EnrollDeviceToCloud - %s", url);

    HtmlClient client(url, port, 450);
    std::string type, reply;
    long status = 0;
    const HRESULT sent = client.Send(type, reply, &status, std::string());
    const QString title = TranslateTextQ("Attention!");
    // This covers a request that did not get through. A server that answers with a refusal is
    // dealt with below by its text.
    if (FAILED(sent))
    {
        QString text;
        FormatPrintf(TranslateTextQ("Failed to register device. Error code: 0x%08X ."),
                     {static_cast<std::uint32_t>(sent)}, text);
        AppUtil::ShowMessageBox(nullptr, title, text, true, AppUtil::MbOk, 3);
        return false;
    }
    const QString answer = QString::fromUtf8(reply.data(), static_cast<int>(reply.size()));
    Log(L"CTovarelBastynManagerApp::EnrollDeviceToCloud - server answered: %s", answer.toStdWString());
    if (answer == QLatin1String("Code accepted"))
    {
        AppUtil::ShowMessageBox(nullptr, title,
                                QStringLiteral("Device was registered to Cloud Account ID : ") + accountId +
                                    QStringLiteral("."),
                                true, AppUtil::MbOk, 5);
        return true;
    }
    if (answer == QLatin1String("Code already registered"))
    {
        // A device that enrols again is expected to be registered already, so the user is told
        // just when an account id was entered. Both cases count as success.
        if (!reenrolment)
            AppUtil::ShowMessageBox(nullptr, title, QStringLiteral("The device is already registered."), true,
                                    AppUtil::MbOk, 1);
        return true;
    }
    if (answer == QLatin1String("Code not found"))
    {
        AppUtil::ShowMessageBox(nullptr, title,
                                QStringLiteral("Device was not registered to Cloud Account ID : ") +
                                    accountId + QStringLiteral(".\nAccount ID was not found."),
                                true, AppUtil::MbOk, 3);
        return false;
    }
    if (answer == QLatin1String("Device not found"))
    {
        AppUtil::ShowMessageBox(
            nullptr, title,
            TranslateTextQ("Current cloud managed device was not found in server database. "
                           "Please contact Tovarel support"),
            true, AppUtil::MbOk, 3);
        return false;
    }
    // A reply that matches none of the known texts counts as failure. No box is shown; the log
    // line above holds what the server said.
    return false;
}

// The address stored on the drive comes first; the built-in management host with port 443 replaces
// it when the read fails or the text is empty. EnrollDeviceToCloud does not use this function.
void CTovarelBastynManagerApp::GetTrmcServerUrl(std::wstring& url)
{
    if (FAILED(propertyBag_.GetStringProperty(TRMC_URL, url)) || url.empty())
        url = quor::StringToWStringOrUtf8(HtmlClient::GetDeployment().managementHost) + L":443";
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
    // LoadFromDevice works on a copy that starts from the present record. The lock is free
    // meanwhile, so a second writer in this gap would have its change overwritten; loading has to
    // stay on one thread.
    record.LoadFromDevice(propertyBag_);
    QMutexLocker guard(&proxyMutex_);
    deviceProxy_ = record;
}

// Reads both proxy records unless the drive switches proxies off. In that case both keep what they
// held before, which is not the same as clearing them.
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
    // The system settings are collected in a local record before the lock is taken, so readers
    // wait no longer than the copy takes.
    ProxySettings record;
    record.LoadFromSystem();
    QMutexLocker guard(&proxyMutex_);
    systemProxy_ = record;
}

// Copies the record out under the lock, so the caller's copy does not change when the settings are
// loaded again.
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

// Answers the signal sent by ProxyManagerCallback. The pointer leads to a member of this object,
// so the receiver must not delete it or use it after the application object is gone.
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

// Lets code without an application pointer ask for the proxy manager. The answer comes back
// through the reference, so the slot has to run before emit returns. Without an application object
// the caller gets null.
void CTovarelBastynManagerApp::ProxyManagerCallback(IProxyManager*& out)
{
    out = nullptr;
    if (CTovarelBastynManagerApp* app = Instance())
        emit app->ProxySettingsCallback_SI(out);
}

// Without an application object the answer is false, so callers go on as if nothing were closing.
bool CTovarelBastynManagerApp::ClosingCallback()
{
    CTovarelBastynManagerApp* app = Instance();
    return app && app->IsClosing();
}

// Runs one server action on the thread this slot is called in and then signals the sender.
void CTovarelBastynManagerApp::OnExecOssAction_SL(WaitEvent* done, PingAction* action)
{
    if (ossWorker_ && action)
        ossWorker_->ProcessAction(action);
    // The event is set even when there was no worker or no action; a thread waiting on it would
    // otherwise never continue.
    if (done)
        done->Set();
}

// Makes the next successful ping renew the due date again, as if the process had just started.
void CTovarelBastynManagerApp::ResetAfterPingHook()
{
    g_firstPing = true;
}

void CTovarelBastynManagerApp::OSS_OnBeforePing() {}

// The success test stands first, so a failed ping does not use up the one renewal. exchange(false)
// reads and clears the flag in one step: if two pings end together, one of them gets true.
void CTovarelBastynManagerApp::OSS_OnAfterPing(bool pingSucceeded)
{
    // Only an exchange the server answered counts as contact: a drive the
    // server keeps rejecting must still reach its panic-mode date.
    if (pingSucceeded && g_firstPing.exchange(false))
        UpdateOssPanicModeDueDate();
}

void CTovarelBastynManagerApp::OSS_OnBeforeAction() {}

// Ends the program when an action asked for it through exitAfterAction_. Waiting until the action
// is over lets its handler return before the event loop ends.
void CTovarelBastynManagerApp::OSS_OnAfterAction()
{
    if (!exitAfterAction_)
        return;
    // The closing flag goes up before the background tasks are stopped, so that tasks asking
    // ClosingCallback can see it while they are being stopped.
    closing_ = true;
    if (mainFrame_)
        mainFrame_->StopBackgroundTasks();
    QCoreApplication::exit(-1);
}

// Stolen, erase and disable actions all pass through the same function with the action unchanged,
// so a change there touches all three.
HRESULT CTovarelBastynManagerApp::OSS_OnDeviceStolen(PingAction* action)
{
    return OSS_ProcessStolenOrDisable(action);
}

// Turns a table of properties into name and text pairs, appended to what the list already holds.
// With onlyChanged false each entry gives one pair, so the report keeps its shape even where a
// value could not be read.
HRESULT CTovarelBastynManagerApp::OSS_GetPropertyNamePairs(SettingList& list, bool onlyChanged,
                                                           const ReportEntry* table, int count)
{
    HRESULT result = S_OK;
    for (int i = 0; i < count; ++i)
    {
        const ReportEntry& entry = table[i];
        if (onlyChanged)
        {
            bool changed = false;
            // A flag that cannot be read is treated like one that is not set, and the entry is
            // left out.
            if (FAILED(propertyBag_.GetChangedFlag(entry.index, changed)) || !changed)
                continue;
        }
        std::wstring value;
        result = PropertyReport::ReadAsText(propertyBag_, entry.index,
                                            static_cast<PropertyReport::Kind>(entry.kind), value);
        // A property that was never set is no error for a report. It still gets its pair.
        if (result == E_PROP_NOT_SET)
            result = S_OK;
        if (FAILED(result))
            value.clear();
        list.emplace_back(entry.name, value);
    }
    return result;
}

// Translates the stored words back into the numbers that OSS_OnAccessControl takes. A policy that
// is switched off becomes the single pair useAccessControl=0, and its stored lists are not
// reported.
HRESULT CTovarelBastynManagerApp::GetAccessControlPairs(SettingList& list)
{
    std::wstring use, basedType, listType, ipList, domainList, macList;
    const HRESULT read = AddAccessControlProperties(use, basedType, listType, ipList, domainList, macList);
    if (FAILED(read))
        return read;
    if (use != L"true")
    {
        list.emplace_back(L"useAccessControl", L"0");
        return S_OK;
    }
    list.emplace_back(L"enabled", L"1");
    // Just the exact text "black list" gives 1; a white list and an unset type both give 2.
    list.emplace_back(L"rule", listType == L"black list" ? L"1" : L"2");
    // The stored type can name several lists, so these are three separate tests and not a chain.
    // "ip range|mac|" gives type 1 with the IP list, then type 3 with the MAC list; each type pair
    // is directly followed by its values.
    if (basedType.find(L"ip range") != std::wstring::npos)
    {
        list.emplace_back(L"type", L"1");
        list.emplace_back(L"values", ipList);
    }
    if (basedType.find(L"domain") != std::wstring::npos)
    {
        list.emplace_back(L"type", L"2");
        list.emplace_back(L"values", domainList);
    }
    if (basedType.find(L"mac") != std::wstring::npos)
    {
        list.emplace_back(L"type", L"3");
        list.emplace_back(L"values", macList);
    }
    return S_OK;
}

// Collects the settings for the server's refresh action in three lists: security, device, and a
// second device list for the disabled flag. The count must be exactly three, as parameters 1 and 2
// are read without further checks.
HRESULT CTovarelBastynManagerApp::OSS_OnDeviceRefreshDeviceInfo(PingAction* action, SettingList& securityList,
                                                                SettingList& deviceList,
                                                                SettingList& deviceList2)
{
    using Kind = PropertyReport::Kind;
    if (!action || action->GetParamCount() != 3)
    {
        Log(L"OSS_OnDeviceRefreshDeviceInfo has a wrong number of params: %d",
            action ? static_cast<int>(action->GetParamCount()) : 0);
        return E_FAIL;
    }
    Log(L"OSS_OnDeviceRefreshDeviceInfo {\n\trd_actionId=%d\n\trd_uniqueId=%hs\n\trd_message=%hs\n}\n",
        action->GetActionId(), action->GetParam(1), action->GetParam(2));

    static const ReportEntry kSecurity[] = {{MP_SOURCE, L"mpIsEnabled", int(Kind::Text)}};
    OSS_GetPropertyNamePairs(securityList, false, kSecurity, 1);
    // These names are sent with empty texts, so the server finds the fields although the drive
    // supplies no values for them.
    for (const wchar_t* name :
         {L"mpPub", L"ivMP", L"encMpPriv", L"encMPChangePartKey", L"matchMP", L"encMPPrivSize"})
        securityList.emplace_back(name, L"");

    std::wstring hostName;
    GetComputerNameNetBios(hostName);
    deviceList.emplace_back(L"hostname", hostName);
    std::wstring ip = L"127.0.0.1";
    for (const auto& pair : GetHostAdapterAddresses())
        if (IsDottedQuad(pair.second) && pair.second != L"0.0.0.0" && pair.second != L"127.0.0.1")
        {
            ip = pair.second;
            break;
        }
    deviceList.emplace_back(L"ip", ip);
    static const ReportEntry kContact[] = {{USER_NUMBER, L"phone", int(Kind::Text)},
                                           {USER_EMAIL, L"email", int(Kind::Text)},
                                           {EMPLOYEE_ID_NAME, L"employeeId", int(Kind::Text)},
                                           {USER_DEPARTMENT, L"department", int(Kind::Text)},
                                           {USER_COMMENTS, L"comments", int(Kind::Text)}};
    OSS_GetPropertyNamePairs(deviceList, false, kContact, 5);
    deviceList.emplace_back(L"productVersion", L"1.1.1.7");
    static const ReportEntry kRefresh[] = {{OSS_REFRESH_RATE, L"refreshInterval", int(Kind::Number)}};
    // The access-control pairs depend on the refresh rate having been read; one that was never set
    // counts as read.
    if (SUCCEEDED(OSS_GetPropertyNamePairs(deviceList, false, kRefresh, 1)))
        GetAccessControlPairs(deviceList);
    static const ReportEntry kAdministrator[] = {{DEVICE_ADMINISTRATOR, L"dname", int(Kind::Text)}};
    OSS_GetPropertyNamePairs(deviceList, false, kAdministrator, 1);
    static const ReportEntry kAvDate[] = {{AV_LAST_UPDATE_DATE, L"av_definition_update", int(Kind::Text)}};
    // This last read for the device list decides whether the second list is filled. Results of the
    // earlier reads do not stop the report, since their pairs are in the list anyway.
    HRESULT result = OSS_GetPropertyNamePairs(deviceList, false, kAvDate, 1);

    if (SUCCEEDED(result))
    {
        static const ReportEntry kDisabled[] = {{OSS_DEVICE_DISABLED, L"deviceDisabled", int(Kind::Text)}};
        // Asking for changed properties leaves the second list empty unless the disabled flag is
        // marked as changed.
        const HRESULT second = OSS_GetPropertyNamePairs(deviceList2, true, kDisabled, 1);
        if (FAILED(second) && second != E_PROP_NOT_SET)
            result = second;
        else
            ShowServerMessage(action->GetParam(2));
    }
    Log(L"%s", FormatSettingsList(L"secParams", securityList) +
                   FormatSettingsList(L"devProperties", deviceList) +
                   FormatSettingsList(L"devProperties2", deviceList2));
    return result;
}

// Reports the whole property table and then the three access-control lists, which are read through
// GetListProperty. An empty list or a failed read adds no pair.
HRESULT CTovarelBastynManagerApp::OSS_OnRefreshAllDeviceProps(SettingList& allSettings)
{
    Log(L"OSS_GetPropertyNamePairs 6");
    std::vector<ReportEntry> table;
    std::vector<std::wstring> names;
    // The table below stores c_str() pointers into these strings. Reserving the room and filling
    // names completely first keeps the pointers valid: a growing vector could move its strings,
    // and short ones carry their characters with them. The vector must also outlive the call that
    // reads the table.
    names.reserve(PropertyReport::Count());
    for (std::size_t i = 0; i < PropertyReport::Count(); ++i)
    {
        const PropertyReport::Entry& entry = PropertyReport::Table()[i];
        const char* name = PropertyIndexTable::Name(entry.index);
        names.push_back(quor::StringToWStringOrUtf8(name ? name : ""));
    }
    for (std::size_t i = 0; i < PropertyReport::Count(); ++i)
    {
        const PropertyReport::Entry& entry = PropertyReport::Table()[i];
        table.push_back({entry.index, names[i].c_str(), static_cast<int>(entry.kind)});
    }
    HRESULT result =
        OSS_GetPropertyNamePairs(allSettings, false, table.data(), static_cast<int>(table.size()));
    HRESULT listRead = S_OK;
    for (int index : {ACCESS_CONTROL_IP_LIST, ACCESS_CONTROL_DOMAIN_LIST, ACCESS_CONTROL_MAC_ADDR_LIST})
    {
        std::wstring text;
        listRead = propertyBag_.GetListProperty(index, text);
        if (SUCCEEDED(listRead) && !text.empty())
        {
            const char* name = PropertyIndexTable::Name(index);
            allSettings.emplace_back(quor::StringToWStringOrUtf8(name ? name : ""), text);
        }
    }
    if (listRead == E_PROP_NOT_SET)
        listRead = S_OK;
    // An error from the property table takes precedence over one from the lists.
    return SUCCEEDED(result) ? listRead : result;
}

HRESULT CTovarelBastynManagerApp::OSS_OnEraseDevice(PingAction* action)
{
    return OSS_ProcessStolenOrDisable(action);
}

HRESULT CTovarelBastynManagerApp::OSS_OnDisableDevice(PingAction* action)
{
    return OSS_ProcessStolenOrDisable(action);
}
