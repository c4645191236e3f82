// The database update's file operations, the mix and its rollback over every
// state, and the download from a loopback update server.
#include "AvDownloader.h"
#include "AvFileOps.h"
#include "AvSyncMixer.h"
#include "HtmlClient.h"
#include "LogCapture.h"
#include "Md5.h"
#include "TestCertificates.h"
#include "TlsTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
auto* const g_log = ::testing::AddGlobalTestEnvironment(new tbmtest::LogCapture);

// Creates the parent folders and replaces any content already there; the file is closed when the
// function returns. A failed open ends only this helper, with the failure recorded.
void Put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing file gives a marker instead of an empty array, so it cannot pass for an empty file and
// shows up clearly in a failed comparison.
QByteArray Get(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString Hash(const QByteArray& content)
{
    return Md5::Digest(content.constData(), static_cast<std::size_t>(content.size()));
}

// ---- file operations ----

TEST(AvFileOps, RenameNeverReplaces)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a"), b = dir.filePath("b"), folder = dir.filePath("empty");
    Put(a, "a");
    Put(b, "b");
    QDir().mkpath(folder);
    EXPECT_FALSE(RenameFile(a, b));
    EXPECT_FALSE(RenameFile(a, folder));
    EXPECT_FALSE(RenameFile(dir.filePath("missing"), dir.filePath("c")));
    EXPECT_EQ(Get(b), "b");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(RenameFile(a, dir.filePath("c")));
    EXPECT_EQ(Get(dir.filePath("c")), "a");
}

TEST(AvFileOps, ClearAndMoveFolders)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("root");
    Put(root + "/f", "1");
    Put(root + "/sub/g", "2");
    Put(root + "/sub/deeper/h", "3");
    // With false the files go at every depth but the folders stay; with true the root itself goes
    // as well. A folder that does not exist counts as cleared.
    EXPECT_TRUE(ClearFolder(root, false));
    EXPECT_TRUE(QFileInfo(root + "/sub/deeper").isDir());
    EXPECT_FALSE(QFile::exists(root + "/sub/deeper/h"));
    EXPECT_FALSE(QFile::exists(root + "/f"));
    EXPECT_TRUE(ClearFolder(root, true));
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(ClearFolder(dir.filePath("missing"), true));

    // Into its own sub-folder: everything but that sub-folder moves; an
    // entry merely named like the start of it ("a") moves too.
    const QString src = dir.filePath("src");
    Put(src + "/a", "a");
    Put(src + "/file", "f");
    Put(src + "/folder/x", "x");
    QDir().mkpath(src + "/a-target");
    // The target lies inside the source, so it has to be skipped or it would be moved into itself.
    // The skip must compare the whole name: "a" is only the beginning of "a-target" and still has
    // to move.
    EXPECT_TRUE(MoveFolderContents(src, src + "/a-target"));
    EXPECT_EQ(Get(src + "/a-target/a"), "a");
    EXPECT_EQ(Get(src + "/a-target/file"), "f");
    EXPECT_EQ(Get(src + "/a-target/folder/x"), "x");
    EXPECT_EQ(QDir(src).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a-target"});
    EXPECT_TRUE(MoveFolderContents(dir.filePath("none"), dir.filePath("t")));
}

// ---- the mix ----

class MixerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        current = dir.filePath("AvCurrentDb");
        newer = dir.filePath("NewDifDb");
        prev = dir.filePath("PrevDifDb");
        // One entry per state.
        Put(current + "/same.hdb", "same");
        Put(current + "/Plugins/changed.hdb", "v1");
        Put(newer + "/Plugins/changed.hdb", "v2");
        Put(newer + "/added.ndb", "new");
        Put(current + "/gone.hdb", "gone");
        // Left by an earlier mix; a fresh mix has to clear it, or a later rollback could bring
        // back a file that does not belong.
        Put(prev + "/left-over", "x");
        // The second hash is that of the current file, the third that of the fetched file and the
        // fourth the server's. For changed.hdb they are v1, v2 and v2; added.ndb has no current
        // hash, and gone.hdb has nothing but one.
        map["same.hdb"] = SyncEntry{QString(), Hash("same"), QString(), Hash("same"), Unchanged, false};
        map["Plugins/changed.hdb"] =
            SyncEntry{QString(), Hash("v1"), Hash("v2"), Hash("v2"), Unchanged, false};
        map["added.ndb"] = SyncEntry{QString(), QString(), Hash("new"), Hash("new"), Unchanged, false};
        map["gone.hdb"] = SyncEntry{QString(), Hash("gone"), QString(), QString(), Unchanged, false};
        // The states written above are placeholders. They are worked out here from the hashes, so
        // this must run again after every change to the map.
        ComputeSyncStates(map);
    }

    void ExpectOldDatabase()
    {
        EXPECT_EQ(Get(current + "/same.hdb"), "same");
        EXPECT_EQ(Get(current + "/Plugins/changed.hdb"), "v1");
        EXPECT_EQ(Get(current + "/gone.hdb"), "gone");
        EXPECT_FALSE(QFile::exists(current + "/added.ndb"));
    }

    QTemporaryDir dir;
    QString current, newer, prev;
    SyncMap map;
};

// A mix moves files in two directions: the old ones out to PrevDifDb, the fetched ones in from
// NewDifDb. Rollback reverses both, so added.ndb is back in NewDifDb at the end and not lost.
TEST_F(MixerTest, MixThenRollback)
{
    AvSyncMixer mixer(map, current, newer, prev);
    ASSERT_TRUE(mixer.Mix());
    EXPECT_EQ(Get(current + "/same.hdb"), "same");
    EXPECT_EQ(Get(current + "/Plugins/changed.hdb"), "v2");
    EXPECT_EQ(Get(current + "/added.ndb"), "new");
    EXPECT_FALSE(QFile::exists(current + "/gone.hdb"));
    EXPECT_EQ(Get(prev + "/Plugins/changed.hdb"), "v1");
    EXPECT_EQ(Get(prev + "/gone.hdb"), "gone");
    EXPECT_FALSE(QFile::exists(prev + "/left-over"));
    EXPECT_TRUE(QDir(newer + "/Plugins").isEmpty(QDir::Files));

    ASSERT_TRUE(mixer.Rollback());
    ExpectOldDatabase();
    EXPECT_EQ(Get(newer + "/added.ndb"), "new");
}

TEST_F(MixerTest, MoveFailingMidwayIsRolledBackAndNewDbEmptied)
{
    // A folder where the added file must go blocks its move.
    QDir().mkpath(current + "/added.ndb");
    AvSyncMixer mixer(map, current, newer, prev);
    EXPECT_FALSE(mixer.Mix());
    // After a failed mix the fetched files are dropped, so the same set cannot be tried again from
    // here.
    EXPECT_FALSE(QFile::exists(newer + "/added.ndb"));
    // The test removes its own obstacle first, because QFile::exists is also true for a folder and
    // the check for added.ndb would fail.
    QDir().rmdir(current + "/added.ndb");
    mixer.Rollback();
    ExpectOldDatabase();
}

TEST_F(MixerTest, RemovedEntryWithoutAFileAndVersionDatAreLeftAlone)
{
    // Only a current hash makes this a removed entry, but no such file is on disk. There is
    // nothing to save, and that must not fail the mix.
    map["Plugins/never-there.hdb"].currentHash = Hash("x");
    // Known to the server but never fetched, so there is no file to move in; the mix has to pass
    // over it instead of reporting it missing.
    map["version.dat"] = SyncEntry{QString(), QString(), QString(), Hash("v"), Unchanged, false};
    ComputeSyncStates(map);
    AvSyncMixer mixer(map, current, newer, prev);
    EXPECT_TRUE(mixer.Mix());
    EXPECT_TRUE(mixer.Rollback());
    ExpectOldDatabase();
}

TEST_F(MixerTest, ResumedMixFinishesWhatACutOneStarted)
{
    // The cut mix had saved changed.hdb and moved the new one in.
    QDir().mkpath(prev + "/Plugins");
    // These two renames leave v1 in PrevDifDb, v2 in the current folder and nothing in NewDifDb
    // for this entry, while the other entries are untouched.
    ASSERT_TRUE(RenameFile(current + "/Plugins/changed.hdb", prev + "/Plugins/changed.hdb"));
    ASSERT_TRUE(RenameFile(newer + "/Plugins/changed.hdb", current + "/Plugins/changed.hdb"));
    AvSyncMixer mixer(map, current, newer, prev);
    // Resuming must keep PrevDifDb. Clearing it as a fresh mix does would destroy the only copy of
    // v1, and the rollback below could not restore it.
    ASSERT_TRUE(mixer.Mix(true));
    EXPECT_EQ(Get(current + "/Plugins/changed.hdb"), "v2");
    EXPECT_EQ(Get(current + "/added.ndb"), "new");
    EXPECT_FALSE(QFile::exists(current + "/gone.hdb"));
    ASSERT_TRUE(mixer.Rollback());
    ExpectOldDatabase();
}

// ---- texts ----

TEST(DownloadTexts, ProgressAndRemoteNames)
{
    EXPECT_EQ(DownloadProgressText(3, 8), QStringLiteral(" (updating 37.50%)"));
    EXPECT_EQ(DownloadProgressText(7, 10), QStringLiteral(" (updating 70.00%)"));
    EXPECT_EQ(DownloadProgressText(0, 0), QStringLiteral(" (updating 0.00%)"));
    EXPECT_EQ(RemoteFileName("Plugins/a.dat", false), QStringLiteral("Plugins%7Ca.dat"));
    EXPECT_EQ(RemoteFileName("Plugins/a.dat", true), QStringLiteral("a.dat"));
    EXPECT_EQ(RemoteFileName("main.cvd", true), QStringLiteral("main.cvd"));
}

// ---- the download ----

const tbmtest::TestCertificates& Certificates()
{
    static const tbmtest::TestCertificates certificates;
    return certificates;
}

// Runs the downloader against a local TLS server. The client's deployment, proxy callback and
// download header are settings shared by the whole process, so TearDown must restore the
// deployment and clear the header or they would leak into the next test.
class DownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = HtmlClient::GetDeployment();
        HtmlClient::Deployment deployment = saved;
        // Without this authority the client would have no reason to accept the test server's
        // certificate.
        deployment.extraCaFile = Certificates().CaFile();
        HtmlClient::SetDeployment(deployment);
        HtmlClient::SetProxyManagerCallback(nullptr);
        server = std::make_unique<tbmtest::TlsTestServer>(
            Certificates().ServerCert(), Certificates().ServerKey(), Certificates().CaFile());
        newer = dir.filePath("NewDifDb");
    }
    void TearDown() override
    {
        server.reset();
        HtmlClient::SetDeployment(saved);
        HtmlClient::SetDownloadHeader(std::string());
    }

    void Serve(const std::string& path, const QByteArray& content, int status = 200)
    {
        tbmtest::TlsTestServer::Reply reply;
        reply.status = status;
        reply.contentType = "application/octet-stream";
        reply.body = content.toStdString();
        server->Script(path, reply);
    }
    // An entry to fetch, served under `path`.
    void Need(const QString& name, const QByteArray& content, const std::string& path)
    {
        // Only the server's hash is filled in, so the entry counts as not yet on the drive. The
        // caller still has to run ComputeSyncStates once the map is complete.
        map[name] = SyncEntry{QString(), QString(), QString(), Hash(content), Unchanged, false};
        Serve(path, content);
    }
    QString Base(const std::string& path) const { return QString::fromStdString(server->Url(path)); }

    HtmlClient::Deployment saved;
    std::unique_ptr<tbmtest::TlsTestServer> server;
    QTemporaryDir dir;
    QString newer;
    SyncMap map;
};

TEST_F(DownloaderTest, FetchesWhatIsNeededFromTheUpdatesServer)
{
    // Files already present count as done. With these six and the four below, the total is ten, so
    // the first finished download reports 7 of 10, or 70.00%.
    for (int i = 0; i < 6; ++i)
        map[QString("have%1").arg(i)] =
            SyncEntry{QString(), Hash("h"), QString(), Hash("h"), Unchanged, false};
    Need("Plugins/a.dat", "alpha", "/files/Plugins%7Ca.dat.upd");
    Need("b.hdb", "beta", "/files/b.hdb.upd");
    Need("Plugins/c.ndb", "gamma", "/files/Plugins%7Cc.ndb.upd");
    Need("d.hdb", "delta", "/files/d.hdb.upd");
    ComputeSyncStates(map);
    // Set on purpose although it must not be sent: the last argument of Download is false here,
    // and the loop over the journal checks that no request carries the header.
    HtmlClient::SetDownloadHeader("X-Auth-Token: secret");

    AvDownloader downloader;
    QSignalSpy progress(&downloader, &AvDownloader::AvDownloadProgress);
    ASSERT_TRUE(downloader.Download(map, newer, Base("/files"), false));
    EXPECT_EQ(Get(newer + "/Plugins/a.dat"), "alpha");
    EXPECT_EQ(Get(newer + "/b.hdb"), "beta");
    EXPECT_EQ(Get(newer + "/d.hdb"), "delta");
    QStringList texts;
    for (const auto& signal : progress)
        texts << signal[0].toString();
    // One text per finished file, then an empty one that clears the display.
    EXPECT_EQ(texts, (QStringList{" (updating 70.00%)", " (updating 80.00%)", " (updating 90.00%)",
                                  " (updating 100.00%)", ""}));
    for (const auto& request : server->Journal())
    {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.headers.find("X-Auth-Token"), std::string::npos) << request.headers;
    }
}

TEST_F(DownloaderTest, ContainerGetsTheTokenAndBareNames)
{
    Need("Plugins/a.dat", "alpha", "/c/a.dat.upd");
    ComputeSyncStates(map);
    HtmlClient::SetDownloadHeader("X-Auth-Token: secret");
    AvDownloader downloader;
    // With true the folder is dropped from the remote name and the header is sent. The local file
    // still belongs under the entry's full name.
    ASSERT_TRUE(downloader.Download(map, newer, Base("/c"), true));
    const auto journal = server->Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_NE(journal[0].headers.find("X-Auth-Token: secret"), std::string::npos);
}

TEST_F(DownloaderTest, WrongDigestStopsAndCancelWritesNothing)
{
    Need("a.hdb", "alpha", "/f/a.hdb.upd");
    // Both entries get a wrong hash, so whichever is fetched first fails, and a single request in
    // the journal proves that the second was not tried.
    map["a.hdb"].remoteHash = Hash("other");
    Need("b.hdb", "beta", "/f/b.hdb.upd");
    map["b.hdb"].remoteHash = Hash("other");
    ComputeSyncStates(map);
    {
        AvDownloader downloader;
        EXPECT_FALSE(downloader.Download(map, newer, Base("/f"), false));
        EXPECT_EQ(server->Journal().size(), 1u);
    }
    // The journal and the folder are emptied so that the checks below see only what the cancelled
    // download does.
    server->ClearJournal();
    QDir(newer).removeRecursively();
    {
        AvDownloader downloader;
        QSignalSpy progress(&downloader, &AvDownloader::AvDownloadProgress);
        // A cancel that comes before Download still counts; starting must not reset it. Even then
        // the run ends with an empty progress text, so no old percentage stays on display.
        downloader.Cancel();
        EXPECT_FALSE(downloader.Download(map, newer, Base("/f"), false));
        EXPECT_TRUE(server->Journal().empty());
        EXPECT_TRUE(QDir(newer).isEmpty(QDir::Files));
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_TRUE(progress.last()[0].toString().isEmpty());
    }
}

TEST_F(DownloaderTest, OnlyVersionDatNeedsNothingAndServerErrorFails)
{
    // version.dat is not something to fetch: with nothing else in the map, Download succeeds
    // without a request and sends a single progress signal.
    map["version.dat"] = SyncEntry{QString(), QString(), QString(), Hash("v"), Unchanged, false};
    ComputeSyncStates(map);
    AvDownloader downloader;
    QSignalSpy progress(&downloader, &AvDownloader::AvDownloadProgress);
    EXPECT_TRUE(downloader.Download(map, newer, Base("/f"), false));
    EXPECT_TRUE(server->Journal().empty());
    ASSERT_EQ(progress.size(), 1);

    map["x.hdb"] = SyncEntry{QString(), QString(), QString(), Hash("x"), Unchanged, false};
    ComputeSyncStates(map);
    // The body matches the expected hash, so only the 404 can make this download fail.
    Serve("/f/x.hdb.upd", "x", 404);
    AvDownloader failing;
    EXPECT_FALSE(failing.Download(map, newer, Base("/f"), false));
}

TEST_F(DownloaderTest, CancelEndsAStalledGet)
{
    map["a.hdb"] = SyncEntry{QString(), QString(), QString(), Hash("a"), Unchanged, false};
    ComputeSyncStates(map);
    tbmtest::TlsTestServer::Reply reply;
    reply.body = "a";
    reply.stall = true;
    server->Script("/f/a.hdb.upd", reply);
    AvDownloader downloader;
    // Download blocks the test's thread, so the cancel needs one of its own. It waits for the
    // request to show in the journal; an earlier cancel would prevent the request instead of
    // ending a stalled one.
    std::thread canceler(
        [&]
        {
            while (server->Journal().empty())
                std::this_thread::yield();
            downloader.Cancel();
        });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(downloader.Download(map, newer, Base("/f"), false));
    canceler.join();
    EXPECT_LT(timer.elapsed(), 5000);
    // The interrupted transfer must not leave a file that could later be taken for a fetched one.
    EXPECT_FALSE(QFile::exists(newer + "/a.hdb"));
    server->ReleaseStalls();
}

TEST_F(DownloaderTest, FullDeviceIsReported)
{
    map["a.hdb"] = SyncEntry{QString(), QString(), QString(), Hash("a"), Unchanged, false};
    ComputeSyncStates(map);
    Serve("/f/a.hdb.upd", "a");
    // The folder has to exist already, because the link takes the place of the file the downloader
    // will write there.
    QDir().mkpath(newer);
    // A write to /dev/full fails as on a full drive.
    ASSERT_TRUE(QFile::link("/dev/full", newer + "/a.hdb"));
    AvDownloader downloader;
    QSignalSpy errors(&downloader, &AvDownloader::AvError);
    EXPECT_FALSE(downloader.Download(map, newer, Base("/f"), false));
    // Served with the right content and hash, the file can fail only in the write, and that must
    // be reported once and as a full device.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].value<AvErrorId>(), AV_ERR_DEVICE_FULL);
}

} // namespace
