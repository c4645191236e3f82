// The update check of the tray and the automatic one against a loopback
// HTTPS server with the test's own CA: the service's replies, the container
// and its fallback, the updater's signature, its start with the drive
// flushed and locked, the questions of a check, and the stop of the
// automatic check.
#include "ApplicationTestSupport.h"
#include "AppUpdates.h"
#include "CaseName.h"
#include "LiveUpdate.h"
#include "SigningKey.h"
#include "UpdateTestServer.h"
#include "device/PropertyIndex.h"
#include "remote/HtmlClient.h"
#include "remote/TestCertificates.h"
#include "ui/AppUtilMessageBox.h"

#include "sim/Drive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>

namespace
{

using namespace tbmtest;

// Runs LiveUpdate directly and through AppUpdates against a loopback server that the fixture
// starts anew for each of its tests. A test sets the service's reply with answer() and the files
// on offer with offer(), then goes through QueryUpdate, Download and LaunchUpdater in that order,
// or lets CheckForUpdate do so. The outcome is read from the server's request log, the temporary
// folder, the simulated drive and the recorded message boxes. Deployment, port and public key are
// process-wide settings, so SetUp changes them and TearDown puts them back. The last tests run a
// check on a second thread and stop it while it waits.
constexpr const char* kSerial = "TBAPPTEST001";

// Made on first use and kept until the process ends, so each test's server presents a certificate
// of the same CA and the reference stays valid for all of them.
const TestCertificates& Certificates()
{
    static const TestCertificates certificates;
    return certificates;
}

// Each test gets its own server and its own temporary folder, so request counts start at zero and
// a marker file of an earlier test cannot pass for an updater started in this one.
class UpdateCheckTest : public ApplicationFixture<>
{
protected:
    void SetUp() override
    {
        ApplicationFixture<>::SetUp();
        // Copied before anything is changed, since TearDown restores from it. The test's
        // deployment starts as a second copy, which keeps the fields not set here as they were.
        saved = HtmlClient::GetDeployment();
        server = std::make_unique<UpdateTestServer>(Certificates().ServerCert(), Certificates().ServerKey());
        HtmlClient::Deployment deployment = saved;
        deployment.extraCaFile = Certificates().CaFile();
        deployment.storageAuthUrl = server->StorageAuthUrl();
        // Both storage headers, and the download header below, are emptied so that nothing from
        // the usual deployment or an earlier test goes out with the requests.
        deployment.storageHeader1.clear();
        deployment.storageHeader2.clear();
        HtmlClient::SetDeployment(deployment);
        HtmlClient::SetDownloadHeader(std::string());
        LiveUpdate::SetServerPort(server->Port());
        // Updater signatures are checked against this key: what offer() signs as "good" comes from
        // its private half, what it signs as "other" from a key the application was not given.
        CTovarelBastynManagerApp::SetLiveUpdatePublicKey(TrustedKey().PublicKey());

        makeApp();
        openDrive(kSerial);
        // The check takes the host from this address but not the port: its requests arrive at the
        // port set above, although 8443 is written here.
        ASSERT_EQ(app->GetPropertyBag()->SetStringProperty(TRMC_URL, L"127.0.0.1:8443"), S_OK);
        app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"E:");
        ASSERT_TRUE(exec.isValid());
        // The same folder that target() points into, so the updater and the marker it writes both
        // vanish with the temporary folder.
        app->SetMacro(L"TBL_HOST_EXEC_PATH", exec.path().toStdWString());
        marker = exec.filePath(QStringLiteral("started"));
    }
    // The application goes down while its server still exists; the settings follow once neither is
    // left. GoogleTest calls this even after a failed ASSERT in SetUp, so the process-wide values
    // are put back then too. Port, download header and key have no saved copy and get fixed values
    // instead.
    void TearDown() override
    {
        ApplicationFixture<>::TearDown();
        server.reset();
        HtmlClient::SetDeployment(saved);
        HtmlClient::SetDownloadHeader(std::string());
        LiveUpdate::SetServerPort(443);
        CTovarelBastynManagerApp::SetLiveUpdatePublicKey(QByteArray());
    }

    // The real request goes on after this path with /vid/, /pid/ and more, so the route is matched
    // by its beginning. A second call replaces the reply for the checks that follow.
    void answer(const std::string& reply)
    {
        server->SetRoute("POST", "/online.php/tbmupdate/check", 200, reply);
    }
    // A stand-in updater that notes its start; signed as asked.
    std::string updater() const { return "#!/bin/sh\necho started > '" + marker.toStdString() + "'\n"; }
    // Null makes the signature a 404, "good" and "other" sign exactly the body served below, and
    // any other text is served as it stands. A signature of different bytes would never verify, so
    // body and signature have to be set together.
    void offer(const std::string& body, const char* signature)
    {
        server->SetRoute("GET", "/liveupdate/TBMHUpdater.sig", signature ? 200 : 404,
                         signature ? (std::strcmp(signature, "other") == 0
                                          ? OtherKey().Sign(QByteArray::fromStdString(body)).toStdString()
                                      : std::strcmp(signature, "good") == 0
                                          ? TrustedKey().Sign(QByteArray::fromStdString(body)).toStdString()
                                          : std::string(signature))
                                   : std::string("no signature"));
        server->SetRoute("GET", "/liveupdate/TBMHUpdater", 200, body);
    }
    // SetUp opens the drive but does not log in, so tests about locking call this first. A failed
    // ASSERT in here leaves only this helper; the calling test goes on with the drive still
    // locked.
    void unlock()
    {
        const char* password = DeviceDefaults::kDefaultUserPassword;
        app->GetLoginPassword().Set(password, std::strlen(password));
        ASSERT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr), S_OK);
    }
    // The part may stand anywhere in the path. "/liveupdate/TBMHUpdater" therefore also counts
    // requests for the .sig file and for the container's /v1/AUTH_tbm/liveupdate/ address, while
    // the .sig path counts signatures alone.
    int requests(const std::string& method, const std::string& part)
    {
        int count = 0;
        for (const auto& entry : server->Log())
            if (entry.method == method && entry.path.find(part) != std::string::npos)
                ++count;
        return count;
    }
    // Asks the simulated drive and not the application's session, so a lock that is only noted in
    // the session does not pass.
    bool driveUnlocked() { return sim::drive::status(kSerial)->unlocked; }
    std::wstring target() const { return exec.filePath(QStringLiteral("TBMHUpdater")).toStdWString(); }

    HtmlClient::Deployment saved;
    std::unique_ptr<UpdateTestServer> server;
    QTemporaryDir exec;
    QString marker;
};

TEST(UpdateCheckReplyTest, ValuesVersionsAndLists)
{
    // messageversion stands before version on purpose: a plain search for "version=" would hit it
    // first and give 9.9.9.9.
    const std::string reply = "1\r\nmessageversion=9.9.9.9\r\nversion=1.1.1.8\r\nfile=TBMHUpdater\r\n"
                              "forceupdate=1\r\nmessage=Update now\r\n";
    EXPECT_EQ(LiveUpdate::GetReplyValue("version", reply), "1.1.1.8") << "a key inside another is no key";
    EXPECT_EQ(LiveUpdate::GetReplyValue("forceupdate", reply), "1") << "the carriage return is no part";
    EXPECT_EQ(LiveUpdate::GetReplyValue("message", reply), "Update now");
    EXPECT_EQ(LiveUpdate::GetReplyValue("missing", reply), "");

    EXPECT_GT(LiveUpdate::CompareVersions("1.1.1.10", "1.1.1.7"), 0);
    EXPECT_LT(LiveUpdate::CompareVersions("1.1.1.6", "1.1.1.7"), 0);
    EXPECT_EQ(LiveUpdate::CompareVersions("1.1.1.7", "1.1.1.7.0"), 0);
    EXPECT_LT(LiveUpdate::CompareVersions("garbage", "1.1.1.7"), 0);
    EXPECT_EQ(LiveUpdate::GetClientVersion(), "1.1.1.7");

    EXPECT_FALSE(LiveUpdate::IsVersionListed(L"1.1.1.80", "1.1.1.8"));
    EXPECT_TRUE(LiveUpdate::IsVersionListed(L"1.1.1.9|1.1.1.8", "1.1.1.8"));
    EXPECT_FALSE(LiveUpdate::IsVersionListed(L"", "1.1.1.8"));

    // The replacement contains the text searched for, so the scan has to go on behind what it
    // inserted or it would never end. Three commas become six: one pair after a, two pairs after
    // b.
    std::string text = "a,b,,c";
    LiveUpdate::ReplaceAll(text, ",", ",,");
    EXPECT_EQ(text, "a,,b,,,,c");
}

struct ReplyCase
{
    const char* name;
    const char* reply;
    bool available;
    const char* version;
    bool force;
    const char* error;
};

// The first line decides. After 0 the second line is the error text, with a text of the client's
// own when there is none; after 1 come the key=value lines. An absent forceupdate reads as not
// forced.
const ReplyCase kReplyCases[] = {
    {"ErrorWithText", "0\nThis drive is not known.\n", false, "", false, "This drive is not known."},
    {"ErrorWithoutLine", "0", false, "", false, "Undefined server error."},
    {"NewerForcedWithCrLf", "1\r\nversion=1.1.1.8\r\nfile=TBMHUpdater\r\nforceupdate=1\r\n", true, "1.1.1.8",
     true, ""},
    {"TenIsNewerThanSeven", "1\nversion=1.1.1.10\nfile=TBMHUpdater\n", true, "1.1.1.10", false, ""},
    {"Older", "1\nversion=1.1.1.6\nfile=TBMHUpdater\n", false, "", false, ""},
    {"Same", "1\nversion=1.1.1.7\n", false, "", false, ""},
};

class UpdateCheckReplies : public UpdateCheckTest, public ::testing::WithParamInterface<ReplyCase>
{
};

// The return value is not compared, because the table holds error replies as well; the verdict
// lies in the outputs.
TEST_P(UpdateCheckReplies, AreReadAsTheServiceMeansThem)
{
    const ReplyCase& c = GetParam();
    answer(c.reply);
    LiveUpdate update;
    bool available = false, force = false;
    std::string version, message, error;
    update.QueryUpdate(&available, &version, &message, &force, &error);
    EXPECT_EQ(available, c.available);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(force, c.force);
    EXPECT_EQ(error, c.error);
    // A copy of the log, kept because path below refers into it. The emptiness check has to come
    // before front(), which is undefined on an empty container.
    const auto log = server->Log();
    ASSERT_FALSE(log.empty());
    const std::string& path = log.front().path;
    // Port 443's stand-in whatever TRMC_URL says; the serial is the device
    // library's (none here, the drive was not brought up), the system's name encoded.
    EXPECT_EQ(path.rfind("/online.php/tbmupdate/check/vid/1E1D/pid/6000/sn/", 0), 0u) << path;
    EXPECT_NE(path.find("/ver/1.1.1.7/os/linux/osversion/"), std::string::npos) << path;
    // The search starts at /osversion/, so only the system's name is looked at: a space, comma or
    // bracket left in it would show that it was not encoded. Were the segment missing, this line
    // would pass, but the one before it would already have failed.
    EXPECT_EQ(path.find_first_of(" ,()", path.find("/osversion/")), std::string::npos) << path;
}

INSTANTIATE_TEST_SUITE_P(Replies, UpdateCheckReplies, ::testing::ValuesIn(kReplyCases), tbmtest::CaseName());

// QueryUpdate settles the download address too, which is why it can be read before any Download. A
// container that is down is no error of the check: it still gives S_OK, with the address on the
// management host.
TEST_F(UpdateCheckTest, TheContainerGivesTheAddressElseTheManagementHostsFolder)
{
    answer("1\nversion=1.1.1.8\nfile=TBMHUpdater\n");
    server->SetStorage(UpdateTestServer::Storage::Ok);
    {
        LiveUpdate update;
        bool available = false, force = false;
        std::string version, message, error;
        ASSERT_EQ(update.QueryUpdate(&available, &version, &message, &force, &error), S_OK);
        EXPECT_EQ(update.GetDownloadUrl(), server->BaseUrl() + "/v1/AUTH_tbm/liveupdate/TBMHUpdater");
    }
    // A new LiveUpdate is used for the second half, so the container's address cannot be left over
    // from the first.
    server->SetStorage(UpdateTestServer::Storage::Down);
    LiveUpdate update;
    bool available = false, force = false;
    std::string version, message, error;
    ASSERT_EQ(update.QueryUpdate(&available, &version, &message, &force, &error), S_OK);
    EXPECT_EQ(update.GetDownloadUrl(), server->BaseUrl() + "/liveupdate/TBMHUpdater");
}

TEST_F(UpdateCheckTest, ADownloadThatFailsInTheContainerIsFetchedFromTheManagementHost)
{
    answer("1\nversion=1.1.1.8\nfile=TBMHUpdater\nforceupdate=1\n");
    server->SetStorage(UpdateTestServer::Storage::Ok);
    // The container still answers the query and gives its address, but everything in its folder is
    // a 500. The failure thus comes only in Download, after the address was chosen.
    server->SetRoute("GET", "/v1/AUTH_tbm/liveupdate/", 500, "down");
    offer(updater(), "good");
    LiveUpdate update;
    bool available = false, force = false;
    std::string version, message, error;
    ASSERT_EQ(update.QueryUpdate(&available, &version, &message, &force, &error), S_OK);
    ASSERT_EQ(update.Download(target()), S_OK);
    // The container is tried once, not repeatedly, before the management host takes over. The file
    // then waits under its temporary path, because it is LaunchUpdater that gives it its final
    // name.
    EXPECT_EQ(requests("GET", "/v1/AUTH_tbm/liveupdate/TBMHUpdater"), 1);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdWString(LiveUpdate::TemporaryPath(target()))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(target())))
        << "not under its name before verified";
}

struct SignatureCase
{
    const char* name;
    const char* signature; // "good", other text, or null: none on the server
    bool starts;
};

// OtherKey is the telling row: its signature is well formed and fits the file, so only a check
// against the trusted key itself can turn it down.
const SignatureCase kSignatureCases[] = {
    {"Good", "good", true},
    {"Bad", "not a signature of this file: sixty-four bytes are what the check takes........", false},
    {"OtherKey", "other", false},
    {"Missing", nullptr, false},
};

class UpdateCheckSignatures : public UpdateCheckTest, public ::testing::WithParamInterface<SignatureCase>
{
};

TEST_P(UpdateCheckSignatures, OnlyAVerifiedUpdaterStartsAndThenTheDriveIsFlushedAndLocked)
{
    const SignatureCase& c = GetParam();
    // Unlocked so that both outcomes can be seen: a start has to lock the drive, a refusal has to
    // leave it open.
    unlock();
    // Set to false first, so that the "true" read after the launch can only have been written by
    // it.
    ASSERT_EQ(app->GetPropertyBag()->SetBoolProperty(PRIVATE_CLOSED_GRACEFULL, L"false"), S_OK);
    answer("1\nversion=1.1.1.8\nfile=TBMHUpdater\nforceupdate=1\n");
    offer(updater(), c.signature);
    LiveUpdate update;
    bool available = false, force = false;
    std::string version, message, error;
    ASSERT_EQ(update.QueryUpdate(&available, &version, &message, &force, &error), S_OK);
    // Download succeeds in every row, even with a wrong or missing signature. The verdict falls in
    // LaunchUpdater, so S_OK here says nothing about whether the file may be run.
    ASSERT_EQ(update.Download(target()), S_OK);
    const HRESULT launched = update.LaunchUpdater(target());
    if (c.starts)
    {
        EXPECT_EQ(launched, S_OK);
        // The updater is a process of its own, so its marker may appear some time after
        // LaunchUpdater has returned.
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(marker); })) << "the updater did not start";
        EXPECT_FALSE(driveUnlocked());
        EXPECT_EQ(app->GetPartitionSession()->GetState(), SecurePartitionSession::Locked);
        std::wstring closed;
        app->GetPropertyBag()->GetStringProperty(PRIVATE_CLOSED_GRACEFULL, closed);
        EXPECT_EQ(closed, L"true");
        EXPECT_TRUE(QFileInfo(QString::fromStdWString(target())).isExecutable());
        // The event loop ends with -1 from a queued call.
        EXPECT_EQ(app->exec(), -1);
    }
    else
    {
        // A refusal cleans up as well: neither the final name nor the temporary one is left, so
        // the unverified file cannot be started later.
        EXPECT_TRUE(FAILED(launched));
        EXPECT_FALSE(update.WasStarted());
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(target())));
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(LiveUpdate::TemporaryPath(target()))));
        EXPECT_TRUE(driveUnlocked()) << "a refused updater leaves the run as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(Signatures, UpdateCheckSignatures, ::testing::ValuesIn(kSignatureCases),
                         tbmtest::CaseName());

TEST_F(UpdateCheckTest, TheUpdaterAndItsSignatureComeOverOneConnection)
{
    answer("1\nversion=1.1.1.8\nfile=TBMHUpdater\nforceupdate=1\n");
    // The body is 3 MiB, all of which has to be read before the same connection can carry the
    // request for the signature.
    offer(std::string(3 << 20, 'x'), "good");
    LiveUpdate update;
    bool available = false, force = false;
    std::string version, message, error;
    ASSERT_EQ(update.QueryUpdate(&available, &version, &message, &force, &error), S_OK);
    // Counted after the query, so the check's own connections do not enter the difference. One new
    // peer for two requests means the connection was kept.
    const std::size_t connections = server->Peers().size();
    ASSERT_EQ(update.Download(target()), S_OK);
    EXPECT_EQ(requests("GET", "/liveupdate/TBMHUpdater.sig"), 1);
    EXPECT_EQ(server->Peers().size() - connections, 1u) << "the signature needed a connection of its own";
}

struct OversizeCase
{
    const char* name;
    UpdateTestServer::Fault fault;
    int updaterGets; // a refused size is not fetched again from the management host
};

// The rows differ in the second try. A length past the cap is refused on its announcement and ends
// the download after 1 request, while a broken transfer is fetched once more, which makes 2. As
// the .sig path would count too, the 1 also shows that no signature was asked for.
const OversizeCase kOversizeCases[] = {
    {"AnnouncedPastTheCap", UpdateTestServer::Fault::HugeLength, 1},
    {"CutShort", UpdateTestServer::Fault::DropInsideLength, 2},
};

class UpdateCheckOversize : public UpdateCheckTest, public ::testing::WithParamInterface<OversizeCase>
{
};

TEST_P(UpdateCheckOversize, AnUpdaterPastTheCapIsRefusedAtOnceAndNotFetchedAgain)
{
    const OversizeCase& c = GetParam();
    answer("1\nversion=1.1.1.8\nfile=TBMHUpdater\nforceupdate=1\n");
    offer(updater(), "good");
    server->SetFault("/liveupdate/TBMHUpdater", c.fault);
    LiveUpdate update;
    bool available = false, force = false;
    std::string version, message, error;
    ASSERT_EQ(update.QueryUpdate(&available, &version, &message, &force, &error), S_OK);
    EXPECT_TRUE(FAILED(update.Download(target())));
    EXPECT_EQ(requests("GET", "/liveupdate/TBMHUpdater"), c.updaterGets);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(LiveUpdate::TemporaryPath(target()))));
}

INSTANTIATE_TEST_SUITE_P(Sizes, UpdateCheckOversize, ::testing::ValuesIn(kOversizeCases),
                         tbmtest::CaseName());

TEST_F(UpdateCheckTest, LaterTwiceListsTheVersionOnceAndTheAutomaticCheckThenStaysSilent)
{
    answer("1\nversion=1.1.1.8\nfile=TBMHUpdater\n");
    offer(updater(), "good");
    AppUpdates updates;
    updates.Init(app->GetPropertyBag(), false);
    for (int round = 0; round < 2; ++round)
    {
        // The answer is set before the check, since the box opens and is answered inside
        // CheckForUpdate. There false means a check by hand and true the automatic one. Taking the
        // requests afterwards empties the record, so each round counts its own box.
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbNo);
        updates.CheckForUpdate(false);
        const auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("1.1.1.8")));
        EXPECT_EQ(boxes[0].labelMode, 1);
    }
    EXPECT_EQ(updates.GetPostponedVersions(), L"1.1.1.8");
    updates.CheckForUpdate(true);
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty())
        << "a postponed version is asked for by hand only";
    // Neither the updater nor its signature was fetched in three checks: without a Yes there is no
    // download.
    EXPECT_EQ(requests("GET", "/liveupdate/"), 0);
}

TEST_F(UpdateCheckTest, AForcedUpdateAsksNothingAndDownloadsAtOnce)
{
    // The drive has to be open beforehand, or the locked state at the end would prove nothing.
    unlock();
    answer("1\nversion=1.1.1.9\nfile=TBMHUpdater\nforceupdate=1\n");
    offer(updater(), "good");
    AppUpdates updates;
    updates.Init(app->GetPropertyBag(), false);
    // This one answer is for the notice after the download. A question before it would show as a
    // first box with another text, or as a second one.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    updates.CheckForUpdate(true);
    const auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(
        boxes[0].text.startsWith(QStringLiteral("The new version of the application was downloaded")));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(marker); }));
    EXPECT_FALSE(driveUnlocked());
}

TEST_F(UpdateCheckTest, ManualChecksSayWhenNothingIsNewOrTheServiceCannotBeReached)
{
    AppUpdates updates;
    updates.Init(app->GetPropertyBag(), false);
    answer("1\nversion=1.1.1.7\n");
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    updates.CheckForUpdate(false);
    auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("You have the latest version available."));
    // The same reply as before, but checked automatically: having nothing new is then not worth a
    // box.
    updates.CheckForUpdate(true);
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());

    // Nothing is expected to listen on port 1 of the loopback address, so the connection itself
    // fails and no reply is read. TearDown sets the port back.
    LiveUpdate::SetServerPort(1);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    updates.CheckForUpdate(false);
    boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1) << "the notice without a main window is a box";
    EXPECT_EQ(boxes[0].text, QStringLiteral("Could not contact the live update server"));
}

// The delay is left at its default, so the thread is still waiting for its first check when the
// stop comes. The stop has to wake it and join it; the count of zero shows that the check was not
// begun on the way out.
TEST_F(UpdateCheckTest, ClosingWithinTheFirstSecondsEndsTheAutomaticThreadWithoutACheck)
{
    answer("1\nversion=1.1.1.8\nfile=TBMHUpdater\n");
    AppUpdates updates;
    updates.Init(app->GetPropertyBag(), false);
    updates.StartAutoUpdateThread();
    ASSERT_TRUE(updates.IsAutoUpdateThreadRunning());
    const auto start = std::chrono::steady_clock::now();
    updates.StopAutoUpdateThread();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(updates.IsAutoUpdateThreadRunning());
    EXPECT_EQ(requests("POST", "/online.php/tbmupdate/check"), 0);
}

TEST_F(UpdateCheckTest, AStopAbandonsTheQuestionTheAutomaticCheckWaitsOnAndJoinsTheThread)
{
    answer("1\nversion=1.1.1.8\nfile=TBMHUpdater\n");
    AppUpdates updates;
    updates.Init(app->GetPropertyBag(), false);
    // Without a delay the check begins at once, and the stop then meets the thread waiting for an
    // answer and not in its start delay.
    updates.SetAutoCheckDelay(0);
    bool stopped = false;
    // The question opens on this thread; while it is open the window closes.
    QTimer poll;
    // The handler runs inside the dialog's own event loop, on the thread that would have to give
    // the answer. A stop that joined before giving up the question would therefore wait for ever:
    // the automatic thread for the answer, this one for the thread. The timer keeps firing every
    // 20 ms, and stopped limits it to one stop. It is declared after all that the handler
    // captures, so it is destroyed first.
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         for (QWidget* window : QApplication::topLevelWidgets())
                             if (window->isVisible() && window->inherits("QDialog") && !stopped)
                             {
                                 updates.StopAutoUpdateThread();
                                 stopped = true;
                                 window->close();
                             }
                     });
    poll.start(20);
    updates.StartAutoUpdateThread();
    ASSERT_TRUE(waitUntil([&] { return stopped; }));
    EXPECT_FALSE(updates.IsAutoUpdateThreadRunning());
    EXPECT_EQ(requests("GET", "/liveupdate/"), 0);
}

TEST_F(UpdateCheckTest, AStalledDownloadEndsWhenTheCheckIsAborted)
{
    answer("1\nversion=1.1.1.8\nfile=TBMHUpdater\nforceupdate=1\n");
    offer(std::string(1 << 20, 'x'), "good");
    // The server sends part of the body and then holds the connection open, so the download
    // neither ends nor fails by itself.
    server->SetFault("/liveupdate/TBMHUpdater", UpdateTestServer::Fault::StallInsideBody);
    LiveUpdate update;
    bool available = false, force = false;
    std::string version, message, error;
    ASSERT_EQ(update.QueryUpdate(&available, &version, &message, &force, &error), S_OK);
    // Download blocks its caller, so it runs on another thread. Waiting for the stall makes sure
    // that Abort meets a transfer in the middle of its body and not one yet to start.
    auto download = std::async(std::launch::async, [&] { return update.Download(target()); });
    ASSERT_TRUE(waitUntil([&] { return server->StalledCount() > 0; }));
    update.Abort();
    ASSERT_EQ(download.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(FAILED(download.get()));
    // The stalls are released only after the download has ended, so it was the abort that ended it
    // and not the server.
    server->ReleaseStalls();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(LiveUpdate::TemporaryPath(target()))));
}

// A check from the tray while the automatic one downloads: when the manual
// one is over, the stop still reaches the automatic one's transfer.
TEST_F(UpdateCheckTest, AStopAbortsTheAutomaticCheckAfterAManualOneOverlappedIt)
{
    answer("1\nversion=1.1.1.8\nfile=TBMHUpdater\nforceupdate=1\n");
    offer(std::string(1 << 20, 'x'), "good");
    server->SetFault("/liveupdate/TBMHUpdater", UpdateTestServer::Fault::StallInsideBody);
    AppUpdates updates;
    updates.Init(app->GetPropertyBag(), false);
    updates.SetAutoCheckDelay(0);
    updates.StartAutoUpdateThread();
    ASSERT_TRUE(waitUntil([&] { return server->StalledCount() > 0; }));

    // The reply changes while the automatic check hangs in its download. The manual check thus
    // finds nothing new and is over with one box, and the stalled transfer is still there for the
    // stop.
    answer("1\nversion=1.1.1.7\n");
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    updates.CheckForUpdate(false);
    const auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("You have the latest version available."));

    // The stop runs on another thread so that it can be timed; a direct call that never returned
    // would hang the test.
    auto stop = std::async(std::launch::async, [&updates] { updates.StopAutoUpdateThread(); });
    const bool stopped = stop.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // The result is noted first and the stalls are released after it, before the last wait. A stop
    // that missed the transfer can then still finish, and the test reports a failure instead of
    // hanging.
    server->ReleaseStalls();
    stop.wait();
    EXPECT_TRUE(stopped) << "the stop waited on a download nobody could abort";
    EXPECT_FALSE(updates.IsAutoUpdateThreadRunning());
}

} // namespace
