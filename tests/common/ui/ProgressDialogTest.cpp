// The progress dialog with a job behind it: progress and texts from the job's
// threads, a failing job with its error box, cancel, Escape, and the owner rules.
#include "UiTestSupport.h"

#include "TTitleBar.h"

#include "AppUtilMessageBox.h"
#include "LanguageManager.h"
#include "NewProgressDlg.h"
#include "StepsGenerator.h"
#include "WaitEvent.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace
{
// What a job behind the dialog gets: the dialog, an event the test sets to
// let it finish, and the body to run.
struct Job
{
    // Filled in by runBehindDialog before the job starts, so a body may use it without a null
    // check.
    NewProgressDlg* dialog = nullptr;
    // A manual event that stays set, so it makes no difference whether the job begins to wait
    // before or after the test sets it.
    WaitEvent go{false, true};
    // Receives the job itself, which lets a lambda without captures reach the dialog and the
    // event.
    std::function<int(Job&)> body;
};

// The generator takes a plain function and a void pointer. This adapter turns the pointer back
// into the Job and calls its body, so the Job must outlive the run.
int runJob(void* argument)
{
    auto* job = static_cast<Job*>(argument);
    return job->body(*job);
}

// The caller's side of every job: generator, dialog, Exec, then the wait for
// the counter thread that keeps serving hand-overs.
int runBehindDialog(NewProgressDlg& dialog, Job& job, unsigned estimatedSteps = 100)
{
    // Has to come before Run, because the job may already use the dialog before Run returns.
    job.dialog = &dialog;
    StepsGenerator generator(100);
    generator.SetEstimatedSteps(estimatedSteps);
    WorkerThread* counter = generator.Run(&runJob, &job, &dialog, QStringLiteral("_Test_thread"));
    EXPECT_NE(counter, nullptr);
    // Blocks with the dialog open until the end of the job is reported, and answers the code that
    // came with it.
    const int code = dialog.Exec();
    GuiHandOver::WaitForThread(counter);
    // The job's code travels two ways, through the dialog and through the counter thread, and both
    // must deliver the same value.
    EXPECT_EQ(counter->GetReturnCode(), code);
    // The caller owns the counter. A QThread must have finished before it is destroyed, so this
    // has to follow the wait.
    delete counter;
    return code;
}
} // namespace

class ProgressDialogTest : public UiTest
{
};

// The job holds still on its event while the watcher examines the running dialog, and the job can
// end only once the watcher has seen everything it waits for.
TEST_F(ProgressDialogTest, JobTextsAndCounterProgressReachTheDialogAndItsEndClosesIt)
{
    NewProgressDlg dialog(nullptr, nullptr);
    dialog.SetTitle(L"Tovarel Bastyn HDD Manager");
    Job job;
    job.body = [](Job& j)
    {
        j.dialog->SetText(L"Searching for USB device...");
        j.dialog->SetSubText(L"Drive E:");
        j.dialog->SetStatusText(L"30 s left");
        // Only the counter thread may move the bar.
        j.dialog->JobIoCompletedSteps(60);
        j.go.Wait(WaitEvent::Infinite);
        return 0;
    };
    int barWhileRunning = -1;
    Poller watcher(
        [&]
        {
            // The texts come from the job thread and the steps from the counter thread, in no
            // fixed order. The watcher retries until all of them have arrived, including at least
            // one step.
            if (!dialog.isVisible() || dialog.TextLabel()->text() != "Searching for USB device..." ||
                dialog.SubTextLabel()->text() != "Drive E:" || dialog.StatusLabel()->text() != "30 s left" ||
                dialog.MainBar()->value() < 1)
                return false;
            EXPECT_EQ(dialog.windowTitle(), "Tovarel Bastyn HDD Manager");
            EXPECT_EQ(dialog.MainBar()->maximum(), 100);
            barWhileRunning = dialog.MainBar()->value();
            job.go.Set();
            return true;
        });

    EXPECT_EQ(runBehindDialog(dialog, job), 0);
    EXPECT_FALSE(dialog.Failed());
    EXPECT_GE(barWhileRunning, 1);
    // The 60 steps were reported on the job thread, which does not own the bar. Had they counted,
    // the bar would stand at 60 or more.
    EXPECT_LT(barWhileRunning, 60);
    // Once Exec has returned, the bar is full while text and title are empty, so what the job had
    // shown could only be checked by the watcher during the run.
    EXPECT_EQ(dialog.MainBar()->value(), dialog.MainBar()->maximum());
    EXPECT_TRUE(dialog.TextLabel()->text().isEmpty());
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    EXPECT_FALSE(dialog.isVisible());
}

// The preset answer replaces the user's click, so ShowError can be called from the job thread
// without anyone at the screen. The job's return code then has to reach Exec, Failed and
// GetResult.
TEST_F(ProgressDialogTest, FailingJobShowsItsErrorFromTheJobThreadAndEndsWithItsCode)
{
    LanguageManager languages;
    NewProgressDlg dialog(&languages, nullptr);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    Job job;
    job.body = [](Job& j)
    {
        j.dialog->ShowError(0x302, 0);
        j.dialog->ShowError(0, 0); // nothing to say: no box
        // The top bit is set, so this is a negative int; it must arrive bit for bit, without being
        // cut or turned into a general failure value.
        return int(0x80040302);
    };

    EXPECT_EQ(runBehindDialog(dialog, job), int(0x80040302));
    EXPECT_TRUE(dialog.Failed());
    EXPECT_EQ(dialog.GetResult(), int(0x80040302));
    const auto asked = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, "There is not enough space to continue the operation.");
    EXPECT_EQ(asked[0].buttons, AppUtil::MbOk);
    EXPECT_EQ(asked[0].icon, 3);
    EXPECT_TRUE(asked[0].title.isEmpty());
}

// The button only raises a flag and disables itself. The dialog ends when the job notices the flag
// and returns, and the job's code, not the click, is what Exec answers.
TEST_F(ProgressDialogTest, CancelIsSeenByTheJobWhichEndsTheDialog)
{
    NewProgressDlg dialog(nullptr, nullptr);
    dialog.SetCancelable(true);
    Job job;
    // The event is not set in this test, so each Wait(5) is just a pause of 5 ms between two looks
    // at the flag.
    job.body = [](Job& j)
    {
        // Jobs poll the flag between their steps.
        while (!j.dialog->IsCanceled())
            j.go.Wait(5);
        return int(0x80004004);
    };
    // Shows that the poller got through all its checks; without it a run that ended some other way
    // would pass over them unnoticed.
    bool checked = false;
    Poller user(
        [&]
        {
            // A click on a disabled button is lost, so the poller waits for the button to be
            // enabled as well as for the dialog to be visible.
            if (!dialog.isVisible() || !dialog.CancelButton()->isEnabled())
                return false;
            EXPECT_TRUE(dialog.CancelButton()->isVisible());
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            EXPECT_FALSE(dialog.CancelButton()->isEnabled());
            EXPECT_TRUE(dialog.IsCanceled());
            // A second press changes nothing; the dialog stays until the job ends.
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            // The new text may reach the label through a queued event, so the queue is run before
            // the label is read.
            QCoreApplication::processEvents();
            EXPECT_EQ(dialog.TextLabel()->text(), "Canceling...");
            checked = true;
            return true;
        });

    EXPECT_EQ(runBehindDialog(dialog, job), int(0x80004004));
    EXPECT_TRUE(checked);
}

TEST_F(ProgressDialogTest, EscapeAndCloseDoNotEndTheDialogWhileTheJobRuns)
{
    NewProgressDlg dialog(nullptr, nullptr);
    Job job;
    job.body = [](Job& j)
    {
        j.go.Wait(WaitEvent::Infinite);
        // A job that asks the user after the attempts to end the dialog.
        return AppUtil::ShowMessageBox(nullptr, L"Error", L"Retry?", true,
                                       AppUtil::MbRetry | AppUtil::MbAbort, 4);
    };
    // Queued for the box that the job opens after the attempts to close. The answer becomes the
    // job's return code, so MbRetry from Exec also shows that the dialog was still running
    // normally.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbRetry);
    bool stillShown = false;
    Poller user(
        [&]
        {
            if (!dialog.isVisible())
                return false;
            // SetTitle was not called, so this is the title the dialog shows by itself.
            EXPECT_EQ(dialog.windowTitle(), "Setting up your Tovarel device...");
            // The key, close() and reject() are the usual ways to end a dialog from outside, and
            // none of them may work while a job is running.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            dialog.close();
            dialog.reject();
            // Ending a dialog hides it at once; only the job's end may do that.
            stillShown = dialog.isVisible();
            job.go.Set();
            return true;
        });

    EXPECT_EQ(runBehindDialog(dialog, job), AppUtil::MbRetry);
    EXPECT_TRUE(stillShown);
}

// Only the partial bar is switched on. SetCancelable is not called, so the cancel button has to
// stay hidden.
TEST_F(ProgressDialogTest, PartialBarAndCancelRowShowOnlyWhenAsked)
{
    NewProgressDlg dialog(nullptr, nullptr);
    dialog.SetShowPartial(true);
    Job job;
    // Set from inside the poller and checked after the run, so a poller that never reached the
    // dialog fails the test too.
    bool partialSeen = false;
    job.body = [](Job& j)
    {
        j.go.Wait(WaitEvent::Infinite);
        return 1;
    };
    Poller user(
        [&]
        {
            if (!dialog.isVisible())
                return false;
            partialSeen = dialog.PartialBar()->isVisible();
            EXPECT_FALSE(dialog.CancelButton()->isVisible());
            job.go.Set();
            return true;
        });
    EXPECT_EQ(runBehindDialog(dialog, job), 1);
    EXPECT_TRUE(partialSeen);
}

// Step reports count only when they come from the thread named in SetOwnerThread. The test goes
// through three stages: no owner, a call from the wrong thread, then the owner itself, whose calls
// run through to the job's end.
TEST_F(ProgressDialogTest, OnlyTheOwnerThreadMovesTheBars)
{
    NewProgressDlg dialog(nullptr, nullptr);
    // No owner yet: a step report is dropped.
    dialog.JobIoCompletedSteps(5);
    // Runs whatever the call may have queued, so a bar still at 0 means that the report was
    // dropped and not merely late.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.MainBar()->value(), 0);

    // The GUI thread becomes the owner: another thread's begin is dropped.
    dialog.SetOwnerThread(QThread::currentThreadId());
    std::thread other(
        [&]
        {
            dialog.JobIoBegin(7);
            dialog.JobIoCompletedSteps(3);
        });
    // Both foreign calls are complete after this, so the event run that follows would bring out
    // any change they had queued.
    other.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.MainBar()->maximum(), 100);
    EXPECT_EQ(dialog.MainBar()->value(), 0);

    // The owner's range of 10 replaces the default 100. Of the two reports only the 4 counts,
    // since another 20 would go past 10, and the partial bar keeps its own range of 8.
    dialog.JobIoBegin(10);
    dialog.JobIoCompletedSteps(4);
    dialog.JobIoCompletedSteps(20); // beyond the range: no effect
    dialog.JobIoBeginPartial(8);
    dialog.JobIoCompletedStepsPartial(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.MainBar()->maximum(), 10);
    EXPECT_EQ(dialog.MainBar()->value(), 4);
    EXPECT_EQ(dialog.PartialBar()->value(), 3);

    dialog.JobIoSetSteps(9);
    dialog.JobIoEndPartial();
    // Ending fills the bars whatever they showed: the main bar goes to its maximum of 10, and
    // JobIoEndPartial has taken the partial bar from 3 to 8. The code -3 is kept for GetResult and
    // Exec.
    dialog.JobIoEnd(-3);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.MainBar()->value(), 10);
    EXPECT_EQ(dialog.PartialBar()->value(), 8);
    EXPECT_EQ(dialog.GetResult(), -3);
    // Its job has ended before Exec ran: Exec answers at once.
    EXPECT_EQ(dialog.Exec(), -3);
}

TEST_F(ProgressDialogTest, BuiltWithItsNamedPartsAndAFixedCaption)
{
    LanguageManager languages;
    NewProgressDlg dialog(&languages, nullptr);
    dialog.SetTitle(L"Please wait ...");
    auto* caption = dialog.findChild<TTitleBar*>()->findChild<QLabel*>("captionLabel");
    EXPECT_EQ(caption->text(), "Please wait ...");
    // The caption in the title bar keeps the first title it was given; a later call changes the
    // window title alone.
    dialog.SetTitle(L"Other");
    EXPECT_EQ(caption->text(), "Please wait ...");
    EXPECT_EQ(dialog.windowTitle(), "Other");
    EXPECT_EQ(dialog.CancelButton()->objectName(), "btnCancel");
    EXPECT_EQ(dialog.CancelButton()->text(), "&Cancel");
    EXPECT_NE(dialog.findChild<QFrame*>("mainFrame"), nullptr);
    EXPECT_TRUE(dialog.TextLabel()->wordWrap());
    EXPECT_EQ(dialog.MainBar()->maximumHeight(), 20);
    EXPECT_FALSE(dialog.MainBar()->isTextVisible());
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
}

// The dialog sits with its bottom edge on that of the splash screen, and this must hold both when
// it is first shown and after its content makes it taller.
TEST_F(ProgressDialogTest, SitsOnTheShownSplashScreensBottomEdgeAlsoWhenItGrows)
{
    SplashScreen* splash = SplashScreen::Instance();
    splash->SetEnabled(true);
    splash->ShowSplash();
    splash->move(120, 60);

    NewProgressDlg dialog(nullptr, nullptr);
    dialog.SetText(L"Searching for USB device...");
    dialog.show();
    const auto expectOnSplash = [&]
    {
        const QRect own = dialog.frameGeometry();
        const QRect under = splash->frameGeometry();
        EXPECT_EQ(own.bottom(), under.bottom());
        // Halving an odd difference in width loses half a pixel, so the two centres may differ by
        // one.
        EXPECT_NEAR(own.center().x(), under.center().x(), 1);
    };
    expectOnSplash();

    const int before = dialog.height();
    // Four lines make the status label higher. To keep its bottom edge in place the dialog has to
    // grow upwards, which means moving its top.
    dialog.SetStatusText(L"Line one\nLine two\nLine three\nLine four");
    // If the height had not changed, the second position check would only repeat the first.
    ASSERT_GT(dialog.height(), before);
    expectOnSplash();
    dialog.hide();
    delete splash;
}
