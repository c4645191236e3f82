// The remote-management worker's figures beside references measured in the
// same run, by hand: <build>/bin/oss_bench [pings]
//   - a ping exchange with one acknowledged message action, against a plain
//     libcurl loop in this process sending the same Ping and Acknowledge with
//     the same certificate, a new connection per request as the worker makes;
//   - writes to the drive's hidden area per ping after the first;
//   - the certificate's conversion against OpenSSL's PKCS#12 calls on the
//     same file, both writing a PEM file with the key under the same cipher.
// Both sides are set up before any clock starts (the secure connection and
// its PEM file, OpenSSL's algorithms); the figures are medians of rounds
// in which the two sides take turns.
#include "BenchRounds.h"
#include "CertificateConverter.h"
#include "HtmlClient.h"
#include "ManagementServer.h"
#include "OnlineSecurityServices.h"
#include "PropertyBagHddV2.h"
#include "RecordingSink.h"
#include "StoreTestSupport.h"
#include "TestCertificates.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{
const char kEnvelopeHead[] = "<?xml version=\"1.0\" ?><soap:Envelope "
                             "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>";
const char kEnvelopeTail[] = "</soap:Body></soap:Envelope>";

size_t Keep(char* data, size_t size, size_t count, void* sink)
{
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

// One POST on a handle of its own, as a plain libcurl program makes it.
bool Post(const std::string& url, const std::string& pem, const std::string& password, const std::string& ca,
          const std::string& body)
{
    CURL* handle = curl_easy_init();
    if (!handle)
        return false;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/soap+xml; charset=utf-8");
    std::string reply;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(handle, CURLOPT_SSLCERT, pem.c_str());
    curl_easy_setopt(handle, CURLOPT_SSLCERTTYPE, "PEM");
    curl_easy_setopt(handle, CURLOPT_KEYPASSWD, password.c_str());
    curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Keep);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    long status = 0;
    const bool ok = curl_easy_perform(handle) == CURLE_OK &&
                    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200 &&
                    !reply.empty();
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    return ok;
}

// The file read, parsed and written out as PEM with OpenSSL's own calls.
bool OpenSslConvert(const std::string& p12Path, const std::string& pemPath, const std::string& password)
{
    BIO* in = BIO_new_file(p12Path.c_str(), "rb");
    PKCS12* p12 = in ? d2i_PKCS12_bio(in, nullptr) : nullptr;
    BIO_free(in);
    if (!p12)
        return false;
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* chain = nullptr;
    bool ok = PKCS12_parse(p12, password.c_str(), &key, &certificate, &chain) == 1;
    PKCS12_free(p12);
    BIO* out = BIO_new(BIO_s_mem());
    if (ok && out)
    {
        ok = PEM_write_bio_PrivateKey(out, key, EVP_des_ede3_cbc(), nullptr, 0, nullptr,
                                      const_cast<char*>(password.c_str())) == 1 &&
             PEM_write_bio_X509(out, certificate) == 1;
        for (int i = 0; ok && i < sk_X509_num(chain); ++i)
            ok = PEM_write_bio_X509(out, sk_X509_value(chain, i)) == 1;
    }
    if (ok)
    {
        char* data = nullptr;
        const long size = BIO_get_mem_data(out, &data);
        ::unlink(pemPath.c_str());
        const int fd = ::open(pemPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        ok = fd >= 0 && ::write(fd, data, static_cast<size_t>(size)) == size;
        if (fd >= 0)
            ::close(fd);
    }
    BIO_free(out);
    EVP_PKEY_free(key);
    X509_free(certificate);
    sk_X509_pop_free(chain, X509_free);
    return ok;
}

// The ratio, its goal, and whether the goal was met.
void Judge(const char* what, double ratio, double goal)
{
    std::printf("  ratio     %8.2f (goal %.1f at most)%s\n", ratio, goal,
                ratio > goal ? "  GOAL MISSED" : "");
    if (ratio > goal)
        std::fprintf(stderr, "%s: the goal of %.1f is missed (%.2f)\n", what, goal, ratio);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pings = argc > 1 ? std::max(2, std::atoi(argv[1])) : 50;
    QTemporaryDir folder;
    tbmtest::TestCertificates certificates;
    tbmtest::ManagementServer server(certificates.ServerCert(), certificates.ServerKey(),
                                     certificates.CaFile(), certificates.CaKey());
    HtmlClient::Deployment deployment = HtmlClient::GetDeployment();
    deployment.extraCaFile = certificates.CaFile();
    deployment.managementHost = server.Address();
    HtmlClient::SetDeployment(deployment);

    storetest::BoundFake bound(storetest::ErasedFlash());
    PropertyBagHddV2 bag;
    if (bag.Init(&bound.proxy, nullptr) != S_OK)
        return 1;
    const std::string p12 = server.Issue("bench-drive", "4321");
    bag.SetStringProperty(TRMC_URL, QString::fromStdString(server.Address()).toStdWString());
    bag.SetStringProperty(OSS_ENABLED, L"true");
    bag.SetStringProperty(OSS_SOURCE, L"USER");
    bag.SetProperty(OSS_CERT, static_cast<std::uint32_t>(p12.size()), p12.data());
    bag.SetStringProperty(OSS_CERT_PASS, L"4321");

    RecordingSink sink;
    OnlineSecurityServices oss;
    oss.Initialize(&bag, false);
    oss.SetSecureConnectionParams(folder.filePath(QStringLiteral("cer.p12")).toStdWString(), &sink);
    if (oss.InitializeSecureConnection() != S_OK)
    {
        std::fprintf(stderr, "no secure connection\n");
        return 1;
    }
    // The reference's fixture: the worker's PEM file, the test CA, the URL.
    const std::string url = "https://" + server.Address() + "/ws/webservice.php";
    const std::string pem = QString::fromStdWString(oss.GetCertificateFile()).toStdString();
    const std::string ca = certificates.CaFile();
    const std::string ping = std::string(kEnvelopeHead) + "<m:Ping></m:Ping>" + kEnvelopeTail;

    // Each round: one message action queued, then the exchange that fetches
    // and acknowledges it; the two sides take turns.
    int round = 0;
    auto enqueue = [&](const std::string& id)
    {
        tbmtest::ManagementServer::Action action;
        action.id = 4;
        action.uniqueId = id;
        action.message = "message";
        server.Enqueue(action);
    };
    std::uint64_t flushesAfterFirst = 0;
    double oursMs = 0, curlMs = 0;
    tbmtest::MedianPairMs(
        pings,
        [&]
        {
            enqueue("bench-" + std::to_string(round));
            const std::uint64_t flushes = bag.GetFlushCount();
            const bool ok = oss.GetPing() == S_OK;
            if (round > 0)
                flushesAfterFirst += bag.GetFlushCount() - flushes;
            return ok;
        },
        [&]
        {
            const std::string id = "curl-" + std::to_string(round++);
            enqueue(id);
            const std::string acknowledge = std::string(kEnvelopeHead) + "<m:Acknowledge><m:UniqueId>" + id +
                                            "</m:UniqueId><m:ErrorCode>0</m:ErrorCode></m:Acknowledge>" +
                                            kEnvelopeTail;
            return Post(url, pem, "4321", ca, ping) && Post(url, pem, "4321", ca, acknowledge);
        },
        oursMs, curlMs);
    if (server.Acknowledged().size() != static_cast<std::size_t>(2 * pings) || !server.Pending().empty())
    {
        std::fprintf(stderr, "not every action was acknowledged\n");
        return 1;
    }

    // The conversion: the same file in, a PEM file out, on both sides.
    const int conversions = 41;
    const QString p12Path = folder.filePath(QStringLiteral("bench.p12"));
    QFile file(p12Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(p12.data(), static_cast<qint64>(p12.size())) < 0)
        return 1;
    file.close();
    // Loads the algorithms of the test CA's files for both sides.
    CertificateConverter converter;
    converter.Init();
    const std::string opensslPem = folder.filePath(QStringLiteral("openssl.pem")).toStdString();
    double convertedMs = 0, opensslMs = 0;
    tbmtest::MedianPairMs(
        conversions,
        [&]
        {
            std::wstring out;
            return converter.ConvertP12ToPem(p12Path.toStdWString(), L"4321", out) == 0;
        },
        [&] { return OpenSslConvert(p12Path.toStdString(), opensslPem, "4321"); }, convertedMs, opensslMs);
    converter.Cleanup();

    std::printf("ping exchange (Ping + Acknowledge), median of %d rounds\n", pings);
    std::printf("  worker    %8.2f ms per exchange\n", oursMs);
    std::printf("  libcurl   %8.2f ms per exchange\n", curlMs);
    Judge("ping exchange", oursMs / curlMs, 1.5);
    const double writes = static_cast<double>(flushesAfterFirst) / (pings - 1);
    std::printf("hidden-area writes per ping after the first: %.2f (goal 0)%s\n", writes,
                writes > 0 ? "  GOAL MISSED" : "");
    std::printf("certificate conversion, median of %d rounds\n", conversions);
    std::printf("  converter %8.2f ms\n", convertedMs);
    std::printf("  OpenSSL   %8.2f ms\n", opensslMs);
    Judge("certificate conversion", convertedMs / opensslMs, 1.0);
    return 0;
}
