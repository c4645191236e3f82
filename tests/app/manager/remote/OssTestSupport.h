// The remote-management worker in a test: a settings store on a fake drive,
// the management server on loopback with its CA trusted, the worker over
// both with a recording sink and a host whose answers the test sets.
#pragma once

#include "HtmlClient.h"
#include "IOssHost.h"
#include "ManagementServer.h"
#include "OnlineSecurityServices.h"
#include "PropertyBagHddV2.h"
#include "RecordingSink.h"
#include "StoreTestSupport.h"
#include "TestCertificates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace osstest
{

inline const tbmtest::TestCertificates& Certs()
{
    static const tbmtest::TestCertificates certificates;
    return certificates;
}

// Serves the GUI thread's events until `done` answers true or the time is up.
inline bool ServeUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class TestHost : public IOssHost
{
public:
    std::atomic<bool> closing{false};
    std::atomic<bool> offline{false};
    std::atomic<bool> lacksUserPassword{false};
    std::atomic<bool> masterPassword{true};
    std::atomic<int> ended{0};
    std::function<HRESULT()> firstExchange;
    // When set, the password question waits here until Release.
    std::atomic<bool> gate{false};
    std::atomic<bool> atGate{false};

    void Release()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        gate = false;
        changed_.notify_all();
    }

    bool OssIsClosing() override { return closing; }
    bool OssIsOffline() override { return offline; }
    bool OssPopupsSuppressed() override { return false; }
    HRESULT OssFirstExchange() override { return firstExchange ? firstExchange() : E_FAIL; }
    bool OssLacksUserPassword() override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        atGate = gate.load();
        changed_.wait(lock, [this] { return !gate; });
        return lacksUserPassword;
    }
    bool OssHasMasterPassword() override { return masterPassword; }
    void OssEndApplication() override { ++ended; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

class OssFixture : public ::testing::Test
{
protected:
    static constexpr const char* kPassword = "4321";

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        saved = HtmlClient::GetDeployment();
        server = std::make_unique<tbmtest::ManagementServer>(Certs().ServerCert(), Certs().ServerKey(),
                                                             Certs().CaFile(), Certs().CaKey());
        HtmlClient::Deployment deployment = saved;
        deployment.extraCaFile = Certs().CaFile();
        deployment.managementHost = server->Address();
        HtmlClient::SetDeployment(deployment);
        bound = std::make_unique<storetest::BoundFake>(storetest::ErasedFlash());
        ASSERT_EQ(bag.Init(&bound->proxy, nullptr), S_OK);
        OnlineSecurityServices::ResetCertificateRecovery();
        host.firstExchange = [this] { return oss->GetPing(); };
    }

    void TearDown() override
    {
        if (oss)
            oss->Stop();
        oss.reset();
        server.reset();
        HtmlClient::SetDeployment(saved);
        HtmlClient::SetClosingCallback(nullptr);
    }

    // Remote management switched on for this server; with `registered` a
    // certificate of the server's CA is stored too.
    void Configure(bool registered)
    {
        ASSERT_EQ(bag.SetStringProperty(TRMC_URL, QString::fromStdString(server->Address()).toStdWString()),
                  S_OK);
        ASSERT_EQ(bag.SetStringProperty(OSS_ENABLED, L"true"), S_OK);
        ASSERT_EQ(bag.SetStringProperty(OSS_SOURCE, L"USER"), S_OK);
        if (registered)
        {
            const std::string bytes = server->Issue("drive-under-test", kPassword);
            ASSERT_EQ(bag.SetProperty(OSS_CERT, static_cast<std::uint32_t>(bytes.size()), bytes.data()),
                      S_OK);
            ASSERT_EQ(bag.SetStringProperty(OSS_CERT_PASS, L"4321"), S_OK);
        }
        MakeWorker();
    }

    void MakeWorker()
    {
        oss = std::make_unique<OnlineSecurityServices>();
        oss->SetHost(&host);
        ASSERT_EQ(oss->Initialize(&bag, false), S_OK);
        oss->SetSecureConnectionParams(P12Path(), &sink);
    }

    std::wstring P12Path() const { return folder.filePath(QStringLiteral("cer.p12")).toStdWString(); }
    std::string PemPath() const { return folder.filePath(QStringLiteral("cer.pem")).toStdString(); }

    // Runs `work` on a thread of its own while the GUI thread serves the
    // hand-overs, as the setup wizard's job does.
    HRESULT OnJobThread(const std::function<HRESULT()>& work)
    {
        HRESULT result = E_UNEXPECTED;
        std::unique_ptr<QThread> job(QThread::create([&] { result = work(); }));
        job->start();
        EXPECT_TRUE(ServeUntil([&] { return job->isFinished(); }, 60000));
        job->wait();
        return result;
    }

    QTemporaryDir folder;
    HtmlClient::Deployment saved;
    std::unique_ptr<tbmtest::ManagementServer> server;
    std::unique_ptr<storetest::BoundFake> bound;
    PropertyBagHddV2 bag;
    RecordingSink sink;
    TestHost host;
    std::unique_ptr<OnlineSecurityServices> oss;
};

} // namespace osstest
