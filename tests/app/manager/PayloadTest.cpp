// The archive the launcher unpacks beside its copy: the copy runs from the
// temporary folder, so everything it loads from its own folder must be inside.
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace
{

TEST(PayloadTest, CarriesTheDeviceLibrariesTheEngineAndTheTranslations)
{
    QProcess unzip;
    unzip.start("unzip", {"-Z1", TBM_DEPENDENCIES_ZIP});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    ASSERT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
    QStringList entries = QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    entries.sort();
    EXPECT_EQ(entries, QStringList({"TBMH_de.qm", "TBMH_en.qm", "TBMH_es.qm", "TBMH_fr.qm",
                                    "libDWVega_hid.so", "libDWVega_ms.so", "libscan.so"}));
}

} // namespace
