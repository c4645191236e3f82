// Start-up of the updater: one instance per user whatever file it runs from,
// the wait for a device manager, and the payload unpacked into a folder that
// is ours alone.
#include "AppUtilMessageBox.h"
#include "TbmUpdaterApp.h"
#include "UpdaterAppSupport.h"
#include "UpdaterSession.h"
#include "UpdaterTempFolder.h"

#include "CaseName.h"
#include "NewProgressDlg.h"
#include "SingleInstance.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

using namespace updatertest;

namespace
{

// ---- Single instance ----

TEST(UpdaterSingleInstance, AnUpdaterHeldByAnotherProcessIsFoundWhateverFileItRunsFrom)
{
    // The peer is another program file: the key is the fixed identifier, not a path.
    QProcess peer;
    // The peer's error output goes to the test's own, while its standard output stays readable
    // here for the line it reports with.
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QStringLiteral(TBM_SINGLE_INSTANCE_PEER),
               {QStringLiteral("hold"), QString::fromLatin1(TbmUpdaterApp::kInstanceId)});
    // The peer prints its line once it holds the instance. Without this wait the check below could
    // run before that and find nobody.
    ASSERT_TRUE(peer.waitForReadyRead(30000));
    ASSERT_EQ(peer.readLine().trimmed(), QByteArray("holding"));

    SingleInstance second(QString::fromLatin1(TbmUpdaterApp::kInstanceId));
    EXPECT_TRUE(second.isRunning());
    Boxes boxes;
    boxes.Answer(AppUtil::MbOk);
    TbmUpdaterApp::ShowAlreadyRunning();
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(
        asked[0].text.startsWith("Please close all Tovarel Bastyn HDD or Tovarel Updater applications"));

    // A killed peer gets no chance to tidy up, so this also shows that a crash does not lock the
    // user out. `second` is still in scope and does not count as a running updater, since it never
    // held the instance.
    peer.kill();
    peer.waitForFinished(30000);
    SingleInstance after(QString::fromLatin1(TbmUpdaterApp::kInstanceId));
    EXPECT_FALSE(after.isRunning());
}

// ---- Waiting for the device manager ----

class ManagerWait : public ::testing::Test
{
protected:
    // The fakes are declared before the objects that install them, because members are built in
    // order. The clock counts the time slept, which the tests read back in place of measuring real
    // time.
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<FakeProcesses> processes = std::make_shared<FakeProcesses>();
    Installed<platform::Clock> clockInstalled{clock};
    Installed<platform::Processes> processesInstalled{processes};
    QTemporaryDir appDir;
    Boxes boxes;
};

struct NameCase
{
    const char* name;
    bool manager;
};

class ManagerNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ManagerNames, AreComparedWithoutRegardToCase)
{
    auto processes = std::make_shared<FakeProcesses>();
    // An unrelated process comes first, so the whole list has to be searched.
    processes->listings = {{"bash", GetParam().name}};
    Installed<platform::Processes> installed(processes);
    EXPECT_EQ(UpdaterSession::IsManagerRunning(), GetParam().manager);
}

// The full name has to match: "TBMHx" does not count. TBMH is accepted with or without ".exe", but
// TBM_v2 only with it.
INSTANTIATE_TEST_SUITE_P(Names, ManagerNames,
                         ::testing::Values(NameCase{"TBMH", true}, NameCase{"tbmh.EXE", true},
                                           NameCase{"TBM_v2.exe", true}, NameCase{"tbm_V2.EXE", true},
                                           NameCase{"TBMHx", false}, NameCase{"TbmUpdater", false},
                                           NameCase{"TBM_v2", false}),
                         [](const auto& info)
                         {
                             // Test names may hold only letters, digits and underscores, so
                             // "tbmh.EXE" becomes "tbmh_EXE". The cast matters because isalnum is
                             // undefined for negative character values.
                             std::string name;
                             for (char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST_F(ManagerWait, NoManagerNeedsOneCheckAndNoPause)
{
    UpdaterSession session(appDir.path().toStdWString());
    EXPECT_TRUE(session.WaitForManagers());
    EXPECT_EQ(processes->listed, 1);
    EXPECT_EQ(clock->sleptMs(), 0u);
}

TEST_F(ManagerWait, ChecksEveryHalfSecondUntilTheManagerIsGone)
{
    // Each check takes the next listing. Three find the manager and the fourth does not, which
    // makes four checks with three pauses between them.
    processes->listings = {{"TBMH"}, {"TBMH"}, {"tbmh.exe"}, {}};
    UpdaterSession session(appDir.path().toStdWString());
    EXPECT_TRUE(session.WaitForManagers());
    EXPECT_EQ(processes->listed, 4);
    EXPECT_EQ(clock->sleptMs(), 3u * UpdaterSession::kCheckIntervalMs);
    EXPECT_TRUE(boxes.Asked().isEmpty());
}

TEST_F(ManagerWait, AfterAMinuteTheUserRetriesOrQuits)
{
    // With a single listing, every check gets the same answer, so this manager never ends.
    processes->listings = {{"TBMH.exe"}};
    boxes.Answer(AppUtil::MbRetry).Answer(AppUtil::MbCancel);
    UpdaterSession session(appDir.path().toStdWString());
    EXPECT_FALSE(session.WaitForManagers());
    // One check is made at once and another after each pause. With a limit of 60000 and an
    // interval of 500, for example, that would be 120 pauses and 121 checks.
    const int checksPerMinute = UpdaterSession::kWaitLimitMs / UpdaterSession::kCheckIntervalMs + 1;
    EXPECT_EQ(processes->listed, 2 * checksPerMinute);
    // Each round sleeps for exactly the limit. No time is added for the question, and the Retry
    // starts with a check and not with a pause.
    EXPECT_EQ(clock->sleptMs(), 2ull * UpdaterSession::kWaitLimitMs);
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].buttons, AppUtil::MbRetry | AppUtil::MbCancel);
}

TEST_F(ManagerWait, ARetryAfterTheManagerEndedGoesOn)
{
    const int checksPerMinute = UpdaterSession::kWaitLimitMs / UpdaterSession::kCheckIntervalMs + 1;
    // Exactly one round of checks finds the manager, so the question is asked once and the first
    // check after the Retry gets the empty listing.
    processes->listings.assign(static_cast<std::size_t>(checksPerMinute), {"TBMH"});
    processes->listings.push_back({});
    boxes.Answer(AppUtil::MbRetry);
    UpdaterSession session(appDir.path().toStdWString());
    EXPECT_TRUE(session.WaitForManagers());
    EXPECT_EQ(boxes.Asked().size(), 1);
}

// A manager that keeps running; the second check waits until the test lets
// it go, so the test sees what the user sees meanwhile.
class HeldManager : public FakeProcesses
{
public:
    std::vector<platform::ProcessInfo> list() override
    {
        {
            std::unique_lock<std::mutex> lock(heldMutex);
            // Only the second check is held. wait_for gives up the lock while it waits, so Release
            // can get in, and the condition makes it return at once if Release came first. The 20
            // seconds keep a failing test from hanging.
            if (++checks == 2)
                released.wait_for(lock, std::chrono::seconds(20), [this] { return free; });
        }
        return {{1000, "TBMH"}};
    }
    // May be called more than once. The flag is set under the lock, so a check about to wait
    // cannot miss it.
    void Release()
    {
        std::lock_guard<std::mutex> lock(heldMutex);
        free = true;
        released.notify_all();
    }
    std::mutex heldMutex;
    std::condition_variable released;
    bool free = false;
    int checks = 0;
};

TEST_F(ManagerWait, TheWaitIsShownAtOnceAndItsCancelQuits)
{
    auto held = std::make_shared<HeldManager>();
    // Takes the place of the fixture's fake process list for this test.
    Installed<platform::Processes> heldInstalled(held);
    boxes.Answer(AppUtil::MbCancel); // should a box come after all
    UpdaterSession session(appDir.path().toStdWString());
    QString caption;
    QString text;
    bool clicked = false;
    QTimer poll;
    // Runs inside WaitForManagers, which has to keep handling events. The second check is blocked
    // meanwhile, so this can work only if the checks do not run on the window's thread.
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         for (QWidget* window : QApplication::topLevelWidgets())
                         {
                             auto* dialog = qobject_cast<NewProgressDlg*>(window);
                             if (clicked || !dialog || !dialog->isVisible() ||
                                 dialog->objectName() != "ManagerWaitDlg")
                                 continue;
                             caption = dialog->Caption();
                             text = dialog->TextLabel()->text();
                             // The Cancel comes before Release, so the wait already knows of it
                             // when the held check returns and still reports the manager.
                             QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
                             clicked = true;
                             held->Release();
                         }
                     });
    poll.start(10);
    EXPECT_FALSE(session.WaitForManagers());
    // Lets go of a check that may still be held if the window was never found and the handler did
    // not release it.
    held->Release();
    EXPECT_TRUE(clicked) << "no waiting window while the manager ran";
    EXPECT_EQ(caption, "Attention!");
    EXPECT_TRUE(text.startsWith("The Tovarel Bastyn HDD Manager is still running.")) << text.toStdString();
    // Two checks are certain to have begun by the time of the Cancel, and a third is allowed for
    // one that was starting just then.
    EXPECT_LE(held->checks, 3) << "the checks end with the Cancel";
    EXPECT_TRUE(boxes.Asked().isEmpty());
}

// ---- The temporary folder and the payload ----

class Extraction : public ::testing::Test
{
protected:
    // All three known folders lead into the test's own root, so no candidate folder lies among the
    // user's real ones.
    void SetUp() override
    {
        folders->folders[platform::KnownFolder::Temp] = Dir("tmp");
        folders->folders[platform::KnownFolder::RoamingAppData] = Dir("config");
        folders->folders[platform::KnownFolder::Documents] = Dir("documents");
        archive = root.filePath("payload.zip");
        UpdaterTempFolder::SetPayloadResource(archive);
    }
    // The payload's path is static and outlives the fixture, so it is put back for the tests that
    // follow.
    void TearDown() override { UpdaterTempFolder::SetPayloadResource(":/payload/updater-dependencies.zip"); }

    // Creates the folder if needed and returns its full path in the form the fake known folders
    // take.
    std::string Dir(const char* name)
    {
        QDir(root.path()).mkpath(name);
        return root.filePath(name).toStdString();
    }
    // The folder tried first. The one below it is used when this one cannot be.
    QString TempCandidate() const { return root.filePath("tmp/Tovarel/TBMHUpdater"); }
    QString AppDataCandidate() const { return root.filePath("config/Tovarel/TBMHUpdater/Temp"); }

    // Declared first and so destroyed last, after everything that holds a path inside it.
    QTemporaryDir root;
    QString archive;
    std::shared_ptr<FakeKnownFolders> folders = std::make_shared<FakeKnownFolders>();
    Installed<platform::KnownFolders> installed{folders};
    Boxes boxes;
};

TEST_F(Extraction, EmptiesTheLeftoversOfAnEarlierRunAndUnpacksEveryMemberInAFolderOfOursAlone)
{
    ASSERT_TRUE(MakeZip(archive, {{"TBMH_updater.iso", "image"}, {"empty", ""}, {"dsa_pub", "ab12"}}));
    // Leaves a subfolder and an empty file from an "earlier run". The open mode set below makes
    // sure that the 0700 checked later was put there by the extraction.
    QDir().mkpath(TempCandidate() + "/old");
    ASSERT_TRUE(QFile(TempCandidate() + "/stale.so").open(QIODevice::WriteOnly));
    ::chmod(QFile::encodeName(TempCandidate()).constData(), 0777);
    // Kept outside the block so that the folder can be looked for after its owner is gone.
    std::wstring path;
    {
        UpdaterTempFolder folder;
        ASSERT_TRUE(folder.ExtractDependencies());
        path = folder.GetPath();
        EXPECT_EQ(QString::fromStdWString(path), TempCandidate());
        const QDir dir(TempCandidate());
        // The exact list shows that "old" and "stale.so" are gone, that the empty member was
        // created too, and that a copy of the archive lies beside its members.
        EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                  QStringList({"TBMH_updater.iso", "dsa_pub", "empty", "updater-dependencies.zip"}));
        EXPECT_EQ(QFileInfo(dir.filePath("empty")).size(), 0);
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(TempCandidate()).constData(), &info), 0);
        // The mask removes the file type bits, leaving the permissions: everything for the owner
        // and nothing for others.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_TRUE(boxes.Asked().isEmpty());
    }
    // The end of the block destroyed the UpdaterTempFolder, which removes its folder and
    // everything unpacked there.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(path)));
}

struct ForeignCase
{
    const char* name;
    // Gets the path of the folder above TempCandidate and puts something unusable there before the
    // extraction runs.
    std::function<void(const QString& tovarel)> spoil;
    // Giving a folder to another user is the administrator's alone.
    bool needsRoot = false;
};

// GoogleTest finds this by its name and signature and prints the case by it, where it would
// otherwise print the raw bytes of the struct.
void PrintTo(const ForeignCase& c, std::ostream* out)
{
    *out << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one from Extraction.
class ForeignTemp : public Extraction, public ::testing::WithParamInterface<ForeignCase>
{
};

// /tmp is every user's: a folder there that another user made or pointed
// elsewhere would hand them the library the updater loads.
TEST_P(ForeignTemp, IsPassedOverForTheApplicationDataFolder)
{
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only the administrator can give a folder to another user";
    ASSERT_TRUE(MakeZip(archive, {{"TBMH_updater.iso", "image"}}));
    GetParam().spoil(root.filePath("tmp/Tovarel"));
    UpdaterTempFolder folder;
    ASSERT_TRUE(folder.ExtractDependencies());
    EXPECT_EQ(QString::fromStdWString(folder.GetPath()), AppDataCandidate());
    EXPECT_TRUE(QFileInfo::exists(AppDataCandidate() + "/TBMH_updater.iso"));
    // Matters for the symbolic link: a write that followed it would land here.
    EXPECT_FALSE(QFileInfo::exists(root.filePath("elsewhere/TBMHUpdater/TBMH_updater.iso")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignTemp,
    ::testing::Values(ForeignCase{"OwnedByAnotherUser",
                                  [](const QString& tovarel)
                                  {
                                      QDir().mkpath(tovarel);
                                      ASSERT_EQ(::chown(QFile::encodeName(tovarel).constData(), 4321, 4321),
                                                0);
                                  },
                                  true},
                      ForeignCase{"ASymbolicLink",
                                  [](const QString& tovarel)
                                  {
                                      // `tovarel` lies in the root's tmp folder, so one step up
                                      // from there puts "elsewhere" beside tmp, where the test
                                      // looks for it.
                                      const QString elsewhere = QFileInfo(tovarel).path() + "/../elsewhere";
                                      // The folder behind the link is ready for use, so the link
                                      // itself must be the reason for passing it over.
                                      QDir().mkpath(elsewhere + "/TBMHUpdater");
                                      ASSERT_TRUE(QFile::link(elsewhere, tovarel));
                                  }},
                      ForeignCase{"AFileInItsPlace", [](const QString& tovarel)
                                  { ASSERT_TRUE(QFile(tovarel).open(QIODevice::WriteOnly)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Extraction, NoUsableFolderTellsTheUserAndUnpacksNothing)
{
    // With no known folders left there is no candidate at all, so the path stays empty and the
    // user is told once.
    folders->folders.clear();
    ASSERT_TRUE(MakeZip(archive, {{"TBMH_updater.iso", "image"}}));
    boxes.Answer(AppUtil::MbOk);
    UpdaterTempFolder folder;
    EXPECT_FALSE(folder.ExtractDependencies());
    EXPECT_TRUE(folder.GetPath().empty());
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, "Not enough permissions to extract application data on temporary folder!");
}

struct EntryCase
{
    const char* name;
    const char* entry;
};

// The entry under test sits between two ordinary ones. The first shows that unpacking had begun,
// and the last shows that it stopped.
class EscapingEntry : public Extraction, public ::testing::WithParamInterface<EntryCase>
{
};

TEST_P(EscapingEntry, EndsTheExtractionWithNothingWrittenOutsideTheFolder)
{
    ASSERT_TRUE(MakeZip(archive, {{"first", "1"}, {GetParam().entry, "evil"}, {"last", "3"}}));
    UpdaterTempFolder folder;
    EXPECT_FALSE(folder.ExtractDependencies());
    EXPECT_TRUE(QFileInfo::exists(TempCandidate() + "/first"));
    EXPECT_FALSE(QFileInfo::exists(TempCandidate() + "/last"));
    // Nothing anywhere under the test's root holds the entry's bytes but the archives.
    QStringList found;
    // A std::function, because the lambda has to call itself by name. Hidden files are listed as
    // well, so nothing is missed for its name.
    std::function<void(const QDir&)> walk = [&](const QDir& dir)
    {
        for (const QFileInfo& info :
             dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        {
            // Links to folders are not followed, which keeps the walk inside the root and free of
            // loops.
            if (info.isDir() && !info.isSymLink())
                walk(QDir(info.filePath()));
            else if (info.fileName() != "payload.zip" && info.fileName() != "updater-dependencies.zip")
            {
                QFile file(info.filePath());
                if (file.open(QIODevice::ReadOnly) && file.readAll() == "evil")
                    found << info.filePath();
            }
        }
    };
    walk(QDir(root.path()));
    // The absolute entry would land outside the root, where the walk does not look, so it is
    // checked by its full path.
    EXPECT_FALSE(QFileInfo::exists("/tmp/evil-updater-test"));
    EXPECT_TRUE(found.isEmpty()) << found.join(", ").toStdString();
}

// Names with any folder part are refused, even "sub/evil", which would stay inside the folder. A
// backslash is treated like a slash, although it is an ordinary character in a Linux file name.
INSTANTIATE_TEST_SUITE_P(Entries, EscapingEntry,
                         ::testing::Values(EntryCase{"ParentFolder", "../evil"},
                                           EntryCase{"DeepParent", "../../../evil"},
                                           EntryCase{"FolderPart", "sub/evil"},
                                           EntryCase{"Absolute", "/tmp/evil-updater-test"},
                                           EntryCase{"Backslash", "..\\evil"}, EntryCase{"DotDot", ".."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Extraction, AnArchiveThatCannotBeOpenedUnpacksNothing)
{
    QFile bad(archive);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Starts with the signature of a zip entry, so a check of the first bytes alone would take it
    // for an archive.
    bad.write("PK\x03\x04 not an archive at all");
    bad.close();
    UpdaterTempFolder folder;
    EXPECT_FALSE(folder.ExtractDependencies());
    // The archive is copied into the folder before it is opened, so the copy is the one file
    // there. It is still present because `folder` has not been destroyed yet.
    EXPECT_EQ(QDir(TempCandidate()).entryList(QDir::Files), QStringList({"updater-dependencies.zip"}));
}

TEST_F(Extraction, AMissingPayloadEndsTheStart)
{
    // Replaces the path that SetUp gave, and TearDown puts the usual one back. The temporary
    // folder is usable here, so the missing payload alone causes the failure.
    UpdaterTempFolder::SetPayloadResource(root.filePath("no-such.zip"));
    UpdaterTempFolder folder;
    EXPECT_FALSE(folder.ExtractDependencies());
}

} // namespace
