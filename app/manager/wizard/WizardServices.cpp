#include "WizardServices.h"

#include "CTovarelBastynManagerApp.h"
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
    std::lock_guard<std::mutex> guard(g_mutex);
    return g_installed ? *g_installed : fallback;
}

std::shared_ptr<WizardServices> WizardServices::Install(std::shared_ptr<WizardServices> services)
{
    std::lock_guard<std::mutex> guard(g_mutex);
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

// The master-password services come with the secure-partition work.
bool WizardServices::HasTrmcMasterPassword()
{
    return false;
}

HRESULT WizardServices::SetLoginPassword(const std::vector<std::uint8_t>& password)
{
    CTovarelBastynManagerApp* app = App();
    if (!app)
        return E_UNEXPECTED;
    app->GetLoginPassword().Set(password.data(), static_cast<std::uint32_t>(password.size()));
    return S_OK;
}

HRESULT WizardServices::SetOldPassword(const std::vector<std::uint8_t>& password)
{
    CTovarelBastynManagerApp* app = App();
    if (!app)
        return E_UNEXPECTED;
    app->GetOldPassword().Set(password.data(), static_cast<std::uint32_t>(password.size()));
    return S_OK;
}

HRESULT WizardServices::SetPasswordChange(bool, const std::vector<std::uint8_t>& oldPassword,
                                          const std::vector<std::uint8_t>& newPassword)
{
    CTovarelBastynManagerApp* app = App();
    if (!app)
        return E_UNEXPECTED;
    app->GetOldPassword().Set(oldPassword.data(), static_cast<std::uint32_t>(oldPassword.size()));
    app->GetNewPassword().Set(newPassword.data(), static_cast<std::uint32_t>(newPassword.size()));
    return S_OK;
}

// The secure-partition work brings the saving and the erasing; until then
// they refuse, so no setup claims a password the drive never got.
HRESULT WizardServices::SaveSecurityParameters(QWidget*, int)
{
    return E_FAIL;
}

HRESULT WizardServices::DeleteAllInfo(QWidget*, int)
{
    return E_FAIL;
}
