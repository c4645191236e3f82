// The entry point in this process and the program as a child process: the
// duplicate-instance question, the close request between processes, and the
// launcher's whole road from a simulated drive's CD to the copy's end.
#include "ApplicationTestSupport.h"
#include "CTBMApp.h"
#include "LoginTestSupport.h"
#include "ManagerMain.h"
#include "PlainMessageBox.h"
#include "SanitizerOptions.h"
#include "ui/SplashScreen.h"

#include "platform/WindowMessages.h"
#include "sim/World.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

using namespace tbmtest;

// The child's environment: this test's world and folders, and in the
// sanitizer build the leaks that are Qt's own. Without a display when asked,
// as a console or a log-off script starts the program.
QProcessEnvironment childEnvironment(const SimWorld& world, const QString& temp, bool display = true)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString suppressions = temp + "/qt-leaks.supp";
    writeAll(suppressions, tbmtest::QtLeakSuppressions());
    environment.insert("LSAN_OPTIONS", "suppressions=" + suppressions);
    environment.insert(sim::kRootVariable, QString::fromStdString(world.root()));
    // This process may itself run with QT_QPA_PLATFORM set, and the child starts from a copy of
    // its environment, so a run without a display needs the variable removed along with the two
    // display names.
    if (display)
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    else
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
    // The launcher puts the drive's copy under the temporary folder, so this keeps it inside the
    // test's own folder and lets the test look for it there.
    environment.insert("TMPDIR", temp);
    environment.insert("XDG_CONFIG_HOME", temp + "/config");
    return environment;
}

// Runs the program to its end and returns its exit code. The system keeps only the low eight bits,
// so a main that returns -1 is seen as 255. A copy that the program starts detached is not waited
// for.
int runManager(const SimWorld& world, const QString& temp, const QString& program,
               const QStringList& arguments, const QString& workingFolder = QString(), bool display = true)
{
    QProcess manager;
    manager.setProcessEnvironment(childEnvironment(world, temp, display));
    manager.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!workingFolder.isEmpty())
        manager.setWorkingDirectory(workingFolder);
    manager.start(program, arguments);
    EXPECT_TRUE(manager.waitForFinished(60000));
    EXPECT_EQ(manager.exitStatus(), QProcess::NormalExit);
    return manager.exitCode();
}

class ApplicationMainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        // The queued answers are static and outlive a test, so they are cleared before and after;
        // a leftover would answer the next test's question.
        PlainMessageBox::ClearNextAnswers();
    }
    void TearDown() override { PlainMessageBox::ClearNextAnswers(); }

    SimWorld world;
    QTemporaryDir work;
};

TEST_F(ApplicationMainTest, CancelAtTheDuplicateQuestionEndsWithZeroBeforeAnyDeviceOrWindow)
{
    const QString id = uniqueInstanceId();
    QProcess holder;
    holder.start(TBM_SINGLE_INSTANCE_PEER, {"hold", id});
    // The peer must report that it holds the id before ManagerMain runs, otherwise there would be
    // no duplicate to find.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("holding"));

    PlainMessageBox::SetNextAnswer(QMessageBox::Cancel);
    Arguments arguments({"TBMH", "-m=" + id, "-l=\"D:\""});
    EXPECT_EQ(ManagerMain(arguments.argc(), arguments.argv()), 0);

    const QList<PlainMessageBoxRequest> boxes = PlainMessageBox::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].title.isEmpty());
    EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(boxes[0].defaultButton, QMessageBox::Ok);
    EXPECT_TRUE(boxes[0].text.startsWith("This TBM instance is already running and is responding. \n"
                                         "This instance is trying to use file : "))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains("-lockfile .\n"));
    EXPECT_TRUE(
        boxes[0].text.endsWith("\nClick Cancel to quit this login attempt (recommended).\n"
                               "If you are certain that the application for this drive is not already\n"
                               "running (please verify using Task Manager), click Ok to continue to login."));
    EXPECT_FALSE(DeviceWrapper::Instance()->IsBound());
    EXPECT_FALSE(SplashScreen::IsEnabled());
    EXPECT_EQ(CTovarelBastynManagerApp::Instance(), nullptr);

    // The question did reach the holder, which could answer it, hence the text that the instance
    // is responding; in the next test the stopped holder brings up the other text.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_EQ(holder.readLine().trimmed(), QByteArray("message: Are you running ?"));
    holder.kill();
    holder.waitForFinished();
}

TEST_F(ApplicationMainTest, OkAtTheDuplicateQuestionGoesOn)
{
    const QString id = uniqueInstanceId();
    QProcess holder;
    holder.start(TBM_SINGLE_INSTANCE_PEER, {"hold", id});
    // Waiting for the peer's first output makes sure it holds the id before it is stopped. SIGSTOP
    // then leaves the process alive, still holding but unable to answer, so the box has the
    // not-responding text.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    // A holder that stopped answering.
    ::kill(static_cast<pid_t>(holder.processId()), SIGSTOP);

    PlainMessageBox::SetNextAnswer(QMessageBox::Ok);
    // With -u the run that goes on ends with -1 as a close requester, so the Ok answer can be
    // tested without a login.
    Arguments arguments({"TBMH", "-m=" + id, "-u"});
    EXPECT_EQ(ManagerMain(arguments.argc(), arguments.argv()), -1) << "the close requester ends with -1";
    const QList<PlainMessageBoxRequest> boxes = PlainMessageBox::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("This TBM instance is already running but is not responding."));
    ::kill(static_cast<pid_t>(holder.processId()), SIGCONT);
    holder.kill();
    holder.waitForFinished();
}

// The close request needs no display: a console or a log-off script sends it.
class CloseRequestTest : public ApplicationMainTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CloseRequestTest, OfAChildArrivesOnceAsIdOneZero)
{
    // The application keeps references to argc and argv, and the listener one to heard, so these
    // are declared outside the block and outlive it.
    Arguments arguments({"TBMH", "-m=" + uniqueInstanceId()});
    std::vector<platform::WindowMessage> heard;
    {
        class Listening : public CTovarelBastynManagerApp
        {
        public:
            Listening(const QString& id, int& argc, char** argv, std::vector<platform::WindowMessage>& heard)
                : CTovarelBastynManagerApp(id, argc, argv), heard_(heard)
            {
            }
            // Records the message and then passes it on, so that the base class still acts on the
            // request; the IsClosing check below depends on that.
            bool winEventFilter(const platform::WindowMessage& message, long* result) override
            {
                heard_.push_back(message);
                return CTovarelBastynManagerApp::winEventFilter(message, result);
            }

        private:
            std::vector<platform::WindowMessage>& heard_;
        };
        Listening app(uniqueInstanceId(), arguments.argc(), arguments.argv(), heard);

        // The child gets no -m, yet its request must reach the listener, which has an id of its
        // own: it goes by the registered message. The child's -1 arrives as 255.
        EXPECT_EQ(runManager(world, work.path(), TBM_MANAGER_PROGRAM, {"-u"}, QString(), GetParam()), 255);
        // A message of this process's own, posted after the child's, marks
        // the end of what the child sent.
        platform::WindowMessages& messages = platform::WindowMessages::instance();
        const std::uint32_t marker = messages.registerMessage("end of the test's messages");
        ASSERT_TRUE(messages.broadcast(marker, 0, 0));
        ASSERT_TRUE(waitUntil([&] { return !heard.empty() && heard.back().message == marker; }));

        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0].message, app.GetUnmountMessage());
        EXPECT_EQ(heard[0].message, messages.registerMessage("Tovarel Bastyn Manager Application"));
        EXPECT_EQ(heard[0].wParam, 1u);
        EXPECT_EQ(heard[0].lParam, 0);
        // Before a main window the request ends the run.
        EXPECT_TRUE(app.IsClosing());
        runMainLoopOnce();
    }
}

INSTANTIATE_TEST_SUITE_P(Display, CloseRequestTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? std::string("Offscreen") : std::string("None"); });

TEST_F(ApplicationMainTest, ACloseRequestWithNobodyListeningStillEndsWithMinusOne)
{
    // Here no application object exists to take the message, and the requester must end with the
    // same code as when it is heard, with -log as well.
    EXPECT_EQ(runManager(world, work.path(), TBM_MANAGER_PROGRAM, {"-u"}), 255);
    EXPECT_EQ(runManager(world, work.path(), TBM_MANAGER_PROGRAM, {"-u", "-log"}), 255);
}

TEST_F(ApplicationMainTest, FromTheCdTheCopyBringsTheDriveUpAndAnUnplugEndsItWithItsFolderOnly)
{
    sim::DriveSettings settings;
    settings.serial = "TBENDTOEND01";
    settings.cdLetter = 'D';
    settings.secureLetter = 'E';
    ASSERT_TRUE(world.addDrive(settings));
    const QString cd = QString::fromStdString(sim::driveFolder(settings.serial)) + "/cd";
    ASSERT_TRUE(QFile::copy(TBM_MANAGER_PROGRAM, cd + "/TBMH"));

    // Another drive's manager runs from a folder beside the one this drive gets.
    const QString temp = work.filePath("tmp");
    QDir().mkpath(temp);
    ::chmod(temp.toLocal8Bit().constData(), 01777);
    ASSERT_TRUE(writeAll(temp + "/Tovarel/TBMH/driveG/TBMH", "another drive's copy"));
    // The temporary folder is open to all with the sticky bit, as a system's usually is, while the
    // tree below is left to its owner alone. The mode is set level by level because chmod does not
    // reach into folders.
    for (const char* folder : {"/Tovarel", "/Tovarel/TBMH", "/Tovarel/TBMH/driveG"})
        ::chmod((temp + folder).toLocal8Bit().constData(), 0700);

    // 255 comes from the launcher, which ends while its detached copy runs on, so from here the
    // test follows the copy only through the drive's command counter and the copy's folder.
    EXPECT_EQ(runManager(world, temp, cd + "/TBMH", {}), 255);
    // The copy was started detached: it brings the drive up, reads its
    // settings and waits in the setup wizard of the new drive, the drive's
    // commands then coming to rest.
    const QString copyFolder = temp + "/Tovarel/TBMH/driveD";
    std::uint64_t lastCommands = 0;
    QElapsedTimer still;
    still.start();
    EXPECT_TRUE(waitUntil(
        [&]
        {
            // Each change of the counter restarts the clock, so the wait ends once two seconds
            // have passed without a command: last command at 5.0 s, done just after 7.0 s. The
            // check for more than 0 keeps the quiet before the first command from passing as rest.
            const std::uint64_t commands = sim::drive::status(settings.serial)->commands;
            if (commands != lastCommands)
            {
                lastCommands = commands;
                still.restart();
            }
            return commands > 0 && still.elapsed() > 2000;
        },
        60000));
    // The folder must be seen before the unplug, or the wait for its absence would pass for a copy
    // that never made one.
    EXPECT_TRUE(QFileInfo::exists(copyFolder));
    // Pulling the drive out ends the copy, which takes its folder with it.
    ASSERT_TRUE(sim::host::unplug(settings.serial));
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(copyFolder); }, 60000))
        << folderEntries(copyFolder).join(' ').toStdString();
    // The neighbour driveG must keep its file, which shows that the copy removed driveD and not
    // the parent they share.
    EXPECT_EQ(readAll(temp + "/Tovarel/TBMH/driveG/TBMH"), QByteArray("another drive's copy"));
    EXPECT_TRUE(QFileInfo::exists(temp + "/Tovarel/TBMH/driveG/TBMH"));
}

} // namespace
