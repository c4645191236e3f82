// Message boxes: what they show, how they answer, and how a worker's box
// reaches the GUI thread without hanging it or the worker.
#include "CaseName.h"
#include "UiTestSupport.h"

#include "TTitleBar.h"

#include "AppUtilMessageBox.h"
#include "WaitEvent.h"
#include "WorkerThread.h"

#include <QPointer>
#include <QToolButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>

namespace
{
// A worker thread running a lambda; the lambda's result is kept.
class LambdaThread : public QThread
{
public:
    // The body runs only after start(), on the new thread, so whatever it captures by reference
    // must live until that thread has ended.
    explicit LambdaThread(std::function<int()> body) : m_body(std::move(body)) {}
    // Stays -1 until the body has returned. It is a plain int written on the worker, so read it
    // only after waiting for the thread.
    int result = -1;

protected:
    void run() override { result = m_body(); }

private:
    std::function<int()> m_body;
};

// Looks a button up by its standard role, because the label modes change the visible text. The
// answer is null when the box was built without that button.
QPushButton* buttonOf(CustomMessageBox* box, QDialogButtonBox::StandardButton which)
{
    return box->buttonBox()->button(which);
}
} // namespace

class MessageBoxTest : public UiTest
{
};

// The false passed for the first box suppresses it: the call answers 0 and uses up no preset
// answer. The queued MbOk therefore goes to the second call, and just one request is on record.
TEST_F(MessageBoxTest, SuppressedBoxShowsNothingAndAnswersZero)
{
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_EQ(AppUtil::ShowMessageBox(nullptr, L"Attention!", L"Hidden", false), 0);
    EXPECT_EQ(findVisible<CustomMessageBox>(), nullptr);
    // The preset answer is still there for the next box that is shown.
    EXPECT_EQ(AppUtil::ShowMessageBox(nullptr, L"Attention!", L"Shown"), AppUtil::MbOk);
    const auto asked = CMessageBoxDlg::TakeAnsweredRequests();
    // ASSERT rather than EXPECT, because the next check indexes the list and must not run when it
    // is empty.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, "Shown");
}

// Preset answers form a queue that also serves boxes asked for on a worker: MbNo goes to the first
// box and MbRetry to the second.
TEST_F(MessageBoxTest, PresetAnswersServeWorkerBoxesInOrderAndRecordWhatWasAsked)
{
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbNo);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbRetry);
    LambdaThread worker(
        []
        {
            // After the text come the show flag, the buttons, the icon, the detail and the label
            // mode; the recorded request is compared with these same values below.
            const int first = AppUtil::ShowMessageBox(nullptr, L"Update", L"A new version is available.",
                                                      true, AppUtil::MbYes | AppUtil::MbNo, 4, "v1.2", 1);
            const int second = AppUtil::ShowMessageBox(nullptr, L"Error", L"Drive busy", true,
                                                       AppUtil::MbRetry | AppUtil::MbAbort, 4);
            // Folds both answers into one number, as the thread hands back a single int; 0 means
            // that at least one answer was wrong or out of order.
            return first == AppUtil::MbNo && second == AppUtil::MbRetry ? 1 : 0;
        });
    worker.start();
    // The GUI thread waits for the very worker whose boxes it must serve.
    GuiHandOver::WaitForThread(&worker);
    EXPECT_EQ(worker.result, 1);

    const auto asked = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].title, "Update");
    EXPECT_EQ(asked[0].detail, "v1.2");
    EXPECT_EQ(asked[0].buttons, AppUtil::MbYes | AppUtil::MbNo);
    EXPECT_EQ(asked[0].icon, 4);
    EXPECT_EQ(asked[0].labelMode, 1);
    EXPECT_EQ(asked[1].text, "Drive busy");
}

// The Poller plays the user on the GUI thread while the worker sits inside ShowMessageBox. It
// returns false until the box is there, then clicks No, and that answer becomes the worker's
// result.
TEST_F(MessageBoxTest, WorkerBlocksUntilTheUserClicksOnTheGuiThread)
{
    // Written by the worker and read by the GUI thread while both run, hence atomic.
    std::atomic<bool> returned{false};
    LambdaThread worker(
        [&]
        {
            const int answer = AppUtil::ShowMessageBox(nullptr, L"Update", L"Install the new version?", true,
                                                       AppUtil::MbYes | AppUtil::MbNo, 4, nullptr, 1);
            returned = true;
            return answer;
        });
    Qt::HANDLE boxThread = nullptr;
    bool workerWaitedForTheUser = false;
    Poller user(
        [&]
        {
            auto* box = findVisible<CustomMessageBox>();
            if (box == nullptr)
                return false;
            boxThread = QThread::currentThreadId();
            // Has to be read before the click; after it the worker may return at any moment and
            // set the flag.
            workerWaitedForTheUser = !returned;
            QPushButton* later = buttonOf(box, QDialogButtonBox::No);
            // Label mode 1 shows No as "Later", yet the answer checked at the end is still MbNo.
            EXPECT_EQ(later->text(), "Later");
            QTest::mouseClick(later, Qt::LeftButton);
            return true;
        });
    worker.start();
    GuiHandOver::WaitForThread(&worker);

    EXPECT_EQ(worker.result, AppUtil::MbNo);
    EXPECT_TRUE(workerWaitedForTheUser);
    EXPECT_EQ(boxThread, QThread::currentThreadId());
}

// Escape rejects a dialog, which gives the result 0. That is neither MbYes nor MbNo, so a caller
// can tell it from a pressed button.
TEST_F(MessageBoxTest, EscapeClosesABoxWithZero)
{
    Poller user(
        [&]
        {
            auto* box = findVisible<CustomMessageBox>();
            if (box == nullptr)
                return false;
            QTest::keyClick(box, Qt::Key_Escape);
            return true;
        });
    // No preset answer is queued, so the box really opens and this call blocks until the poller's
    // key press ends it.
    EXPECT_EQ(
        AppUtil::ShowMessageBox(nullptr, L"Question", L"Go on?", true, AppUtil::MbYes | AppUtil::MbNo, 4), 0);
}

// The worker waits in its hand-over while the GUI thread sits in a plain wait, so only
// SetGuiClosing from a third thread can release it. The box then answers 0, and the later Run
// returns false without doing its work.
TEST_F(MessageBoxTest, ClosingGuiReleasesAWorkerThatTheGuiDoesNotServe)
{
    WaitEvent asking;
    std::atomic<bool> workDone{false};
    LambdaThread worker(
        [&]
        {
            // Set before the box is asked for, so the closing flag may come shortly before or
            // after the worker enters its hand-over. Both orders have to release it.
            asking.Set();
            const int answer = AppUtil::ShowMessageBox(nullptr, L"Attention!", L"Never shown");
            const bool ran = GuiHandOver::Run([&] { workDone = true; });
            // A result of -1 would mean that work still ran after closing had begun; otherwise the
            // box's own answer is passed on.
            return ran ? -1 : answer;
        });
    LambdaThread closer(
        [&]
        {
            asking.Wait(WaitEvent::Infinite);
            GuiHandOver::SetGuiClosing(true);
            return 0;
        });
    worker.start();
    closer.start();
    // The GUI thread blocks without serving anything, as it does while it shuts down.
    ASSERT_TRUE(worker.wait(60000)) << "the worker hung in its hand-over";
    // The closer uses locals of this test by reference, and a QThread must not be destroyed while
    // it runs, so it has to end before the scope does.
    closer.wait();
    EXPECT_EQ(worker.result, 0);
    EXPECT_FALSE(workDone);
    // Gives anything still queued for the GUI thread its chance to run, so a box that was posted
    // and not withdrawn would show up in the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(findVisible<CustomMessageBox>(), nullptr);
}

// The stop event is set before Run is called and the GUI thread serves nothing, so only that event
// can end the hand-over. Run then returns false, which the lambda turns into 0.
TEST_F(MessageBoxTest, StopEventAbandonsAPendingHandOver)
{
    WaitEvent stop;
    stop.Set();
    std::atomic<bool> workDone{false};
    LambdaThread worker([&] { return GuiHandOver::Run([&] { workDone = true; }, &stop) ? 1 : 0; });
    worker.start();
    ASSERT_TRUE(worker.wait(60000));
    EXPECT_EQ(worker.result, 0);
    // Abandoned work must not run late either, when the things it refers to may be gone; events
    // are processed here to bring out such a leftover.
    QCoreApplication::processEvents();
    EXPECT_FALSE(workDone);
}

TEST_F(MessageBoxTest, OpenedBoxReturnsAtOnceAndDeletesItselfWhenClosed)
{
    AppUtil::OpenMessageBox(nullptr, L"Attention!", L"Balloon text", AppUtil::MbOk, 1);
    // A QPointer becomes null when its object is destroyed, so the test can watch the box delete
    // itself without touching freed memory.
    QPointer<CustomMessageBox> box = findVisible<CustomMessageBox>();
    ASSERT_FALSE(box.isNull());
    EXPECT_EQ(box->textLabel()->text(), "Balloon text");
    box->close();
    // The deletion may come from the event loop after close() has returned, so this check repeats
    // with events running instead of looking once.
    QTRY_VERIFY(box.isNull());
}

struct LabelCase
{
    const char* name;
    // A mask of QDialogButtonBox::StandardButton values: 0x4000 | 0x10000 is Yes and No, 0x400 is
    // Ok, 0x400000 is Cancel.
    int buttons;
    // Mode 0 keeps the standard labels, 1 gives Update and Later, 2 puts Later on Cancel, and 3
    // gives New Drive Setup and Login to Drive.
    int mode;
    QDialogButtonBox::StandardButton button;
    const char* label;
};

class MessageBoxLabelTest : public UiTest, public ::testing::WithParamInterface<LabelCase>
{
};

// A new label must not change the answer. In the row UpdateNo the box has Yes and No with mode 1:
// No reads "Later", and clicking it still leaves 0x10000, the value of No, in result().
TEST_P(MessageBoxLabelTest, ModeRelabelsButtonsThatKeepTheirStandardAnswer)
{
    const LabelCase& c = GetParam();
    CustomMessageBox box(QStringLiteral("Title"), QStringLiteral("Text"), QString(), c.buttons, 4, nullptr,
                         c.mode);
    QPushButton* button = buttonOf(&box, c.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8(c.label));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(box.result(), int(c.button));
}

// LaterWithOnlyOk checks that mode 2 leaves Ok alone when there is no Cancel, and NoMode that the
// standard label keeps its & shortcut mark.
INSTANTIATE_TEST_SUITE_P(
    Modes, MessageBoxLabelTest,
    ::testing::Values(LabelCase{"UpdateYes", 0x4000 | 0x10000, 1, QDialogButtonBox::Yes, "Update"},
                      LabelCase{"UpdateNo", 0x4000 | 0x10000, 1, QDialogButtonBox::No, "Later"},
                      LabelCase{"LaterCancel", 0x400 | 0x400000, 2, QDialogButtonBox::Cancel, "Later"},
                      LabelCase{"LaterWithOnlyOk", 0x400, 2, QDialogButtonBox::Ok, "OK"},
                      LabelCase{"NewDrive", 0x4000 | 0x10000, 3, QDialogButtonBox::Yes, "New Drive Setup"},
                      LabelCase{"Login", 0x4000 | 0x10000, 3, QDialogButtonBox::No, "Login to Drive"},
                      LabelCase{"NoMode", 0x4000 | 0x10000, 0, QDialogButtonBox::No, "&No"}),
    tbmtest::CaseName());

// The blanks and the line break around "Drive locked." go before the detail is joined on with two
// line breaks. Untrimmed, the text's own line break would widen the gap.
TEST_F(MessageBoxTest, TextIsTrimmedAndFollowedByTheDetailAfterAnEmptyLine)
{
    CustomMessageBox box(QStringLiteral("Title"), QStringLiteral("  Drive locked.  \n"),
                         QStringLiteral("Code 5"), 0x400, 2, nullptr, 0);
    EXPECT_EQ(box.textLabel()->text(), "Drive locked.\n\nCode 5");
    EXPECT_EQ(box.windowTitle(), "Title");
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    auto* bar = box.findChild<TTitleBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->findChild<QLabel*>("captionLabel")->text(), "Title");
    // isVisibleTo asks whether the button would show once the box does. Plain isVisible() is false
    // for every child of a box that is not shown, so it would prove nothing here.
    EXPECT_FALSE(bar->findChild<QToolButton*>("closeButton")->isVisibleTo(&box));
}

TEST_F(MessageBoxTest, IconsAreOursForTheCheckMarkAndNoneForZero)
{
    CustomMessageBox none(QStringLiteral("T"), QStringLiteral("x"), QString(), 0x400, 0, nullptr, 0);
    EXPECT_TRUE(none.iconLabel()->pixmap(Qt::ReturnByValue).isNull());

    CustomMessageBox check(QStringLiteral("T"), QStringLiteral("x"), QString(), 0x400, 5, nullptr, 0);
    const QImage shown = check.iconLabel()->pixmap(Qt::ReturnByValue).toImage();
    const QImage ours = QImage(QStringLiteral(":/images/checkmarkGreen.png"));
    // If the image were missing from the resources, the comparison below would have nothing real
    // to compare with.
    ASSERT_FALSE(ours.isNull());
    // Going through a pixmap can change the pixel format, which QImage's comparison takes into
    // account, so both sides are converted to the same one.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), ours.convertToFormat(QImage::Format_ARGB32));

    CustomMessageBox critical(QStringLiteral("T"), QStringLiteral("x"), QString(), 0x400, 3, nullptr, 0);
    EXPECT_FALSE(critical.iconLabel()->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(MessageBoxTest, LanguageChangeKeepsTheCallersTextsAndIcon)
{
    CustomMessageBox box(QStringLiteral("Live update"), QStringLiteral("Install?"), QString(),
                         0x4000 | 0x10000, 5, nullptr, 1);
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers before it returns and leaves ownership with the caller, so the event may
    // live on the stack and the checks can follow directly.
    QCoreApplication::sendEvent(&box, &change);
    EXPECT_EQ(box.windowTitle(), "Live update");
    EXPECT_EQ(box.textLabel()->text(), "Install?");
    EXPECT_EQ(buttonOf(&box, QDialogButtonBox::Yes)->text(), "Update");
    EXPECT_EQ(buttonOf(&box, QDialogButtonBox::No)->text(), "Later");
    EXPECT_FALSE(box.iconLabel()->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(MessageBoxTest, WorkerBoxIsCentredOnTheShownSplashScreen)
{
    SplashScreen* splash = SplashScreen::Instance();
    splash->SetEnabled(true);
    splash->ShowSplash();
    splash->move(300, 200);

    QRect seen;
    // The first tick that finds the box raises this to 1 and leaves; the second raises it to 2 and
    // measures.
    int sightings = 0;
    Poller user(
        [&]
        {
            auto* box = findVisible<CustomMessageBox>();
            // The box places itself right after it was shown; look at the next tick.
            if (box == nullptr || ++sightings < 2)
                return false;
            seen = box->frameGeometry();
            // Ends the box so that the blocked worker gets its answer; otherwise WaitForThread
            // below would not return.
            box->reject();
            return true;
        });
    LambdaThread worker(
        [] { return AppUtil::ShowMessageBox(nullptr, L"Error", L"USB initialization failed."); });
    worker.start();
    GuiHandOver::WaitForThread(&worker);
    EXPECT_EQ(seen.center(), splash->frameGeometry().center());
    // Removes the shown splash screen, so that boxes opened later are not centred on it.
    delete splash;
}

TEST_F(MessageBoxTest, BoxOfAWidgetInsideAWindowIsCentredOnThatWindow)
{
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(100, 80, 500, 400);
    auto* page = new QWidget(&window);
    // Well off the window's middle: the page's centre is at (374, 299) inside the window, the
    // window's own at (249, 199). A box centred on its direct parent would miss by 125 and 100
    // pixels.
    page->setGeometry(300, 250, 150, 100);
    window.show();

    CustomMessageBox box(QStringLiteral("T"), QStringLiteral("Saved."), QString(), 0x400, 1, page, 0);
    box.show();
    // Places the box by a direct call, so the check need not wait for the event loop to do it.
    box.centerInParentSlot();
    EXPECT_EQ(box.frameGeometry().center(), window.frameGeometry().center());
}
