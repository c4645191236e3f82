// The proxy sets behind IProxyManager.
#include "ProxyManager.h"

#include "AppUtilMessageBox.h"
#include "CustomMessageBox.h"
#include "ErrorLogging.h"
#include "GuiHandOver.h"
#include "HtmlClient.h"
#include "IProxySettingsSource.h"
#include "PropertyBagHddV2.h"
#include "ProxyLoginDlg.h"
#include "ProxySettings.h"
#include "StoreResults.h"

#include <QCoreApplication>

#include <atomic>

namespace
{
// The prompt was shown once in this process; GUI thread only.
std::atomic<bool> g_askedInProcess{false};

ErrorLogging* Log()
{
    return ErrorLogging::GetInstance();
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("MTEXT", text);
}
} // namespace

bool ProxyManager::WasAskedInProcess()
{
    return g_askedInProcess;
}

void ProxyManager::ResetAskedInProcess()
{
    g_askedInProcess = false;
}

ProxyManager::ProxyManager()
{
    // The slots write the settings store and the sets on the GUI thread; a
    // worker that emits waits until they ran.
    connect(
        this, &ProxyManager::LoadProxySettingsCallback_SI, this,
        [this] { GuiHandOver::Run([this] { LoadProxySettingsCallback_SL(); }); }, Qt::DirectConnection);
    // With a direct connection the lambda runs on the emitting thread, and GuiHandOver makes the
    // change of thread. An automatic connection would queue the call for a worker, whose emit
    // would then return before the slot ran.
    connect(
        this, &ProxyManager::SaveProxySettingsCallback_SI, this,
        [this] { GuiHandOver::Run([this] { SaveProxySettingsCallback_SL(); }); }, Qt::DirectConnection);
}

ProxyManager::~ProxyManager() = default;

void ProxyManager::LoadDeviceProxySettings()
{
    if (!source_)
        return;
    ProxySettings record;
    bool reread;
    {
        // The lock covers only the copy of the flag. The source is called without it, because
        // mutex_ is not recursive and a source that came back to a getter would deadlock.
        std::lock_guard<std::mutex> guard(mutex_);
        reread = reread_;
    }
    source_->GetDeviceProxySettings(record, reread);
    // A record that is not set leaves the old device set in place and reread_ raised, so the next
    // load asks for a fresh read again.
    if (!record.set)
        return;
    std::lock_guard<std::mutex> guard(mutex_);
    deviceSet_ = record;
    deviceSetFlag_ = true;
    reread_ = false;
}

void ProxyManager::LoadSystemProxySettings()
{
    if (!source_)
        return;
    ProxySettings record;
    source_->GetSystemProxySettings(record);
    // As with the device record, an unset one neither clears the system set nor lowers its flag.
    if (!record.set)
        return;
    std::lock_guard<std::mutex> guard(mutex_);
    systemSetFlag_ = true;
    systemSet_ = record;
}

void ProxyManager::SaveProxySettingsToDevice()
{
    ProxySet system;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        deviceSetFlag_ = true;
        // Works on a copy from here on, so that HTTP threads need not wait on mutex_ while the
        // store is written.
        system = systemSet_;
    }
    if (!bag_)
        return;
    std::wstring record, problem;
    // Checked again although the dialog does so too, because the system set can also be filled
    // through the setters or from the application's record.
    if (!ProxySettings::ComposeRecord(system.address, system.type, system.user, system.password, record,
                                      problem))
    {
        ErrorLogging::Log(Log(), L"ProxyManager::SaveProxySettingsToDevice the proxy cannot be stored: %s",
                          problem);
        return;
    }
    const HRESULT hr = bag_->SetStringProperty(PROXY_SETTINGS, record);
    // Overwritten before the result is tested, so the failure path does it as well; the record
    // contains the password.
    std::fill(record.begin(), record.end(), L'\0');
    if (FAILED(hr))
    {
        ErrorLogging::Write(
            Log(), L"ProxyManager::SaveProxySettingsToDevice Setting App::PROXY_SETTINGS failed.", 2);
        return;
    }
    {
        // Raised only after a successful write, so that the load below tells the source to read
        // anew. The block releases mutex_ before that load, which locks it itself.
        std::lock_guard<std::mutex> guard(mutex_);
        reread_ = true;
    }
    bag_->SetStringProperty(PROXY_SOURCE, L"USER");
    LoadDeviceProxySettings();
}

void ProxyManager::ShowProxyLoginDlg(bool authenticationRequired)
{
    ProxyLoginDlg* dialog = ProxyLoginDlg::Instance();
    // Without a demand for credentials the dialog opens with what it last showed; otherwise the
    // address and type of the system set are filled in first.
    if (authenticationRequired)
    {
        std::string address;
        int type;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            address = systemSet_.address;
            type = systemSet_.type;
        }
        dialog->SetProxySettings(address, ProxySettings::IndexOfType(type));
    }
    // Cancel leaves the system set as it was. No lock is held while the dialog is open, so other
    // threads can go on reading the sets.
    if (dialog->exec() != QDialog::Accepted)
        return;
    ProxySet typed;
    int typeIndex = 0;
    dialog->GetProxySettings(typed.address, typeIndex, typed.user, typed.password);
    // The dialog deals in list positions and the set in proxy types; this reverses the IndexOfType
    // conversion above.
    typed.type = ProxySettings::TypeOfIndex(typeIndex);
    std::lock_guard<std::mutex> guard(mutex_);
    systemSet_ = typed;
}

// True only when three things hold: no user password, OSS_ENABLED reading "true" and OSS_SOURCE
// reading "TLX". A missing store or a failed read of either OSS setting gives false.
bool ProxyManager::IsFirstSetupOfManagedDrive()
{
    if (!bag_)
        return false;
    std::wstring passwordType, ossEnabled, ossSource;
    const HRESULT hr = bag_->GetStringProperty(IS_PASS_SET, passwordType);
    // No user password yet: nothing stored, the factory password, or only an administrator's.
    const bool noUserPassword = hr == E_PROP_NOT_SET || passwordType == L"NO_PASS" ||
                                passwordType == L"DEFAULT_PASS" || passwordType == L"MASTER_AND_DEFAULT";
    // An unset password type counts as no password, but any other read error says nothing about
    // the password, so the answer is then false.
    if (FAILED(hr) && hr != E_PROP_NOT_SET)
        return false;
    return noUserPassword && SUCCEEDED(bag_->GetStringProperty(OSS_ENABLED, ossEnabled)) &&
           ossEnabled == L"true" && SUCCEEDED(bag_->GetStringProperty(OSS_SOURCE, ossSource)) &&
           ossSource == L"TLX";
}

void ProxyManager::LoadProxySettingsCallback_SL()
{
    LoadDeviceProxySettings();
}

void ProxyManager::SaveProxySettingsCallback_SL()
{
    SaveProxySettingsToDevice();
}

// Returns after the slot has run, so a worker can read the refreshed device set straight away.
void ProxyManager::LoadProxySettings()
{
    emit LoadProxySettingsCallback_SI();
}

void ProxyManager::SaveProxySettings()
{
    emit SaveProxySettingsCallback_SI();
}

void ProxyManager::SetAddress(const std::string& address, bool device)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Set returns a reference into the shared sets, so the lock must be held until the assignment
    // is done.
    Set(device).address = address;
}

void ProxyManager::SetType(int type, bool device)
{
    std::lock_guard<std::mutex> guard(mutex_);
    Set(device).type = type;
}

void ProxyManager::SetUser(const std::string& user, bool device)
{
    std::lock_guard<std::mutex> guard(mutex_);
    Set(device).user = user;
}

void ProxyManager::SetPassword(const std::string& password, bool device)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Starts from a copy of the whole set, so that address, type and user survive the assignment
    // back.
    ProxySet changed = Set(device);
    changed.password = password;
    // Through the set's assignment, which wipes the old password first.
    Set(device) = changed;
}

// Prompts on the first failure in the process and stays quiet on later ones, unless repeatPrompt_
// is raised. On a drive in its first managed setup it raises that flag itself, so further failures
// prompt again until ClearAsked.
void ProxyManager::OnConnectionFailed(bool askFirst, bool authenticationRequired)
{
    // Windows belong to the GUI thread; a closing application asks nothing.
    if (HtmlClient::IsApplicationClosing() || !QCoreApplication::instance() || !GuiHandOver::IsGuiThread())
        return;
    {
        // Released before any window opens: ShowProxyLoginDlg takes the same mutex, and HTTP
        // threads would otherwise wait for the user's answer.
        std::lock_guard<std::mutex> guard(mutex_);
        if (g_askedInProcess && !repeatPrompt_)
            return;
    }
    // Answering No returns before the process is marked as asked, so the next failure puts the
    // question again. With askFirst false the dialog opens at once.
    if (askFirst && AppUtil::ShowMessageBox(
                        nullptr, Tr("Error"),
                        Tr("Unable to connect to the server. Does this system require a connection "
                           "through a proxy?"),
                        true, AppUtil::MbYes | AppUtil::MbNo, CustomMessageBox::Warning) != AppUtil::MbYes)
        return;
    ShowProxyLoginDlg(authenticationRequired);
    // Marked whether the dialog was accepted or cancelled.
    g_askedInProcess = true;
    if (IsFirstSetupOfManagedDrive())
    {
        std::lock_guard<std::mutex> guard(mutex_);
        repeatPrompt_ = true;
    }
}

std::string ProxyManager::GetAddress(bool device)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The copy is made while the lock is held, so the caller keeps a value that a later refresh
    // cannot change. Separate getter calls lock separately and may see different states of the
    // set.
    return Set(device).address;
}

int ProxyManager::GetType(bool device)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return Set(device).type;
}

std::string ProxyManager::GetUser(bool device)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return Set(device).user;
}

std::string ProxyManager::GetPassword(bool device)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return Set(device).password;
}

bool ProxyManager::IsDeviceSet()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return deviceSetFlag_;
}

bool ProxyManager::IsSystemSet()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return systemSetFlag_;
}

void ProxyManager::MarkDeviceSet()
{
    std::lock_guard<std::mutex> guard(mutex_);
    deviceSetFlag_ = true;
}

void ProxyManager::MarkSystemSet()
{
    std::lock_guard<std::mutex> guard(mutex_);
    systemSetFlag_ = true;
}

bool ProxyManager::GetAsked()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Reports the repeat permission, not whether the prompt was shown; the latter is
    // WasAskedInProcess.
    return repeatPrompt_;
}

void ProxyManager::ClearAsked()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // g_askedInProcess stays as it is, so once a prompt was shown, later failures are quiet again.
    repeatPrompt_ = false;
}

bool ProxyManager::IsProxySetFromUTLX()
{
    bool owned = false;
    // A missing store and a failed query both count as not owned, whatever the failed call left in
    // owned; the log line then shows 0.
    if (!bag_ || FAILED(bag_->IsOwnerTLX(PROXY_SOURCE, owned)))
        owned = false;
    ErrorLogging::Log(Log(),
                      L"ProxyManager::IsProxySetFromUTLX PropertyBag.App::PROXY_SOURCE IsOwnerTLX = %d",
                      owned ? 1 : 0);
    return owned;
}
