// An Ed25519 key pair made by the openssl program for the run, and its
// detached signatures: the second implementation of the live update's check.
#pragma once

#include "ManagerTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace tbmtest
{

// An Ed25519 key pair of the openssl program, and its signatures.
class SigningKey
{
public:
    explicit SigningKey(const QString& name)
    {
        if (!dir_.isValid())
            throw std::runtime_error("no folder for the key");
        key_ = dir_.filePath(name + ".pem");
        run({"genpkey", "-algorithm", "ed25519", "-out", key_});
        // The raw key is the last 32 bytes of its DER form.
        publicKey_ = run({"pkey", "-in", key_, "-pubout", "-outform", "DER"}).right(32);
    }
    QByteArray PublicKey() const { return publicKey_; }
    QByteArray Sign(const QByteArray& data) const
    {
        const QString in = dir_.filePath("data.bin");
        const QString out = dir_.filePath("data.sig");
        writeAll(in, data);
        run({"pkeyutl", "-sign", "-rawin", "-inkey", key_, "-in", in, "-out", out});
        return readAll(out);
    }

private:
    QByteArray run(const QStringList& arguments) const
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl " + arguments.join(' ').toStdString());
        return openssl.readAllStandardOutput();
    }

    QTemporaryDir dir_;
    QString key_;
    QByteArray publicKey_;
};

inline const SigningKey& TrustedKey()
{
    static const SigningKey key("trusted");
    return key;
}

inline const SigningKey& OtherKey()
{
    static const SigningKey key("other");
    return key;
}

} // namespace tbmtest
