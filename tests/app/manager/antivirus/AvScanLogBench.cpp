// Run by hand: the time a rotation takes to pack an 8 MiB scan log, against
// the gzip program packing the same file at the same level in the same run.
//   <build>/bin/antivirus_log_benchmark
// Prints both times and their ratio; the goal is at most 1.3.
#include "AvLogRotation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString log = dir.path() + QStringLiteral("/TovarelAv.log");
    {
        QFile file(log);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // Lines such as a scan writes: time stamp, tag, state and a varying path.
        qint64 written = 0;
        for (int i = 0; written < AvLogRotation::kSizeLimit; ++i)
        {
            const QByteArray line = QStringLiteral("2016.05.04 13:02:%1 On-Demand-Scan status: 'clean' File "
                                                   "'E:\\\\Documents\\\\folder%2\\\\file%3.txt'\\r\\n")
                                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                                        .arg(i % 97)
                                        .arg(i)
                                        .toLatin1();
            written += file.write(line);
        }
    }
    const int rounds = 5;
    qint64 ours = 0;
    qint64 reference = 0;
    for (int round = 0; round < rounds; ++round)
    {
        QElapsedTimer timer;
        timer.start();
        if (!AvLogRotation::GzipFile(log, dir.path() + QStringLiteral("/ours.gz")))
            return 1;
        ours += timer.nsecsElapsed();

        timer.restart();
        QProcess gzip;
        gzip.setStandardOutputFile(dir.path() + QStringLiteral("/reference.gz"));
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-8"), QStringLiteral("-c"), log});
        if (!gzip.waitForFinished(120000) || gzip.exitCode() != 0)
            return 1;
        reference += timer.nsecsElapsed();
    }
    std::printf("rotation %.1f ms, gzip -8 -c %.1f ms, ratio %.2f (goal at most 1.3)\n", ours / 1e6 / rounds,
                reference / 1e6 / rounds, static_cast<double>(ours) / static_cast<double>(reference));
    return 0;
}
