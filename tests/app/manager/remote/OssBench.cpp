// The remote-management worker's figures beside references measured in the
// same run, by hand: <build>/bin/oss_bench [pings]
//   - a ping exchange with one acknowledged message action, against curl
//     sending the same Ping and Acknowledge with the same certificate;
//   - writes to the drive's hidden area per ping after the first;
//   - the certificate's conversion against openssl pkcs12 on the same file.
#include "CertificateConverter.h"
#include "HtmlClient.h"
#include "ManagementServer.h"
#include "OnlineSecurityServices.h"
#include "PropertyBagHddV2.h"
#include "RecordingSink.h"
#include "StoreTestSupport.h"
#include "TestCertificates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace
{
const char kEnvelopeHead[] = "<?xml version=\"1.0\" ?><soap:Envelope "
                             "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>";
const char kEnvelopeTail[] = "</soap:Body></soap:Envelope>";

bool Curl(const QString& url, const QString& pem, const QString& password, const QString& ca,
          const QByteArray& body)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {"-s", "-f", "-o", "/dev/null", "--cert", pem, "--pass", password, "--cacert", ca, "-H",
                "Content-Type: application/soap+xml; charset=utf-8", "--data-binary", "@-", url});
    curl.write(body);
    curl.closeWriteChannel();
    return curl.waitForFinished(60000) && curl.exitCode() == 0;
}

bool OpenSslConvert(const QString& p12, const QString& out)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {"pkcs12", "-in", p12, "-passin", "pass:4321", "-passout",
                                              "pass:4321", "-des3", "-out", out});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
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

    // The worker: one ping with one message action, acknowledged.
    std::uint64_t flushesAfterFirst = 0;
    QElapsedTimer timer;
    qint64 ours = 0;
    for (int i = 0; i < pings; ++i)
    {
        tbmtest::ManagementServer::Action action;
        action.id = 4;
        action.uniqueId = "bench-" + std::to_string(i);
        action.message = "message";
        server.Enqueue(action);
        const std::uint64_t flushes = bag.GetFlushCount();
        timer.start();
        if (oss.GetPing() != S_OK)
        {
            std::fprintf(stderr, "ping %d failed\n", i);
            return 1;
        }
        ours += timer.nsecsElapsed();
        if (i > 0)
            flushesAfterFirst += bag.GetFlushCount() - flushes;
    }
    if (server.Acknowledged().size() != static_cast<std::size_t>(pings))
    {
        std::fprintf(stderr, "not every action was acknowledged\n");
        return 1;
    }

    // curl: the same two requests with the same certificate.
    const QString url = QString::fromStdString("https://" + server.Address() + "/ws/webservice.php");
    const QString pem = QString::fromStdWString(oss.GetCertificateFile());
    const QByteArray ping = QByteArray(kEnvelopeHead) + "<m:Ping></m:Ping>" + kEnvelopeTail;
    qint64 reference = 0;
    for (int i = 0; i < pings; ++i)
    {
        const QByteArray acknowledge =
            QByteArray(kEnvelopeHead) + "<m:Acknowledge><m:UniqueId>curl-" + QByteArray::number(i) +
            "</m:UniqueId><m:ErrorCode>0</m:ErrorCode></m:Acknowledge>" + kEnvelopeTail;
        timer.start();
        if (!Curl(url, pem, QStringLiteral("4321"), QString::fromStdString(certificates.CaFile()), ping) ||
            !Curl(url, pem, QStringLiteral("4321"), QString::fromStdString(certificates.CaFile()),
                  acknowledge))
        {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        reference += timer.nsecsElapsed();
    }

    // The conversion, in memory and through files, beside openssl's.
    const int conversions = 20;
    const QString p12Path = folder.filePath(QStringLiteral("bench.p12"));
    QFile file(p12Path);
    file.open(QIODevice::WriteOnly);
    file.write(p12.data(), static_cast<qint64>(p12.size()));
    file.close();
    qint64 converted = 0;
    for (int i = 0; i < conversions; ++i)
    {
        CertificateConverter converter;
        converter.Init();
        std::wstring out;
        timer.start();
        if (converter.ConvertP12ToPem(p12Path.toStdWString(), L"4321", out) != 0)
            return 1;
        converted += timer.nsecsElapsed();
        converter.Cleanup();
    }
    qint64 openssl = 0;
    for (int i = 0; i < conversions; ++i)
    {
        timer.start();
        if (!OpenSslConvert(p12Path, folder.filePath(QStringLiteral("openssl.pem"))))
            return 1;
        openssl += timer.nsecsElapsed();
    }

    const double oursMs = ours / 1e6 / pings;
    const double curlMs = reference / 1e6 / pings;
    std::printf("ping exchange (Ping + Acknowledge), %d rounds\n", pings);
    std::printf("  worker  %8.2f ms per exchange\n", oursMs);
    std::printf("  curl    %8.2f ms per exchange\n", curlMs);
    std::printf("  ratio   %8.2f (goal 1.5 at most)\n", oursMs / curlMs);
    std::printf("hidden-area writes per ping after the first: %.2f (goal 0)\n",
                static_cast<double>(flushesAfterFirst) / (pings - 1));
    std::printf("certificate conversion, %d rounds\n", conversions);
    std::printf("  converter %8.2f ms\n", converted / 1e6 / conversions);
    std::printf("  openssl   %8.2f ms\n", openssl / 1e6 / conversions);
    std::printf("  ratio     %8.2f (goal 1 at most)\n", static_cast<double>(converted) / openssl);
    return 0;
}
