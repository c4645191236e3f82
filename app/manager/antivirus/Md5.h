// The MD5 digest the signature-database update compares with the update
// list: 32 lower-case hexadecimal characters, high digit first.
#pragma once

#include <QCryptographicHash>
#include <QString>

#include <cstddef>

class Md5
{
public:
    Md5();

    void Init();
    void Update(const void* data, std::size_t size);
    QString Finish();

    static QString Digest(const void* data, std::size_t size);

private:
    QCryptographicHash hash_;
};

// The digest of a whole file (a program path); false, with `hash` empty, when
// it cannot be read.
bool FileMd5(const QString& path, QString& hash);
