/*
 * Forwards the wizard's requests to the application object, which is looked up afresh on each call
 * and may be null. Without it, queries answer false or 0, and commands fail or do nothing. Calls
 * that need the remote-management worker go through Oss, which also answers null while the network
 * is disabled. Instance hands out this forwarder unless Install has put another object in its
 * place.
 */
#include "WizardServices.h"

#include "CTovarelBastynManagerApp.h"
#include "device/PropertyBagHddV2.h"
#include "device/PropertyIndex.h"
#include "remote/OnlineSecurityServices.h"

#include <mutex>

namespace
{
std::mutex g_mutex;
std::shared_ptr<WizardServices> g_installed;

CTovarelBastynManagerApp* App()
{
    return CTovarelBastynManagerApp::Instance();
}

OnlineSecurityServices* Oss()
{
    CTovarelBastynManagerApp* app = App();
    if (!app || app->IsNetworkDisabled())
        return nullptr;
    return app->GetOnlineSecurityServices();
}
} // namespace

WizardServices& WizardServices::Instance()
{
    static WizardServices fallback;
    // The lock covers only the choice. The reference does not keep an installed object alive, so
    // the caller of Install must hold the returned pointer while the old service may still be in
    // use.
    std::lock_guard<std::mutex> guard(g_mutex);
    return g_installed ? *g_installed : fallback;
}

std::shared_ptr<WizardServices> WizardServices::Install(std::shared_ptr<WizardServices> services)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    // After the swap `services` holds the previous object, or null if the forwarder was in use;
    // passing it back to Install restores that state.
    std::swap(g_installed, services);
    return services;
}

bool WizardServices::IsOssInCorporateMode()
{
    CTovarelBastynManagerApp* app = App();
    return app && app->IsOssInCorporateMode();
}

bool WizardServices::HasOnlineSecurityServices()
{
    return Oss() != nullptr;
}

int WizardServices::GetOssStatus()
{
    OnlineSecurityServices* oss = Oss();
    // 0 is also the answer without a worker; HasOnlineSecurityServices tells whether there is one.
    return oss ? oss->GetOssStatus() : 0;
}

HRESULT WizardServices::CheckForReprovisionAction()
{
    OnlineSecurityServices* oss = Oss();
    return oss ? oss->CheckForReprovisionAction() : E_FAIL;
}

HRESULT WizardServices::SetOssEnabled(bool enable, QWidget* parent)
{
    OnlineSecurityServices* oss = Oss();
    return oss ? oss->SetOssEnabled(enable, parent, 0) : E_FAIL;
}

bool WizardServices::EnrollToCloud(const std::wstring& accountId)
{
    CTovarelBastynManagerApp* app = App();
    return app && app->EnrollToCloud(accountId);
}

bool WizardServices::StartOSS(bool firstRun)
{
    CTovarelBastynManagerApp* app = App();
    return app && app->StartOSS(firstRun);
}

void WizardServices::StopOSS()
{
    if (CTovarelBastynManagerApp* app = App())
        app->StopOSS();
}

bool WizardServices::IssOssSetFromTLX()
{
    CTovarelBastynManagerApp* app = App();
    return app && app->IssOssSetFromTLX();
}

bool WizardServices::IsOssSwitchedOffByUser()
{
    CTovarelBastynManagerApp* app = App();
    if (!app)
        return false;
    std::wstring enabled;
    std::wstring source;
    // Needs a successful read of "false": a value that cannot be read does not count as switched
    // off. Only this read is checked; the source is judged by its text.
    const bool enabledRead = SUCCEEDED(app->GetPropertyBag()->GetStringProperty(OSS_ENABLED, enabled));
    app->GetPropertyBag()->GetStringProperty(OSS_SOURCE, source);
    return enabledRead && enabled == L"false" && source == L"USER";
}

namespace
{
// A failed answer counts as no master password.
bool MasterPassword(std::wstring& source)
{
    CTovarelBastynManagerApp* app = App();
    if (!app)
        return false;
    bool has = false;
    int type = 0;
    return SUCCEEDED(app->HasMasterPassword(&has, &type, &source)) && has;
}
} // namespace

bool WizardServices::HasMasterPassword()
{
    std::wstring source;
    return MasterPassword(source);
}

bool WizardServices::HasTrmcMasterPassword()
{
    std::wstring source;
    // The source is compared only after MasterPassword has succeeded, so a text left by a failed
    // call has no effect.
    return MasterPassword(source) && source == L"TRMC";
}

namespace
{
// A buffer the application takes over, wipes and frees.
PasswordBuffer* Handed(const std::vector<std::uint8_t>& password, PasswordBuffer& block)
{
    // The pointer returned is that of the caller's own local block, so it is valid only until that
    // caller returns.
    block.Set(password.data(), static_cast<std::uint32_t>(password.size()));
    return &block;
}
} // namespace

HRESULT WizardServices::SetLoginPassword(const std::vector<std::uint8_t>& password)
{
    CTovarelBastynManagerApp* app = App();
    if (!app)
        return E_UNEXPECTED;
    PasswordBuffer block;
    return app->SetLoginPassword(Handed(password, block));
}

HRESULT WizardServices::SetOldPassword(const std::vector<std::uint8_t>& password)
{
    CTovarelBastynManagerApp* app = App();
    if (!app)
        return E_UNEXPECTED;
    PasswordBuffer block;
    return app->SetOldPassword(Handed(password, block));
}

HRESULT WizardServices::SetPasswordChange(bool askOld, const std::vector<std::uint8_t>& oldPassword,
                                          const std::vector<std::uint8_t>& newPassword)
{
    CTovarelBastynManagerApp* app = App();
    if (!app)
        return E_UNEXPECTED;
    // Two blocks, because both pointers must stay valid during the one call.
    PasswordBuffer oldBlock;
    PasswordBuffer newBlock;
    return app->SetPasswordChange(askOld, Handed(oldPassword, oldBlock), Handed(newPassword, newBlock));
}

HRESULT WizardServices::SaveSecurityParameters(QWidget* parent, int mode)
{
    CTovarelBastynManagerApp* app = App();
    // The application takes a flag here: mode 0 becomes false, every other value true.
    return app ? app->SaveSecurityParameters(parent, mode != 0) : E_UNEXPECTED;
}

HRESULT WizardServices::DeleteAllInfo(QWidget* parent, int mode)
{
    CTovarelBastynManagerApp* app = App();
    return app ? app->DeleteAllInfo(parent, mode != 0) : E_UNEXPECTED;
}
