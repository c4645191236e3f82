// The file push through the application object: a simulated drive with its
// secure partition unlocked through the device library, the loopback updates
// server with the pushed archives, and the push's own thread and dialog.
#include "ApplicationTestSupport.h"
#include "CaseName.h"
#include "UpdateTestServer.h"
#include "device/PropertyIndex.h"
#include "remote/FilePushManager.h"
#include "remote/HtmlClient.h"
#include "remote/ProxyDaemons.h"
#include "remote/TestCertificates.h"
#include "ui/AppUtilMessageBox.h"

#include "platform/Volumes.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTimer>

#include <mutex>

namespace
{
using namespace tbmtest;

constexpr const char* kSerial = "TBPUSHTEST01";
constexpr HRESULT kNoDownloadsFolder = FilePushManager::kNoDownloadsFolder;
constexpr HRESULT kDownloadFailed = FilePushManager::kDownloadFailed;
constexpr HRESULT kExtractionFailed = FilePushManager::kExtractionFailed;
constexpr HRESULT kNotEnoughSpace = FilePushManager::kNotEnoughSpace;

// One set is built on the first call and shared by the whole process. Server certificate, key and
// CA file must come from the same set, because SetUp() gives the first two to the server and the
// CA file to HtmlClient.
const TestCertificates& Certificates()
{
    static const TestCertificates certificates;
    return certificates;
}

// Every file and folder below `folder`, "<folder>" for folders.
QMap<QString, QByteArray> treeOf(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    // Hidden and system entries are listed too, so a leftover partial or dot file shows up as an
    // extra key. Links are not followed, since FollowSymlinks is not set.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        const QFileInfo info(path);
        // The link test has to come first: isDir() and reading both follow a link, so a link to
        // /etc would otherwise be recorded as "<folder>".
        tree[QDir(folder).relativeFilePath(path)] = info.isSymLink() ? QByteArray("<link>")
                                                    : info.isDir()   ? QByteArray("<folder>")
                                                                     : readAll(path);
    }
    return tree;
}

// A test first calls start(), then puts archives on the server, queues the answers for the message
// boxes and calls push(). The results are read from the server's log, the acknowledged ids, the
// answered boxes and the Downloads folder on the host.
class ApplicationFilePushTest : public ApplicationFixture<>
{
protected:
    void SetUp() override
    {
        ApplicationFixture<>::SetUp();
        // The deployment is process-wide state of HtmlClient, so it is kept here and put back in
        // TearDown(). Otherwise the test CA would stay in force for later tests.
        saved = HtmlClient::GetDeployment();
        server = std::make_unique<UpdateTestServer>(Certificates().ServerCert(), Certificates().ServerKey());
        HtmlClient::Deployment deployment = saved;
        deployment.extraCaFile = Certificates().CaFile();
        HtmlClient::SetDeployment(deployment);
        ASSERT_TRUE(source.isValid());
    }
    void TearDown() override
    {
        // The application goes first, while the server and the deployment it was using are still
        // in place.
        destroyApp();
        server.reset();
        HtmlClient::SetDeployment(saved);
        ApplicationFixture<>::TearDown();
    }

    // The application on a drive whose secure partition holds `capacity`
    // bytes (0: the disk's), with the updates host pointing at the server.
    void start(std::uint64_t capacity = 0, bool unlock = true)
    {
        makeApp();
        sim::DriveSettings settings;
        settings.serial = kSerial;
        settings.cdLetter = 'D';
        settings.secureLetter = 'E';
        settings.secureCapacity = capacity;
        ASSERT_TRUE(world.addDrive(settings));
        ASSERT_TRUE(DeviceWrapper::Instance()->Initialize(
            QString::fromUtf8(TBM_BIN_DIR).toStdWString().c_str(), nullptr));
        bound = true;
        ASSERT_EQ(app->GetPropertyBag()->Init(DeviceWrapper::Instance(), nullptr), S_OK);
        ASSERT_EQ(app->GetPropertyBag()->SetStringProperty(
                      UPDATES_URL, QStringLiteral("127.0.0.1:%1").arg(server->Port()).toStdWString()),
                  S_OK);
        app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"E:");
        // A short limit keeps a hanging transfer from holding up the run. Tests that need another
        // limit set it after start(), which would overwrite an earlier value.
        app->SetDownloadStallSeconds(3);
        if (unlock)
            unlockSession();
    }

    void unlockSession()
    {
        // ChangePartitions() is handed no password, so the one for the login is stored in the
        // application beforehand.
        app->GetLoginPassword().Set(DeviceDefaults::kDefaultUserPassword,
                                    std::strlen(DeviceDefaults::kDefaultUserPassword));
        ASSERT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr), S_OK);
    }

    // The host folder that stands for drive E:. Tests look at the files there directly, without
    // going through the application.
    QString secureRoot() { return QString::fromStdString(platform::Volumes::instance().hostPath("E:")); }
    QString downloads() { return secureRoot() + "/Downloads"; }

    // An archive of `files` made by the zip program (`options` before its name).
    std::string archive(const QMap<QString, QByteArray>& files, const QStringList& options = {})
    {
        // Each call gets its own numbered folder, "1", "2" and so on, so archives made in the same
        // test cannot pick up each other's files.
        const QString folder = source.filePath(QString::number(++archives));
        QStringList names;
        for (auto it = files.begin(); it != files.end(); ++it)
        {
            // EXPECT instead of ASSERT, because ASSERT returns without a value and does not
            // compile in a function that returns one.
            EXPECT_TRUE(writeAll(folder + "/" + it.key(), it.value()));
            names << it.key();
        }
        return readAll(makeZip(folder, "made.zip", names, options)).toStdString();
    }

    // Delivers one push and returns its result. Mind the argument order: the message comes last
    // here but second in PushFile(), where it stands before the server file.
    HRESULT push(const std::string& id, const std::string& serverFile,
                 const std::string& message = std::string())
    {
        return app->PushFile(id, message, serverFile,
                             [this](const std::string& pushId)
                             {
                                 // The push has a thread of its own, so the list is locked here
                                 // and in takeAcknowledged(). The id is recorded even when
                                 // ackResult is a failure, which is how a test tells "asked and
                                 // refused" from "not asked".
                                 std::lock_guard<std::mutex> guard(ackMutex);
                                 acknowledged.push_back(pushId);
                                 return ackResult;
                             });
    }

    // Counts logged requests whose path contains the given part. The log is not cleared here, so a
    // repeat that fetches nothing shows as an unchanged count, not as 0.
    int requests(const std::string& pathPart)
    {
        int count = 0;
        for (const auto& entry : server->Log())
            count += entry.path.find(pathPart) != std::string::npos;
        return count;
    }

    std::vector<std::string> takeAcknowledged()
    {
        std::lock_guard<std::mutex> guard(ackMutex);
        // Taking the ids also empties the list, so the next check sees only what was acknowledged
        // since.
        return std::exchange(acknowledged, {});
    }

    HtmlClient::Deployment saved;
    std::unique_ptr<UpdateTestServer> server;
    QTemporaryDir source;
    int archives = 0;
    std::mutex ackMutex;
    std::vector<std::string> acknowledged;
    // What the acknowledgement callback answers. A failure set before the push becomes the result
    // of the push itself.
    HRESULT ackResult = S_OK;
};

TEST_F(ApplicationFilePushTest, ArchiveIsUnpackedInDownloadsAcknowledgedAndAnnouncedOncePerId)
{
    start();
    server->SetPushedFile("a/b/report.zip",
                          archive({{"report.txt", "figures"}, {"sub/inner.txt", "inside"}}, {"-r"}));

    // The answer is queued ahead because the box opens while push() is still running.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_EQ(push("0077", "a/b/report.zip", "Quarterly files"), S_OK);
    EXPECT_EQ(requests("/online.php/filepush/get/a/b/report.zip"), 1);
    EXPECT_EQ(takeAcknowledged(), std::vector<std::string>{"0077"});
    // An exact comparison of the whole tree, so a leftover report.zip would fail it as surely as a
    // missing file.
    EXPECT_EQ(treeOf(downloads()),
              (QMap<QString, QByteArray>{
                  {"report.txt", "figures"}, {"sub", "<folder>"}, {"sub/inner.txt", "inside"}}))
        << "unpacked, and the archive is gone";
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Attention!");
    EXPECT_EQ(boxes[0].icon, 1);
    EXPECT_EQ(boxes[0].text,
              "Quarterly files\nYou have just received those files:\nE:\\Downloads\\report.txt\n"
              "E:\\Downloads\\sub\\inner.txt\n");

    // The same action again: nothing fetched, nothing shown.
    EXPECT_EQ(push("0077", "a/b/report.zip", "Quarterly files"), S_FALSE);
    EXPECT_EQ(requests("report.zip"), 1);
    EXPECT_TRUE(takeAcknowledged().empty());
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());

    // "77" is another push than "0077", with only its list shown.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    // The same archive is unpacked over the files of the first push. The list below shows the same
    // paths again, so unpacked files replace their namesakes and get no numbered names.
    EXPECT_EQ(push("77", "a/b/report.zip"), S_OK);
    EXPECT_EQ(takeAcknowledged(), std::vector<std::string>{"77"});
    const QList<MessageBoxRequest> second = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].text, "You have just received those files:\nE:\\Downloads\\report.txt\n"
                              "E:\\Downloads\\sub\\inner.txt\n");
}

TEST_F(ApplicationFilePushTest, ALockedDriveGetsNothingUntilItIsUnlocked)
{
    start(0, false);
    server->SetPushedFile("notes.zip", archive({{"notes.txt", "n"}}));
    // S_FALSE is also the answer for an id already handled, but here the id must not be
    // remembered: the same "5" has to run in full after the unlock.
    EXPECT_EQ(push("5", "notes.zip"), S_FALSE);
    EXPECT_EQ(requests("notes.zip"), 0);
    EXPECT_TRUE(takeAcknowledged().empty());

    unlockSession();
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_EQ(push("5", "notes.zip"), S_OK);
    EXPECT_EQ(readAll(downloads() + "/notes.txt"), QByteArray("n"));
    EXPECT_EQ(takeAcknowledged(), std::vector<std::string>{"5"});
}

// A push that fails is neither acknowledged (unless said) nor kept as
// handled, and leaves no archive behind; its next delivery runs again.
struct FailureCase
{
    const char* name;
    // Runs after start() and after pack.zip was put on the server, so a case can replace the
    // archive, set a fault for it, change a macro or alter the answer of the acknowledgement.
    std::function<void(UpdateTestServer& server, CTovarelBastynManagerApp& app, HRESULT& ackResult)> arrange;
    HRESULT result;
    bool acknowledgeAsked; // then the files were unpacked too
    QString box;           // the warning shown, empty for none
};

class ApplicationFilePushFailureTest : public ApplicationFilePushTest,
                                       public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ApplicationFilePushFailureTest, FailedPushIsNotAcknowledgedAndRunsAgain)
{
    start();
    server->SetPushedFile("pack.zip", archive({{"pack.txt", "p"}}));
    GetParam().arrange(*server, *app, ackResult);
    // More answers than the single box expected at most, and they cover both deliveries. A surplus
    // box is then answered too and shows up in the counts below.
    for (int i = 0; i < 4; ++i)
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);

    EXPECT_EQ(push("9", "pack.zip"), GetParam().result);
    EXPECT_EQ(takeAcknowledged().size(), GetParam().acknowledgeAsked ? 1u : 0u);
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    if (GetParam().box.isEmpty())
        EXPECT_TRUE(boxes.isEmpty());
    else
    {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, GetParam().box);
        // Failure warnings carry icon 2, while the announcement of received files carries icon 1.
        EXPECT_EQ(boxes[0].icon, 2);
    }
    EXPECT_FALSE(app->GetFilePushManager()->IsHandled("9"));
    EXPECT_FALSE(QFileInfo::exists(downloads() + "/pack.zip"));
    // When only the acknowledgement fails, the unpacked pack.txt stays in Downloads although the
    // push counts as failed. In the other cases nothing was unpacked.
    EXPECT_EQ(QFileInfo::exists(downloads() + "/pack.txt"), GetParam().acknowledgeAsked);

    const int before = requests("pack.zip");
    push("9", "pack.zip");
    // The second delivery must reach the server once more. Without a Downloads folder the push
    // ends before any request, so there the count stays as it was.
    EXPECT_EQ(requests("pack.zip"), before + (GetParam().result == kNoDownloadsFolder ? 0 : 1))
        << "the next delivery starts over";
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty())
        << "a failure is told once, not at every ping";
}

// NotAnArchive is the one case with a warning: its download succeeds and the unpacking fails.
// Download errors and a missing folder stay silent, and so does a refused acknowledgement.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationFilePushFailureTest,
    ::testing::Values(FailureCase{"NotFound",
                                  [](UpdateTestServer& server, CTovarelBastynManagerApp&, HRESULT&)
                                  { server.SetFault("pack.zip", UpdateTestServer::Fault::Status404); },
                                  kDownloadFailed, false, QString()},
                      FailureCase{"CutConnection",
                                  [](UpdateTestServer& server, CTovarelBastynManagerApp&, HRESULT&)
                                  { server.SetFault("pack.zip", UpdateTestServer::Fault::DropInsideLength); },
                                  kDownloadFailed, false, QString()},
                      FailureCase{"NotAnArchive",
                                  [](UpdateTestServer& server, CTovarelBastynManagerApp&, HRESULT&)
                                  { server.SetPushedFile("pack.zip", "no archive at all"); },
                                  kExtractionFailed, false,
                                  "The file received from TRMC Server could not be unpacked. It may be "
                                  "damaged or not be a ZIP archive."},
                      FailureCase{"AcknowledgementFails",
                                  [](UpdateTestServer&, CTovarelBastynManagerApp&, HRESULT& ackResult)
                                  { ackResult = E_FAIL; },
                                  E_FAIL, true, QString()},
                      FailureCase{"NoSecureDriveLetter",
                                  [](UpdateTestServer&, CTovarelBastynManagerApp& app, HRESULT&)
                                  { app.SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"Q:"); },
                                  kNoDownloadsFolder, false, QString()}),
    CaseName());

TEST_F(ApplicationFilePushTest, AnArchiveTooBigForThePartitionIsAcknowledgedNotAnnouncedAndStays)
{
    // 4 MiB of zeros pack into a few KiB; the partition holds 1 MiB.
    start(1 << 20);
    server->SetPushedFile("big.zip", archive({{"zeros.bin", QByteArray(4 << 20, '\0')}}));
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);

    // Lack of space for the content counts as delivered: S_OK, acknowledged and handled. The
    // archive is kept and the box names its path, whereas a damaged archive is removed.
    EXPECT_EQ(push("31", "big.zip", "You will not see this"), S_OK);
    EXPECT_EQ(takeAcknowledged(), std::vector<std::string>{"31"});
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1) << "the unpacker's box only";
    EXPECT_TRUE(boxes[0].text.startsWith("New file received from TRMC server. There is not enough space"));
    EXPECT_TRUE(boxes[0].text.endsWith("E:\\Downloads\\big.zip"));
    EXPECT_EQ(folderEntries(downloads()), QStringList{"big.zip"});
    EXPECT_TRUE(app->GetFilePushManager()->IsHandled("31"));
}

TEST_F(ApplicationFilePushTest, ADownloadBiggerThanThePartitionStopsWithAWarning)
{
    // The partition takes 65536 bytes and the file has 262144, so this time the download itself
    // cannot fit.
    start(64 * 1024);
    QByteArray noise(256 * 1024, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) >> 3);
    server->SetPushedFile("huge.zip", noise.toStdString());
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);

    EXPECT_EQ(push("32", "huge.zip"), kDownloadFailed);
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Device is trying to receive a file from TRMC server"));
    // The part already written is removed again, which gives the user the space back.
    EXPECT_TRUE(folderEntries(downloads()).isEmpty());
    EXPECT_TRUE(takeAcknowledged().empty());
}

// Members that would land outside Downloads: that member is left out, the
// others arrive, and nothing appears anywhere outside the folder.
struct HostileMember
{
    const char* name;
    // The path as it stands inside the archive, not a path on the disk.
    QByteArray member;
};

class ApplicationFilePushHostileTest : public ApplicationFilePushTest,
                                       public ::testing::WithParamInterface<HostileMember>
{
};

TEST_P(ApplicationFilePushHostileTest, HostileMembersNeverLeaveTheDownloadsFolder)
{
    start();
    const QByteArray hostile = GetParam().member;
    // A harmless name of the same length, eleven letters "m" for "../evil.txt". The file can be
    // created and zipped under it, and renaming the entry afterwards leaves the name lengths
    // recorded in the archive correct.
    const QByteArray made(hostile.size(), 'm');
    server->SetPushedFile(
        "hostile.zip",
        [&]
        {
            const QString folder = source.filePath("hostile");
            writeAll(folder + "/good.txt", "good");
            writeAll(folder + "/" + made, "evil");
            const QString zip = makeZip(folder, "hostile.zip", {"good.txt", QString::fromLatin1(made)});
            renameZipEntry(zip, made, hostile);
            return readAll(zip).toStdString();
        }());
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    // Taken after start() and before the push, over the whole simulated world and not just drive
    // E:, so that a file landing on another drive or above the partition is noticed as well.
    const QMap<QString, QByteArray> before = treeOf(QString::fromStdString(world.root()));

    EXPECT_EQ(push("40", "hostile.zip"), S_OK);
    EXPECT_EQ(takeAcknowledged(), std::vector<std::string>{"40"});
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "You have just received those files:\nE:\\Downloads\\good.txt\n");
    QMap<QString, QByteArray> after = treeOf(QString::fromStdString(world.root()));
    // The drive's own state files change with every command; only new entries count.
    for (auto it = after.begin(); it != after.end();)
        it = before.contains(it.key()) || it.key().endsWith(".ini") || it.key().contains("/Downloads")
                 ? after.erase(it)
                 : std::next(it);
    // firstKey() needs a map that is not empty. The message is evaluated only when the expectation
    // fails, and then there is at least one key.
    EXPECT_TRUE(after.isEmpty()) << after.firstKey().toStdString();
    EXPECT_EQ(treeOf(downloads()), (QMap<QString, QByteArray>{{"good.txt", "good"}}));
    // The absolute path lies outside the simulated world, where the comparison of the two trees
    // cannot see it.
    EXPECT_FALSE(QFileInfo::exists("/tmp/tbm-push-escape-probe.txt"));
}

// Counted from Downloads, "../evil.txt" would land in the root of E:, and "sub/../../../evil.txt"
// one level above it. The backslash form leads to the root as well if backslashes are taken as
// separators.
INSTANTIATE_TEST_SUITE_P(Cases, ApplicationFilePushHostileTest,
                         ::testing::Values(HostileMember{"ParentStep", "../evil.txt"},
                                           HostileMember{"DeepParentSteps", "sub/../../../evil.txt"},
                                           HostileMember{"Absolute", "/tmp/tbm-push-escape-probe.txt"},
                                           HostileMember{"DriveLetter", "C:\\evil.txt"},
                                           HostileMember{"Backslashes", "sub\\..\\..\\evil.txt"}),
                         CaseName());

TEST_F(ApplicationFilePushTest, ThePushDownloadCarriesNoStorageToken)
{
    start();
    // The download header is static state of HtmlClient and would apply to downloads in general;
    // the push has to leave it out.
    HtmlClient::SetDownloadHeader("X-Auth-Token: storage-secret");
    server->SetPushedFile("t.zip", archive({{"t.txt", "t"}}));
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_EQ(push("60", "t.zip"), S_OK);
    // Cleared right after the push and before the ASSERT, which could leave the test early and let
    // the header leak into later tests.
    HtmlClient::SetDownloadHeader(std::string());
    // Makes sure the loop below has a request to look at; with an empty log it would pass without
    // checking anything.
    ASSERT_EQ(requests("t.zip"), 1);
    for (const auto& entry : server->Log())
        EXPECT_EQ(entry.headers.find("storage-secret"), std::string::npos) << entry.path;
}

TEST_F(ApplicationFilePushTest, ALinkMemberIsLeftOutAndTheRestArrives)
{
    start();
    const QString folder = source.filePath("links");
    writeAll(folder + "/data.txt", "data");
    ASSERT_TRUE(QFile::link("/etc", folder + "/escape"));
    // "-y" stores the link itself. Without it zip would follow the link and the archive would have
    // no link member. Had the link been created, treeOf() would list it as "<link>".
    server->SetPushedFile("links.zip",
                          readAll(makeZip(folder, "links.zip", {"-y", "data.txt", "escape"})).toStdString());
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);

    EXPECT_EQ(push("41", "links.zip"), S_OK);
    EXPECT_EQ(treeOf(downloads()), (QMap<QString, QByteArray>{{"data.txt", "data"}}));
}

// Names from the server that are not plain file names: nothing is fetched and
// nothing is written.
class ApplicationFilePushNameTest : public ApplicationFilePushTest,
                                    public ::testing::WithParamInterface<std::pair<const char*, const char*>>
{
};

TEST_P(ApplicationFilePushNameTest, OnlyAPlainFileNameIsSaved)
{
    start();
    EXPECT_EQ(push("50", GetParam().second), kDownloadFailed);
    // An empty log shows that the name is refused before any request goes out.
    EXPECT_TRUE(server->Log().empty());
    // The push may or may not have created the Downloads folder by the time it refuses the name;
    // both are accepted as long as nothing else exists.
    EXPECT_TRUE(treeOf(secureRoot()).keys() == QStringList{"Downloads"} || treeOf(secureRoot()).isEmpty());
}

// The parameters are plain pairs, so the test name is taken from the first element here and not
// through CaseName().
INSTANTIATE_TEST_SUITE_P(Cases, ApplicationFilePushNameTest,
                         ::testing::Values(std::make_pair("Empty", ""), std::make_pair("EndsInSlash", "a/"),
                                           std::make_pair("ParentFolder", "a/.."),
                                           std::make_pair("Backslashes", "..\\..\\evil.zip"),
                                           std::make_pair("DriveLetter", "C:evil.zip"),
                                           std::make_pair("ControlCharacter", "evil\n.zip")),
                         [](const auto& info) { return std::string(info.param.first); });

TEST_F(ApplicationFilePushTest, ServerTextIsEncodedIntoThePathAndTheQueryIsNoPartOfTheName)
{
    start();
    // The file is registered under the encoded path, as it arrives in the request: the space as
    // %20 and the "&" as %26.
    server->SetPushedFile("my%20files/r%26d.zip", archive({{"rd.txt", "r&d"}}));
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_EQ(push("51", "my files/r&d.zip?v=2 b"), S_OK);
    ASSERT_EQ(server->Log().size(), 1u);
    // The first "?" still starts the query and its "=" stays as it is, but the space inside the
    // query is encoded too.
    EXPECT_EQ(server->Log()[0].path, "/online.php/filepush/get/my%20files/r%26d.zip?v=2%20b");
    EXPECT_EQ(treeOf(downloads()), (QMap<QString, QByteArray>{{"rd.txt", "r&d"}}));
}

TEST_F(ApplicationFilePushTest, AnArchiveNamedLikeAUsersFileGetsAFreeNameAndTheUsersFilesStay)
{
    start();
    ASSERT_TRUE(writeAll(downloads() + "/report.zip", "the user's own report.zip"));
    ASSERT_TRUE(writeAll(downloads() + "/report (2).zip", "and another"));
    server->SetPushedFile("report.zip", archive({{"new.txt", "pushed"}}));
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);

    EXPECT_EQ(push("60", "report.zip"), S_OK);
    // Both "report.zip" and "report (2).zip" were taken, so the archive needed a third name, and
    // it is gone again after unpacking. The user's files keep their content.
    EXPECT_EQ(treeOf(downloads()), (QMap<QString, QByteArray>{{"new.txt", "pushed"},
                                                              {"report (2).zip", "and another"},
                                                              {"report.zip", "the user's own report.zip"}}));
    EXPECT_EQ(FilePushManager::ReserveFreeName(downloads(), "report.zip"), "report (3).zip");
    // The same call made twice gives two names, so a reserved name counts as taken from then on.
    // The number goes before the first dot: "data (2).tar.gz", not "data.tar (2).gz". The calls
    // follow the tree comparison so that they cannot disturb it.
    EXPECT_EQ(FilePushManager::ReserveFreeName(downloads(), "data.tar.gz"), "data.tar.gz");
    EXPECT_EQ(FilePushManager::ReserveFreeName(downloads(), "data.tar.gz"), "data (2).tar.gz");
}

TEST_F(ApplicationFilePushTest, AStalledServerEndsThePushWithinTheStallLimitBehindAVisibleDialog)
{
    start();
    // "-0" stores without compression. 200000 equal letters would otherwise shrink to a tiny body,
    // with little left to stall inside.
    server->SetPushedFile("slow.zip", archive({{"slow.txt", QByteArray(200000, 's')}}, {"-0"}));
    server->SetFault("slow.zip", UpdateTestServer::Fault::StallInsideBody);
    app->SetDownloadStallSeconds(2);
    bool dialogSeen = false;
    QTimer watch;
    // The timer belongs to the test's own thread, so it can fire only if push() keeps the event
    // loop running while it waits. Seeing the dialog therefore also shows that the interface stays
    // alive during the download.
    QObject::connect(&watch, &QTimer::timeout,
                     [&]
                     {
                         for (QWidget* widget : QApplication::topLevelWidgets())
                             if (widget->objectName() == "FilePushProgress" && widget->isVisible())
                                 dialogSeen = true;
                     });
    watch.start(20);

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(push("70", "slow.zip"), kDownloadFailed);
    // The progress callback that notices the stall runs about once a second.
    EXPECT_LT(timer.elapsed(), 2000 + 3000);
    EXPECT_TRUE(dialogSeen);
    EXPECT_FALSE(app->GetFilePushManager()->IsHandled("70"));
    EXPECT_TRUE(folderEntries(downloads()).isEmpty());
    server->ReleaseStalls();
}

TEST_F(ApplicationFilePushTest, StopAllCutsARunningDownloadAndLaterPushesDoNothing)
{
    start();
    server->SetPushedFile("hang.zip", archive({{"hang.txt", "h"}}));
    server->SetFault("hang.zip", UpdateTestServer::Fault::StallBeforeBody);
    // Far above the 20 seconds allowed below, so that the stall limit cannot be what ends the
    // download.
    app->SetDownloadStallSeconds(120);
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout,
                     [&]
                     {
                         // Waits until the server is holding the request, so StopAll() meets a
                         // download that is really running. The timer is stopped first to make the
                         // call happen once.
                         if (server->StalledCount() > 0)
                         {
                             stopper.stop();
                             app->GetFilePushManager()->StopAll();
                         }
                     });
    stopper.start(10);

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(push("80", "hang.zip"), kDownloadFailed);
    EXPECT_LT(timer.elapsed(), 20000) << "cut, not waited out";
    EXPECT_FALSE(app->GetFilePushManager()->IsHandled("80"));

    server->ReleaseStalls();
    // With the fault lifted the archive could be fetched, so kAborted for the next push comes from
    // the earlier StopAll() and not from the server. The request count stays at 1.
    server->LiftFaults();
    EXPECT_EQ(push("81", "hang.zip"), FilePushManager::kAborted);
    EXPECT_EQ(requests("hang.zip"), 1);
    EXPECT_TRUE(takeAcknowledged().empty());
}

TEST_F(ApplicationFilePushTest, TheApplicationEndingDuringAPushCutsItShort)
{
    start();
    server->SetPushedFile("hang.zip", archive({{"hang.txt", "h"}}));
    server->SetFault("hang.zip", UpdateTestServer::Fault::StallBeforeBody);
    app->SetDownloadStallSeconds(120);

    // The first function says when to end the application, here once the server holds the
    // response; the second is the work to be interrupted, whose result is returned along with the
    // exit code and the time taken.
    const EndedWork ended = EndTheApplicationDuring([&] { return server->StalledCount() > 0; },
                                                    [&] { return push("85", "hang.zip"); });

    EXPECT_EQ(ended.exitCode, 5);
    EXPECT_EQ(ended.result, kDownloadFailed);
    EXPECT_LT(ended.elapsedMs, 20000) << "cut, not waited out";
    EXPECT_FALSE(app->GetFilePushManager()->IsHandled("85"));
    EXPECT_TRUE(folderEntries(downloads()).isEmpty());
    server->ReleaseStalls();
}

TEST_F(ApplicationFilePushTest, ADownloadCutHalfwayStartsOverWhenTheProxyTakesIt)
{
    // Proxy variables inherited from the environment could change which way the first connection
    // goes. They are removed for the whole process and not put back.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                             "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
        ::unsetenv(name);
    // Static, so the daemon is started once and runs until the process ends.
    static ProxyDaemon squid(ProxyDaemon::Squid);
    start();
    // The setting is one string of four parts, address|type|user|password. It must be stored
    // before LoadProxySettingsFromDevice() reads it.
    ASSERT_EQ(app->GetPropertyBag()->SetStringProperty(
                  PROXY_SETTINGS, QStringLiteral("%1|http|%2|%3")
                                      .arg(QString::fromStdString(squid.Address()), ProxyDaemon::kSquidUser,
                                           ProxyDaemon::kSquidPassword)
                                      .toStdWString()),
              S_OK);
    app->LoadProxySettingsFromDevice();
    const QByteArray content(300000, 'p');
    server->SetPushedFile("cut.zip", archive({{"cut.txt", content}}, {"-0"}));
    // The direct connection gets half the archive, the proxy all of it.
    server->SetFault("cut.zip", UpdateTestServer::Fault::DropInsideLength, 1);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);

    EXPECT_EQ(push("90", "cut.zip"), S_OK);
    EXPECT_EQ(readAll(downloads() + "/cut.txt"), content);
    const std::vector<std::string> peers = server->Peers();
    // Success alone would not show which way the second attempt went; the proxy's outgoing address
    // among the server's peers does.
    EXPECT_NE(std::find(peers.begin(), peers.end(), squid.OutgoingAddress()), peers.end());
}

// No fixture is needed: PlainFileName() is static and works on the text of the URL alone, without
// a drive or a server.
TEST(FilePushNames, PlainNameOfTheUrlsLastElement)
{
    EXPECT_EQ(FilePushManager::PlainFileName("https://h:1/online.php/filepush/get/a/b/report.zip?x=1#y"),
              "report.zip");
    EXPECT_EQ(FilePushManager::PlainFileName("https://h:1/get/r%C3%BCck%20blick.zip"),
              QString::fromUtf8("rück blick.zip"));
    // The name is judged after percent-decoding: "%2E%2E" becomes ".." and "a%2Fb.zip" becomes
    // "a/b.zip". Neither is a plain file name, and the empty string stands for a refusal.
    EXPECT_EQ(FilePushManager::PlainFileName("https://h:1/get/%2E%2E"), QString());
    EXPECT_EQ(FilePushManager::PlainFileName("https://h:1/get/a%2Fb.zip"), QString());
}
} // namespace
