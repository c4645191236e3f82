// Certificates made for one test run by the openssl program: a CA, a server
// certificate for 127.0.0.1, one for another host name, a client certificate
// of the CA (PEM with its key encrypted under a pass phrase) and one of a
// foreign CA.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>

namespace tbmtest
{

// Builds all files in its constructor and hands out only their paths. The order there matters: a
// CA must exist before it signs, and a certificate and its key before they are joined into a
// client PEM. A failing openssl call throws, so an object that exists has its complete set.
class TestCertificates
{
public:
    // Both client PEM files use this phrase; a test needs it to unlock their keys.
    static constexpr const char* kPassPhrase = "client-key-pass";

    TestCertificates()
    {
        if (!dir_.isValid())
            throw std::runtime_error("no folder for the certificates");
        MakeCa("ca");
        MakeCa("foreign-ca");
        MakeSigned("server", "ca", "127.0.0.1", "subjectAltName=IP:127.0.0.1");
        MakeSigned("otherhost", "ca", "other.example", "subjectAltName=DNS:other.example");
        MakeSigned("client", "ca", "drive-0001", "");
        MakeSigned("foreign", "foreign-ca", "drive-foreign", "");
        ClientPem("client");
        ClientPem("foreign");
    }

    // Only joins the name to the folder; it does not check that the file exists.
    std::string Path(const char* name) const
    {
        return dir_.filePath(QString::fromLatin1(name)).toStdString();
    }
    std::string CaFile() const { return Path("ca.crt"); }
    std::string CaKey() const { return Path("ca.key"); }
    std::string ServerCert() const { return Path("server.crt"); }
    std::string ServerKey() const { return Path("server.key"); }
    std::string OtherHostCert() const { return Path("otherhost.crt"); }
    std::string OtherHostKey() const { return Path("otherhost.key"); }
    // Certificate and encrypted key in one file.
    std::string ClientPem() const { return Path("client.pem"); }
    std::string ForeignPem() const { return Path("foreign.pem"); }

private:
    // Runs openssl inside the temporary folder, which lets the callers use bare file names.
    void Run(const QStringList& arguments)
    {
        QProcess openssl;
        openssl.setWorkingDirectory(dir_.path());
        // Puts error output into the same stream, so the exception below carries openssl's own
        // explanation.
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), arguments);
        // A program that cannot be started also ends here, as the wait then returns false.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl " + arguments.join(' ').toStdString() + ": " +
                                     openssl.readAll().toStdString());
    }

    // Makes a self-signed certificate. The key is left unencrypted so that MakeSigned can use it
    // without a prompt.
    void MakeCa(const QString& name)
    {
        Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             name + ".key", "-out", name + ".crt", "-days", "2", "-subj", "/CN=" + name});
    }

    // Works in two steps: a new key with a signing request, then a certificate issued by the CA.
    // The CA's files must already be in the folder.
    void MakeSigned(const QString& name, const QString& ca, const QString& commonName,
                    const QString& extension)
    {
        Run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             name + ".key", "-out", name + ".csr", "-subj", "/CN=" + commonName});
        // The serial option creates the CA's serial number file when the first certificate is
        // signed.
        QStringList sign{"x509",        "-req",   "-in",       name + ".csr",     "-CA",
                         ca + ".crt",   "-CAkey", ca + ".key", "-CAcreateserial", "-out",
                         name + ".crt", "-days",  "2"};
        // With an empty extension no file is written, and the certificate gets no alternative
        // name.
        if (!extension.isEmpty())
        {
            QFile ext(dir_.filePath(name + ".ext"));
            ext.open(QIODevice::WriteOnly);
            ext.write(extension.toUtf8() + "\n");
            // Flushes the buffered text to disk before openssl reads the file.
            ext.close();
            sign << "-extfile" << name + ".ext";
        }
        Run(sign);
    }

    // Encrypts the key into a separate file, then writes the certificate followed by that key into
    // one PEM. For "client" this reads client.crt and client.key and leaves client.enc.key and
    // client.pem.
    void ClientPem(const QString& name)
    {
        Run({"pkey", "-in", name + ".key", "-aes256", "-passout", QStringLiteral("pass:") + kPassPhrase,
             "-out", name + ".enc.key"});
        QFile out(dir_.filePath(name + ".pem"));
        QFile cert(dir_.filePath(name + ".crt"));
        QFile key(dir_.filePath(name + ".enc.key"));
        out.open(QIODevice::WriteOnly);
        cert.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        out.write(cert.readAll());
        out.write(key.readAll());
    }

    // The folder is deleted with this object, so it must outlive every server or client that still
    // opens the paths.
    QTemporaryDir dir_;
};

} // namespace tbmtest
