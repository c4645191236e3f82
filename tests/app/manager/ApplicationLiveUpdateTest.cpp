// The live update through the application object: the updater and its
// detached signature from the loopback management host, a key pair made for
// the run by the openssl program (which also signs, as the second
// implementation of the check), the record on a simulated drive, and a small
// program standing in for the updater.
#include "ApplicationTestSupport.h"
#include "CaseName.h"
#include "SigningKey.h"
#include "UpdateTestServer.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "remote/HtmlClient.h"
#include "remote/TestCertificates.h"
#include "ui/AppUtilMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>

#include <cstdlib>

namespace
{
using namespace tbmtest;

// The cast is needed because 0x80096010 does not fit a signed 32-bit value, and the set high bit
// makes it a failure code. A signature that arrived but does not match gives this one; a signature
// that could not be fetched gives the HTTP error instead.
constexpr HRESULT kNotVerified = static_cast<HRESULT>(0x80096010u);

// The certificates are made at the first call and kept until the process ends, so the tests of
// this file share one set and the CA file stays in place while a server or client uses it.
const TestCertificates& Certificates()
{
    static const TestCertificates certificates;
    return certificates;
}

class ApplicationLiveUpdateTest : public ApplicationFixture<>
{
protected:
    void SetUp() override
    {
        ApplicationFixture<>::SetUp();
        // Taken before anything is changed, because TearDown restores exactly this copy. The
        // test's deployment starts from it too and differs only in the extra CA file.
        saved = HtmlClient::GetDeployment();
        server = std::make_unique<UpdateTestServer>(Certificates().ServerCert(), Certificates().ServerKey());
        HtmlClient::Deployment deployment = saved;
        deployment.extraCaFile = Certificates().CaFile();
        HtmlClient::SetDeployment(deployment);
        // Static state of the application class: from here on only what TrustedKey() signed passes
        // the check, and OtherKey() stands for a stranger.
        CTovarelBastynManagerApp::SetLiveUpdatePublicKey(TrustedKey().PublicKey());
        program = readAll(TBM_UPDATER_STAND_IN);
        // An empty program would still be signed and served, and the tests would then compare
        // nothing with nothing.
        ASSERT_FALSE(program.isEmpty());
        execFolder = work.filePath("exec");
        record = work.filePath("updater-record.txt");
        ASSERT_TRUE(QDir().mkpath(execFolder));
        ::setenv("TBM_TEST_UPDATER_RECORD", record.toLocal8Bit().constData(), 1);

        makeApp();
        openDrive("TBLIVEUPD001");
        ASSERT_EQ(app->GetPropertyBag()->SetStringProperty(
                      TRMC_URL, QStringLiteral("127.0.0.1:%1").arg(server->Port()).toStdWString()),
                  S_OK);
        // A copy, because replace() changes the string it is called on and updater() needs
        // execFolder with its forward slashes. The macro gets the backslash form, /tmp/a/exec
        // becoming \tmp\a\exec, while the tests look for the files under the original path.
        QString hostForm = execFolder;
        app->SetMacro(L"TBL_HOST_EXEC_PATH", hostForm.replace('/', '\\').toStdWString());
        app->SetDownloadStallSeconds(3);
    }
    void TearDown() override
    {
        // The application goes first, while the server, the key and the deployment it was using
        // still exist.
        destroyApp();
        server.reset();
        ::unsetenv("TBM_TEST_UPDATER_RECORD");
        // An empty array brings the build's own key back into use.
        CTovarelBastynManagerApp::SetLiveUpdatePublicKey(QByteArray());
        HtmlClient::SetDeployment(saved);
        ApplicationFixture<>::TearDown();
    }

    // The update run from inside the event loop, as a server action runs: the
    // loop's own end code is kept.
    HRESULT runUpdate(const std::string& id, const std::string& message = std::string())
    {
        // Stays as it is if the loop ends before the update was called, so a run without an update
        // cannot pass for a success.
        HRESULT result = E_UNEXPECTED;
        // Queued before exec() and run as soon as the loop turns. The references stay valid
        // because this function does not return before exec() does.
        QTimer::singleShot(0, app.get(),
                           [&]
                           {
                               result = app->LiveUpdate(id, message);
                               // A failed update leaves the loop running; end it the way a test can tell
                               // apart.
                               if (!app->IsClosing())
                                   QCoreApplication::exit(77);
                           });
        // A successful update closes the application, the exit(77) is skipped and the loop's own
        // code comes out, which the tests expect to be 0. A failed one leaves it open and gives
        // 77.
        exitCode = app->exec();
        return result;
    }

    // A missing record reads as a marker of its own, so it cannot be confused with a record that
    // holds an empty text.
    std::wstring state()
    {
        std::wstring value;
        const HRESULT read = app->GetPropertyBag()->GetStringProperty(LIVE_UPDATE_STATE, value);
        return read == E_PROP_NOT_SET ? L"<not set>" : value;
    }

    QString updater() const { return execFolder + "/TbmUpdater"; }

    HtmlClient::Deployment saved;
    std::unique_ptr<UpdateTestServer> server;
    QByteArray program;
    QString execFolder;
    QString record;
    // A value no test expects, so it shows that runUpdate() has not finished.
    int exitCode = -100;
};

TEST_F(ApplicationLiveUpdateTest, AVerifiedUpdaterIsRecordedStartedDetachedAndTheRunEndsWithZero)
{
    server->SetUpdater(program.toStdString(), TrustedKey().Sign(program).toStdString());
    // The old content differs from the served program, so the comparison further down proves that
    // the file was replaced.
    ASSERT_TRUE(writeAll(updater(), "an updater of an earlier attempt"));
    const QString currentBefore = QDir::currentPath();
    // Queued beforehand because the box opens inside runUpdate(), where the test has no chance to
    // answer it.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    // A repair switch the manager was started with never reaches the unattended updater,
    // and a token of the storage container must not reach the management host.
    ::setenv("TBM_UPDATER_REPAIR", "erase-hidden", 1);
    // The header is process-wide and would go along with later downloads, so it is cleared right
    // after the run.
    HtmlClient::SetDownloadHeader("X-Auth-Token: storage-secret");

    EXPECT_EQ(runUpdate("0077", "Updating &amp; restarting"), S_OK);
    ::unsetenv("TBM_UPDATER_REPAIR");
    HtmlClient::SetDownloadHeader(std::string());
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(app->IsClosing());
    // The id is kept as text with its leading zeros.
    EXPECT_EQ(state(), L"pak_received uniqueId=0077");
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    // The message arrives with HTML entities and is shown decoded.
    EXPECT_EQ(boxes[0].text, "Updating & restarting");

    // The stand-in writes where it ran and what it was given.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(record); }));
    // The first line is the working folder, then one line for each argument. A repair switch
    // passed on would show up as a further line. The program is detached, so the test can only
    // wait for its file.
    EXPECT_EQ(readAll(record), QFile::encodeName(execFolder) + "\n-LiveUpdate\n");
    EXPECT_EQ(QDir::currentPath(), currentBefore) << "the manager's own folder stays";
    EXPECT_EQ(readAll(updater()), program);
    // Data written by a download is not executable by itself, so the permission has to be added
    // before the start.
    EXPECT_TRUE(QFileInfo(updater()).permissions() & QFile::ExeOwner);
    EXPECT_FALSE(QFileInfo::exists(updater() + ".sig"));
    std::vector<std::string> paths;
    for (const auto& entry : server->Log())
    {
        paths.push_back(entry.path);
        EXPECT_EQ(entry.headers.find("storage-secret"), std::string::npos) << entry.path;
    }
    // The program is asked for first and its signature second, each once. The stall tests below
    // rely on this order.
    EXPECT_EQ(paths, (std::vector<std::string>{"/upgrade/TbmUpdater", "/upgrade/TbmUpdater.sig"}));
}

TEST_F(ApplicationLiveUpdateTest, TheAppliedRecordIsAcknowledgedWithItsIdTextThenDeleted)
{
    // As the updater leaves it after a run with "-LiveUpdate".
    ASSERT_EQ(
        app->GetPropertyBag()->SetStringProperty(LIVE_UPDATE_STATE, L"live_update_applied uniqueId=0077"),
        S_OK);
    std::vector<std::string> acknowledged;
    HRESULT answer = E_FAIL;
    // The function reads answer by reference, so the same one refuses the first time and accepts
    // the second.
    auto acknowledge = [&](const std::string& id)
    {
        acknowledged.push_back(id);
        return answer;
    };
    // The failure of the acknowledgement is handed back unchanged and the record is not deleted,
    // which allows another try.
    EXPECT_EQ(app->VerifyLiveUpdateState(acknowledge), E_FAIL);
    EXPECT_EQ(state(), L"live_update_applied uniqueId=0077") << "kept for the next start";
    answer = S_OK;
    EXPECT_EQ(app->VerifyLiveUpdateState(acknowledge), S_OK);
    // Both calls got the four characters 0077; an id turned into a number would have come out as
    // 77.
    EXPECT_EQ(acknowledged, (std::vector<std::string>{"0077", "0077"}));
    EXPECT_EQ(state(), L"<not set>");

    // A package the updater never applied is not acknowledged.
    ASSERT_EQ(app->GetPropertyBag()->SetStringProperty(LIVE_UPDATE_STATE, L"pak_received uniqueId=5"), S_OK);
    // S_FALSE counts as success for SUCCEEDED(), so a caller that must tell "nothing to
    // acknowledge" from "acknowledged" has to compare the value itself.
    EXPECT_EQ(app->VerifyLiveUpdateState(acknowledge), S_FALSE);
    EXPECT_EQ(acknowledged.size(), 2u);
}

// Every refused updater: nothing recorded, nothing started, nothing left.
struct RefusedCase
{
    const char* name;
    // A function and not ready bytes, because the program is read only in SetUp, after the case
    // table was built.
    std::function<QByteArray(const QByteArray& program)> signature;
    // The server answers the signature request with 404 and the bytes made by the function go
    // unused. This also selects the expected result.
    bool signatureMissing;
};

class ApplicationLiveUpdateRefusedTest : public ApplicationLiveUpdateTest,
                                         public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(ApplicationLiveUpdateRefusedTest, AnUpdaterThatFailsItsCheckIsNeitherRecordedNorStarted)
{
    server->SetUpdater(program.toStdString(), GetParam().signature(program).toStdString());
    if (GetParam().signatureMissing)
        server->SetFault(".sig", UpdateTestServer::Fault::Status404);
    // An updater an earlier attempt left must not be started in its place.
    ASSERT_TRUE(writeAll(updater(), program));
    // The old file is the genuine program and may be executed, so starting it by mistake would
    // leave the record file behind.
    QFile::setPermissions(updater(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const HRESULT result = runUpdate("0077", "Not to be seen");
    EXPECT_EQ(result, GetParam().signatureMissing ? HtmlClient::kHttpError : kNotVerified);
    EXPECT_EQ(exitCode, 77) << "the manager runs on";
    EXPECT_FALSE(app->IsClosing());
    EXPECT_EQ(state(), L"<not set>");
    // The message belongs to an update that passed its check, so a refused one shows no box.
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
    EXPECT_TRUE(folderEntries(execFolder).isEmpty()) << "no program stays to be started";
    EXPECT_FALSE(QFileInfo::exists(record));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationLiveUpdateRefusedTest,
    ::testing::Values(
        RefusedCase{"OtherKey", [](const QByteArray& p) { return OtherKey().Sign(p); }, false},
        RefusedCase{"OtherContent", [](const QByteArray& p) { return TrustedKey().Sign(p + "x"); }, false},
        RefusedCase{"OneBitFlipped",
                    [](const QByteArray& p)
                    {
                        // Flipping the lowest bit of one byte, 0x40 to 0x41 for example, keeps the
                        // length right, so only the verification itself can refuse it.
                        QByteArray signature = TrustedKey().Sign(p);
                        signature[10] = char(signature[10] ^ 1);
                        return signature;
                    },
                    false},
        RefusedCase{"Truncated", [](const QByteArray& p) { return TrustedKey().Sign(p).left(63); }, false},
        RefusedCase{"Empty", [](const QByteArray&) { return QByteArray(); }, false},
        RefusedCase{"Missing", [](const QByteArray& p) { return TrustedKey().Sign(p); }, true}),
    CaseName());

// The record must fit its slot in both its forms (the one written here and
// the longer one the updater makes of it) and hold only what the store can
// keep. A record that cannot be stored starts nothing.
struct RecordCase
{
    const char* name;
    std::string id;
    HRESULT result;
};

class ApplicationLiveUpdateRecordTest : public ApplicationLiveUpdateTest,
                                        public ::testing::WithParamInterface<RecordCase>
{
};

TEST_P(ApplicationLiveUpdateRecordTest, ARecordThatCannotBeStoredStartsNothing)
{
    // An earlier record is put in place so that a partly written or cleared one would be noticed.
    ASSERT_EQ(app->GetPropertyBag()->SetStringProperty(LIVE_UPDATE_STATE, L"pak_received uniqueId=1"), S_OK);
    // Program and signature are good, so the refusal can only come from the record.
    server->SetUpdater(program.toStdString(), TrustedKey().Sign(program).toStdString());

    EXPECT_EQ(runUpdate(GetParam().id), GetParam().result);
    EXPECT_EQ(exitCode, 77);
    EXPECT_EQ(state(), L"pak_received uniqueId=1") << "the earlier record stays as it was";
    EXPECT_FALSE(QFileInfo::exists(updater()));
    EXPECT_FALSE(QFileInfo::exists(record));
}

// "live_update_applied uniqueId=" has 29 characters and "pak_received uniqueId=" has 22. Twelve
// digits make 34 in the form written first, which would fit, but 41 once applied, one more than
// the 40 the next test stores. Thirty digits make 52 already in the first form. The last id
// contains a euro sign in UTF-8, which has no single-byte form in the store.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationLiveUpdateRecordTest,
    ::testing::Values(RecordCase{"TooLongOnceApplied", std::string(12, '7'), E_PROP_OVERFLOW},
                      RecordCase{"TooLongForTheSlot", std::string(30, '7'), E_PROP_OVERFLOW},
                      // The store keeps one byte per character.
                      RecordCase{"NotStorable", "7\xE2\x82\xAC", E_INVALIDARG}),
    CaseName());

TEST_F(ApplicationLiveUpdateTest, TheLongestIdThatFitsBothFormsIsStored)
{
    server->SetUpdater(program.toStdString(), TrustedKey().Sign(program).toStdString());
    // Eleven digits give 33 characters now and 40 after the updater's change, the longest that
    // fits.
    const std::string id(11, '9');
    EXPECT_EQ(runUpdate(id), S_OK);
    EXPECT_EQ(state(), L"pak_received uniqueId=" + std::wstring(11, L'9'));
    // The updater's form fits too.
    EXPECT_EQ(app->GetPropertyBag()->SetStringProperty(LIVE_UPDATE_STATE, L"live_update_applied uniqueId=" +
                                                                              std::wstring(11, L'9')),
              S_OK);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(record); }));
}

TEST_F(ApplicationLiveUpdateTest, AStalledDownloadEndsWithinTheLimitBehindAVisibleDialog)
{
    // The signature's content does not matter, since the download of the program fails before the
    // signature is asked for.
    server->SetUpdater(std::string(300000, 'u'), "unused");
    server->SetFault("/upgrade/TbmUpdater", UpdateTestServer::Fault::StallInsideBody);
    app->SetDownloadStallSeconds(2);
    bool dialogSeen = false;
    // LiveUpdate blocks its caller but keeps events running, so this timer can look for the
    // progress window during the download.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&]
                     {
                         for (QWidget* widget : QApplication::topLevelWidgets())
                             if (widget->objectName() == "LiveUpdateProgress" && widget->isVisible())
                                 dialogSeen = true;
                     });
    watch.start(20);

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(runUpdate("3"), HtmlClient::kTransferFailed);
    // The stall limit of 2 seconds plus 3 seconds of slack for a slow machine.
    EXPECT_LT(timer.elapsed(), 2000 + 3000);
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(state(), L"<not set>");
    EXPECT_TRUE(folderEntries(execFolder).isEmpty());
    server->ReleaseStalls();
}

TEST_F(ApplicationLiveUpdateTest, TheApplicationEndingDuringTheDownloadStartsNothing)
{
    server->SetUpdater(program.toStdString(), TrustedKey().Sign(program).toStdString());
    server->SetFault("/upgrade/TbmUpdater", UpdateTestServer::Fault::StallBeforeBody);
    // Far longer than the test allows, so that only the end of the application can cut the
    // download.
    app->SetDownloadStallSeconds(120);

    // The first function tells when to end the application, namely once the server holds the
    // request; the second is the work that is going on by then.
    const EndedWork ended = EndTheApplicationDuring([&] { return server->StalledCount() > 0; },
                                                    [&] { return app->LiveUpdate("4", std::string()); });

    EXPECT_EQ(ended.exitCode, 5);
    EXPECT_EQ(ended.result, HtmlClient::kTransferFailed);
    EXPECT_LT(ended.elapsedMs, 20000) << "cut, not waited out";
    EXPECT_EQ(state(), L"<not set>");
    EXPECT_TRUE(folderEntries(execFolder).isEmpty());
    server->ReleaseStalls();
}

TEST_F(ApplicationLiveUpdateTest, AnUpdaterThatCannotStartFailsAndTheRecordStays)
{
    // Signed, but no program the system can run.
    const QByteArray notAProgram = "\x7F"
                                   "ELF but not really";
    // The signature is genuine, so the update gets past its check and fails only at the start. The
    // literal above is in two parts because the E of ELF would otherwise be read as another digit
    // of the hex escape.
    server->SetUpdater(notAProgram.toStdString(), TrustedKey().Sign(notAProgram).toStdString());
    EXPECT_EQ(runUpdate("12"), E_FAIL);
    EXPECT_EQ(exitCode, 77);
    // The record is written before the start is tried, so it is still there when the start fails.
    EXPECT_EQ(state(), L"pak_received uniqueId=12");
}

TEST(LiveUpdateSignature, TheCheckAgreesWithTheOpensslProgram)
{
    // This test needs no application or drive: the check is static and gets data, signature and
    // key as arguments. Each refusal below changes just one of the three.
    const QByteArray data = "the bytes of an updater";
    const QByteArray signature = TrustedKey().Sign(data);
    EXPECT_TRUE(CTovarelBastynManagerApp::VerifyDetachedSignature(data, signature, TrustedKey().PublicKey()));
    EXPECT_FALSE(CTovarelBastynManagerApp::VerifyDetachedSignature(data, signature, OtherKey().PublicKey()));
    EXPECT_FALSE(
        CTovarelBastynManagerApp::VerifyDetachedSignature(data + " ", signature, TrustedKey().PublicKey()));
    EXPECT_FALSE(CTovarelBastynManagerApp::VerifyDetachedSignature(data, signature,
                                                                   TrustedKey().PublicKey().left(31)));
    // The build's key is in use unless a test sets another.
    CTovarelBastynManagerApp::SetLiveUpdatePublicKey(QByteArray());
    // The comparison with the test's key shows that the empty array really replaced it.
    EXPECT_EQ(CTovarelBastynManagerApp::LiveUpdatePublicKey().size(), 32);
    EXPECT_NE(CTovarelBastynManagerApp::LiveUpdatePublicKey(), TrustedKey().PublicKey());
}
} // namespace
