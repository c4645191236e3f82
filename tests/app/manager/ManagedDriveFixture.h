// The application on a simulated drive managed by the loopback management
// server: remote management switched on and registered, actions queued on
// the server and run by a ping on the GUI thread, the drive's settings read
// back through a store opened afresh.
#pragma once

#include "ApplicationTestSupport.h"
#include "ManagementServer.h"
#include "TestCertificates.h"
#include "device/PropertyBagHddV2.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "platform/HostIdentity.h"
#include "remote/HtmlClient.h"
#include "remote/OnlineSecurityServices.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/CMessageBoxDlg.h"

#include <string>
#include <vector>

namespace tbmtest
{

// A host with one plain adapter (10.1.2.3, AA:BB:CC:DD:EE:01) in a workgroup.
class ManagedHostIdentity : public platform::HostIdentity
{
public:
    std::vector<platform::NetworkAdapter> adapters() override
    {
        return {{"lo", true, "", {"127.0.0.1"}}, {"eth0", false, "AA:BB:CC:DD:EE:01", {"10.1.2.3"}}};
    }
    bool computerName(platform::ComputerNameType, std::string& out) override
    {
        out = "TESTHOST";
        return true;
    }
    platform::JoinState joinState(std::string& name) override
    {
        name = "WORKGROUP";
        return platform::JoinState::Workgroup;
    }
};

template <typename App = CTovarelBastynManagerApp> class ManagedDriveFixture : public ApplicationFixture<App>
{
protected:
    using Base = ApplicationFixture<App>;

    static const TestCertificates& Certs()
    {
        static const TestCertificates certificates;
        return certificates;
    }

    void SetUp() override
    {
        Base::SetUp();
        saved = HtmlClient::GetDeployment();
        server = std::make_unique<ManagementServer>(Certs().ServerCert(), Certs().ServerKey(),
                                                    Certs().CaFile(), Certs().CaKey());
        HtmlClient::Deployment deployment = saved;
        deployment.extraCaFile = Certs().CaFile();
        deployment.managementHost = server->Address();
        HtmlClient::SetDeployment(deployment);
        OnlineSecurityServices::ResetCertificateRecovery();
        CTovarelBastynManagerApp::ResetAfterPingHook();
    }

    void TearDown() override
    {
        if (this->app && this->app->GetOnlineSecurityServices())
            this->app->GetOnlineSecurityServices()->Stop();
        this->destroyApp();
        server.reset();
        HtmlClient::SetDeployment(saved);
        Base::TearDown();
    }

    PropertyBagHddV2& Bag() { return *this->app->GetPropertyBag(); }
    OnlineSecurityServices& Worker() { return *this->app->GetOnlineSecurityServices(); }

    // The application on the plugged drive as the start-up selects it, with
    // remote management switched on for the test server and a certificate
    // of the server stored; no worker yet.
    void Prepare(const QStringList& switches = {})
    {
        this->makeApp(switches);
        this->openDrive("TBAPPTEST001");
        std::vector<std::string> names;
        DeviceWrapper::Instance()->GetDeviceNames(names);
        DWStatusPtr selected = DeviceWrapper::Instance()->SetActiveDevice('D');
        ASSERT_TRUE(selected && selected->IsOk());
        ASSERT_EQ(Bag().SetStringProperty(TRMC_URL, QString::fromStdString(server->Address()).toStdWString()),
                  S_OK);
        ASSERT_EQ(Bag().SetStringProperty(OSS_ENABLED, L"true"), S_OK);
        ASSERT_EQ(Bag().SetStringProperty(OSS_SOURCE, L"USER"), S_OK);
        const std::string bytes = server->Issue("TBAPPTEST001", "2468");
        ASSERT_EQ(Bag().SetProperty(OSS_CERT, static_cast<std::uint32_t>(bytes.size()), bytes.data()), S_OK);
        ASSERT_EQ(Bag().SetStringProperty(OSS_CERT_PASS, L"2468"), S_OK);
    }

    // Prepare, and the worker made as the start-up makes it.
    void Start()
    {
        Prepare();
        ASSERT_TRUE(this->app->CreateOssWorker());
    }

    // Queues the action and runs one ping: its handler runs on this (the GUI)
    // thread. The acknowledgement "<uniqueId>:<code>", empty when none came.
    std::string RunAction(int id, const std::string& uniqueId, const std::string& message,
                          const std::vector<std::string>& parameters)
    {
        ManagementServer::Action action;
        action.id = id;
        action.uniqueId = uniqueId;
        action.message = message;
        action.parameters = parameters;
        action.once = true;
        server->Enqueue(action);
        Worker().GetPing();
        for (const std::string& entry : server->Acknowledged())
            if (entry.rfind(uniqueId + ":", 0) == 0)
                return entry;
        return std::string();
    }

    // The setting as the drive holds it now; "<not set>" when it has none.
    static std::wstring Stored(int index)
    {
        PropertyBagHddV2 fresh;
        if (fresh.Init(DeviceWrapper::Instance(), nullptr) != S_OK)
            return L"<no store>";
        std::wstring text;
        const HRESULT read = fresh.GetStringProperty(index, text);
        return read == E_PROP_NOT_SET ? L"<not set>" : SUCCEEDED(read) ? text : L"<unreadable>";
    }

    // The texts of the boxes answered since the last call.
    static QStringList BoxTexts()
    {
        QStringList texts;
        for (const MessageBoxRequest& box : CMessageBoxDlg::TakeAnsweredRequests())
            texts << box.text;
        return texts;
    }

    std::vector<std::string> Operations() const
    {
        std::vector<std::string> names;
        for (const auto& call : server->Journal())
            names.push_back(call.operation.empty() ? call.path : call.operation);
        return names;
    }

    HtmlClient::Deployment saved;
    std::unique_ptr<ManagementServer> server;
    ScopedService<platform::HostIdentity, ManagedHostIdentity> host{std::make_shared<ManagedHostIdentity>()};
};

} // namespace tbmtest
