// The MD5 digest over Qt's implementation.
#include "Md5.h"

#include "AvFileOps.h"

// Feeds data of any length into Qt's MD5 and returns the digest as hexadecimal text, step by step,
// for one buffer, or for a file read whole into memory.
Md5::Md5() : hash_(QCryptographicHash::Md5) {}

void Md5::Init()
{
    hash_.reset();
}

void Md5::Update(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    // addData takes an int length; large blocks go in pieces.
    while (size > 0)
    {
        // A block of 2^30 + 5 bytes goes in as one piece of 2^30 and one of 5.
        const int piece = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
        hash_.addData(bytes, piece);
        bytes += piece;
        size -= static_cast<std::size_t>(piece);
    }
}

QString Md5::Finish()
{
    const QString text = QString::fromLatin1(hash_.result().toHex());
    // Leaves the object ready for the next digest without a call to Init.
    hash_.reset();
    return text;
}

QString Md5::Digest(const void* data, std::size_t size)
{
    Md5 md5;
    md5.Update(data, size);
    return md5.Finish();
}

bool FileMd5(const QString& path, QString& hash)
{
    hash.clear();
    QByteArray content;
    if (!ReadFileContents(path, content))
        return false;
    hash = Md5::Digest(content.constData(), static_cast<std::size_t>(content.size()));
    return true;
}
