// Helpers the updater's format tests share: files in a temporary folder, an
// encrypted-file object with its password set, OpenSSL's command-line tool
// run without a shell, and little-endian field access.
#pragma once

#include "CryptFile.h"
#include "ICrypt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace updatertest
{

inline std::wstring W(const QString& text)
{
    return text.toStdWString();
}

// A file that cannot be opened and an empty file both give an empty array, so a test that must
// tell them apart has to check that the file exists.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Truncating drops a longer old file's tail, and a short write counts as failure as well as a
// failed open.
inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The standard fixes the generator's output, so one seed gives the same bytes on each run; each
// draw gives its low byte.
inline QByteArray RandomBytes(int size, unsigned seed = 7)
{
    std::mt19937 generator(seed);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Reading byte by byte makes alignment and host byte order irrelevant: 78 56 34 12 gives
// 0x12345678. The caller keeps `at` + 4 within the array.
inline std::uint32_t Get32(const QByteArray& bytes, int at)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at;
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

inline std::uint16_t Get16(const QByteArray& bytes, int at)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at;
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// The reverse of Get32, overwriting in place: 0x12345678 is stored as 78 56 34 12.
inline void Put32(QByteArray& bytes, int at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

inline void Put16(QByteArray& bytes, int at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// One reference of a new encrypted-file object, released at the end.
class Crypt
{
public:
    // An empty password is not set at all, which leaves a test free to use the object without one.
    // Failures are noted with EXPECT because ASSERT cannot return from a constructor.
    explicit Crypt(const QByteArray& password = QByteArray())
    {
        EXPECT_EQ(CreateCrypt(0, &crypt_), S_OK);
        if (!password.isEmpty())
        {
            EXPECT_EQ(SetPassword(password), S_OK);
        }
    }
    ~Crypt()
    {
        if (crypt_)
            crypt_->Release();
    }
    // A copy would release the same single reference a second time.
    Crypt(const Crypt&) = delete;
    Crypt& operator=(const Crypt&) = delete;

    HRESULT SetPassword(const QByteArray& password)
    {
        // The length goes over as 16 bits, so a password has to stay below 65536 bytes.
        return crypt_->SetPassword(reinterpret_cast<const std::uint8_t*>(password.constData()),
                                   static_cast<std::uint16_t>(password.size()));
    }
    HRESULT Encrypt(const QByteArray& plain, const QString& path)
    {
        return crypt_->EncryptBufferToFile(plain.constData(), static_cast<std::uint32_t>(plain.size()),
                                           W(path).c_str());
    }
    // The decrypted bytes; `handedOut` tells whether a buffer came back.
    HRESULT Decrypt(const QString& path, QByteArray& plain, bool* handedOut = nullptr)
    {
        std::uint8_t* buffer = nullptr;
        std::uint32_t size = 0;
        const HRESULT hr = crypt_->DecryptFileToBuffer(W(path).c_str(), &buffer, &size);
        // The bytes are copied before the buffer is freed below. A buffer of size 0 and no buffer
        // both leave `plain` empty; `handedOut` separates the two.
        plain =
            buffer ? QByteArray(reinterpret_cast<const char*>(buffer), static_cast<int>(size)) : QByteArray();
        if (handedOut)
            *handedOut = buffer != nullptr;
        // Ownership of the buffer passes to this method, whatever the result code; deleting null
        // does nothing.
        delete[] buffer;
        return hr;
    }
    ICrypt* operator->() const { return crypt_; }

private:
    ICrypt* crypt_ = nullptr;
};

// OpenSSL's command-line tool, started directly (no shell); its output, or
// a failed test when it did not end well.
inline QByteArray Openssl(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess process;
    process.start("openssl", arguments);
    if (!process.waitForStarted(30000))
    {
        ADD_FAILURE() << "openssl did not start";
        return QByteArray();
    }
    process.write(input);
    // Ends the tool's standard input; without it a command that reads to the end of input would
    // wait until the timeout.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    // The failure marks the test but does not stop it, and whatever output there is still goes
    // back.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << "openssl " << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

inline QByteArray Sha256(const QByteArray& data)
{
    return Openssl({"dgst", "-sha256", "-binary"}, data);
}

// AES-256-CBC without padding, as OpenSSL does it.
inline QByteArray AesCbc(bool encrypt, const QByteArray& key, const QByteArray& iv, const QByteArray& data)
{
    // With padding off the data must be a multiple of 16 bytes, and decryption keeps any padding
    // in its result. The tool takes key and IV as hex.
    return Openssl({"enc", encrypt ? "-e" : "-d", "-aes-256-cbc", "-nopad", "-K",
                    QString::fromLatin1(key.toHex()), "-iv", QString::fromLatin1(iv.toHex())},
                   data);
}

inline QByteArray HmacSha256(const QByteArray& key, const QByteArray& data)
{
    // The key goes as hex so that it may hold any byte, zero included.
    return Openssl({"dgst", "-sha256", "-mac", "HMAC", "-macopt",
                    "hexkey:" + QString::fromLatin1(key.toHex()), "-binary"},
                   data);
}

} // namespace updatertest
