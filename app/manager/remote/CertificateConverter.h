// Turns the drive's PKCS#12 client certificate into the PEM file the HTTP
// client hands to the transfer library: every private key encrypted under the
// certificate's password, every X.509 certificate, in the file's order.
#pragma once

#include <string>

class CertificateConverter
{
public:
    CertificateConverter();
    ~CertificateConverter();
    CertificateConverter(const CertificateConverter&) = delete;
    CertificateConverter& operator=(const CertificateConverter&) = delete;

    // Sets the output cipher (DES-EDE3-CBC) and makes sure the algorithms of
    // older files are available. Changes no state other threads rely on.
    void Init();
    // 0 on success, 1 on failure. The PEM file lies beside the PKCS#12 file
    // with the extension ".pem"; it is made readable by the user only, never
    // through an existing file or link, replacing an old one, and removed
    // again when the conversion fails. A PKCS#12 file that really holds PEM
    // text is moved to the PEM name.
    int ConvertP12ToPem(const std::wstring& p12Path, const std::wstring& password, std::wstring& pemPath);
    // Drops this thread's OpenSSL errors left by the conversion.
    void Cleanup();
    // What the last conversion reported (OpenSSL's errors, warnings); never
    // holds a password.
    const std::string& Diagnostics() const { return diagnostics_; }

    // A certificate's begin and end line followed by a private key's.
    static bool IsPemCertificateFile(const std::string& path);
    static bool IsPemCertificateText(const std::string& text);
    // The conversion in memory: 0 and `pem` filled, or 1.
    static int ConvertBytes(const std::string& p12, const std::string& password, std::string& pem,
                            std::string* diagnostics = nullptr);
    // Writes a new file readable by the user only; an old file or link of
    // that name is removed first, never written through.
    static bool WritePrivateFile(const std::string& path, const std::string& data);
    // The PEM file's name for a PKCS#12 path: cut at the last "." and ".pem" appended.
    static std::string PemPathFor(const std::string& p12Path);

private:
    bool initialised_ = false;
    std::string diagnostics_;
};
