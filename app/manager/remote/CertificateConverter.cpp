// PKCS#12 to PEM with OpenSSL, as OpenSSL's own tool dumps a PKCS#12 file.
#include "CertificateConverter.h"

#include "Quor.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace
{
// Larger files are no certificate of ours.
constexpr std::size_t kMaxInput = 2u * 1024 * 1024;

// Files made by older tools encrypt with RC2 or 40-bit RC4, which OpenSSL 3
// keeps in its legacy provider. Loaded once for the process and kept; the
// default provider is loaded beside it, since loading one provider by name
// stops the default one from loading by itself.
void LoadLegacyAlgorithms()
{
    // Function-local statics tie both handles to the single run of the lambda. Threads that arrive
    // during that run wait in call_once, so no conversion starts with only one provider loaded.
    static std::once_flag once;
    static OSSL_PROVIDER* standard = nullptr;
    static OSSL_PROVIDER* legacy = nullptr;
    std::call_once(once,
                   []
                   {
                       standard = OSSL_PROVIDER_load(nullptr, "default");
                       legacy = OSSL_PROVIDER_load(nullptr, "legacy");
                       // A provider that cannot be loaded leaves its handle null and the program
                       // goes on without it. Its errors are dropped here, or they would turn up in
                       // the report of a later, unrelated conversion.
                       ERR_clear_error();
                       // Given back before OpenSSL's own clean-up at exit, which
                       // would otherwise drop the legacy module under its data.
                       std::atexit(
                           []
                           {
                               if (legacy)
                                   OSSL_PROVIDER_unload(legacy);
                               if (standard)
                                   OSSL_PROVIDER_unload(standard);
                           });
                   });
}

// Carrier for OpenSSL's untyped user pointer. It holds an address, not a copy, so the string must
// outlive every key write that uses it.
struct PassPhrase
{
    const std::string* text;
};

// Every pass phrase reaches OpenSSL through here, the empty one too: without
// a callback OpenSSL asks on the terminal and waits.
int PassPhraseCallback(char* buffer, int size, int, void* user)
{
    const std::string& text = *static_cast<PassPhrase*>(user)->text;
    // A phrase that does not fit is refused, never shortened, since a key encrypted under a cut
    // phrase could not be opened with the full one. A phrase of exactly `size` bytes still fits:
    // the length is returned, so no terminator is needed.
    if (size <= 0 || text.size() > static_cast<std::size_t>(size))
        return -1;
    std::memcpy(buffer, text.data(), text.size());
    return static_cast<int>(text.size());
}

// Printing also empties this thread's error queue, so an error reported once does not appear again
// in the next call.
void AppendErrors(BIO* diagnostics)
{
    ERR_print_errors(diagnostics);
}

struct BioDeleter
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// Walks a PKCS#12 structure down to its bags and appends each key and certificate to `out_` as
// PEM. A false result from any level ends the whole walk. The BIOs and both passwords are borrowed
// and must live as long as the object.
class Dumper
{
public:
    // The two passwords have different jobs: `password` with its length decrypts the input and may
    // be null, while `passPhrase` encrypts the keys written out and may be empty but always
    // exists.
    Dumper(BIO* out, BIO* diagnostics, const char* password, int passwordLength,
           const std::string& passPhrase)
        : out_(out), diagnostics_(diagnostics), password_(password),
          passwordLength_(passwordLength), passPhrase_{&passPhrase}
    {
    }

    bool DumpP12(PKCS12* p12)
    {
        STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12);
        if (!safes)
            return false;
        bool ok = true;
        for (int i = 0; ok && i < sk_PKCS7_num(safes); ++i)
        {
            PKCS7* safe = sk_PKCS7_value(safes, i);
            STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
            // Only plain and password-encrypted contents are read. Any other kind is skipped
            // without making the result false.
            const int type = OBJ_obj2nid(safe->type);
            if (type == NID_pkcs7_data)
                bags = PKCS12_unpack_p7data(safe);
            else if (type == NID_pkcs7_encrypted)
                bags = PKCS12_unpack_p7encdata(safe, password_, passwordLength_);
            else
                continue;
            // A null list means unpacking or decryption failed and stops the loop. Freeing it
            // afterwards is harmless, because OpenSSL's pop_free accepts null.
            ok = bags != nullptr && DumpBags(bags, 0);
            sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
        }
        sk_PKCS7_pop_free(safes, PKCS7_free);
        return ok;
    }

private:
    bool DumpBags(const STACK_OF(PKCS12_SAFEBAG) * bags, int depth)
    {
        for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i)
            if (!DumpBag(sk_PKCS12_SAFEBAG_value(bags, i), depth))
                return false;
        return true;
    }

    bool WriteKey(const PKCS8_PRIV_KEY_INFO* info)
    {
        EVP_PKEY* key = EVP_PKCS82PKEY(info);
        if (!key)
            return false;
        // With no phrase passed directly (null, 0), OpenSSL asks the callback for it. Keys that
        // lay unencrypted in the input therefore leave encrypted as well.
        const int written = PEM_write_bio_PrivateKey(out_, key, EVP_des_ede3_cbc(), nullptr, 0,
                                                     &PassPhraseCallback, &passPhrase_);
        EVP_PKEY_free(key);
        return written == 1;
    }

    // True means "carry on", which includes bags that are passed over. False is kept for failures
    // that must void the whole output.
    bool DumpBag(const PKCS12_SAFEBAG* bag, int depth)
    {
        switch (PKCS12_SAFEBAG_get_nid(bag))
        {
        case NID_keyBag:
            // A get0 accessor lends the key that the bag still owns, so nothing is freed here,
            // unlike the decrypted copy in the next case.
            return WriteKey(PKCS12_SAFEBAG_get0_p8inf(bag));
        case NID_pkcs8ShroudedKeyBag:
        {
            PKCS8_PRIV_KEY_INFO* info = PKCS12_decrypt_skey(bag, password_, passwordLength_);
            if (!info)
                return false;
            const bool ok = WriteKey(info);
            PKCS8_PRIV_KEY_INFO_free(info);
            return ok;
        }
        case NID_certBag:
        {
            // Certificates of another kind than X.509 are passed over silently.
            if (PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate)
                return true;
            // A get1 accessor hands over a certificate of our own, which has to be freed whether
            // or not the write succeeds.
            X509* certificate = PKCS12_SAFEBAG_get1_cert(bag);
            if (!certificate)
                return false;
            const int written = PEM_write_bio_X509(out_, certificate);
            X509_free(certificate);
            return written == 1;
        }
        case NID_safeContentsBag:
            // A file nesting its bags deeper than this is no certificate of ours.
            if (depth >= 8)
                return false;
            // Top-level bags have depth 0, so a container at depth 7 is still opened and its
            // content gets depth 8. A further container found there fails the conversion, which
            // bounds the recursion.
            return DumpBags(PKCS12_SAFEBAG_get0_safes(bag), depth + 1);
        default:
        {
            BIO_puts(diagnostics_, "Warning unsupported bag type: ");
            i2a_ASN1_OBJECT(diagnostics_, PKCS12_SAFEBAG_get0_type(bag));
            BIO_puts(diagnostics_, "\n");
            return true;
        }
        }
    }

    BIO* out_;
    BIO* diagnostics_;
    const char* password_;
    int passwordLength_;
    PassPhrase passPhrase_;
};

std::string BioText(BIO* bio)
{
    char* data = nullptr;
    // `data` points into the BIO's own buffer, so the text is copied out before the BIO is freed.
    // An empty BIO gives an empty string.
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

bool ReadFile(const std::string& path, std::string& data)
{
    // A symbolic link as the last path component makes the open fail.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    // The check uses the open descriptor, not the path, so it concerns the very file that is read
    // next. Directories, pipes and devices are refused.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return false;
    }
    data.clear();
    char buffer[1024];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
        // At most one block beyond the limit is read.
        if (data.size() > kMaxInput)
            break;
    }
    ::close(fd);
    return true;
}

// A new file readable by the user only; an old file or link of that name is
// removed first, never written through.
bool WriteNewFile(const std::string& path, const std::string& data)
{
    ::unlink(path.c_str());
    // O_EXCL makes the open fail if something takes the name again after the unlink. The mode
    // applies from creation on, so the key is at no moment readable by others.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < data.size())
    {
        // A write may take less than it was offered. If 4096 of 5000 bytes go out, the next round
        // offers the 904 bytes from offset 4096.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on close, so the file counts as written only
    // after this succeeds.
    if (::close(fd) != 0)
    {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

} // namespace

CertificateConverter::CertificateConverter() = default;

CertificateConverter::~CertificateConverter()
{
    Cleanup();
}

void CertificateConverter::Init()
{
    LoadLegacyAlgorithms();
    // The report is emptied here and not per conversion: conversions that follow one Init add to
    // the same text.
    diagnostics_.clear();
    initialised_ = true;
}

void CertificateConverter::Cleanup()
{
    // Only this thread's error queue: the transfer library may be using
    // OpenSSL on other threads right now.
    ERR_clear_error();
    // The next ConvertP12ToPem runs Init again. The report stays readable until then, and the
    // providers stay loaded.
    initialised_ = false;
}

bool CertificateConverter::WritePrivateFile(const std::string& path, const std::string& data)
{
    return WriteNewFile(path, data);
}

std::string CertificateConverter::PemPathFor(const std::string& p12Path)
{
    // "/a/client.v2.p12" becomes "/a/client.v2.pem". A path without any dot just gets the ending
    // appended.
    const std::size_t dot = p12Path.rfind('.');
    return (dot == std::string::npos ? p12Path : p12Path.substr(0, dot)) + ".pem";
}

bool CertificateConverter::IsPemCertificateText(const std::string& text)
{
    const std::size_t begin = text.find("-----BEGIN CERTIFICATE-----");
    if (begin == std::string::npos)
        return false;
    const std::size_t end = text.find("-----END CERTIFICATE-----", begin);
    if (end == std::string::npos)
        return false;
    // The tail shared by the begin and end lines of a key, whatever its type: "ENCRYPTED PRIVATE
    // KEY-----" and "RSA PRIVATE KEY-----" both match. The search starts behind the certificate,
    // so a key standing before it does not count.
    static const char kKey[] = "PRIVATE KEY-----";
    const std::size_t keyBegin = text.find(kKey, end);
    if (keyBegin == std::string::npos)
        return false;
    // A second match is required, so a key cut off before its end line is not accepted. `sizeof
    // kKey - 1` is 16, the text without its terminator, and moves the search past the first match.
    return text.find(kKey, keyBegin + sizeof kKey - 1) != std::string::npos;
}

bool CertificateConverter::IsPemCertificateFile(const std::string& path)
{
    std::string text;
    return ReadFile(path, text) && IsPemCertificateText(text);
}

int CertificateConverter::ConvertBytes(const std::string& p12Bytes, const std::string& password,
                                       std::string& pem, std::string* diagnostics)
{
    // Callers may use this static method without an object and so without Init.
    LoadLegacyAlgorithms();
    BioPtr report(BIO_new(BIO_s_mem()));
    // The BIO reads straight from `p12Bytes` without copying, so that string must stay unchanged
    // until the parse is done.
    BioPtr in(BIO_new_mem_buf(p12Bytes.data(), static_cast<int>(p12Bytes.size())));
    BioPtr out(BIO_new(BIO_s_mem()));
    int result = 1;
    PKCS12* p12 = in && out ? d2i_PKCS12_bio(in.get(), nullptr) : nullptr;
    if (!p12)
        AppendErrors(report.get());
    else
    {
        // As OpenSSL's tool does it: an empty password that the MAC accepts
        // as no password at all becomes no password.
        const char* macPassword = password.c_str();
        int macLength = static_cast<int>(password.size());
        bool verified = false;
        // PKCS#12 derives different keys from an absent password and an empty one. The absent form
        // is tried first, and the form that matches the MAC is then also used to decrypt the bags.
        if (password.empty() && PKCS12_verify_mac(p12, nullptr, 0))
        {
            macPassword = nullptr;
            macLength = 0;
            verified = true;
        }
        else
            verified = PKCS12_verify_mac(p12, password.c_str(), static_cast<int>(password.size())) == 1;
        if (!verified)
        {
            BIO_puts(report.get(), "Mac verify error: invalid password?\n");
            AppendErrors(report.get());
        }
        else
        {
            Dumper dumper(out.get(), report.get(), macPassword, macLength, password);
            if (dumper.DumpP12(p12))
            {
                result = 0;
                // `pem` is assigned only after every bag went through. On failure the caller's
                // string keeps its old content and the partial output goes with the BIO.
                pem = BioText(out.get());
            }
            else
            {
                BIO_puts(report.get(), "Error outputting keys and certificates\n");
                AppendErrors(report.get());
            }
        }
        PKCS12_free(p12);
    }
    if (diagnostics)
        *diagnostics = BioText(report.get());
    // Errors left by a first MAC attempt that was followed by a successful one are dropped here
    // and never reach the report.
    ERR_clear_error();
    return result;
}

int CertificateConverter::ConvertP12ToPem(const std::wstring& p12Path, const std::wstring& password,
                                          std::wstring& pemPath)
{
    if (!initialised_)
        Init();
    const std::string input = quor::WStringToStringOrUtf8(p12Path);
    const std::string output = PemPathFor(input);

    std::string data;
    if (!ReadFile(input, data))
    {
        diagnostics_ += "cannot open " + input + "\n";
        return 1;
    }
    // The content decides, not the file's extension. The password is not used on this path, and
    // the input file no longer exists under its old name afterwards.
    if (IsPemCertificateText(data))
    {
        // Already PEM: it takes the PEM name, replacing an old file there.
        if (::rename(input.c_str(), output.c_str()) != 0)
            return 1;
        ::chmod(output.c_str(), 0600);
        pemPath = quor::StringToWStringOrUtf8(output);
        return 0;
    }

    std::string pem;
    std::string report;
    int result = ConvertBytes(data, quor::WStringToStringOrUtf8(password), pem, &report);
    diagnostics_ += report;
    // Set before the outcome is known: after a failed conversion the caller holds the name of a
    // file that has been removed. If the input could not be read, `pemPath` is left as it was.
    pemPath = quor::StringToWStringOrUtf8(output);
    if (result == 0 && !WriteNewFile(output, pem))
    {
        diagnostics_ += "cannot write " + output + "\n";
        result = 1;
    }
    // Key material leaves memory as soon as it is on disk.
    OPENSSL_cleanse(pem.data(), pem.size());
    // This also takes away a PEM file from an earlier conversion, so a stale certificate is not
    // used after a failure.
    if (result != 0)
        ::unlink(output.c_str());
    return result;
}
