// The application's proxy manager: the device and system proxy sets that HTTP
// clients on any thread read through IProxyManager, refreshed from the
// application's two proxy records on the GUI thread.
#pragma once

#include "IProxyManager.h"
#include "ProxySet.h"

#include <QObject>

#include <mutex>

class IProxySettingsSource;
class PropertyBagHddV2;

class ProxyManager : public QObject, public IProxyManager
{
    Q_OBJECT

public:
    ProxyManager();
    ~ProxyManager() override;

    // The application's records; without a source the loads change nothing.
    void SetSettingsSource(IProxySettingsSource* source) { source_ = source; }
    // The drive's settings store: where a proxy that worked is saved, and
    // what decides the repeat prompt and the administrator's proxy.
    void SetPropertyBag(PropertyBagHddV2* bag) { bag_ = bag; }

    // Copy the application's device (system) record into the device (system)
    // set when the record is set. GUI thread.
    void LoadDeviceProxySettings();
    void LoadSystemProxySettings();
    // The system set becomes the device proxy on the drive (PROXY_SETTINGS,
    // PROXY_SOURCE "USER") and is read back. GUI thread.
    void SaveProxySettingsToDevice();
    // The proxy dialog; on OK its fields become the system set. GUI thread.
    void ShowProxyLoginDlg(bool authenticationRequired);

    // The prompt was shown once in this process (tests start over with false).
    static bool WasAskedInProcess();
    static void ResetAskedInProcess();

    // IProxyManager; any thread.
    void LoadProxySettings() override;
    void SaveProxySettings() override;
    void SetAddress(const std::string& address, bool device) override;
    void SetType(int type, bool device) override;
    void SetUser(const std::string& user, bool device) override;
    void SetPassword(const std::string& password, bool device) override;
    void OnConnectionFailed(bool askFirst, bool authenticationRequired) override;
    std::string GetAddress(bool device) override;
    int GetType(bool device) override;
    std::string GetUser(bool device) override;
    std::string GetPassword(bool device) override;
    bool IsDeviceSet() override;
    bool IsSystemSet() override;
    void MarkDeviceSet() override;
    void MarkSystemSet() override;
    bool GetAsked() override;
    void ClearAsked() override;
    bool IsProxySetFromUTLX() override;

signals:
    void LoadProxySettingsCallback_SI();
    void SaveProxySettingsCallback_SI();

private slots:
    void LoadProxySettingsCallback_SL();
    void SaveProxySettingsCallback_SL();

private:
    ProxySet& Set(bool device) { return device ? deviceSet_ : systemSet_; }

    bool IsFirstSetupOfManagedDrive();

    IProxySettingsSource* source_ = nullptr;
    PropertyBagHddV2* bag_ = nullptr;
    // HTTP clients read the sets on their threads while the GUI thread refreshes them.
    std::mutex mutex_;
    ProxySet deviceSet_;
    ProxySet systemSet_;
    bool deviceSetFlag_ = false;
    bool systemSetFlag_ = false;
    bool repeatPrompt_ = false;
    bool reread_ = false;
};
