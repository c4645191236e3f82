// What the wizard and the configuration need from the application: remote
// management and the password services. The default forwards to the
// application object; tests install a scripted stand-in.
#pragma once

#include "HResult.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

class WizardServices
{
public:
    virtual ~WizardServices() = default;

    // The service in use; the application's forwarder unless one was installed.
    static WizardServices& Instance();
    // Installs `services` (null: the default again); answers the previous one.
    static std::shared_ptr<WizardServices> Install(std::shared_ptr<WizardServices> services);

    // The drive is managed by its organisation's own management server.
    virtual bool IsOssInCorporateMode();

    // Remote management. False when there is no remote-management worker
    // (the network is disabled); the calls below then are not made.
    virtual bool HasOnlineSecurityServices();
    virtual int GetOssStatus();
    // Callable from a job thread.
    virtual HRESULT CheckForReprovisionAction();
    virtual HRESULT SetOssEnabled(bool enable, QWidget* parent);
    // Callable from a job thread; its boxes go through the blocking message box.
    virtual bool EnrollToCloud(const std::wstring& accountId);
    virtual bool StartOSS(bool firstRun);
    // Returns once the worker has ended.
    virtual void StopOSS();
    virtual bool IssOssSetFromTLX();
    // The user switched remote management off (OSS_ENABLED read as "false",
    // OSS_SOURCE "USER"): the configuration then offers the contact values.
    virtual bool IsOssSwitchedOffByUser();
    // The drive has a master password, whoever set it.
    virtual bool HasMasterPassword();
    // The drive has a master password that the management server set.
    virtual bool HasTrmcMasterPassword();

    // Password services; every buffer handed over is the receiver's copy.
    virtual HRESULT SetLoginPassword(const std::vector<std::uint8_t>& password);
    virtual HRESULT SetOldPassword(const std::vector<std::uint8_t>& password);
    virtual HRESULT SetPasswordChange(bool askOld, const std::vector<std::uint8_t>& oldPassword,
                                      const std::vector<std::uint8_t>& newPassword);
    // Writes the chosen security parameters to the drive behind a progress dialog.
    virtual HRESULT SaveSecurityParameters(QWidget* parent, int mode);
    // Erases the passwords and all data (the wizard's Reset).
    virtual HRESULT DeleteAllInfo(QWidget* parent, int mode);
};
