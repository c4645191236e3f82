// The PKCS#12 to PEM conversion beside the openssl program: the same keys
// and certificates in the same order, keys encrypted with DES-EDE3-CBC under
// the certificate's password, and the PEM file's name, mode and replacement.
#include "CertificateConverter.h"

#include "CaseName.h"
#include "OssTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
// Compares what CertificateConverter writes with what the openssl program reads from the same
// file. ConversionTest copies test keys and certificates into a temporary folder, Export packs
// them into cer.p12 there, and each table entry is converted and read back both ways. Encrypted
// keys cannot be compared byte by byte, so PlainKey decrypts them first; certificates are compared
// block by block. ConverterFileTest reuses the folder and Export for cases about the files
// themselves.
QByteArray OpenSsl(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    openssl.write(input);
    // Commands such as pkey read standard input to its end and would wait without this.
    openssl.closeWriteChannel();
    // ASSERT macros need a void function. A failure is recorded here and the caller goes on with
    // whatever output there is.
    EXPECT_TRUE(openssl.waitForFinished(60000));
    EXPECT_EQ(openssl.exitCode(), 0) << arguments.join(' ').toStdString()
                                     << openssl.readAllStandardError().toStdString();
    return openssl.readAllStandardOutput();
}

// A missing file gives an empty array and records no failure, so callers have to check the
// content.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QList<QByteArray> Blocks(const QByteArray& pem, const char* label)
{
    QList<QByteArray> blocks;
    const QByteArray begin = QByteArray("-----BEGIN ") + label + "-----";
    const QByteArray end = QByteArray("-----END ") + label + "-----";
    // Blocks come in file order, and text between them, such as the attributes openssl prints, is
    // dropped. The label must match whole: "PRIVATE KEY" does not find an "ENCRYPTED PRIVATE KEY"
    // block. Each BEGIN line is expected to have its END line.
    for (int at = pem.indexOf(begin); at >= 0; at = pem.indexOf(begin, at + 1))
    {
        const int stop = pem.indexOf(end, at);
        blocks.append(pem.mid(at, stop + end.size() - at));
    }
    return blocks;
}

// The kinds of the PEM blocks in order, any private key as "KEY".
QStringList Labels(const QByteArray& pem)
{
    QStringList labels;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("-----BEGIN ([A-Z ]+)-----")).globalMatch(QString::fromLatin1(pem));
    while (it.hasNext())
    {
        const QString label = it.next().captured(1);
        // "ENCRYPTED PRIVATE KEY" and "PRIVATE KEY" both become KEY, so the converter's encrypted
        // output can be compared with a reference that openssl wrote unencrypted.
        labels << (label.endsWith(QLatin1String("PRIVATE KEY")) ? QStringLiteral("KEY") : label);
    }
    return labels;
}

// Any private key as openssl writes it without encryption, for comparison.
QByteArray PlainKey(const QByteArray& pem, const QString& passPhrase)
{
    // For a key that is not encrypted the pass phrase plays no part and may be empty. Both sides
    // of a comparison go through this command, which brings them into the same form.
    return OpenSsl({"pkey", "-passin", "pass:" + passPhrase}, pem);
}

struct ExportCase
{
    const char* name;
    // Extra arguments for the export; -legacy is needed again when openssl reads the file.
    QStringList options;
    const char* password;
};

// The file tests take entry 0 by its index and spell out its password, pw12, so that entry has to
// stay first.
const ExportCase kExports[] = {
    {"Default", {}, "pw12"},
    {"Legacy", {"-legacy"}, "pw12"},
    {"WithCaCertificate", {"-certfile", "ca.crt"}, "pw12"},
    {"EmptyPassword", {}, ""},
};

class ConversionTest : public ::testing::TestWithParam<ExportCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The tests work on copies, so the shared certificates stay as they are. The export uses
        // ca.crt only when an entry asks for it.
        for (const char* name : {"client.key", "client.crt", "ca.crt"})
            QFile::copy(QString::fromStdString(osstest::Certs().Path(name)), folder.filePath(name));
    }

    QString Export(const ExportCase& c)
    {
        const QString path = folder.filePath(QStringLiteral("cer.p12"));
        QStringList arguments{"pkcs12",   "-export",
                              "-inkey",   folder.filePath("client.key"),
                              "-in",      folder.filePath("client.crt"),
                              "-passout", QStringLiteral("pass:") + c.password,
                              "-out",     path};
        // The table can hold just the bare name ca.crt, because the folder is not known until the
        // test runs; here it becomes a full path.
        for (QString option : c.options)
            arguments << (option == "ca.crt" ? folder.filePath(option) : option);
        OpenSsl(arguments);
        return path;
    }

    QTemporaryDir folder;
};

TEST_P(ConversionTest, GivesTheKeysAndCertificatesOpensslGives)
{
    const ExportCase& c = GetParam();
    const QString p12 = Export(c);
    // -nodes leaves the reference key unencrypted.
    QStringList read{"pkcs12", "-in", p12, "-nodes", "-passin", QStringLiteral("pass:") + c.password};
    if (c.options.contains("-legacy"))
        read << "-legacy";
    const QByteArray reference = OpenSsl(read);

    CertificateConverter converter;
    converter.Init();
    std::wstring pemPath;
    ASSERT_EQ(converter.ConvertP12ToPem(p12.toStdWString(), QString(c.password).toStdWString(), pemPath), 0)
        << converter.Diagnostics();
    converter.Cleanup();
    EXPECT_EQ(QString::fromStdWString(pemPath), folder.filePath("cer.pem"));
    // The keyword struct is needed because stat is also the name of the function. The empty braces
    // set the fields to zero.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(QString::fromStdWString(pemPath)).constData(), &info), 0);
    // The mask drops the file type bits. The file holds a private key, so nobody but its owner may
    // read it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QByteArray ours = ReadAll(QString::fromStdWString(pemPath));
    EXPECT_EQ(Blocks(ours, "CERTIFICATE"), Blocks(reference, "CERTIFICATE"));
    const QList<QByteArray> keys = Blocks(ours, "ENCRYPTED PRIVATE KEY");
    // An ASSERT, because keys[0] is used next.
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(PlainKey(keys[0], c.password), PlainKey(Blocks(reference, "PRIVATE KEY").value(0), QString()));
    // PKCS#8 with DES-EDE3-CBC (OID 1.2.840.113549.3.7).
    const QByteArray der = QByteArray::fromBase64(keys[0].split('\n').mid(1, keys[0].count('\n') - 1).join());
    // In DER an object identifier is tag 06, a length, here 08, and its bytes. The data searched
    // is the Base64 between the BEGIN and END lines: a block with n line breaks has n + 1 lines,
    // of which the middle n - 1 are taken.
    EXPECT_TRUE(der.contains(QByteArray::fromHex("06082a864886f70d0307")));
    // Keys and certificates in the order the file holds them.
    EXPECT_EQ(Labels(ours), Labels(reference));
}

INSTANTIATE_TEST_SUITE_P(Exports, ConversionTest, ::testing::ValuesIn(kExports), tbmtest::CaseName());

// Derives from the parameterized fixture for its SetUp and Export alone. These are TEST_F tests
// without a parameter, so GetParam() must not be called in them.
class ConverterFileTest : public ConversionTest
{
};

TEST_F(ConverterFileTest, WrongPasswordFailsAndLeavesNoPemFile)
{
    const QString p12 = Export(kExports[0]);
    // An old output file stands in place first: after a failure it must be gone too, or it could
    // be taken for the result of this conversion.
    QFile stale(folder.filePath("cer.pem"));
    stale.open(QIODevice::WriteOnly);
    stale.write("old");
    stale.close();
    CertificateConverter converter;
    std::wstring pemPath;
    EXPECT_EQ(converter.ConvertP12ToPem(p12.toStdWString(), L"wrong", pemPath), 1);
    EXPECT_NE(converter.Diagnostics().find("Mac verify error"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("cer.pem")));
}

TEST_F(ConverterFileTest, StalePemFileAndLinksAreReplacedNotWrittenThrough)
{
    const QString p12 = Export(kExports[0]);
    const QString victim = folder.filePath("victim");
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(victim).open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(folder.filePath("cer.pem"))),
              0);
    CertificateConverter converter;
    std::wstring pemPath;
    ASSERT_EQ(converter.ConvertP12ToPem(p12.toStdWString(), L"pw12", pemPath), 0);
    // Still 0 bytes, so nothing was written through the link; cer.pem is now a file of its own.
    EXPECT_EQ(QFileInfo(victim).size(), 0);
    EXPECT_FALSE(QFileInfo(folder.filePath("cer.pem")).isSymLink());
    // Again over its own output.
    ASSERT_EQ(converter.ConvertP12ToPem(p12.toStdWString(), L"pw12", pemPath), 0);
    // Output appended to the first run's file would give two certificates here.
    EXPECT_EQ(Blocks(ReadAll(folder.filePath("cer.pem")), "CERTIFICATE").size(), 1);
}

TEST_F(ConverterFileTest, PemTextInTheP12FileIsMovedWhenTheCertificateComesFirst)
{
    const QByteArray certificate = ReadAll(folder.filePath("client.crt"));
    const QByteArray key = ReadAll(folder.filePath("client.key"));
    const QString p12 = folder.filePath("cer.p12");
    CertificateConverter converter;
    std::wstring pemPath;

    QFile file(p12);
    file.open(QIODevice::WriteOnly);
    // With the key in front the text is not recognised as a PEM certificate, and as it is no
    // PKCS#12 data either, the conversion fails.
    file.write(key + certificate);
    file.close();
    EXPECT_FALSE(CertificateConverter::IsPemCertificateFile(p12.toStdString()));
    EXPECT_EQ(converter.ConvertP12ToPem(p12.toStdWString(), L"", pemPath), 1);

    // Opening with WriteOnly empties the file, so the key-first text is gone.
    file.open(QIODevice::WriteOnly);
    file.write(certificate + key);
    file.close();
    QFile stale(folder.filePath("cer.pem"));
    stale.open(QIODevice::WriteOnly);
    stale.write("old");
    stale.close();
    EXPECT_TRUE(CertificateConverter::IsPemCertificateFile(p12.toStdString()));
    ASSERT_EQ(converter.ConvertP12ToPem(p12.toStdWString(), L"", pemPath), 0);
    // The text arrives byte for byte, in place of the stale file, and the check after this one
    // shows that the source is gone.
    EXPECT_EQ(ReadAll(folder.filePath("cer.pem")), certificate + key);
    EXPECT_FALSE(QFileInfo::exists(p12));
}

TEST_F(ConverterFileTest, DamagedFilesFail)
{
    const QByteArray good = ReadAll(Export(kExports[0]));
    // Empty data, plain text and the first half of a valid file.
    for (const QByteArray& bad : {QByteArray(), QByteArray("not a certificate"), good.left(good.size() / 2)})
    {
        // Declared inside the loop, so each input starts with an empty string and the check below
        // speaks for that input alone.
        std::string pem;
        std::string report;
        EXPECT_EQ(CertificateConverter::ConvertBytes(bad.toStdString(), "pw12", pem, &report), 1);
        EXPECT_TRUE(pem.empty());
    }
}

TEST(CertificateConverterNames, PemFileNameReplacesTheLastExtension)
{
    EXPECT_EQ(CertificateConverter::PemPathFor("/tmp/TBMH-1/cer.p12"), "/tmp/TBMH-1/cer.pem");
    EXPECT_EQ(CertificateConverter::PemPathFor("cer"), "cer.pem");
    // The last dot counts even when it belongs to the folder: in "./cer" it is the first
    // character, so nothing is left in front of ".pem".
    EXPECT_EQ(CertificateConverter::PemPathFor("./cer"), ".pem");
}
} // namespace
