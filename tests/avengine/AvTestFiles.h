// Signature folders and sample files the antivirus tests write themselves:
// a hash signature of a harmless file, a body signature, the standard test
// virus string, zips (plain, nested, encrypted) made with libzip, and tars.
#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>

#include <zip.h>

#include <algorithm>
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
inline const char* kTestVirusName = "Tbm.Test.Virus";

// The 68-byte anti-malware test file every scanner knows, put together here
// so that this source is not itself taken for it.
inline QByteArray TestVirus()
{
    return QByteArray("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
}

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
    const QByteArray virus = TestVirus();
    WriteFile(folder + "/main.hdb", md5 + ":" + QByteArray::number(kHashedBody.size()) + ":" + kHashName +
                                        "\n" +
                                        QCryptographicHash::hash(virus, QCryptographicHash::Md5).toHex() +
                                        ":" + QByteArray::number(virus.size()) + ":" + kTestVirusName + "\n");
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

// The names of a zip's members, those of members that are zips themselves as
// "outer/inner", sorted; empty when the bytes are no zip.
inline std::vector<std::string> ZipListing(const QByteArray& bytes)
{
    std::vector<std::string> names;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive)
    {
        if (source)
            zip_source_free(source);
        return names;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
    {
        const std::string name = zip_get_name(archive, i, 0);
        QByteArray member;
        if (zip_file_t* file = zip_fopen_index(archive, i, 0))
        {
            char chunk[4096];
            zip_int64_t n;
            while ((n = zip_fread(file, chunk, sizeof chunk)) > 0)
                member.append(chunk, static_cast<int>(n));
            zip_fclose(file);
        }
        const std::vector<std::string> inner = ZipListing(member);
        if (inner.empty())
            names.push_back(name);
        for (const std::string& innerName : inner)
            names.push_back(name + "/" + innerName);
    }
    zip_discard(archive);
    std::sort(names.begin(), names.end());
    return names;
}

// A ustar archive of (name, contents).
inline QByteArray MakeTar(const std::vector<std::pair<std::string, QByteArray>>& members)
{
    QByteArray tar;
    for (const auto& [name, data] : members)
    {
        QByteArray header(512, '\0');
        auto put = [&header](int at, const QByteArray& text) { header.replace(at, text.size(), text); };
        put(0, QByteArray::fromStdString(name));
        put(100, "0000644");
        put(108, "0000000");
        put(116, "0000000");
        put(124, QByteArray::number(data.size(), 8).rightJustified(11, '0'));
        put(136, "00000000000");
        put(156, "0");
        put(257, QByteArray("ustar\0"
                            "00",
                            8));
        put(148, QByteArray(8, ' '));
        unsigned sum = 0;
        for (char c : header)
            sum += static_cast<unsigned char>(c);
        put(148, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
        tar += header + data + QByteArray((512 - data.size() % 512) % 512, '\0');
    }
    return tar + QByteArray(1024, '\0');
}

} // namespace avtest
