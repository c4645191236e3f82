// The updater's download beside the curl program with the same CA, by hand:
//   <build>/bin/liveupdate_bench [rounds]
// A 64 MiB updater and its signature from a loopback HTTPS server against curl
// fetching the updater alone; the two take turns going first. Prints the
// medians and fastest rounds, their ratio and the machine's load, and the
// ratio against curl's transfer without its fixed start-up.
#include "LiveUpdate.h"
#include "UpdateTestServer.h"
#include "remote/HtmlClient.h"
#include "remote/TestCertificates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double fastest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

std::string load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    // The one, five and fifteen minute averages.
    return file.readLine().split(' ').mid(0, 3).join(' ').toStdString();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const tbmtest::TestCertificates certificates;
    tbmtest::UpdateTestServer server(certificates.ServerCert(), certificates.ServerKey());
    HtmlClient::Deployment deployment = HtmlClient::GetDeployment();
    deployment.extraCaFile = certificates.CaFile();
    HtmlClient::SetDeployment(deployment);

    constexpr std::size_t kSize = 64u << 20;
    const std::string body(kSize, 'u');
    const std::string signature(64, 's');
    // The first matching prefix answers: the signature's route goes first.
    server.SetRoute("GET", "/liveupdate/TBMHUpdater.sig", 200, signature);
    server.SetRoute("GET", "/liveupdate/TBMHUpdater", 200, body);
    const std::string url = server.BaseUrl() + "/liveupdate/TBMHUpdater";

    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("TBMHUpdater"));
    const QString temporary = QString::fromStdWString(LiveUpdate::TemporaryPath(target.toStdWString()));
    const QString curlOut = folder.filePath(QStringLiteral("curl.out"));
    const std::string loadBefore = load();

    auto runOurs = [&]() -> double
    {
        LiveUpdate update;
        update.SetDownloadUrl(url);
        server.ClearLog();
        QElapsedTimer timer;
        timer.start();
        const HRESULT rc = update.Download(target.toStdWString());
        const double ms = timer.nsecsElapsed() / 1e6;
        // A round that fetched something else than the updater and its
        // signature measures nothing worth comparing.
        bool signatureFetched = false;
        for (const auto& entry : server.Log())
            if (entry.path == "/liveupdate/TBMHUpdater.sig" && entry.bytes == signature.size())
                signatureFetched = true;
        if (FAILED(rc) || QFileInfo(temporary).size() != qint64(kSize) || !signatureFetched)
        {
            std::fprintf(stderr, "the download failed or fetched the wrong thing (0x%08X)\n",
                         static_cast<unsigned>(rc));
            std::exit(1);
        }
        QFile::remove(temporary);
        return ms;
    };
    auto runCurl = [&](const std::string& address, qint64 size) -> double
    {
        QElapsedTimer timer;
        timer.start();
        const int code = QProcess::execute(QStringLiteral("curl"),
                                           {QStringLiteral("-s"), QStringLiteral("--cacert"),
                                            QString::fromStdString(certificates.CaFile()),
                                            QStringLiteral("-o"), curlOut, QString::fromStdString(address)});
        const double ms = timer.nsecsElapsed() / 1e6;
        if (code != 0 || QFileInfo(curlOut).size() != size)
        {
            std::fprintf(stderr, "curl failed: %d\n", code);
            std::exit(1);
        }
        QFile::remove(curlOut);
        return ms;
    };

    std::vector<double> ours, curl, curlStart;
    for (int round = 0; round < rounds; ++round)
    {
        if (round % 2 == 0)
        {
            ours.push_back(runOurs());
            curl.push_back(runCurl(url, kSize));
        }
        else
        {
            curl.push_back(runCurl(url, kSize));
            ours.push_back(runOurs());
        }
        // What curl spends beside the transfer: its start, the CA and the handshake.
        curlStart.push_back(runCurl(url + ".sig", qint64(signature.size())));
    }
    const double a = median(ours), b = median(curl);
    std::printf("64 MiB updater download, %d rounds: median %.1f ms, fastest %.1f ms; curl with the same CA: "
                "median %.1f ms, fastest %.1f ms\n",
                rounds, a, fastest(ours), b, fastest(curl));
    std::printf(
        "ratio of the medians %.2f, of the fastest %.2f (goal at most 1.3); load %s before, %s after\n",
        a / b, fastest(ours) / fastest(curl), loadBefore.c_str(), load().c_str());
    const double start = median(curlStart);
    std::printf("curl for the 64-byte signature alone: median %.1f ms; against curl's transfer without it: "
                "ratio %.2f\n",
                start, a / (b - start));
    return 0;
}
