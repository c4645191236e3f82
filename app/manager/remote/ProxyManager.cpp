// The proxy sets behind IProxyManager.
#include "ProxyManager.h"

#include "GuiHandOver.h"
#include "IProxySettingsSource.h"
#include "ProxySettings.h"

ProxyManager::ProxyManager()
{
    // The slots write the settings store and the sets on the GUI thread; a
    // worker that emits waits until they ran.
    connect(
        this, &ProxyManager::LoadProxySettingsCallback_SI, this,
        [this] { GuiHandOver::Run([this] { LoadProxySettingsCallback_SL(); }); }, Qt::DirectConnection);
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
        std::lock_guard<std::mutex> guard(mutex_);
        reread = reread_;
    }
    source_->GetDeviceProxySettings(record, reread);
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
    if (!record.set)
        return;
    std::lock_guard<std::mutex> guard(mutex_);
    systemSetFlag_ = true;
    systemSet_ = record;
}

void ProxyManager::SaveProxySettingsToDevice() {}

void ProxyManager::ShowProxyLoginDlg(bool) {}

void ProxyManager::LoadProxySettingsCallback_SL()
{
    LoadDeviceProxySettings();
}

void ProxyManager::SaveProxySettingsCallback_SL()
{
    SaveProxySettingsToDevice();
}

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
    ProxySet changed = Set(device);
    changed.password = password;
    // Through the set's assignment, which wipes the old password first.
    Set(device) = changed;
}

void ProxyManager::OnConnectionFailed(bool, bool) {}

std::string ProxyManager::GetAddress(bool device)
{
    std::lock_guard<std::mutex> guard(mutex_);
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
    return repeatPrompt_;
}

void ProxyManager::ClearAsked()
{
    std::lock_guard<std::mutex> guard(mutex_);
    repeatPrompt_ = false;
}

bool ProxyManager::IsProxySetFromUTLX()
{
    return false;
}
