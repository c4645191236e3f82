// Switches the diagnostic log on for a whole test process, into a temporary
// folder, and reads back what the program wrote, deciphered as support reads
// it. A binary that uses it links OpenSSL::Crypto, defines TBM_LOG_PASSPHRASE
// and registers it once:
//   static auto* const g_log = ::testing::AddGlobalTestEnvironment(new tbmtest::LogCapture);
#pragma once

#include "ErrorLogging.h"
#include "platform/KnownFolders.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>
#include <string>
#include <vector>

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
        ErrorLogging* log = ErrorLogging::GetInstance();
        if (!log)
            return QString();
        QFile file(log->FilePath());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        QByteArray plain = Decipher(file.readAll());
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

    static QByteArray Decipher(const QByteArray& data)
    {
        const std::string passphrase = TBM_LOG_PASSPHRASE;
        std::vector<unsigned char> utf16;
        for (char c : passphrase)
        {
            utf16.push_back(static_cast<unsigned char>(c));
            utf16.push_back(0);
        }
        unsigned char key[SHA256_DIGEST_LENGTH];
        SHA256(utf16.data(), utf16.size(), key);
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(context, EVP_aes_256_ecb(), nullptr, key, nullptr);
        EVP_CIPHER_CTX_set_padding(context, 0);
        QByteArray out(data.size() + 32, '\0');
        int n = 0, m = 0;
        EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &n,
                          reinterpret_cast<const unsigned char*>(data.constData()), data.size());
        EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + n, &m);
        EVP_CIPHER_CTX_free(context);
        out.resize(n + m);
        return out;
    }

    std::unique_ptr<QTemporaryDir> folder_;
    std::shared_ptr<platform::KnownFolders> previous_;
};

} // namespace tbmtest
