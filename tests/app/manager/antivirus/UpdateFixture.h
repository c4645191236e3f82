// A loopback update server with its own certificates for one test, the HTTP
// client pointed at it, a manual clock, and helpers to read a database folder.
#pragma once

#include "HtmlClient.h"
#include "TestCertificates.h"
#include "UpdateTestServer.h"

#include <platform/Clock.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace avtest
{

// Swaps the process-wide HTTP client settings and clock for each test built on UpdateServerTest.
// SetUp saves the current deployment, starts a fresh server from the shared certificates and
// installs a copy of the deployment whose CA file and storage address lead to that server;
// TearDown puts deployment and clock back. The certificates are made at first use and serve every
// later call. The two file helpers need no fixture: one snapshots a folder, the other plants a
// file.
inline const tbmtest::TestCertificates& Certificates()
{
    static const tbmtest::TestCertificates certificates;
    return certificates;
}

// Every file below `folder` by its name relative to it.
inline tbmtest::UpdateFileSet ReadFolder(const QString& folder)
{
    // Keys hold no trace of the folder itself: folder/sub/a.bin becomes sub/a.bin. A file that
    // cannot be opened appears with empty content instead of being left out.
    tbmtest::UpdateFileSet files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files[QDir(folder).relativeFilePath(path).toStdString()] = file.readAll().toStdString();
    }
    return files;
}

inline void WriteText(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // ASSERT_TRUE returns from this helper alone: a failed open marks the test as failed, but the
    // caller runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

class UpdateServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = HtmlClient::GetDeployment();
        server = std::make_unique<tbmtest::UpdateTestServer>(Certificates().ServerCert(),
                                                             Certificates().ServerKey());
        // Copied from the saved state so that the fields not set below keep their values.
        HtmlClient::Deployment deployment = saved;
        deployment.extraCaFile = Certificates().CaFile();
        deployment.storageAuthUrl = server->StorageAuthUrl();
        deployment.storageHeader1.clear();
        deployment.storageHeader2.clear();
        deployment.cdnBase[0].clear();
        deployment.cdnBase[1].clear();
        HtmlClient::SetDeployment(deployment);
        HtmlClient::SetProxyManagerCallback(nullptr);
        HtmlClient::SetDownloadHeader(std::string());
        previousClock = platform::Clock::install(clock);
    }
    void TearDown() override
    {
        // The server goes first, while the settings that name it are still in force.
        server.reset();
        platform::Clock::install(previousClock);
        HtmlClient::SetDeployment(saved);
        HtmlClient::SetDownloadHeader(std::string());
    }

    // The database GETs of the log: the paths' file names.
    int CountRequests(const std::string& method, const std::string& pathPart) const
    {
        // The path matches when it contains pathPart anywhere, so a short part also counts longer
        // names, and an empty one counts each request of that method.
        int count = 0;
        for (const auto& entry : server->Log())
            if (entry.method == method && entry.path.find(pathPart) != std::string::npos)
                ++count;
        return count;
    }

    HtmlClient::Deployment saved;
    std::unique_ptr<tbmtest::UpdateTestServer> server;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(2000);
    std::shared_ptr<platform::Clock> previousClock;
};

} // namespace avtest
