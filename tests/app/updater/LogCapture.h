// The diagnostic log of a test process, switched on for good in that process
// and read back as support reads it (AES-256-ECB under the SHA-256 of the
// passphrase in UTF-16LE, deciphered with OpenSSL).
#pragma once

#include "CoreFakes.h"
#include "ErrorLogging.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>
#include <string>
#include <vector>

namespace updatertest
{

class LogCapture
{
public:
    LogCapture() : folders(std::make_shared<tbmtest::FakeKnownFolders>())
    {
        folders->folders[platform::KnownFolder::RoamingAppData] = appData.path().toStdString();
        InitLogCipher();
        ErrorLogging::Destroy();
    }
    ~LogCapture() { ErrorLogging::Destroy(); }

    QByteArray Text() const
    {
        ErrorLogging* log = ErrorLogging::GetInstance();
        if (!log)
            return QByteArray();
        QFile file(log->FilePath());
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray data = file.readAll();
        const std::string passphrase = TBM_LOG_PASSPHRASE;
        std::vector<unsigned char> utf16;
        for (char c : passphrase)
        {
            utf16.push_back(static_cast<unsigned char>(c));
            utf16.push_back(0);
        }
        unsigned char key[SHA256_DIGEST_LENGTH];
        SHA256(utf16.data(), utf16.size(), key);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        QByteArray plain(data.size() + 32, '\0');
        int n = 0;
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n,
                          reinterpret_cast<const unsigned char*>(data.constData()), data.size());
        EVP_CIPHER_CTX_free(ctx);
        plain.resize(n);
        return plain;
    }

private:
    QTemporaryDir appData;
    tbmtest::Installed<platform::KnownFolders, tbmtest::FakeKnownFolders> folders;
};

} // namespace updatertest
