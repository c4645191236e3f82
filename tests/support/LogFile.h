// Reads back the diagnostic log a test process wrote, deciphered as support
// reads it (AES-256-ECB under the SHA-256 of the passphrase in UTF-16LE). A
// binary that uses it links OpenSSL::Crypto and defines TBM_LOG_PASSPHRASE.
#pragma once

#include "ErrorLogging.h"

#include <QByteArray>
#include <QFile>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <string>
#include <vector>

namespace tbmtest
{

inline QByteArray DecipherLog(const QByteArray& data)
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

// Everything the log file holds so far, deciphered, padding included; empty
// when the log is off or its file cannot be read.
inline QByteArray ReadLogFile()
{
    ErrorLogging* log = ErrorLogging::GetInstance();
    if (!log)
        return QByteArray();
    QFile file(log->FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return DecipherLog(file.readAll());
}

} // namespace tbmtest
