// The HTTP client against a loopback HTTPS server: what the server receives,
// statuses and faults, certificates both ways, cut and stalled replies,
// aborts, downloads, the cloud-storage resolution and what the trace keeps
// out of the diagnostic log.
#include "HtmlClient.h"

#include "CMessageBoxDlg.h"
#include "CaseName.h"
#include "IProgressDlg.h"
#include "LogCapture.h"
#include "TestCertificates.h"
#include "TlsTestServer.h"
#include "platform/Volumes.h"
#include "sim/Host.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// Drives HtmlClient over real TLS connections. A test scripts a Reply for a path, sends a request
// through Client() or an HtmlClient of its own, and then checks the result with its curl code, the
// server's Journal of received requests and, in some tests, the captured log. Deployment, proxy
// callback and download header belong to the process, so the fixture sets up the test CA before
// each test and restores the deployment and clears the header after it. Derived fixtures add
// tables of certificates, faults and body limits, or a cloud-storage deployment.
auto* const g_log = ::testing::AddGlobalTestEnvironment(new tbmtest::LogCapture);

const tbmtest::TestCertificates& Certificates()
{
    // Built at the first call and then shared, so the CA file in the deployment fits the server's
    // certificate in each test.
    static const tbmtest::TestCertificates certificates;
    return certificates;
}

std::wstring Wide(const std::string& text)
{
    // Turns each char into one wchar_t without decoding UTF-8, so it suits ASCII text only.
    return std::wstring(text.begin(), text.end());
}

class HttpTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = HtmlClient::GetDeployment();
        // A copy, so that fields other than the CA file keep their values and saved stays as it
        // was for TearDown.
        HtmlClient::Deployment deployment = saved;
        deployment.extraCaFile = Certificates().CaFile();
        HtmlClient::SetDeployment(deployment);
        HtmlClient::SetProxyManagerCallback(nullptr);
        // The CA file lets the server judge the certificates that clients present.
        server = std::make_unique<tbmtest::TlsTestServer>(
            Certificates().ServerCert(), Certificates().ServerKey(), Certificates().CaFile());
    }
    void TearDown() override
    {
        server.reset();
        HtmlClient::SetDeployment(saved);
        // A token left by one test would otherwise still be set in the next one.
        HtmlClient::SetDownloadHeader(std::string());
    }

    // The path is appended as given, so a double slash at its start survives. The port goes in
    // separately, because the server object supplies it at run time.
    std::unique_ptr<HtmlClient> Client(const std::string& path, int timeout = 20)
    {
        return std::make_unique<HtmlClient>(Wide("https://127.0.0.1" + path), server->Port(), timeout);
    }

    HtmlClient::Deployment saved;
    std::unique_ptr<tbmtest::TlsTestServer> server;
};

TEST_F(HttpTransportTest, PostReachesTheServerAsSent)
{
    tbmtest::TlsTestServer::Reply reply;
    reply.body = "<ok/>";
    server->Script("//wsf/webservice.php", reply);
    auto client = Client("//wsf/webservice.php");
    std::string type, body;
    long status = 0;
    EXPECT_EQ(client->Send(type, body, &status, "<Ping/>"), S_OK);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "<ok/>");
    // The test sets no content type, so this is the default of the scripted Reply.
    EXPECT_EQ(type, "application/soap+xml; charset=utf-8");

    const auto journal = server->Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].method, "POST");
    EXPECT_EQ(journal[0].path, "//wsf/webservice.php");
    EXPECT_EQ(journal[0].body, "<Ping/>");
    EXPECT_EQ(journal[0].peer, "127.0.0.1");
    // Searching with the line end included means that the value has to stop there; a longer
    // version would not match.
    EXPECT_NE(journal[0].headers.find("User-Agent: TBMHClient/1,1,1,7\r\n"), std::string::npos);
    // The type curl gives a POST body unless told otherwise.
    EXPECT_NE(journal[0].headers.find("Content-Type: application/x-www-form-urlencoded\r\n"),
              std::string::npos);
}

TEST_F(HttpTransportTest, ErrorStatusKeepsBodyAndType)
{
    tbmtest::TlsTestServer::Reply reply;
    reply.status = 500;
    reply.body = "<soap:Fault/>";
    server->Script("/x", reply);
    auto client = Client("/x");
    std::string type, body;
    long status = 0;
    // SOAP faults come with status 500, so the caller needs the body and its type although the
    // result is an error.
    EXPECT_EQ(client->Send(type, body, &status, "a"), HtmlClient::kHttpError);
    EXPECT_EQ(status, 500);
    EXPECT_EQ(body, "<soap:Fault/>");
    EXPECT_EQ(type, "application/soap+xml; charset=utf-8");
}

// One client certificate and what the server makes of it. The name is noted even when the
// certificate is not trusted.
struct CertificateCase
{
    const char* name;
    const char* pem; // null: none
    long status;
    const char* seenName;
    bool trusted;
};

class ClientCertificateTest : public HttpTransportTest, public ::testing::WithParamInterface<CertificateCase>
{
};

TEST_P(ClientCertificateTest, SecureServiceChecksTheDrivesCertificate)
{
    tbmtest::TlsTestServer::Reply reply;
    reply.body = "<ok/>";
    server->Script("/ws/webservice.php", reply);
    auto client = Client("/ws/webservice.php");
    // The certificate is presented during the TLS handshake, so it has to be set before Send.
    if (GetParam().pem)
        client->InitCertData(Wide(Certificates().Path(GetParam().pem)),
                             Wide(tbmtest::TestCertificates::kPassPhrase));
    std::string type, body;
    long status = 0;
    const HRESULT result = client->Send(type, body, &status, "<Ping/>");
    EXPECT_EQ(status, GetParam().status);
    // A refused certificate shows as an HTTP status and not as a broken connection. The handshake
    // completes and the request reaches the journal in all three cases, which is why the result is
    // kHttpError and not kTransferFailed.
    EXPECT_EQ(result, GetParam().status == 200 ? S_OK : HtmlClient::kHttpError);
    const auto journal = server->Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].certificate, GetParam().seenName);
    EXPECT_EQ(journal[0].certificateTrusted, GetParam().trusted);
}

// The server answers 496 when no certificate came and 495 when one came that it does not trust.
const CertificateCase kCertificateCases[] = {
    {"OwnCertificate", "client.pem", 200, "drive-0001", true},
    {"NoCertificate", nullptr, 496, "", false},
    {"ForeignCertificate", "foreign.pem", 495, "drive-foreign", false},
};

INSTANTIATE_TEST_SUITE_P(Certificates, ClientCertificateTest, ::testing::ValuesIn(kCertificateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpTransportTest, ServerMustBeTrustedAndNamed)
{
    server->Script("/x", tbmtest::TlsTestServer::Reply());
    // Without the test CA the server is a stranger.
    HtmlClient::Deployment deployment = HtmlClient::GetDeployment();
    // The fixture's deployment already names the test CA, so it has to be taken out for this part.
    deployment.extraCaFile.clear();
    HtmlClient::SetDeployment(deployment);
    {
        auto client = Client("/x");
        std::string type, body;
        // A caller that does not need the status may pass null for it.
        EXPECT_EQ(client->Send(type, body, nullptr, "a"), HtmlClient::kTransferFailed);
        EXPECT_EQ(client->GetLastCurlCode(), CURLE_PEER_FAILED_VERIFICATION);
    }
    // Trusted, but made out to another host.
    deployment.extraCaFile = Certificates().CaFile();
    // The CA is trusted again, so the host name in the certificate is the one thing left that can
    // fail.
    HtmlClient::SetDeployment(deployment);
    tbmtest::TlsTestServer other(Certificates().OtherHostCert(), Certificates().OtherHostKey(),
                                 Certificates().CaFile());
    other.Script("/x", tbmtest::TlsTestServer::Reply());
    HtmlClient client(L"https://127.0.0.1/x", other.Port(), 20);
    std::string type, body;
    EXPECT_EQ(client.Send(type, body, nullptr, "a"), HtmlClient::kTransferFailed);
    // Both causes give the same curl code; the code alone does not tell an unknown CA from a wrong
    // name.
    EXPECT_EQ(client.GetLastCurlCode(), CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(HttpTransportTest, UnreachableServerMakesOneDirectAttempt)
{
    // The failure comes before any HTTP is spoken, so there is no status to report and the preset
    // 123 has to become 0.
    server->RefuseHandshakes(true);
    auto client = Client("/x");
    std::string type = "x", body = "y";
    long status = 123;
    EXPECT_EQ(client->Send(type, body, &status, "<Ping/>"), HtmlClient::kTransferFailed);
    EXPECT_TRUE(body.empty());
    EXPECT_TRUE(type.empty());
    EXPECT_EQ(status, 0);
    // Counted by peers, since a refused handshake leaves no request in the journal. A second
    // attempt would show as a second entry.
    EXPECT_EQ(server->Peers().size(), 1u);
    const QString log = tbmtest::LogCapture::Text();
    EXPECT_TRUE(log.contains(QStringLiteral("#4 perform using direct connection")));
    // The log is not cut to this test, so the check also covers what earlier tests in this process
    // wrote.
    EXPECT_FALSE(log.contains(QStringLiteral("#5 perform")));
}

TEST_F(HttpTransportTest, CutReplyIsATransferFailure)
{
    tbmtest::TlsTestServer::Reply reply;
    reply.body = "<partial";
    reply.cutBytes = 100;
    server->Script("/x", reply);
    auto client = Client("/x");
    std::string type, body;
    EXPECT_EQ(client->Send(type, body, nullptr, "a"), HtmlClient::kTransferFailed);
    // curl reports this code when the connection ends before the announced length has arrived. The
    // part that did come does not count as a reply.
    EXPECT_EQ(client->GetLastCurlCode(), CURLE_PARTIAL_FILE);
}

TEST_F(HttpTransportTest, TraceKeepsTwoThousandBytesAndNoSecrets)
{
    tbmtest::TlsTestServer::Reply reply;
    // The secret has 15 characters, and with 4985 more the body is 5000 bytes long.
    reply.body = "Secret-In-Reply" + std::string(4985, 'r');
    server->Script("/x", reply);
    auto client = Client("/x");
    // Set before Send, because the trace is written during the transfer.
    client->SetTraceSecrets({"Hunter2-Pass", "Secret-In-Reply"});
    std::string type, body;
    EXPECT_EQ(client->Send(type, body, nullptr, "<m:Password>Hunter2-Pass</m:Password>"), S_OK);
    EXPECT_EQ(body.size(), 5000u);
    // Masking touches the log alone; the server receives the real password.
    EXPECT_EQ(server->Journal().at(0).body, "<m:Password>Hunter2-Pass</m:Password>");

    const QString log = tbmtest::LogCapture::Text();
    EXPECT_TRUE(log.contains(QStringLiteral("Content len 5000 bytes (max 2000):"))) << log.toStdString();
    // Hunter2-Pass has 12 characters and shows as 12 stars.
    EXPECT_TRUE(log.contains(QStringLiteral("<m:Password>************</m:Password>")));
    // The trace covers the first 2000 bytes of the body, and the secret takes up 15 of them. That
    // leaves 1985 letters r in a row, so 1985 must be found and 1986 must not.
    EXPECT_TRUE(log.contains(QString(2000 - 15, 'r')));
    EXPECT_FALSE(log.contains(QString(2000 - 14, 'r')));
    EXPECT_FALSE(log.contains(QStringLiteral("Hunter2-Pass")));
    EXPECT_FALSE(log.contains(QStringLiteral("Secret-In-Reply")));
}

TEST_F(HttpTransportTest, AbortEndsAStalledTransferQuickly)
{
    tbmtest::TlsTestServer::Reply reply;
    reply.body = "late";
    reply.stall = true;
    server->Script("/x", reply);
    // 450 against the usual 20, so that the early end can be put down to Abort and not to the
    // timeout.
    auto client = Client("/x", 450);
    std::string type, body;
    HRESULT result = S_OK;
    QElapsedTimer timer;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { result = client->Send(type, body, nullptr, "a"); }));
    worker->start();
    // Wait until the request arrived, then abort.
    while (server->Journal().empty())
        QThread::yieldCurrentThread();
    // Timed from the moment the request is known to have arrived, so connecting does not count.
    timer.start();
    // Called from this thread while Send is still running in the worker.
    client->Abort();
    // The worker writes result, so it may be read only after the thread has ended.
    worker->wait();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(result, HtmlClient::kTransferFailed);
    // The same code as a real timeout, so it does not tell an abort from a stalled server.
    EXPECT_EQ(client->GetLastCurlCode(), CURLE_OPERATION_TIMEDOUT);
}

TEST_F(HttpTransportTest, PersistentGetsEndAtOnceAfterAbort)
{
    tbmtest::TlsTestServer::Reply reply;
    reply.body = "list";
    server->Script("/list", reply);
    // The client needs no address of its own, since PerformGet takes the full one at each call.
    HtmlClient client(L"", 20);
    // InitCurlHandle comes before the first PerformGet and CleanupCurlHandle after the last; the
    // requests in between share the handle.
    ASSERT_TRUE(client.InitCurlHandle(nullptr, false));
    std::string headers, body;
    long status = 0;
    EXPECT_TRUE(client.PerformGet(server->Url("/list"), headers, body, status));
    EXPECT_EQ(body, "list");
    // The handle serves a series of requests.
    body.clear();
    EXPECT_TRUE(client.PerformGet(server->Url("/list"), headers, body, status));
    EXPECT_EQ(body, "list");
    // The name is passed together with its colon and blank, so that the returned value starts
    // right after them.
    EXPECT_EQ(HtmlClient::GetHeaderValue(headers, "content-type: "), "application/soap+xml; charset=utf-8");
    client.Abort();
    // Twice, because the abort has to stay in force and not be used up by the first request after
    // it.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(client.PerformGet(server->Url("/list"), headers, body, status));
        EXPECT_EQ(client.GetLastCurlCode(), CURLE_OPERATION_TIMEDOUT);
    }
    // Still the two requests from before the abort; the refused ones never reached the server.
    EXPECT_EQ(server->Journal().size(), 2u);
    client.CleanupCurlHandle();
}

// Remembers the latest value of three calls and ignores the rest. It does not record the steps on
// the way, so a test sees how the progress ended but not how it got there.
class RecordingProgress : public IProgressDlg
{
public:
    void JobIoBegin(int total) override { begun = total; }
    void JobIoEnd(long) override {}
    void JobIoCompletedSteps(int) override {}
    void ShowError(int, int, const FormatArgs&) override {}
    void SetOwnerThread(Qt::HANDLE) override {}
    void SetText(const wchar_t*) override {}
    void SetSubText(const wchar_t* text) override { subText = text; }
    void SetStatusText(const wchar_t*) override {}
    void SetTitle(const wchar_t*) override {}
    int Exec() override { return 0; }
    bool Failed() override { return false; }
    void SetCancelable(bool) override {}
    bool IsCancelable() override { return false; }
    bool IsCanceled() override { return false; }
    void SetShowPartial(bool) override {}
    bool IsShowPartial() override { return false; }
    void JobIoSetSteps(int value) override { lastPercent = value; }
    void JobIoBeginPartial(int) override {}
    void JobIoEndPartial() override {}
    void JobIoCompletedStepsPartial(int) override {}

    int begun = 0;
    // -1 tells "no step was reported" from a reported 0 percent.
    int lastPercent = -1;
    std::wstring subText;
};

TEST_F(HttpTransportTest, DownloadsIntoTheFileWithProgress)
{
    tbmtest::TlsTestServer::Reply reply;
    reply.contentType = "application/octet-stream";
    // The 17 extra bytes make the last piece a short one; if it were lost, the size check below
    // would notice.
    reply.body = std::string(3 * 1024 * 1024 + 17, 'd');
    server->Script("/liveupdate/TbmUpdater.exe", reply);
    // The header is set for the process, but a client sends it only after SendStorageToken(true).
    HtmlClient::SetDownloadHeader("X-Auth-Token: tok-1");
    QTemporaryDir dir;
    const std::wstring path = dir.filePath(QStringLiteral("TbmUpdater.exe")).toStdWString();
    HtmlClient client(L"", 20);
    client.SendStorageToken(true);
    RecordingProgress progress;
    int timeout = 20;
    EXPECT_EQ(client.DownloadFile(Wide(server->Url("/liveupdate/TbmUpdater.exe")), &timeout, path, &progress),
              S_OK);
    EXPECT_EQ(QFile(QString::fromStdWString(path)).size(), static_cast<qint64>(reply.body.size()));
    // The progress counts in percent, so it begins with 100 steps whatever the size of the file.
    EXPECT_EQ(progress.begun, 100);
    EXPECT_EQ(progress.lastPercent, 100);
    EXPECT_EQ(progress.subText, L"Receiving file from TRMC Server");
    EXPECT_NE(server->Journal().at(0).headers.find("X-Auth-Token: tok-1\r\n"), std::string::npos);

    // A download the container has not asked for goes without the token.
    HtmlClient other(L"", 20);
    EXPECT_EQ(other.DownloadFile(Wide(server->Url("/liveupdate/TbmUpdater.exe")), &timeout, path, nullptr),
              S_OK);
    // The header is still set at this point; it is missing because this client did not ask for it.
    EXPECT_EQ(server->Journal().at(1).headers.find("X-Auth-Token"), std::string::npos);
}

// One way for a download to break. The three cases share the result and differ in the curl code,
// which is what tells them apart.
struct DownloadFault
{
    const char* name;
    std::size_t cutBytes;
    bool stall;
    bool deviceFull;
    int curlCode;
    HRESULT result;
};

class DownloadFaultTest : public HttpTransportTest, public ::testing::WithParamInterface<DownloadFault>
{
};

TEST_P(DownloadFaultTest, FailsWithoutPassingAsWhole)
{
    const DownloadFault& c = GetParam();
    tbmtest::TlsTestServer::Reply reply;
    reply.contentType = "application/octet-stream";
    reply.body = std::string(4096, 'd');
    reply.cutBytes = c.cutBytes;
    reply.stall = c.stall;
    server->Script("/f", reply);
    QTemporaryDir dir;
    // Every write to /dev/full fails as on a full disk, so no real disk has to be filled.
    const std::wstring path = c.deviceFull ? L"/dev/full" : dir.filePath(QStringLiteral("f")).toStdWString();
    HtmlClient client(L"", 20);
    // Short, because the stalled case lasts until this timeout has passed.
    int timeout = 2;
    EXPECT_EQ(client.DownloadFile(Wide(server->Url("/f")), &timeout, path, nullptr), c.result);
    EXPECT_EQ(client.GetLastCurlCode(), c.curlCode);
}

const DownloadFault kDownloadFaults[] = {
    {"CutBody", 1000, false, false, CURLE_PARTIAL_FILE, HtmlClient::kTransferFailed},
    {"StalledBody", 0, true, false, CURLE_OPERATION_TIMEDOUT, HtmlClient::kTransferFailed},
    {"DeviceFull", 0, false, true, CURLE_WRITE_ERROR, HtmlClient::kTransferFailed},
};

INSTANTIATE_TEST_SUITE_P(Faults, DownloadFaultTest, ::testing::ValuesIn(kDownloadFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Small enough that a body one byte past it, 65537 bytes, is quick to send.
constexpr std::size_t kBodyLimit = 64 * 1024;

struct BodyLimitCase
{
    const char* name;
    std::size_t bodyBytes;
    bool unannounced; // the body ends with the connection
    bool toMemory;    // OperateCurl, else DownloadFile
    bool passes;
    // An upper bound, checked for failed transfers as well. A transfer that passes must keep
    // exactly bodyBytes.
    std::size_t mostKept; // of the body, in the file or in memory
};

// An announced length of 65537 is refused before any of the body is kept, hence 0. Without an
// announced length the excess of a 4 MiB body shows only as it arrives, so up to 65536 bytes may
// have been kept by then. A body of exactly the limit passes.
const BodyLimitCase kBodyLimitCases[] = {
    {"AtTheLimitToFile", kBodyLimit, false, false, true, kBodyLimit},
    {"AtTheLimitToMemory", kBodyLimit, false, true, true, kBodyLimit},
    {"AnnouncedPastToFile", kBodyLimit + 1, false, false, false, 0},
    {"AnnouncedPastToMemory", kBodyLimit + 1, false, true, false, 0},
    {"UnannouncedPastToFile", 4 << 20, true, false, false, kBodyLimit},
    {"UnannouncedPastToMemory", 4 << 20, true, true, false, kBodyLimit},
    {"UnannouncedWithinToMemory", 1000, true, true, true, 1000},
};

class BodyLimitTest : public HttpTransportTest, public ::testing::WithParamInterface<BodyLimitCase>
{
};

TEST_P(BodyLimitTest, ABodyPastTheLimitEndsTheTransferAndIsNotKept)
{
    const BodyLimitCase& c = GetParam();
    tbmtest::TlsTestServer::Reply reply;
    reply.contentType = "application/octet-stream";
    reply.body = std::string(c.bodyBytes, 'b');
    reply.unannounced = c.unannounced;
    server->Script("/limited", reply);
    tbmtest::TlsTestServer::Reply small;
    small.body = "<ok/>";
    // The client's own address, used by the Send at the end. The limited path is passed to
    // OperateCurl or DownloadFile directly.
    server->Script("/after", small);
    HtmlClient client(Wide(server->Url("/after")), 20);
    client.SetBodyLimit(kBodyLimit);
    std::size_t kept = 0;
    bool passed = false;
    if (c.toMemory)
    {
        std::string headers, body;
        long status = 0;
        // OperateCurl gives back the bare curl code; together with the status it makes the result
        // that is compared with S_OK.
        const CURLcode code =
            client.OperateCurl(server->Url("/limited"), nullptr, headers, body, status, false);
        passed = HtmlClient::GetResultCode(code, status) == S_OK;
        kept = body.size();
        // The headers arrive even when the body is refused, and they do not count towards the
        // body's limit.
        EXPECT_NE(headers.find("HTTP/1.1 200"), std::string::npos) << "headers go to their own sink";
        if (passed)
        {
            EXPECT_EQ(body, reply.body);
        }
    }
    else
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("limited"));
        int timeout = 20;
        passed = client.DownloadFile(Wide(server->Url("/limited")), &timeout, path.toStdWString(), nullptr) ==
                 S_OK;
        // QFileInfo gives size 0 for a missing file, so a refused download may leave an empty file
        // or none.
        kept = static_cast<std::size_t>(QFileInfo(path).size());
    }
    EXPECT_EQ(passed, c.passes);
    // CURLE_WRITE_ERROR also stands for a full device, so this flag is what names the limit as the
    // cause.
    EXPECT_EQ(client.BodyLimitExceeded(), !c.passes);
    if (!c.passes)
    {
        EXPECT_EQ(client.GetLastCurlCode(), CURLE_WRITE_ERROR);
    }
    EXPECT_LE(kept, c.mostKept);
    if (c.passes)
    {
        EXPECT_EQ(kept, c.bodyBytes);
    }

    // The client's next request is not held to an excess of the last one.
    std::string type, body;
    long status = 0;
    EXPECT_EQ(client.Send(type, body, &status, "<Ping/>"), S_OK);
    EXPECT_EQ(body, "<ok/>");
}

INSTANTIATE_TEST_SUITE_P(Limits, BodyLimitTest, ::testing::ValuesIn(kBodyLimitCases), tbmtest::CaseName());

TEST_F(HttpTransportTest, DownloadLargerThanTheFreeSpaceIsRefusedWithOneWarning)
{
    tbmtest::TlsTestServer::Reply reply;
    reply.contentType = "application/octet-stream";
    reply.body = std::string(10 * 1024 * 1024, 'd');
    server->Script("/big", reply);
    ASSERT_TRUE(sim::host::setFreeSpace('C', 5 * 1024 * 1024));
    // Answers and boxes left by earlier tests would spoil the count of one below.
    CMessageBoxDlg::ClearNextAnswers();
    CMessageBoxDlg::TakeAnsweredRequests();
    // Queued before the download, because the box comes up inside DownloadFile and nobody is there
    // to press a button.
    CMessageBoxDlg::SetNextAnswer(0x400);
    HtmlClient client(L"", 20);
    int timeout = 20;
    EXPECT_EQ(client.DownloadFile(Wide(server->Url("/big")), &timeout, L"C:\\big.bin", nullptr),
              HtmlClient::kTransferFailed);
    // The client itself ends the transfer from a curl callback once it sees that 10 MiB do not fit
    // into 5 MiB.
    EXPECT_EQ(client.GetLastCurlCode(), CURLE_ABORTED_BY_CALLBACK);
    const auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("File size: 10 Mb"))) << boxes[0].text.toStdString();
    CMessageBoxDlg::ClearNextAnswers();
    // What arrived before the size was known stays; the rest never came.
    QFile file(QString::fromStdString(platform::Volumes::instance().hostPath("C:\\big.bin")));
    EXPECT_TRUE(file.exists());
    EXPECT_LT(file.size(), static_cast<qint64>(reply.body.size()));

    // Room enough: the same download passes.
    ASSERT_TRUE(sim::host::setFreeSpace('C', 50 * 1024 * 1024));
    // Same client and same target: neither the refusal nor the piece left behind stands in the way
    // of a second try.
    EXPECT_EQ(client.DownloadFile(Wide(server->Url("/big")), &timeout, L"C:\\big.bin", nullptr), S_OK);
}

TEST_F(HttpTransportTest, DownloadToAnUnwritablePathIsRefused)
{
    HtmlClient client(L"", 20);
    int timeout = 2;
    // A result of its own, apart from failed transfers. The path /f is not scripted, because no
    // request may leave.
    EXPECT_EQ(client.DownloadFile(Wide(server->Url("/f")), &timeout, L"/nonexistent-folder/x", nullptr),
              HtmlClient::kCannotWriteFile);
    // The empty journal shows that the target is opened before the server is contacted.
    EXPECT_TRUE(server->Journal().empty());
}

class CloudResolutionTest : public HttpTransportTest
{
protected:
    void UseStorage()
    {
        // Starts from the deployment that the fixture installed, so the test CA stays trusted. The
        // base TearDown undoes this change as well.
        HtmlClient::Deployment deployment = HtmlClient::GetDeployment();
        deployment.storageAuthUrl = server->Url("/v1.0");
        // The deployment holds the account headers scrambled, and the client turns them back
        // before sending: the journal shows them in plain text.
        deployment.storageHeader1 = HtmlClient::Scramble("X-Auth-User: account-user");
        deployment.storageHeader2 = HtmlClient::Scramble("X-Auth-Key: account-key");
        // The last resort for container 0, used when neither the storage address nor a CDN header
        // is available.
        deployment.cdnBase[0] = "http://cdn.example/av-base";
        HtmlClient::SetDeployment(deployment);
    }
};

TEST_F(CloudResolutionTest, StorageUrlAndToken)
{
    UseStorage();
    tbmtest::TlsTestServer::Reply reply;
    reply.status = 204;
    reply.contentType.clear();
    // Names in lower case, as HTTP/2 delivers them.
    reply.headers = "x-storage-url: https://store.example/v1/acct\r\nx-auth-token: tok-42\r\n";
    server->Script("/v1.0", reply);
    HtmlClient client(L"", 20);
    std::string url = "unchanged";
    EXPECT_EQ(client.ResolveCloudContainerUrl(0, url), S_OK);
    // Container 0 adds /av to the address the server named.
    EXPECT_EQ(url, "https://store.example/v1/acct/av");
    // Kept as a complete header line in one fixed spelling, whatever case the server used. A
    // client with SendStorageToken(true) sends it with its downloads.
    EXPECT_EQ(HtmlClient::GetDownloadHeader(), "X-Auth-Token: tok-42");
    const auto journal = server->Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_NE(journal[0].headers.find("X-Auth-User: account-user\r\n"), std::string::npos);
    EXPECT_NE(journal[0].headers.find("X-Auth-Key: account-key\r\n"), std::string::npos);
    // The account's key never reaches the log.
    EXPECT_FALSE(tbmtest::LogCapture::Text().contains(QStringLiteral("account-key")));
}

TEST_F(CloudResolutionTest, RefusedCredentials)
{
    UseStorage();
    tbmtest::TlsTestServer::Reply reply;
    reply.status = 401;
    server->Script("/v1.0", reply);
    HtmlClient client(L"", 20);
    std::string url = "unchanged";
    EXPECT_EQ(client.ResolveCloudContainerUrl(1, url), E_FAIL);
    // A failure leaves the caller's address as it was.
    EXPECT_EQ(url, "unchanged");
}

TEST_F(CloudResolutionTest, CdnFallback)
{
    UseStorage();
    tbmtest::TlsTestServer::Reply auth;
    auth.status = 500;
    // The reply is an error without a storage address, yet its headers still count: the management
    // address plus /av becomes the next request, and the token goes along with it.
    auth.headers = "X-CDN-Management-Url: " + server->Url("/cdn") + "\r\nX-Auth-Token: tok-7\r\n";
    server->Script("/v1.0", auth);
    tbmtest::TlsTestServer::Reply cdn;
    cdn.headers = "X-Cdn-Uri: http://cdn.example/from-header\r\n";
    server->Script("/cdn/av", cdn);
    HtmlClient client(L"", 20);
    std::string url;
    EXPECT_EQ(client.ResolveCloudContainerUrl(0, url), S_OK);
    EXPECT_EQ(url, "http://cdn.example/from-header");
    const auto journal = server->Journal();
    ASSERT_EQ(journal.size(), 2u);
    // HEAD is enough, since the answer is in a header and no body is needed.
    EXPECT_EQ(journal[1].method, "HEAD");
    EXPECT_NE(journal[1].headers.find("X-Auth-Token: tok-7\r\n"), std::string::npos);

    // Without the header the container's built-in base stands.
    server->Script("/cdn/av", tbmtest::TlsTestServer::Reply());
    // url still holds the address from the first call, so the check below also shows that it is
    // replaced.
    EXPECT_EQ(client.ResolveCloudContainerUrl(0, url), S_OK);
    EXPECT_EQ(url, "http://cdn.example/av-base");
}

TEST(HtmlClientHeaders, ValuesMatchNamesWhateverTheirCase)
{
    // A status line and mixed spellings in one block. Each lookup uses a spelling other than the
    // one in the block.
    const std::string block = "HTTP/2 204\r\nx-auth-token: abc\r\nX-Storage-Url: https://s/v1\r\n\r\n";
    EXPECT_EQ(HtmlClient::GetHeaderValue(block, "X-Auth-Token: "), "abc");
    EXPECT_EQ(HtmlClient::GetHeaderValue(block, "x-storage-url: "), "https://s/v1");
    // A header that is not there gives an empty string.
    EXPECT_EQ(HtmlClient::GetHeaderValue(block, "X-Cdn-Uri: "), "");
}
} // namespace
