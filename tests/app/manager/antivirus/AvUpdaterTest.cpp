// The signature-database update against the loopback update server: folder
// states, first and delayed passes, faults of the server, storage routes,
// migration, a failed mix, a mix ended by the death of the process, cancel.
#include "AvUpdater.h"
#include "CaseName.h"
#include "LogCapture.h"
#include "UpdateFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <set>
#include <unistd.h>

namespace
{

using tbmtest::UpdateFileSet;
using tbmtest::UpdateTestServer;
using Fault = UpdateTestServer::Fault;

// Registered during static initialization, before the tests run; GoogleTest takes ownership of the
// object.
auto* const g_log = ::testing::AddGlobalTestEnvironment(new tbmtest::LogCapture);

// ---- tables without a server ----

TEST(AvDbStateText, ReadsOnlyTheExactWords)
{
    // Wrong case, a trailing space, a number or no text at all reads as Empty, so a damaged entry
    // never passes for a usable database.
    const std::pair<const char*, AvDbState> rows[] = {
        {"Complete", AvDbComplete}, {"Incomplete", AvDbIncomplete}, {"Empty", AvDbEmpty},
        {"complete", AvDbEmpty},    {"Complete ", AvDbEmpty},       {"", AvDbEmpty},
        {"2", AvDbEmpty},
    };
    for (const auto& [text, state] : rows)
        EXPECT_EQ(ParseAvDbState(text), state) << text;
    // What is written must read back as the same state, or a finished download would be lost at
    // the next start.
    for (AvDbState state : {AvDbEmpty, AvDbIncomplete, AvDbComplete})
        EXPECT_EQ(ParseAvDbState(AvDbStateText(state)), state);
}

// One row: the arguments for Init, then the list address and the file base address expected from
// them.
struct UrlCase
{
    std::string name;
    QString base;
    int vendor, product;
    QString serial, key;
    QString list, files;
};

class AvUpdaterUrlTest : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(AvUpdaterUrlTest, BuildsTheServiceAddresses)
{
    const UrlCase& c = GetParam();
    AvUpdater updater;
    // The drive need not exist here, since the checks below look at nothing but the strings built
    // from these arguments.
    updater.Init("E:/SYSTEM", c.base, c.vendor, c.product, c.serial, c.key, false, false);
    EXPECT_EQ(updater.UpdateListUrl(), c.list);
    EXPECT_EQ(updater.FileBaseUrl(), c.files);
    EXPECT_EQ(updater.CurrentDbPath(), "E:/SYSTEM/AvCurrentDb");
    EXPECT_EQ(updater.NewDbPath(), "E:/SYSTEM/NewDifDb");
    EXPECT_EQ(updater.PrevDbPath(), "E:/SYSTEM/PrevDifDb");
}

// The ids become four lowercase hex digits, so 0x10 gives 0010. A trailing slash of the base is
// dropped and an empty key becomes "null". The slashes in "A B/../C" turn into %2F, which keeps
// the serial a single path segment. The key appears in the list address but not in the file
// address.
INSTANTIATE_TEST_SUITE_P(
    Urls, AvUpdaterUrlTest,
    ::testing::Values(
        UrlCase{"TrailingSlashNoKey", "https://up:8443/", 0x1A2B, 0x0007, "ABC", "",
                "https://up:8443/online.php/antiv/update/vid/1a2b/pid/0007/sn/ABC/tkey/null",
                "https://up:8443/online.php/antiv/file/vid/1a2b/pid/0007/sn/ABC/get"},
        UrlCase{"KeyAndSerialEncoded", "https://up", 0xFFFF, 0x10, "A B/../C", "k?y&=1",
                "https://up/online.php/antiv/update/vid/ffff/pid/0010/sn/A%20B%2F..%2FC/tkey/k%3Fy%26%3D1",
                "https://up/online.php/antiv/file/vid/ffff/pid/0010/sn/A%20B%2F..%2FC/get"}),
    tbmtest::CaseName());

// ---- against the update server ----

class AvUpdaterTest : public avtest::UpdateServerTest
{
protected:
    // The database lies one level below the temporary folder, which leaves room beside it for the
    // saved copy in the process-death test.
    void SetUp() override
    {
        UpdateServerTest::SetUp();
        root = dir.filePath("SYSTEM");
        QDir().mkpath(root);
    }

    // Each call stands for a new start of the program: the new updater knows nothing but what
    // earlier ones left under root. Passes on the same object belong to the same run. The short
    // timeouts keep a stuck request from holding up the tests.
    std::unique_ptr<AvUpdater> Make(bool offline = false, bool disabled = false)
    {
        auto updater = std::make_unique<AvUpdater>();
        updater->Init(root, QString::fromStdString(server->BaseUrl()), 0x1A2B, 0x0007, "SER1", "", offline,
                      disabled);
        updater->listTimeout = 20;
        updater->downloadTimeout = 20;
        updater->resolveTimeout = 10;
        return updater;
    }

    // Set A in place, as a first start leaves it.
    void InstallSetA()
    {
        server->SetFiles(setA);
        ASSERT_TRUE(Make()->UpdateDatabase());
        ASSERT_EQ(Current(), setA);
        // The requests of the installation are forgotten, so a test can count its own from zero.
        server->ClearLog();
    }

    UpdateFileSet Current() const { return avtest::ReadFolder(root + "/AvCurrentDb"); }
    UpdateFileSet Newer() const { return avtest::ReadFolder(root + "/NewDifDb"); }
    UpdateFileSet Previous() const { return avtest::ReadFolder(root + "/PrevDifDb"); }
    // The states come in the order current, new, previous. A separate updater reads them, so the
    // tests compare what was stored on disk and not what the updater under test remembers.
    std::vector<AvDbState> States() const
    {
        AvUpdater reader;
        reader.Init(root, "", 0, 0, "", "", false, false);
        return {reader.ReadState("AvCurrentDb"), reader.ReadState("NewDifDb"), reader.ReadState("PrevDifDb")};
    }
    // Names in `to` that are new or have other content, which is what a pass has to download.
    // Names found only in `from` are not reported. With an empty `from` the result is the whole of
    // `to`.
    static std::vector<std::string> Changed(const UpdateFileSet& from, const UpdateFileSet& to)
    {
        std::vector<std::string> names;
        for (const auto& [name, content] : to)
        {
            const auto found = from.find(name);
            if (found == from.end() || found->second != content)
                names.push_back(name);
        }
        return names;
    }
    // The order in which files are fetched is not part of what is tested, so lists of names are
    // sorted before they are compared.
    static std::vector<std::string> Sorted(std::vector<std::string> names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }

    QTemporaryDir dir;
    QString root;
    const UpdateFileSet setA = tbmtest::SignatureSet(1, 6);
    // The tests work out the difference between the sets with Changed. extra0.ndb has to be among
    // the differing files: the delayed fault cases and the failed mix depend on that file being
    // replaced.
    const UpdateFileSet setB = tbmtest::SignatureSet(2, 6, 2);
};

TEST_F(AvUpdaterTest, FirstStartFetchesTheWholeSetAndMixesIt)
{
    server->SetFiles(setA);
    auto updater = Make();
    // The spies are connected before the pass starts, because signals sent earlier would be
    // missed.
    QSignalSpy balloons(updater.get(), &AvUpdater::ShowBaloon);
    QSignalSpy downloaded(updater.get(), &AvUpdater::NewAvDbDownloaded);
    ASSERT_TRUE(updater->UpdateDatabase());
    EXPECT_EQ(Current(), setA);
    // On a first start the download is mixed in the same call, so NewDifDb is empty again when it
    // returns.
    EXPECT_TRUE(Newer().empty());
    EXPECT_EQ(States(), (std::vector<AvDbState>{AvDbComplete, AvDbEmpty, AvDbEmpty}));
    ASSERT_GE(balloons.count(), 1);
    EXPECT_EQ(balloons.at(0).at(0).value<AvBaloonMsgId>(), BALOON_DB_DOWNLOADING);
    EXPECT_EQ(downloaded.count(), 1);
    // One list, one GET per file, on the file URL (no storage answered) and without the token.
    EXPECT_EQ(CountRequests("POST", "/online.php/antiv/update/vid/1a2b/pid/0007/sn/SER1/tkey/null"), 1);
    for (const auto& entry : server->Log())
    {
        // GET /v1.0 is the request for storage access and not a file, so it is left out here and
        // in the byte count below.
        if (entry.method == "GET" && entry.path != "/v1.0")
        {
            // rfind with position 0 finds the prefix at the very start of the path or not at all.
            EXPECT_EQ(entry.path.rfind("/online.php/antiv/file/vid/1a2b/pid/0007/sn/SER1/get/", 0), 0u)
                << entry.path;
            EXPECT_EQ(entry.headers.find("X-Auth-Token"), std::string::npos);
        }
    }
    EXPECT_EQ(Sorted(server->FetchedFiles()), Sorted(Changed({}, setA)));
    // The folder separator travels as an encoded '|', which is %7C, so Plugins/main.hdb stays one
    // path segment, and .upd is appended to the name.
    EXPECT_EQ(CountRequests("GET", "Plugins%7Cmain.hdb.upd"), 1);
    std::size_t sent = 0, size = 0;
    for (const auto& entry : server->Log())
        if (entry.method == "GET" && entry.path != "/v1.0")
            sent += entry.bytes;
    for (const auto& item : setA)
        size += item.second.size();
    // Equal totals show that no file was sent twice or in part.
    EXPECT_EQ(sent, size);
    // The first start leaves nothing for a delayed pass.
    EXPECT_FALSE(updater->DelayedUpdate());

    // The state file is checked as raw text too, since reading it back through the updater would
    // not notice a change of its format. The mark of a running mix must be gone.
    QFile ini(root + "/avdb.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.startsWith("[AvDb]")) << text.toStdString();
    EXPECT_TRUE(text.contains("AvCurrentDb=Complete")) << text.toStdString();
    EXPECT_FALSE(text.contains("Mixing")) << text.toStdString();
}

TEST_F(AvUpdaterTest, DelayedPassFetchesOnlyTheChangesAndTheNextStartMixesThem)
{
    InstallSetA();
    server->SetFiles(setB);
    auto updater = Make();
    ASSERT_TRUE(updater->UpdateDatabase());
    // With a complete database in place the start makes no request; looking for changes is left to
    // the delayed pass.
    EXPECT_EQ(server->Log().size(), 0u);
    QSignalSpy balloons(updater.get(), &AvUpdater::ShowBaloon);
    const std::uint64_t slept = clock->sleptMs();
    ASSERT_TRUE(updater->DelayedUpdate());
    // The fixture's clock counts the wait instead of sitting through it, so the 30 seconds can be
    // checked without slowing the test.
    EXPECT_GE(clock->sleptMs() - slept, 30000u);
    EXPECT_EQ(Sorted(server->FetchedFiles()), Sorted(Changed(setA, setB)));
    // The delayed pass leaves the running database alone. The changed files wait in NewDifDb,
    // marked Complete, for the next start.
    EXPECT_EQ(Current(), setA);
    EXPECT_EQ(States(), (std::vector<AvDbState>{AvDbComplete, AvDbComplete, AvDbEmpty}));
    ASSERT_EQ(balloons.count(), 2);
    EXPECT_EQ(balloons.at(0).at(0).value<AvBaloonMsgId>(), BALOON_CHECKING_FOR_UPDATES);
    EXPECT_EQ(balloons.at(1).at(0).value<AvBaloonMsgId>(), BALOON_NOW_UP_TO_DATE);

    server->ClearLog();
    // A new updater plays the next start. The mix works on local files, so the log has to stay
    // empty.
    ASSERT_TRUE(Make()->UpdateDatabase());
    EXPECT_TRUE(server->Log().empty());
    EXPECT_EQ(Current(), setB);
    EXPECT_EQ(States(), (std::vector<AvDbState>{AvDbComplete, AvDbEmpty, AvDbComplete}));
    // The files the mix took out wait in PrevDifDb.
    UpdateFileSet replaced;
    for (const std::string& name : Changed(setA, setB))
        replaced[name] = setA.at(name);
    // PrevDifDb holds the setA content of the replaced files and nothing of the unchanged ones.
    EXPECT_EQ(Previous(), replaced);

    // Up to date now: a delayed pass downloads nothing.
    server->ClearLog();
    auto again = Make();
    QSignalSpy upToDate(again.get(), &AvUpdater::ShowBaloon);
    ASSERT_TRUE(again->UpdateDatabase());
    ASSERT_TRUE(again->DelayedUpdate());
    EXPECT_TRUE(server->FetchedFiles().empty());
    ASSERT_EQ(upToDate.count(), 2);
    // The second balloon depends on the result: here nothing was downloaded, so it is a different
    // message from the one after a successful download.
    EXPECT_EQ(upToDate.at(1).at(0).value<AvBaloonMsgId>(), BALOON_ALREADY_UP_TO_DATE);
}

// One fault of the server. `count` goes to SetFault with it, and `passFails` tells whether the
// pass is expected to fail or to get over the fault by trying again.
struct FaultCase
{
    std::string name;
    std::string path; // "" for a database file chosen by the test
    Fault fault;
    int count;
    bool passFails;
};

// The bool chooses the pass that meets the fault: false for the first download, true for a delayed
// pass over an installed setA.
class AvUpdaterFaultTest : public AvUpdaterTest,
                           public ::testing::WithParamInterface<std::tuple<FaultCase, bool>>
{
};

// A failed pass keeps the database that runs; the next pass fetches only
// what the failed one did not bring.
TEST_P(AvUpdaterFaultTest, KeepsTheDatabaseAndFetchesOnlyWhatIsMissing)
{
    const auto& [c, delayed] = GetParam();
    const std::string file = "extra0.ndb";
    if (delayed)
        InstallSetA();
    // The set the server offers, and the one that has to be in place at the end in both variants.
    const UpdateFileSet& target = delayed ? setB : setA;
    server->SetFiles(target);
    // The name without its folder is enough here, while the list cases pass the start of the
    // request path.
    server->SetFault(c.path.empty() ? file : c.path, c.fault, c.count);

    auto updater = Make();
    bool passed = false;
    if (delayed)
    {
        ASSERT_TRUE(updater->UpdateDatabase());
        passed = updater->DelayedUpdate();
        EXPECT_EQ(Current(), setA);
    }
    else
    {
        passed = updater->UpdateDatabase();
        // With no older database to fall back on, the current state is Complete after success and
        // still Empty after a failure.
        EXPECT_EQ(States()[0], passed ? AvDbComplete : AvDbEmpty);
    }
    EXPECT_EQ(passed, !c.passFails);
    if (c.passFails)
    {
        // A partly fetched NewDifDb must not be marked Complete, or the next start would mix it.
        EXPECT_NE(States()[1], AvDbComplete);
        // The names are copied before the log is cleared, since they are needed below to recognise
        // a repeated download.
        const std::vector<std::string> first = server->FetchedFiles();
        server->LiftFaults();
        server->ClearLog();
        auto next = Make();
        if (delayed)
        {
            // The delayed variant takes three steps: a start that keeps setA, a pass that fetches
            // the rest, and another start that mixes it. The first-start variant does all of this
            // in one call.
            ASSERT_TRUE(next->UpdateDatabase());
            ASSERT_TRUE(next->DelayedUpdate());
            ASSERT_TRUE(Make()->UpdateDatabase());
        }
        else
        {
            ASSERT_TRUE(next->UpdateDatabase());
        }
        // Nothing fetched whole the first time is fetched again.
        for (const std::string& name : server->FetchedFiles())
            EXPECT_TRUE(name.find(file) != std::string::npos ||
                        std::count(first.begin(), first.end(), name) == 0)
                << name;
    }
    else if (delayed)
    {
        // A delayed pass that succeeded has only filled NewDifDb; this further start brings the
        // files into the current database.
        ASSERT_TRUE(Make()->UpdateDatabase());
    }
    EXPECT_EQ(Current(), target);
}

// The list requests begin with this path, so a fault set on it hits the list and leaves the files
// alone.
const std::string kList = "/online.php/antiv/update/";
const std::string kFile0 = "extra0.ndb";

// Eleven faults with both values of the bool give 22 tests, with names such as CutBodyDelayed. The
// two EmptyReply cases end after two replies, and the client's retries outlast them, so those
// passes succeed. A single wrong hash in the list is enough to fail the pass, because the file
// that arrives cannot match it.
INSTANTIATE_TEST_SUITE_P(
    Faults, AvUpdaterFaultTest,
    ::testing::Combine(
        ::testing::Values(FaultCase{"CutBody", "", Fault::CutBody, -1, true},
                          FaultCase{"WrongHashInList", "", Fault::WrongHash, 1, true},
                          FaultCase{"DroppedInsideLength", "", Fault::DropInsideLength, -1, true},
                          FaultCase{"NotFound", "", Fault::Status404, -1, true},
                          FaultCase{"ServerError", "", Fault::Status500, -1, true},
                          FaultCase{"Unavailable", "", Fault::Status503, -1, true},
                          FaultCase{"EmptyReplyRetried", "", Fault::EmptyReply, 2, false},
                          FaultCase{"ListEmptyReplyRetried", kList, Fault::EmptyReply, 2, false},
                          FaultCase{"ListStatusOne", kList, Fault::ListStatus1, -1, true},
                          FaultCase{"ListCutAtLineEnd", kList, Fault::ListCut, -1, true},
                          FaultCase{"ListServerError", kList, Fault::Status500, -1, true}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<FaultCase, bool>>& info)
    { return std::get<0>(info.param).name + (std::get<1>(info.param) ? "Delayed" : "First"); });

TEST_F(AvUpdaterTest, UnreachableServerRaisesItsBalloonAndTouchesNothing)
{
    server->SetFiles(setA);
    server->SetFault(kList, Fault::Status503);
    auto updater = Make();
    QSignalSpy balloons(updater.get(), &AvUpdater::ShowBaloon);
    EXPECT_FALSE(updater->UpdateDatabase());
    ASSERT_EQ(balloons.count(), 2);
    // The first balloon announces the download, and the second one reports that it could not be
    // done.
    EXPECT_EQ(balloons.at(1).at(0).value<AvBaloonMsgId>(), BALOON_UPDATE_SERVER_UNREACHABLE);
    EXPECT_EQ(States(), (std::vector<AvDbState>{AvDbEmpty, AvDbEmpty, AvDbEmpty}));
    EXPECT_TRUE(Newer().empty());
}

// The storage's behaviour, the path the file requests must then begin with, and whether they must
// carry the token.
struct StorageCase
{
    std::string name;
    UpdateTestServer::Storage storage;
    std::string filePrefix;
    bool token;
};

class AvUpdaterStorageTest : public AvUpdaterTest, public ::testing::WithParamInterface<StorageCase>
{
};

TEST_P(AvUpdaterStorageTest, FetchesFromWhereTheStorageSends)
{
    const StorageCase& c = GetParam();
    server->SetStorage(c.storage);
    server->SetFiles(setA);
    ASSERT_TRUE(Make()->UpdateDatabase());
    EXPECT_EQ(Current(), setA);
    int files = 0;
    for (const auto& entry : server->Log())
    {
        if (entry.method != "GET" || entry.path == "/v1.0")
            continue;
        ++files;
        EXPECT_EQ(entry.path.rfind(c.filePrefix, 0), 0u) << entry.path;
        // Compared in both directions: the container needs the token, and requests that go
        // elsewhere must not carry it.
        EXPECT_EQ(entry.headers.find(std::string("X-Auth-Token: ") + UpdateTestServer::kToken) !=
                      std::string::npos,
                  c.token)
            << entry.path;
    }
    // The count guards the loop above, which would check nothing if no file request had been
    // logged.
    EXPECT_EQ(files, static_cast<int>(setA.size()));
}

// When the storage refuses access or is down, the files come from the update service's own file
// address, so the update still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Storage, AvUpdaterStorageTest,
    ::testing::Values(StorageCase{"Container", UpdateTestServer::Storage::Ok, "/v1/AUTH_tbm/av/", true},
                      StorageCase{"Unauthorized", UpdateTestServer::Storage::Unauthorized,
                                  "/online.php/antiv/file/", false},
                      StorageCase{"Down", UpdateTestServer::Storage::Down, "/online.php/antiv/file/", false},
                      StorageCase{"CdnOnly", UpdateTestServer::Storage::CdnOnly, "/cdn/av/", false}),
    tbmtest::CaseName());

TEST_F(AvUpdaterTest, CancelEndsAStalledTransferAtOnce)
{
    for (const std::string& path : {kList, kFile0})
    {
        SCOPED_TRACE(path);
        // Each round gets a new server, so the fault of the round before is gone and the count of
        // stalled requests starts at zero. The deployment has to follow, because the storage
        // address belongs to the server.
        server = std::make_unique<UpdateTestServer>(avtest::Certificates().ServerCert(),
                                                    avtest::Certificates().ServerKey());
        HtmlClient::Deployment deployment = HtmlClient::GetDeployment();
        deployment.storageAuthUrl = server->StorageAuthUrl();
        HtmlClient::SetDeployment(deployment);
        server->SetFiles(setA);
        server->SetFault(path, Fault::StallInsideBody);
        auto updater = Make();
        // Far longer than the limits of this test, so that a timeout cannot end the transfer in
        // place of the cancel.
        updater->listTimeout = 450;
        updater->downloadTimeout = 450;
        bool result = true;
        // UpdateDatabase blocks its thread, so it runs on a worker while the test thread watches
        // the server and cancels.
        std::unique_ptr<QThread> worker(QThread::create([&] { result = updater->UpdateDatabase(); }));
        worker->start();
        // Cancelling before the stall would test the check ahead of a request and not the end of a
        // running transfer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->StalledCount() > 0; }, 20000));
        QElapsedTimer timer;
        timer.start();
        updater->Cancel();
        ASSERT_TRUE(worker->wait(5000));
        EXPECT_LT(timer.elapsed(), 1500);
        EXPECT_FALSE(result);
        EXPECT_NE(States()[0], AvDbComplete);
        // Cancelled for good: a later pass stops at its first check.
        server->ClearLog();
        // The cancel stays with the updater object, so another pass on it needs a new updater.
        EXPECT_FALSE(updater->UpdateDatabase());
        EXPECT_TRUE(server->Log().empty());
    }
}

TEST_F(AvUpdaterTest, CancelEndsASlowTransferWhileDataFlows)
{
    // Each file is sixteen times as large as the throttle value, so the transfer is still under
    // way when the cancel comes. Unlike in the stall test, data keeps arriving.
    server->SetFiles(tbmtest::SignatureSet(1, 2, 0, 256 * 1024));
    server->SetThrottle(16 * 1024);
    auto updater = Make();
    bool result = true;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = updater->UpdateDatabase(); }));
    worker->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountRequests("GET", "extra") > 0; }, 20000));
    // Gives the file request time to get from its first log entry into the body.
    QTest::qWait(300);
    QElapsedTimer timer;
    timer.start();
    updater->Cancel();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_FALSE(result);
    EXPECT_NE(States()[1], AvDbComplete);
}

TEST_F(AvUpdaterTest, CancelDuringTheDelayedWaitEndsIt)
{
    InstallSetA();
    // The delayed wait has to take real time here; on the fixture's clock it would be over before
    // the cancel could reach it.
    platform::Clock::install(std::make_shared<platform::SystemClock>());
    auto updater = Make();
    ASSERT_TRUE(updater->UpdateDatabase());
    bool result = true;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = updater->DelayedUpdate(); }));
    worker->start();
    QTest::qWait(300);
    QElapsedTimer timer;
    timer.start();
    updater->Cancel();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_FALSE(result);
    // The cancel came during the wait, so the list was never asked for.
    EXPECT_TRUE(server->Log().empty());
}

TEST_F(AvUpdaterTest, OfflineAndDisabledNeedADatabase)
{
    server->SetFiles(setA);
    {
        // With both flags set and no database, the offline error is the one reported.
        auto updater = Make(true, true);
        QSignalSpy errors(updater.get(), &AvUpdater::AvError);
        EXPECT_FALSE(updater->UpdateDatabase());
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(0).value<AvErrorId>(), AV_ERR_OFFLINE);
    }
    {
        auto updater = Make(false, true);
        QSignalSpy errors(updater.get(), &AvUpdater::AvError);
        EXPECT_FALSE(updater->UpdateDatabase());
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(0).value<AvErrorId>(), AV_ERR_UPDATES_DISABLED);
    }
    EXPECT_TRUE(server->Log().empty());
    // The refused starts leave the state file behind but create no database folder.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"avdb.ini"});

    InstallSetA();
    for (const bool offline : {true, false})
    {
        // Each round sets one of the two flags. Either is enough to stop the delayed pass, while
        // the installed database still lets the start succeed.
        auto updater = Make(offline, !offline);
        EXPECT_TRUE(updater->UpdateDatabase());
        EXPECT_FALSE(updater->DelayedUpdate());
    }
    EXPECT_TRUE(server->Log().empty());
}

TEST_F(AvUpdaterTest, AListThatOnlyRemovesChangesNothing)
{
    InstallSetA();
    UpdateFileSet smaller = setA;
    smaller.erase("Plugins/extra3.ndb");
    server->SetFiles(smaller);
    auto updater = Make();
    ASSERT_TRUE(updater->UpdateDatabase());
    QSignalSpy downloaded(updater.get(), &AvUpdater::NewAvDbDownloaded);
    // The pass counts as a success although nothing was new: there is no signal, no download, and
    // the file missing from the list stays in the database.
    EXPECT_TRUE(updater->DelayedUpdate());
    EXPECT_EQ(downloaded.count(), 0);
    EXPECT_EQ(Current(), setA);
    EXPECT_EQ(States(), (std::vector<AvDbState>{AvDbComplete, AvDbEmpty, AvDbEmpty}));
    EXPECT_TRUE(server->FetchedFiles().empty());
}

TEST_F(AvUpdaterTest, MigratesOnlyTheOlderDatabase)
{
    // The older layout keeps the database files directly under root. The start moves them to
    // AvCurrentDb with their subfolders and leaves the log folder where it is.
    avtest::WriteText(root + "/Plugins/old.hdb", "old");
    avtest::WriteText(root + "/main.cvd", "main");
    avtest::WriteText(root + "/a", "a file named like the start of AvCurrentDb");
    avtest::WriteText(root + "/AvLogs/TovarelAv.log", "the scan log");
    auto updater = Make();
    ASSERT_TRUE(updater->UpdateDatabase());
    EXPECT_EQ(Current(), (UpdateFileSet{{"Plugins/old.hdb", "old"},
                                        {"main.cvd", "main"},
                                        {"a", "a file named like the start of AvCurrentDb"}}));
    EXPECT_EQ(avtest::ReadFolder(root + "/AvLogs"), (UpdateFileSet{{"TovarelAv.log", "the scan log"}}));
    EXPECT_EQ(States(), (std::vector<AvDbState>{AvDbComplete, AvDbEmpty, AvDbEmpty}));
    // The migrated files count as a complete database, so no first download is made.
    EXPECT_TRUE(server->Log().empty());
}

TEST_F(AvUpdaterTest, WithTheDriveGoneNothingIsWritten)
{
    auto updater = std::make_unique<AvUpdater>();
    // The path lies on a drive that is not there, and the pass must end before it asks the server
    // for anything.
    updater->Init("Q:/SYSTEM", QString::fromStdString(server->BaseUrl()), 1, 2, "S", "", false, false);
    server->SetFiles(setA);
    EXPECT_FALSE(updater->UpdateDatabase());
    EXPECT_TRUE(server->Log().empty());
}

// A mix that fails is undone and its download dropped: the old database
// starts, and the next start does not try the same mix again.
TEST_F(AvUpdaterTest, AFailedMixLeavesTheOldDatabaseToStart)
{
    InstallSetA();
    server->SetFiles(setB);
    {
        auto updater = Make();
        ASSERT_TRUE(updater->UpdateDatabase());
        ASSERT_TRUE(updater->DelayedUpdate());
    }
    // A folder where the mix must put a replaced file.
    QDir().mkpath(root + "/PrevDifDb/Plugins/extra0.ndb");
    // The start reports success even though the mix failed, because the old database is whole and
    // can be used.
    ASSERT_TRUE(Make()->UpdateDatabase());
    EXPECT_EQ(Current(), setA);
    EXPECT_TRUE(Newer().empty());
    EXPECT_EQ(States(), (std::vector<AvDbState>{AvDbComplete, AvDbEmpty, AvDbEmpty}));
    // With the obstacle gone a mix would now work, so setA staying in place proves that the
    // download was really dropped.
    QDir(root + "/PrevDifDb/Plugins/extra0.ndb").removeRecursively();
    ASSERT_TRUE(Make()->UpdateDatabase());
    EXPECT_EQ(Current(), setA);

    // An unreadable syncMap.txt drops the download the same way.
    auto updater = Make();
    // Fetches setB once more, as the failed mix threw the first download away.
    ASSERT_TRUE(updater->DelayedUpdate());
    QFile::remove(root + "/syncMap.txt");
    // A folder under the file's name cannot be read as a file, whatever rights the test runs with.
    QDir().mkpath(root + "/syncMap.txt");
    ASSERT_TRUE(Make()->UpdateDatabase());
    EXPECT_EQ(Current(), setA);
    EXPECT_TRUE(Newer().empty());
    EXPECT_EQ(States()[1], AvDbEmpty);
}

TEST_F(AvUpdaterTest, RestoreUndoesOnlyThisRunsMixAndResetEmptiesAll)
{
    InstallSetA();
    server->SetFiles(setB);
    {
        auto updater = Make();
        ASSERT_TRUE(updater->UpdateDatabase());
        ASSERT_TRUE(updater->DelayedUpdate());
    }
    // Without a mix in this run there is nothing to put back.
    {
        // Offline, so the state of the download cannot be changed by another pass.
        auto updater = Make(true);
        updater->RestorePreviousDatabase();
        EXPECT_EQ(Current(), setA);
        // Even with nothing to put back the waiting download loses its Complete mark, which keeps
        // the next start from mixing it.
        EXPECT_EQ(States(), (std::vector<AvDbState>{AvDbComplete, AvDbIncomplete, AvDbEmpty}));
    }
    // Incomplete: not mixed. Complete again, then mixed and restored.
    AvUpdater writer;
    writer.Init(root, "", 0, 0, "", "", false, false);
    // Sets the state by hand, which saves another download: the files in NewDifDb were not
    // touched.
    writer.WriteState("NewDifDb", AvDbComplete);
    auto updater = Make(true);
    ASSERT_TRUE(updater->UpdateDatabase());
    EXPECT_EQ(Current(), setB);
    // The updater that did the mix knows about it, so the restore has to be called on the same
    // object.
    EXPECT_TRUE(updater->MixedThisRun());
    updater->RestorePreviousDatabase();
    EXPECT_EQ(Current(), setA);
    // The restore is the reverse of the mix: the setA files return from PrevDifDb and the newer
    // ones go back to NewDifDb. They are marked Incomplete there, so the database just rejected is
    // not mixed again at the next start.
    EXPECT_EQ(States(), (std::vector<AvDbState>{AvDbComplete, AvDbIncomplete, AvDbEmpty}));
    UpdateFileSet returned;
    for (const std::string& name : Changed(setA, setB))
        returned[name] = setB.at(name);
    EXPECT_EQ(Newer(), returned);

    updater->ResetDatabase();
    EXPECT_TRUE(Current().empty());
    EXPECT_TRUE(Newer().empty());
    EXPECT_TRUE(Previous().empty());
    EXPECT_EQ(States(), (std::vector<AvDbState>{AvDbEmpty, AvDbEmpty, AvDbEmpty}));
}

// The process ends in the middle of a mix; the next start finishes it.
TEST_F(AvUpdaterTest, AMixEndedByProcessDeathIsFinishedNextTime)
{
    InstallSetA();
    server->SetFiles(setB);
    {
        auto updater = Make();
        ASSERT_TRUE(updater->UpdateDatabase());
        ASSERT_TRUE(updater->DelayedUpdate());
    }
    // The process dies once right after the first move and once after the fourth, so the next
    // start meets two different half-done states.
    for (const int moves : {1, 4})
    {
        SCOPED_TRACE(moves);
        const QString saved = dir.filePath("saved");
        if (moves == 1)
        {
            // In the first round the prepared database becomes the saved copy, and both rounds
            // then start from it.
            ASSERT_TRUE(QDir().rename(root, saved) && QDir().mkpath(root));
        }
        // The same state for each run: copied back from the saved folder.
        QDir(root).removeRecursively();
        // The target must not exist, which is why it is removed first: cp would otherwise put the
        // copy inside it as a subfolder.
        ASSERT_EQ(QProcess::execute("cp", {"-a", saved, root}), 0);
        // The fast style forks and goes straight on in the child, which therefore works on the
        // folder prepared here. The threadsafe style would run the test again from its beginning
        // with another temporary folder.
        GTEST_FLAG_SET(death_test_style, "fast");
        EXPECT_EXIT(
            {
                auto updater = Make(true);
                updater->onMixMove = [moves](int done)
                {
                    // _exit ends the child without destructors or exit handlers, so nothing is
                    // tidied up, much as when a process is killed. If the mix ended before this
                    // move, the child would exit with 0 and the expected code 7 would be missed.
                    if (done == moves)
                        ::_exit(7);
                };
                updater->UpdateDatabase();
                ::_exit(0);
            },
            ::testing::ExitedWithCode(7), "");
        AvUpdater reader;
        reader.Init(root, "", 0, 0, "", "", false, false);
        // The mark left on disk tells the next start that a mix was under way.
        ASSERT_TRUE(reader.IsMixMarked());
        // Offline is enough, because the files still to be moved are already in the folders.
        auto updater = Make(true);
        ASSERT_TRUE(updater->UpdateDatabase());
        EXPECT_FALSE(reader.IsMixMarked());
        EXPECT_EQ(Current(), setB);
        UpdateFileSet replaced;
        for (const std::string& name : Changed(setA, setB))
            replaced[name] = setA.at(name);
        // PrevDifDb must hold the files moved before the death as well as those moved after it, or
        // a replaced file would have been lost between the two runs.
        EXPECT_EQ(Previous(), replaced);
        EXPECT_EQ(States(), (std::vector<AvDbState>{AvDbComplete, AvDbEmpty, AvDbComplete}));
    }
}

} // namespace
