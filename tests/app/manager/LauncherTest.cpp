// The launcher's first stage in this process: a program on a simulated
// drive's CD, the host's folders and process starts replaced by the test's.
#include "CTBMApp.h"
#include "ManagerTestSupport.h"
#include "PlainMessageBox.h"
#include "SimWorld.h"

#include "sim/Drive.h"
#include "sim/World.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace tbmtest;

const char* const kSerial = "TBLAUNCH0001";

// The program is a small script and the payload a zip of two short files. Process starts are only
// recorded, so a test runs the first stage and then reads three things: the folders on disk, the
// recorded starts and the message boxes that were answered.
class LauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        // The prepared answers belong to the class, not to one test. Clearing them before and
        // after keeps an unused one from answering a box in the next test.
        PlainMessageBox::ClearNextAnswers();
        ASSERT_TRUE(world.addDriveWithLetters(kSerial));
        program = QString::fromStdString(sim::driveFolder(kSerial)) + "/cd/TBMH";
        ASSERT_TRUE(writeAll(program, "#!/bin/sh\nexit 0\n"));

        // The mode is set outright because the umask might leave the group write access, and a
        // base that others may change is passed over. These three must start out acceptable.
        for (const char* base : {"tmp", "config", "docs"})
        {
            QDir().mkpath(work.filePath(base));
            ::chmod(work.filePath(base).toLocal8Bit().constData(), 0755);
        }
        folders->folders = {{platform::KnownFolder::Temp, work.filePath("tmp").toStdString()},
                            {platform::KnownFolder::RoamingAppData, work.filePath("config").toStdString()},
                            {platform::KnownFolder::Documents, work.filePath("docs").toStdString()}};

        QDir().mkpath(work.filePath("payload"));
        ASSERT_TRUE(writeAll(work.filePath("payload/libDWVega_ms.so"), "device library"));
        ASSERT_TRUE(writeAll(work.filePath("payload/TBMH_en.qm"), "translation"));
        dependencies =
            makeZip(work.filePath("payload"), "dependencies.zip", {"libDWVega_ms.so", "TBMH_en.qm"});
    }
    void TearDown() override { PlainMessageBox::ClearNextAnswers(); }

    // Each call is a new launcher, as if the user had started the program again. The result is
    // false whether the stage worked or failed, so the tests judge by starts and boxes.
    bool runFirstStage(const QStringList& switches = {})
    {
        CTBMApp launcher(QStringList{program} << switches, program);
        launcher.SetDependenciesResource(dependencies);
        return launcher.Run();
    }

    // Below the system's temporary folder the path is Tovarel/TBMH/driveD; below the other bases a
    // "Temp" level comes in between, so tempFolder("config", true) ends in
    // config/Tovarel/TBMH/Temp/driveD.
    QString tempFolder(const char* base = "tmp", bool underTemp = false) const
    {
        return work.filePath(QString(base) +
                             (underTemp ? "/Tovarel/TBMH/Temp/driveD" : "/Tovarel/TBMH/driveD"));
    }

    QStringList boxTexts()
    {
        QStringList texts;
        for (const PlainMessageBoxRequest& box : PlainMessageBox::TakeAnsweredRequests())
            texts << box.text;
        return texts;
    }

    // Members are destroyed in reverse order: the two replaced services go first, then the work
    // folder, and the simulated world last.
    SimWorld world;
    QTemporaryDir work;
    QString program;
    QString dependencies;
    ScopedService<platform::KnownFolders, TestKnownFolders> folders{std::make_shared<TestKnownFolders>()};
    ScopedService<platform::Processes, RecordingProcesses> processes{std::make_shared<RecordingProcesses>()};
};

TEST_F(LauncherTest, FirstStageUnpacksCopiesAndStartsTheCopyFromItsFolder)
{
    EXPECT_FALSE(runFirstStage());

    const QString folder = tempFolder();
    // The archive is put into the folder as well and stays there beside the files that came out of
    // it.
    EXPECT_EQ(folderEntries(folder),
              QStringList({"TBMH", "TBMH_en.qm", "dependencies.zip", "libDWVega_ms.so"}));
    EXPECT_EQ(readAll(folder + "/TBMH"), readAll(program));
    EXPECT_EQ(readAll(folder + "/libDWVega_ms.so"), QByteArray("device library"));
    struct stat info;
    ASSERT_EQ(::stat(folder.toLocal8Bit().constData(), &info), 0);
    // 077 picks the bits of the group and of others: mode 0700 leaves 0, while 0750 would leave
    // 050.
    EXPECT_EQ(info.st_mode & 077, 0u) << "nobody else may enter the folder";

    const auto starts = processes->starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, (folder + "/TBMH").toStdString());
    // "-l=" carries the letter of the CD drive in quotes. "-m=" carries the path of the program on
    // the CD in lower case, from which the copy's instance id is made.
    EXPECT_EQ(starts[0].arguments,
              (std::vector<std::string>{"-l=\"D:\"", "-m=" + program.toLower().toStdString()}));
    EXPECT_EQ(starts[0].workingFolder, folder.toStdString());
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(LauncherTest, TheCopyHearsTheLoggingSwitchAndTheLaunchPathOverride)
{
    // The two parts of the path arrive as separate arguments and are joined by a space. The
    // override then takes the place of "D:" in "-l=".
    EXPECT_FALSE(runFirstStage({"-log", "-p=F:\\my", "folder"}));
    const auto starts = processes->starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments, (std::vector<std::string>{"-l=\"F:\\my folder\"", "-log",
                                                             "-m=" + program.toLower().toStdString()}));
}

TEST_F(LauncherTest, AFolderOthersMayChangeIsPassedOverForTheNextBase)
{
    // mkpath() is subject to the umask, so the write access for everyone has to be set afterwards.
    const auto worldWritable = [](const QString& path)
    {
        QDir().mkpath(path);
        ::chmod(path.toLocal8Bit().constData(), 0777);
    };
    // The shared temporary folder's own mode is fine: sticky and world-writable.
    ::chmod(work.filePath("tmp").toLocal8Bit().constData(), 01777);
    // The runs below build on each other: every step spoils one more base, and the record of
    // starts grows by one for each copy started. back() is therefore the start of the latest run.
    EXPECT_FALSE(runFirstStage());
    ASSERT_EQ(processes->starts().size(), 1u);
    EXPECT_EQ(processes->starts().back().workingFolder, tempFolder().toStdString());

    // Someone else may write the "Tovarel" folder under the temporary folder.
    QDir(work.filePath("tmp/Tovarel")).removeRecursively();
    // The first run left its own folders here, so they are removed and "Tovarel" is made anew,
    // empty and open to all.
    worldWritable(work.filePath("tmp/Tovarel"));
    EXPECT_FALSE(runFirstStage());
    ASSERT_EQ(processes->starts().size(), 2u);
    EXPECT_EQ(processes->starts().back().workingFolder, tempFolder("config", true).toStdString());
    EXPECT_TRUE(folderEntries(work.filePath("tmp/Tovarel")).isEmpty())
        << "nothing goes into the shared folder";

    // The application-data base itself is open to everyone: the documents come next.
    ::chmod(work.filePath("config").toLocal8Bit().constData(), 0777);
    // The temporary folder is still spoiled from the step before, so of the three bases only the
    // documents are left.
    EXPECT_FALSE(runFirstStage());
    ASSERT_EQ(processes->starts().size(), 3u);
    EXPECT_EQ(processes->starts().back().workingFolder, tempFolder("docs", true).toStdString());

    // A link where a folder should be could send the payload anywhere.
    QDir(work.filePath("docs/Tovarel")).removeRecursively();
    QDir().mkpath(work.filePath("elsewhere"));
    ASSERT_TRUE(QFile::link(work.filePath("elsewhere"), work.filePath("docs/Tovarel")));
    // Now the last base is spoiled too, so a box is expected. Its answer has to be set before the
    // run, as nobody is there to click it.
    PlainMessageBox::SetNextAnswer(QMessageBox::Ok);
    EXPECT_FALSE(runFirstStage());
    // Still 3: the run with no usable base started nothing.
    EXPECT_EQ(processes->starts().size(), 3u);
    EXPECT_EQ(boxTexts(),
              QStringList({"Not enough permissions to extract application data on temporary folder!"}));
    EXPECT_TRUE(folderEntries(work.filePath("elsewhere")).isEmpty());
}

TEST_F(LauncherTest, ABaseOfAnotherUserIsPassedOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the administrator can give a folder to another user";
    // The mode stays 0755, which was good enough in the other tests, so only the foreign owner can
    // be the reason for passing the folder over.
    ASSERT_EQ(::chown(work.filePath("tmp").toLocal8Bit().constData(), 65534, 65534), 0);
    EXPECT_FALSE(runFirstStage());
    ASSERT_EQ(processes->starts().size(), 1u);
    EXPECT_EQ(processes->starts()[0].workingFolder, tempFolder("config", true).toStdString());
}

TEST_F(LauncherTest, WithoutAnyBaseNothingIsUnpackedAndNothingStarts)
{
    // With no paths to offer, no base is even tried, and the message is the same as when all are
    // refused.
    folders->folders.clear();
    PlainMessageBox::SetNextAnswer(QMessageBox::Ok);
    EXPECT_FALSE(runFirstStage());
    EXPECT_TRUE(processes->starts().empty());
    const QList<PlainMessageBoxRequest> boxes = PlainMessageBox::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].text, "Not enough permissions to extract application data on temporary folder!");
}

TEST_F(LauncherTest, AMissingArchiveIsReportedAndNothingStarts)
{
    // runFirstStage() reads this member when it is called, so changing it here is enough.
    dependencies = work.filePath("no-such.zip");
    PlainMessageBox::SetNextAnswer(QMessageBox::Ok);
    EXPECT_FALSE(runFirstStage());
    EXPECT_TRUE(processes->starts().empty());
    EXPECT_EQ(boxTexts(), QStringList({"Failed to extract application dependencies."}));
    // The program must not be left behind when the files it needs are missing.
    EXPECT_FALSE(QFile::exists(tempFolder() + "/TBMH"));
}

TEST_F(LauncherTest, ACopyThatCannotStartTakesItsFolderWithIt)
{
    processes->failStarts = true;
    PlainMessageBox::SetNextAnswer(QMessageBox::Ok);
    EXPECT_FALSE(runFirstStage());
    // The recorder notes the attempt even though it reports failure, hence one start together with
    // the error box.
    EXPECT_EQ(processes->starts().size(), 1u);
    EXPECT_EQ(boxTexts(), QStringList({"Failed to start TBMH"}));
    EXPECT_FALSE(QFileInfo::exists(tempFolder()));
}

TEST_F(LauncherTest, WhileTheCopyRunsItsFolderStaysAsItIs)
{
    // The running copy's files, which this system would delete while in use.
    const QString folder = tempFolder();
    // Both texts differ from those on the CD and in the archive, so a file written over would show
    // in the checks below.
    ASSERT_TRUE(writeAll(folder + "/TBMH", "the running copy"));
    ASSERT_TRUE(writeAll(folder + "/libDWVega_ms.so", "loaded library"));
    ::chmod(work.filePath("tmp/Tovarel").toLocal8Bit().constData(), 0700);
    ::chmod(work.filePath("tmp/Tovarel/TBMH").toLocal8Bit().constData(), 0700);
    ::chmod(folder.toLocal8Bit().constData(), 0700);

    // InstanceIdOf() skips the first argument, so the id comes from "-m=" alone. It is the same
    // "-m=" that the launcher passes to its copy, which makes this the id a running copy would
    // hold.
    const QString copyId = CTBMApp::InstanceIdOf({folder + "/TBMH", "-m=" + program.toLower()});
    QProcess holder;
    holder.start(TBM_SINGLE_INSTANCE_PEER, {"hold", copyId});
    // The launcher may run only once the other process really has the id; its "holding" line says
    // so. Without this wait the folder could look unused and be unpacked again.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("holding"));

    EXPECT_FALSE(runFirstStage());
    // The id is needed only during the run. Waiting after the kill keeps the QProcess from being
    // destroyed while its process still lives.
    holder.kill();
    holder.waitForFinished();

    EXPECT_EQ(readAll(folder + "/TBMH"), QByteArray("the running copy"));
    EXPECT_EQ(readAll(folder + "/libDWVega_ms.so"), QByteArray("loaded library"));
    // Without the archive in the folder, the unpacking was not even begun.
    EXPECT_FALSE(QFile::exists(folder + "/dependencies.zip"));
    const auto starts = processes->starts();
    ASSERT_EQ(starts.size(), 1u) << "the copy started now asks about the running one";
    EXPECT_EQ(starts[0].program, (folder + "/TBMH").toStdString());
    EXPECT_EQ(starts[0].workingFolder, folder.toStdString());
}

TEST_F(LauncherTest, TheRelaunchedCopyGoesOnAndTouchesNothing)
{
    // "-l=" is what marks a relaunched copy. No archive is set, since this path must not unpack
    // anything.
    CTBMApp copy({program, "-l=\"D:\"", "-m=x"}, program);
    // True tells the caller to carry on as the manager, where the first stage returns false to end
    // the process.
    EXPECT_TRUE(copy.Run());
    EXPECT_TRUE(processes->starts().empty());
    EXPECT_FALSE(QFileInfo::exists(work.filePath("tmp/Tovarel")));
}

} // namespace
