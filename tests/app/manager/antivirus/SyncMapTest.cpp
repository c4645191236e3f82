// The update list, the sync map's states, syncMap.txt's bytes, the MD5
// digest, and the sync-map builder against a loopback update server.
#include "AvSyncBuilder.h"
#include "HtmlClient.h"
#include "LogCapture.h"
#include "Md5.h"
#include "SyncMap.h"
#include "TestCertificates.h"
#include "TlsTestServer.h"

#include <platform/Clock.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

namespace
{
// Tests the database update from its separate parts up to a whole build. ParseUpdateList fills in
// the remote hashes, ComputeSyncStates turns the hashes of an entry into a state and a download
// flag, and the syncMap.txt functions carry the map through text and back. The builder tests join
// these steps, using two temporary folders and a list fetched over TLS from a server in the same
// process. They change process-wide settings, the client's deployment and the clock, which have to
// be put back afterwards. The environment registered here captures the log for the whole run.
auto* const g_log = ::testing::AddGlobalTestEnvironment(new tbmtest::LogCapture);

// Two different valid digests of 32 lower-case hex digits, the form in which the parser stores a
// hash.
const QString kHashA = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kHashB = QStringLiteral("fedcba9876543210fedcba9876543210");

// ---- the update list ----

struct ListCase
{
    const char* name;
    QByteArray text;
    UpdateListResult result;
    std::map<QString, QString> entries; // name -> remoteHash
};

// Builds a list whose file lines start at the fifth line, after the status, the count and two
// filler lines. The count is written as given and not derived from fileLines, so a case can make
// the two disagree.
QByteArray List(int count, const QByteArray& fileLines, const QByteArray& status = "0")
{
    return status + "\n" + QByteArray::number(count) + "\nline3\nline4\n" + fileLines;
}

class UpdateListTest : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(UpdateListTest, ParsesAsExpected)
{
    const ListCase& c = GetParam();
    SyncMap map;
    QByteArray status;
    EXPECT_EQ(ParseUpdateList(c.text, map, status), c.result);
    // After a failure the contents of the map are left unspecified here, so entries matters for Ok
    // rows alone.
    if (c.result != UpdateListResult::Ok)
        return;
    std::map<QString, QString> got;
    for (const auto& item : map)
        got[item.first] = item.second.remoteHash;
    // Comparing whole maps also catches a name that should have been skipped.
    EXPECT_EQ(got, c.entries);
}

// Defined after kHashA and kHashB because namespace-scope objects in one file are initialised in
// order of definition.
const QByteArray kA = kHashA.toLatin1();
const QByteArray kB = kHashB.toLatin1();

// A line that can't be used is dropped without failing the list, but it still counts as a line:
// UnsafeNamesSkipped announces eight, loses seven and ends Ok with just "ok". Too few lines is an
// error, as in CutAtLineEnd, which announces three and holds two. The status must be exactly "0"
// once blanks are trimmed, so "00" is refused. A missing line end after the last entry is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Lines, UpdateListTest,
    ::testing::Values(
        ListCase{"StatusWithBlanksAndCr",
                 " 0 \r\n1\r\nx\r\ny\r\nPlugins/a.dat " + kA + "\r\n",
                 UpdateListResult::Ok,
                 {{"Plugins/a.dat", kHashA}}},
        ListCase{"StatusDoubleZero", List(0, "", "00"), UpdateListResult::BadStatus, {}},
        ListCase{"StatusOne", List(0, "", "1"), UpdateListResult::BadStatus, {}},
        ListCase{"Empty", QByteArray(), UpdateListResult::BadStatus, {}},
        ListCase{"SemicolonSeparator", List(1, "x;" + kA + "\n"), UpdateListResult::Ok, {{"x", kHashA}}},
        ListCase{"BackslashBecomesSlash",
                 List(1, "Plugins\\b.dat " + kA + "\n"),
                 UpdateListResult::Ok,
                 {{"Plugins/b.dat", kHashA}}},
        ListCase{"HashOnlyLineIgnored", List(1, kA + "\n"), UpdateListResult::Ok, {}},
        ListCase{"EmptyNameSkipped", List(1, " " + kA + "\n"), UpdateListResult::Ok, {}},
        ListCase{
            "LaterLineWins", List(2, "a " + kA + "\na " + kB + "\n"), UpdateListResult::Ok, {{"a", kHashB}}},
        ListCase{"UpperCaseHashLowered",
                 List(1, "a " + kA.toUpper() + "\n"),
                 UpdateListResult::Ok,
                 {{"a", kHashA}}},
        ListCase{
            "NotAHashSkipped", List(1, "a 0123456789abcdef0123456789abcdeg\n"), UpdateListResult::Ok, {}},
        ListCase{"UnsafeNamesSkipped",
                 List(8, "../a " + kA + "\n/etc/a " + kA + "\nPlugins/../a " + kA + "\nother/a " + kA +
                             "\na|b " + kA + "\nb  " + kA + "\nPlugins/ " + kA + "\nok " + kA + "\n"),
                 UpdateListResult::Ok,
                 {{"ok", kHashA}}},
        ListCase{"VersionDatKept",
                 List(1, "version.dat " + kA + "\n"),
                 UpdateListResult::Ok,
                 {{"version.dat", kHashA}}},
        ListCase{"CutAtLineEnd", List(3, "a " + kA + "\nb " + kA + "\n"), UpdateListResult::BadCount, {}},
        ListCase{"CountMissing", "0\n", UpdateListResult::BadCount, {}},
        ListCase{"CountNotANumber", "0\nmany\n\n\n", UpdateListResult::BadCount, {}},
        ListCase{"NoFinalLineEnd", List(1, "a " + kA), UpdateListResult::Ok, {{"a", kHashA}}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(UpdateList, CancelStopsTheFileLines)
{
    SyncMap map;
    QByteArray status;
    // The flag is already set at the call, so the parser has to look at it before it stores the
    // first file line.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(ParseUpdateList(List(1, "a " + kA + "\n"), map, status, &cancel), UpdateListResult::Canceled);
    EXPECT_TRUE(map.empty());
}

// ---- states ----

struct StateCase
{
    const char* name;
    // Hashes of the installed file, of the copy already fetched and of the server's file; an empty
    // string means there is no such file.
    QString current, newer, remote;
    SyncState state;
    bool needDownload;
};

class SyncStateTest : public ::testing::TestWithParam<StateCase>
{
};

TEST_P(SyncStateTest, DerivedFromTheHashes)
{
    const StateCase& c = GetParam();
    SyncMap map;
    // Unchanged and false are just starting values; ComputeSyncStates has to overwrite them from
    // the three hashes.
    map["a"] = SyncEntry{QString(), c.current, c.newer, c.remote, Unchanged, false};
    ComputeSyncStates(map);
    EXPECT_EQ(map["a"].state, c.state);
    EXPECT_EQ(map["a"].needDownload, c.needDownload);
    // With a single entry, the answers for the whole map must match that entry's own flag and
    // state.
    EXPECT_EQ(HasFilesToDownload(map), c.needDownload);
    EXPECT_EQ(IsDbUpToDate(map), c.state == Unchanged);
}

// The state depends on the current and remote hashes; the new hash affects the download flag
// alone. AddedStaleNewFile has kHashB fetched while the server offers kHashA, so it must be
// downloaded again, whereas AddedAlreadyFetched has a match and needs nothing. Removed has no
// remote file and so nothing to fetch.
INSTANTIATE_TEST_SUITE_P(
    Table, SyncStateTest,
    ::testing::Values(StateCase{"Unchanged", kHashA, QString(), kHashA, Unchanged, false},
                      StateCase{"Added", QString(), QString(), kHashA, Added, true},
                      StateCase{"AddedAlreadyFetched", QString(), kHashA, kHashA, Added, false},
                      StateCase{"AddedStaleNewFile", QString(), kHashB, kHashA, Added, true},
                      StateCase{"Removed", kHashA, QString(), QString(), Removed, false},
                      StateCase{"Changed", kHashB, QString(), kHashA, Changed, true},
                      StateCase{"ChangedAlreadyFetched", kHashB, kHashA, kHashA, Changed, false}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST(SyncStates, CatdbRemovedStillUpToDateVersionDatNeverDownloaded)
{
    SyncMap map;
    // With a current hash and no remote one the entry becomes Removed, yet this name does not make
    // the database outdated. "Plugins/other", in the same situation, does.
    map["Plugins/catdb"].currentHash = kHashA;
    map["x"] = SyncEntry{QString(), kHashA, QString(), kHashA, Unchanged, false};
    ComputeSyncStates(map);
    EXPECT_EQ(map["Plugins/catdb"].state, Removed);
    EXPECT_TRUE(IsDbUpToDate(map));
    map["Plugins/other"].currentHash = kHashA;
    ComputeSyncStates(map);
    EXPECT_FALSE(IsDbUpToDate(map));

    SyncMap versions;
    versions["version.dat"].remoteHash = kHashA;
    versions["version.dat.1"].remoteHash = kHashA;
    ComputeSyncStates(versions);
    // The entry's own flag is still set; it is HasFilesToDownload that passes over version.dat,
    // and "version.dat.1" with it. Code that reads needDownload directly has to allow for that.
    EXPECT_TRUE(versions["version.dat"].needDownload);
    EXPECT_FALSE(HasFilesToDownload(versions));
}

// ---- syncMap.txt ----

TEST(SyncMapFile, RowBytesAndColumns)
{
    SyncMap map;
    map["Plugins/a.hdb"] = SyncEntry{QString(), kHashA, QString(), kHashB, Unchanged, false};
    const QByteArray text = FormatSyncMap(map);
    const QList<QByteArray> lines = text.split('\n');
    // Header, one row, and the empty piece after the final line end. Splitting at the line feed
    // leaves the carriage return on the first two.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty());
    // The name takes 32 characters and each hash column 35, which is the three of " | " plus 32
    // digits.
    EXPECT_EQ(lines[0], QByteArray("File name").leftJustified(32) +
                            QByteArray(" | prevHash").leftJustified(35) +
                            QByteArray(" | currentHash").leftJustified(35) +
                            QByteArray(" | newHash").leftJustified(35) +
                            QByteArray(" | remoteHash").leftJustified(35) + "\r");
    const QByteArray row = lines[1];
    ASSERT_TRUE(row.endsWith('\r'));
    const QByteArray rest = row.mid(row.indexOf('|') + 1).chopped(1);
    // A full row is 32 + 4 * 35 = 172 characters without its line end. The first bar is at index
    // 33, so 172 - 34 = 138 remain after it. The hashes then start at 1, 36, 71 and 106, in steps
    // of 35.
    ASSERT_EQ(rest.size(), 138);
    EXPECT_EQ(row.left(32), QByteArray("Plugins/a.hdb").leftJustified(32));
    // An absent hash is written as 32 blanks, which keeps the later columns in place.
    EXPECT_EQ(rest.mid(1, 32), QByteArray(32, ' '));
    EXPECT_EQ(rest.mid(36, 32), kA);
    EXPECT_EQ(rest.mid(71, 32), QByteArray(32, ' '));
    EXPECT_EQ(rest.mid(106, 32), kB);
}

TEST(SyncMapFile, RoundTripWithLongKeyAndBothLineEnds)
{
    SyncMap map;
    // This key is wider than the 32-character name column, so its hash columns start further right
    // than in the other rows. It must come back uncut.
    map["Plugins/a-name-much-longer-than-thirty-two-characters.ndb"] =
        SyncEntry{QString(), kHashA, kHashB, kHashB, Unchanged, false};
    map["main.cvd"] = SyncEntry{QString(), QString(), QString(), kHashA, Unchanged, false};
    map["gone.hdb"] = SyncEntry{QString(), kHashA, QString(), QString(), Unchanged, false};
    // The file has no column for state or download flag; the parser derives them from the hashes.
    // They are computed here too so that both maps can be compared.
    ComputeSyncStates(map);

    QTemporaryDir dir;
    const QString path = dir.filePath("syncMap.txt");
    ASSERT_TRUE(WriteSyncMap(path, map));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray crlf = file.readAll();
    // One line end for the header and one for each of the three entries. The equal count of pairs
    // below shows that no line feed stands alone.
    EXPECT_EQ(crlf.count('\n'), 4);
    EXPECT_EQ(crlf.count("\r\n"), 4);

    // The replacement works on a copy, so the first text keeps its carriage returns.
    for (const QByteArray& text : {crlf, QByteArray(crlf).replace("\r\n", "\n")})
    {
        SyncMap back;
        ASSERT_TRUE(ParseSyncMap(text, back));
        ASSERT_EQ(back.size(), map.size());
        for (const auto& item : map)
        {
            const SyncEntry& got = back[item.first];
            EXPECT_EQ(got.currentHash, item.second.currentHash) << item.first.toStdString();
            EXPECT_EQ(got.newHash, item.second.newHash);
            EXPECT_EQ(got.remoteHash, item.second.remoteHash);
            EXPECT_EQ(got.state, item.second.state);
            EXPECT_EQ(got.needDownload, item.second.needDownload);
        }
    }
    SyncMap back;
    ASSERT_TRUE(ReadSyncMap(path, back));
    EXPECT_EQ(back.size(), 3u);
}

TEST(SyncMapFile, EmptyLineEndsTheReadingAndAShortRowFails)
{
    SyncMap map;
    map["a"].remoteHash = kHashA;
    map["b"].remoteHash = kHashB;
    const QByteArray text = FormatSyncMap(map);
    // The map is ordered by name, so the row of "b" follows that of "a"; adding 2 steps over the
    // line end to the row's first character.
    const int second = text.indexOf("\r\nb") + 2;

    SyncMap back;
    // An empty line is inserted between the two rows. Reading stops there and counts as a success,
    // so "b" is left out.
    EXPECT_TRUE(ParseSyncMap(text.left(second) + "\r\n" + text.mid(second), back));
    EXPECT_EQ(back.size(), 1u);
    EXPECT_EQ(back["a"].state, Added);

    // Cuts the last hash digit together with the line end and puts the line end back, which leaves
    // the final row one character short.
    EXPECT_FALSE(ParseSyncMap(text.left(text.size() - 3) + "\r\n", back));
    EXPECT_FALSE(ParseSyncMap(QByteArray(), back));
    QTemporaryDir dir;
    EXPECT_FALSE(ReadSyncMap(dir.filePath("missing.txt"), back));
    // The map held "a" after the first parse; a failed read must not leave old entries behind.
    EXPECT_TRUE(back.empty());
}

TEST(SyncMapFile, FailedWritesAreReported)
{
    QTemporaryDir dir;
    SyncMap map;
    map["a"].remoteHash = kHashA;
    // The parent folder is missing, and writing is not expected to create it.
    EXPECT_FALSE(WriteSyncMap(dir.filePath("missing/syncMap.txt"), map));
    // A folder where the map should go stays as it was.
    QDir().mkpath(dir.filePath("taken/inner"));
    EXPECT_FALSE(WriteSyncMap(dir.filePath("taken"), map));
    EXPECT_TRUE(QFileInfo(dir.filePath("taken/inner")).isDir());
    // Neither failed write may leave a partial or temporary file behind, hidden ones included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// ---- MD5 ----

TEST(Md5, Rfc1321Vectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Md5::Digest(c.first, std::strlen(c.first)), QString::fromLatin1(c.second)) << c.first;
        // Feeds the same text one byte at a time, since the digest must not depend on how the
        // input is split. The 80-digit text passes the 64-byte block size, so buffered bytes have
        // to be processed in the middle of the input. For the empty text the loop does not run,
        // and Finish directly follows Init.
        Md5 md5;
        md5.Init();
        for (const char* p = c.first; *p; ++p)
            md5.Update(p, 1);
        EXPECT_EQ(md5.Finish(), QString::fromLatin1(c.second));
    }
}

TEST(Md5, FileDigestAndUnreadableFile)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("f"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    // Closing flushes the three bytes before FileMd5 opens the file by name.
    file.close();
    QString hash;
    EXPECT_TRUE(FileMd5(file.fileName(), hash));
    EXPECT_EQ(hash, QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_FALSE(FileMd5(dir.filePath("missing"), hash));
    // hash still held the digest of "abc", so this shows that a failure clears the output.
    EXPECT_TRUE(hash.isEmpty());
}

// ---- the builder against a loopback update server ----

const tbmtest::TestCertificates& Certificates()
{
    // Created at first use and then shared by the tests, so that the certificates are made once
    // per run.
    static const tbmtest::TestCertificates certificates;
    return certificates;
}

class SyncBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The deployment is process-wide; TearDown restores this copy so that later tests don't
        // inherit the extra CA.
        saved = HtmlClient::GetDeployment();
        HtmlClient::Deployment deployment = saved;
        // Lets the client accept the certificate of the loopback server.
        deployment.extraCaFile = Certificates().CaFile();
        HtmlClient::SetDeployment(deployment);
        HtmlClient::SetProxyManagerCallback(nullptr);
        server = std::make_unique<tbmtest::TlsTestServer>(
            Certificates().ServerCert(), Certificates().ServerKey(), Certificates().CaFile());
        current = dir.filePath("AvCurrentDb");
        newer = dir.filePath("NewDifDb");
        // mkpath creates the parent as well, so this makes both the database folder and its
        // Plugins folder.
        QDir().mkpath(current + "/Plugins");
        QDir().mkpath(newer + "/Plugins");
    }
    void TearDown() override
    {
        server.reset();
        HtmlClient::SetDeployment(saved);
    }

    void Put(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Sets the reply for /list and has to run before Build. With stall set, the server holds the
    // reply back until ReleaseStalls.
    void Serve(const QByteArray& list, int status = 200, bool stall = false)
    {
        tbmtest::TlsTestServer::Reply reply;
        reply.status = status;
        reply.contentType = "text/plain";
        reply.body = list.toStdString();
        reply.stall = stall;
        server->Script("/list", reply);
    }
    QString ListUrl() const { return QString::fromStdString(server->Url("/list")); }

    // Digests a content in the form used in the list, so that a test can state remote files by
    // their contents.
    static QByteArray Hash(const QByteArray& content)
    {
        return Md5::Digest(content.constData(), static_cast<std::size_t>(content.size())).toLatin1();
    }

    HtmlClient::Deployment saved;
    std::unique_ptr<tbmtest::TlsTestServer> server;
    QTemporaryDir dir;
    QString current;
    QString newer;
};

TEST_F(SyncBuilderTest, BuildComparesTheListWithBothFolders)
{
    Put(current + "/main.hdb", "same");
    Put(current + "/Plugins/old.ndb", "old");
    Put(current + "/Plugins/catdb", "cat");
    Put(current + "/Plugins/changed.hdb", "v1");
    Put(newer + "/Plugins/changed.hdb", "v2");
    // The hidden file here and the file in the deeper folder below must both be ignored by the
    // folder scan; neither name is in the expected map.
    Put(current + "/.hidden", "x");
    QDir().mkpath(current + "/Plugins/deeper");
    Put(current + "/Plugins/deeper/skip.hdb", "x");
    // Mixes a backslash name and a CR LF line end into the list, so the builder must match names
    // after they are normalised.
    Serve(List(3, "main.hdb " + Hash("same") + "\nPlugins\\changed.hdb " + Hash("v2") +
                      "\r\nPlugins/new.ndb " + Hash("new") + "\n"));

    SyncMap map;
    // An entry from an earlier use of the map; Build must discard it rather than merge into it.
    map["left-over"].remoteHash = kHashA;
    AvSyncBuilder builder(map, current, newer, ListUrl());
    ASSERT_TRUE(builder.Build());

    std::map<QString, SyncState> states;
    for (const auto& item : map)
        states[item.first] = item.second.state;
    const std::map<QString, SyncState> expected{{"main.hdb", Unchanged},
                                                {"Plugins/changed.hdb", Changed},
                                                {"Plugins/new.ndb", Added},
                                                {"Plugins/old.ndb", Removed},
                                                {"Plugins/catdb", Removed}};
    EXPECT_EQ(states, expected);
    // The server's hash is that of "v2", and the new folder already holds "v2". The file therefore
    // counts as Changed against the installed "v1" but needs no download. Plugins/new.ndb is in
    // neither folder and does.
    EXPECT_FALSE(map["Plugins/changed.hdb"].needDownload);
    EXPECT_TRUE(map["Plugins/new.ndb"].needDownload);
    EXPECT_FALSE(IsDbUpToDate(map));

    const auto journal = server->Journal();
    // A successful build asks for the list exactly once.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].method, "POST");
    EXPECT_TRUE(journal[0].body.empty());
}

TEST_F(SyncBuilderTest, ServerFaultsFailTheBuild)
{
    SyncMap map;
    {
        // An HTTP error ends the build at once and is reported to the user, unlike the refused
        // handshakes further down, which are retried.
        Serve(List(0, ""), 500);
        AvSyncBuilder builder(map, current, newer, ListUrl());
        QSignalSpy balloons(&builder, &AvSyncBuilder::ShowBaloon);
        EXPECT_FALSE(builder.Build());
        ASSERT_EQ(balloons.size(), 1);
        EXPECT_EQ(balloons[0][0].value<AvBaloonMsgId>(), BALOON_UPDATE_SERVER_UNREACHABLE);
    }
    {
        // Here the transfer works and the list itself carries status 1. The build fails too, but
        // without a balloon.
        Serve(List(0, "", "1"));
        AvSyncBuilder builder(map, current, newer, ListUrl());
        QSignalSpy balloons(&builder, &AvSyncBuilder::ShowBaloon);
        EXPECT_FALSE(builder.Build());
        EXPECT_TRUE(balloons.isEmpty());
    }
    {
        Put(current + "/unreadable.hdb", "x");
        QFile::setPermissions(current + "/unreadable.hdb", QFileDevice::WriteOwner);
        // The list is valid and empty, so a failure can come from nothing but hashing the local
        // file.
        Serve(List(0, ""));
        AvSyncBuilder builder(map, current, newer, ListUrl());
        // A privileged account can open the file in spite of its permissions, so the result is
        // checked just where opening really fails.
        if (!QFile(current + "/unreadable.hdb").open(QIODevice::ReadOnly))
        {
            EXPECT_FALSE(builder.Build());
        }
    }
}

TEST_F(SyncBuilderTest, CancelEndsAStalledListRequest)
{
    Serve(List(0, ""), 200, true);
    SyncMap map;
    AvSyncBuilder builder(map, current, newer, ListUrl());
    // Build blocks the calling thread, so the cancel has to come from another one.
    std::thread canceler(
        [&]
        {
            // Waits until the server has noted the request, so that Cancel hits a transfer under
            // way and not a build that hasn't started.
            while (server->Journal().empty())
                std::this_thread::yield();
            builder.Cancel();
        });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(builder.Build());
    // Joined while builder is still alive, since the thread uses it by reference.
    canceler.join();
    EXPECT_LT(timer.elapsed(), 5000);
    // Lets the held reply go before TearDown destroys the server.
    server->ReleaseStalls();
}

TEST_F(SyncBuilderTest, RetryableFailuresRetryOnceASecondUntilCanceled)
{
    // With the manual clock the waits between tries can be read from sleptMs().
    auto clock = std::make_shared<platform::ManualClock>();
    const auto previous = platform::Clock::install(clock);
    server->RefuseHandshakes(true);
    SyncMap map;
    AvSyncBuilder builder(map, current, newer, ListUrl());
    QSignalSpy balloons(&builder, &AvSyncBuilder::ShowBaloon);
    std::thread canceler(
        [&]
        {
            // Four connections mean that three waits lie between them, which gives the lower bound
            // of 3000 ms below.
            while (server->Peers().size() < 4)
                std::this_thread::yield();
            builder.Cancel();
        });
    EXPECT_FALSE(builder.Build());
    canceler.join();
    platform::Clock::install(previous);
    // A lower bound, because further tries may begin before the cancel takes effect. The remainder
    // check below shows that the waits add up to whole seconds.
    EXPECT_GE(clock->sleptMs(), 3000u);
    EXPECT_EQ(clock->sleptMs() % 1000, 0u);
    // A failure that is still being retried, and then canceled, is not reported to the user.
    EXPECT_TRUE(balloons.isEmpty());
}

} // namespace
