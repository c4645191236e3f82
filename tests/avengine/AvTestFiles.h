// Signature folders and sample files the antivirus tests write themselves:
// a hash signature of a harmless file, a body signature, zips (plain, nested,
// encrypted) made with libzip.
#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace avtest
{

// Harmless contents that the hash signature names.
inline const QByteArray kHashedBody = "This harmless text is listed by its hash in the test signatures.\n";
// Any file that holds this marker matches the body signature.
inline const QByteArray kBodyMarker = "TBM-TEST-BODY-MARKER-5f3a91c2";
inline const char* kHashName = "Tbm.Test.Hash";
inline const char* kBodyName = "Tbm.Test.Body";

inline bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// A signature folder: main.hdb (the hash), main.ndb (the body marker), and
// `extra` more body signatures to make the database larger.
inline void WriteSignatures(const QString& folder, int extra = 0)
{
    QDir().mkpath(folder);
    const QByteArray md5 = QCryptographicHash::hash(kHashedBody, QCryptographicHash::Md5).toHex();
    WriteFile(folder + "/main.hdb",
              md5 + ":" + QByteArray::number(kHashedBody.size()) + ":" + kHashName + "\n");
    QByteArray ndb = QByteArray(kBodyName) + ":0:*:" + kBodyMarker.toHex() + "\n";
    for (int i = 0; i < extra; ++i)
        ndb += "Tbm.Test.Extra" + QByteArray::number(i) +
               ":0:*:" + QByteArray("TBM-EXTRA-SIGNATURE-" + QByteArray::number(i * 7919)).toHex() + "\n";
    WriteFile(folder + "/main.ndb", ndb);
}

// A zip of (name, contents); a member given as another zip's bytes nests it.
inline QByteArray MakeZip(const std::vector<std::pair<std::string, QByteArray>>& members,
                          const char* password = nullptr)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, data] : members)
    {
        zip_source_t* source = zip_source_buffer(archive, data.constData(), data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        if (password)
            zip_file_set_encryption(archive, index, ZIP_EM_TRAD_PKWARE, password);
    }
    zip_close(archive);
    QByteArray bytes;
    if (zip_source_open(buffer) == 0)
    {
        char chunk[4096];
        zip_int64_t n;
        while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, static_cast<int>(n));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

} // namespace avtest
