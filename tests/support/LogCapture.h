// Switches the diagnostic log on for a whole test process, into a temporary
// folder, and reads back what the program wrote, deciphered as support reads
// it. A binary that uses it links OpenSSL::Crypto, defines TBM_LOG_PASSPHRASE
// and registers it once:
//   static auto* const g_log = ::testing::AddGlobalTestEnvironment(new tbmtest::LogCapture);
#pragma once

#include "ErrorLogging.h"
#include "LogFile.h"
#include "platform/KnownFolders.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tbmtest
{

class LogCapture : public ::testing::Environment
{
public:
    void SetUp() override
    {
        folder_ = std::make_unique<QTemporaryDir>();
        auto folders = std::make_shared<Folders>();
        folders->root = folder_->path().toStdString();
        previous_ = platform::KnownFolders::install(folders);
        InitLogCipher();
        ErrorLogging::Destroy();
    }
    void TearDown() override
    {
        ErrorLogging::Destroy();
        platform::KnownFolders::install(previous_);
        folder_.reset();
    }

    // Everything the log file holds so far, deciphered, without the padding.
    static QString Text()
    {
        QByteArray plain = ReadLogFile();
        plain.replace('\0', QByteArray());
        return QString::fromUtf8(plain);
    }

private:
    class Folders : public platform::KnownFolders
    {
    public:
        std::string root;
        std::string path(platform::KnownFolder folder) override
        {
            return folder == platform::KnownFolder::RoamingAppData ? root : std::string();
        }
    };

    std::unique_ptr<QTemporaryDir> folder_;
    std::shared_ptr<platform::KnownFolders> previous_;
};

} // namespace tbmtest
