// The updater's download beside the curl program with the same CA, by hand:
//   <build>/bin/liveupdate_bench
// A 64 MiB updater from a loopback HTTPS server; prints the medians of five
// rounds and their ratio.
#include "LiveUpdate.h"
#include "UpdateTestServer.h"
#include "remote/HtmlClient.h"
#include "remote/TestCertificates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const tbmtest::TestCertificates certificates;
    tbmtest::UpdateTestServer server(certificates.ServerCert(), certificates.ServerKey());
    HtmlClient::Deployment deployment = HtmlClient::GetDeployment();
    deployment.extraCaFile = certificates.CaFile();
    HtmlClient::SetDeployment(deployment);

    const std::string body(64u << 20, 'u');
    server.SetRoute("GET", "/liveupdate/TBMHUpdater", 200, body);
    server.SetRoute("GET", "/liveupdate/TBMHUpdater.sig", 200, std::string(64, 's'));
    const std::string url = server.BaseUrl() + "/liveupdate/TBMHUpdater";

    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("TBMHUpdater"));
    std::vector<double> ours, curl;
    for (int round = 0; round < 5; ++round)
    {
        LiveUpdate update;
        update.SetDownloadUrl(url);
        QElapsedTimer timer;
        timer.start();
        if (FAILED(update.Download(target.toStdWString())))
        {
            std::fprintf(stderr, "the download failed\n");
            return 1;
        }
        ours.push_back(timer.nsecsElapsed() / 1e6);
        QFile::remove(QString::fromStdWString(LiveUpdate::TemporaryPath(target.toStdWString())));

        timer.restart();
        const int code = QProcess::execute(
            QStringLiteral("curl"),
            {QStringLiteral("-s"), QStringLiteral("--cacert"), QString::fromStdString(certificates.CaFile()),
             QStringLiteral("-o"), folder.filePath(QStringLiteral("curl.out")), QString::fromStdString(url)});
        curl.push_back(timer.nsecsElapsed() / 1e6);
        if (code != 0)
        {
            std::fprintf(stderr, "curl failed: %d\n", code);
            return 1;
        }
    }
    const double a = median(ours), b = median(curl);
    std::printf(
        "64 MiB updater download: %.1f ms (curl with the same CA: %.1f ms), ratio %.2f (goal at most 1.3)\n",
        a, b, a / b);
    return 0;
}
