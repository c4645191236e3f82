// The title bar's drag and close rules, the wide-screen sizes, the squeezed
// label, the splash screen's progress line and the style sheets' pictures.
#include "CaseName.h"
#include "UiTestSupport.h"

#include "KSqueezedTextLabel.h"
#include "NewProgressDlg.h"
#include "TTitleBar.h"
#include "UiResources.h"

#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <thread>

namespace
{
// A frameless window with the title bar as the first item, as every dialog has it.
struct Window
{
    // Builds and shows the window at once, so a test can click and check visibility straight away.
    // The bar is a child of the window and dies with it, so nothing here deletes it.
    explicit Window(bool closeButton)
    {
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(&window);
        bar = new TTitleBar(&window, QStringLiteral("Caption"), closeButton);
        layout->insertWidget(0, bar);
        layout->addWidget(new QLabel(QStringLiteral("body"), &window));
        window.resize(300, 120);
        window.move(100, 100);
        window.show();
    }

    // Takes the pointer in screen coordinates and maps it to the bar at the moment of sending,
    // because a drag moves the bar under the pointer. With the grab at local (5, 5) and the window
    // already dragged by (20, 10), the screen point grab + (50, 40) arrives as local (35, 35).
    // sendEvent delivers before it returns, so the new position can be read right after.
    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint global)
    {
        QMouseEvent event(type, bar->mapFromGlobal(global), global, button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &event);
    }

    QWidget window;
    TTitleBar* bar;
};
} // namespace

class TitleBarTest : public UiTest
{
};

TEST_F(TitleBarTest, ParentsItselfToTheWindowWithItsNamedParts)
{
    Window w(true);
    EXPECT_EQ(w.bar->parentWidget(), &w.window);
    EXPECT_EQ(w.bar->objectName(), "titleBarWidget");
    auto* caption = w.bar->findChild<QLabel*>("captionLabel");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Caption");
    w.bar->SetCaption(QStringLiteral("Other"));
    EXPECT_EQ(caption->text(), "Other");
    EXPECT_EQ(w.bar->height(), 20);
}

// One run of press, move, optional release and second move. Both moves are measured from the grab
// point, so a full drag is expected to shift the window by (50, 40) and not by the sum of both,
// (70, 50).
struct DragCase
{
    const char* name;
    Qt::MouseButton pressed;
    Qt::MouseButton released;   // Qt::NoButton: no release before the second move
    Qt::MouseButtons heldAfter; // buttons still down for the second move
    QPoint expectedShift;
};

class TitleBarDragTest : public UiTest, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(TitleBarDragTest, MovesTheWindowOnlyWhileTheLeftButtonDrags)
{
    const DragCase& c = GetParam();
    Window w(false);
    const QPoint start = w.window.pos();
    const QPoint grab = w.bar->mapToGlobal(QPoint(5, 5));
    // Moves without a button reach the bar only when it tracks the pointer;
    // let them through so that a drag that failed to stop would show.
    w.bar->setMouseTracking(true);

    w.mouse(QEvent::MouseButtonPress, c.pressed, c.pressed, grab);
    w.mouse(QEvent::MouseMove, Qt::NoButton, c.pressed, grab + QPoint(20, 10));
    if (c.released != Qt::NoButton)
        w.mouse(QEvent::MouseButtonRelease, c.released, Qt::NoButton, grab + QPoint(20, 10));
    w.mouse(QEvent::MouseMove, Qt::NoButton, c.heldAfter, grab + QPoint(50, 40));

    EXPECT_EQ(w.window.pos() - start, c.expectedShift);
}

// The second move is sent even after a release, so a drag that ended in time stays at (20, 10)
// while one still running reaches (50, 40). A right press starts no drag and leaves (0, 0).
INSTANTIATE_TEST_SUITE_P(Buttons, TitleBarDragTest,
                         ::testing::Values(DragCase{"LeftDragFollowsEveryMove", Qt::LeftButton, Qt::NoButton,
                                                    Qt::LeftButton, QPoint(50, 40)},
                                           DragCase{"LeftReleaseStopsTheDrag", Qt::LeftButton, Qt::LeftButton,
                                                    Qt::NoButton, QPoint(20, 10)},
                                           DragCase{"RightButtonDoesNotDrag", Qt::RightButton, Qt::NoButton,
                                                    Qt::RightButton, QPoint(0, 0)},
                                           DragCase{"RightReleaseDoesNotStopALeftDrag", Qt::LeftButton,
                                                    Qt::RightButton, Qt::LeftButton, QPoint(50, 40)}),
                         tbmtest::CaseName());

TEST_F(TitleBarTest, WithoutCloseButtonTheBarOffersNoWayToClose)
{
    Window w(false);
    auto* close = w.bar->findChild<QToolButton*>("closeButton");
    // The button exists as a child even when it is not offered. The constructor flag decides its
    // visibility, not its creation.
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->isVisible());
    // A press anywhere on the bar only starts a drag.
    QTest::mouseClick(w.bar, Qt::LeftButton, Qt::NoModifier, QPoint(w.bar->width() - 5, 5));
    EXPECT_TRUE(w.window.isVisible());
}

TEST_F(TitleBarTest, CloseButtonClosesTheWindowAndTakesNoFocus)
{
    Window w(true);
    auto* close = w.bar->findChild<QToolButton*>("closeButton");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(close->focusPolicy(), Qt::NoFocus);
    // Closing must not delete the window: it is a member of w on the stack, and the next check
    // still reads it.
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(w.window.isVisible());
}

// The limit sits at 3200 pixels: 3199 still gives the plain sizes, 3200 the wide ones.
struct WidthCase
{
    const char* name;
    int screenWidth;
    bool wide;
};

class WideScreenTest : public UiTest, public ::testing::WithParamInterface<WidthCase>
{
};

TEST_P(WideScreenTest, WindowsDoubleTheirSizesAndMarkEveryChild)
{
    const WidthCase& c = GetParam();
    // Set before the first widget is built, so that the whole test runs under the width of its
    // case. The fixture's reset puts the override back to 0 afterwards.
    WideScreen::SetScreenWidthOverride(c.screenWidth);

    QWidget window;
    TTitleBar bar(&window, QStringLiteral("Caption"), true);
    // The wide sizes are not a strict factor of two: the bar goes from 20 to 36, and the splash
    // height from 393 to 784 rather than 786.
    EXPECT_EQ(bar.height(), c.wide ? 36 : 20);
    EXPECT_EQ(bar.property("uhd").toBool(), c.wide);
    EXPECT_EQ(bar.findChild<QLabel*>("captionLabel")->property("uhd").toBool(), c.wide);

    SplashScreen* splash = SplashScreen::Instance();
    EXPECT_EQ(splash->size(), c.wide ? QSize(1100, 784) : QSize(550, 393));
    EXPECT_EQ(splash->property("uhd").toBool(), c.wide);
    // Deleted here because the next case expects another size from Instance() and must not meet
    // this splash again.
    delete splash;

    NewProgressDlg progress(nullptr, nullptr);
    EXPECT_EQ(progress.minimumSize(), c.wide ? QSize(800, 200) : QSize(400, 100));
    EXPECT_EQ(progress.CancelButton()->property("uhd").toBool(), c.wide);

    CustomMessageBox box(QStringLiteral("T"), QStringLiteral("text"), QString(), 0x400, 1, nullptr, 0);
    EXPECT_EQ(box.property("uhd").toBool(), c.wide);
    EXPECT_EQ(box.buttonBox()->property("uhd").toBool(), c.wide);
}

INSTANTIATE_TEST_SUITE_P(Widths, WideScreenTest,
                         ::testing::Values(WidthCase{"FullHd", 1920, false},
                                           WidthCase{"JustBelowTheLimit", 3199, false},
                                           WidthCase{"AtTheLimit", 3200, true}, WidthCase{"Uhd", 3840, true}),
                         tbmtest::CaseName());

// Runs once, outside the Widths values. GetParam() has no value here, although the fixture is the
// parameterized one.
TEST_F(WideScreenTest, ChildrenPropertyReachesEveryDepth)
{
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* leaf = new QLabel(middle);
    // An object that is no widget, at the deepest level, shows that the walk follows QObject
    // children and does not stop at widgets.
    auto* plain = new QObject(leaf);
    SetChildrenProperty(&root, "uhd", true);
    for (QObject* o :
         {static_cast<QObject*>(&root), static_cast<QObject*>(middle), static_cast<QObject*>(leaf), plain})
        EXPECT_TRUE(o->property("uhd").toBool()) << o->metaObject()->className();
    SetChildrenProperty(&root, "uhd", false);
    EXPECT_FALSE(plain->property("uhd").toBool());
}

class SqueezedLabelTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        label.setFixedWidth(120);
        // Qt holds back the resize event of a hidden widget until it is shown. The tests change
        // the width and read the text in the next line, so the label has to be visible first.
        label.show();
    }
    QString longLine() const { return QStringLiteral("A line far too long to fit into a label this narrow"); }

    KSqueezedTextLabel label;
};

TEST_F(SqueezedLabelTest, ElidesOnlyTheLineThatIsTooWide)
{
    // The width is judged line by line: the short line must come through unchanged while its
    // neighbour is cut. text() gives what is shown, while fullText() and the tool tip keep both
    // lines whole.
    const QString full = QStringLiteral("Short\n") + longLine();
    label.setText(full);

    const QStringList shown = label.text().split('\n');
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], "Short");
    EXPECT_NE(shown[1], longLine());
    EXPECT_TRUE(shown[1].contains(QChar(0x2026))) << shown[1].toStdString();
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown[1]), label.width());
    EXPECT_EQ(label.toolTip(), full);
    EXPECT_EQ(label.fullText(), full);
}

TEST_F(SqueezedLabelTest, ShowsEverythingWithoutToolTipOnceItFits)
{
    label.setText(longLine());
    EXPECT_FALSE(label.toolTip().isEmpty());
    // The measured width plus ten pixels of slack. The label has to restore the line from its
    // stored full text, since the shown text has already lost its middle.
    label.setFixedWidth(label.fontMetrics().horizontalAdvance(longLine()) + 10);
    EXPECT_EQ(label.text(), longLine());
    EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST_F(SqueezedLabelTest, ElideModeDecidesWhereTheEllipsisGoes)
{
    label.setText(longLine());
    EXPECT_FALSE(label.text().endsWith(QChar(0x2026))); // middle by default
    // A new mode takes effect at once, without another setText().
    label.setTextElideMode(Qt::ElideRight);
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(label.text().startsWith("A line"));
}

TEST_F(SqueezedLabelTest, MayShrinkToAnyWidthAndReportsPresses)
{
    label.setText(longLine());
    // A negative hint tells a Qt layout that there is no minimum, so a long text cannot force its
    // window wide.
    EXPECT_EQ(label.minimumSizeHint().width(), -1);
    label.setAlignment(Qt::AlignRight);
    EXPECT_EQ(label.fullText(), longLine());
    QSignalSpy pressed(&label, &KSqueezedTextLabel::Pressed);
    // A click is a press and a release, yet it must give one signal.
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);
    label.clear();
    EXPECT_TRUE(label.text().isEmpty());
    EXPECT_TRUE(label.toolTip().isEmpty());
}

class SplashScreenTest : public UiTest
{
};

TEST_F(SplashScreenTest, TextFromAWorkerReachesTheScreenAndTheLastOneWins)
{
    SplashScreen* splash = SplashScreen::Instance();
    EXPECT_FALSE(SplashScreen::IsEnabled());
    splash->SetEnabled(true);
    EXPECT_TRUE(SplashScreen::IsEnabled());
    // False is no failure here, as the splash is shown right after. HideSplash() likewise answers
    // true while there is something to hide and false the second time.
    EXPECT_FALSE(splash->ShowSplash());
    EXPECT_TRUE(splash->IsShown());

    std::thread worker(
        [splash]
        {
            splash->SetText(L"Searching for USB device...");
            splash->SetText(L"Initializing USB...");
        });
    // Joining first means that both texts have been sent before this thread handles events again.
    // The retrying compare then runs the event loop until the last text arrives; a plain compare
    // could come too early.
    worker.join();
    QTRY_COMPARE(splash->message(), QStringLiteral("Initializing USB...\n\n"));

    // Set from the GUI thread, the text is there at once and needs no retry. An empty text stays
    // empty and does not get the two line breaks added to the others.
    splash->SetText(QString());
    EXPECT_TRUE(splash->message().isEmpty());
    EXPECT_TRUE(splash->HideSplash());
    EXPECT_FALSE(splash->HideSplash());
    delete splash;
    EXPECT_FALSE(SplashScreen::IsEnabled());
}

TEST_F(SplashScreenTest, AClickHidesItAndStartUpCanShowItAgain)
{
    SplashScreen* splash = SplashScreen::Instance();
    splash->SetEnabled(true);
    splash->ShowSplash();
    QTest::mouseClick(splash, Qt::LeftButton);
    ASSERT_FALSE(splash->isVisible());
    // Windows must not centre on a splash screen nobody sees.
    EXPECT_FALSE(splash->IsShown());
    // The splash is still enabled after the click, so no second SetEnabled() is needed. False
    // again says that it was not on show before the call.
    EXPECT_FALSE(splash->ShowSplash());
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->IsShown());
    delete splash;
}

namespace
{
// A picture a style sheet names but the resources lack leaves its widget
// empty without a word from the toolkit.
TEST(StyleSheetResourcesTest, EveryPictureAStyleSheetNamesIsInTheResources)
{
    UiResources::Init();
    // Group 1 is the path without the spaces around it: "url( :/a.png )" gives ":/a.png".
    const QRegularExpression url(QStringLiteral("url\\(\\s*([^)\\s]+)\\s*\\)"));
    QDirIterator sheets(QStringLiteral(":/qss"), {QStringLiteral("*.qss")});
    int seen = 0;
    while (sheets.hasNext())
    {
        const QString sheet = sheets.next();
        QFile file(sheet);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << sheet.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = url.globalMatch(text); match.hasNext();)
        {
            const QString picture = match.next().captured(1);
            ++seen;
            EXPECT_TRUE(QFile::exists(picture)) << sheet.toStdString() << " names " << picture.toStdString();
        }
    }
    // Without this count the test would pass when the loop finds no sheet or no picture at all.
    EXPECT_GT(seen, 0) << "no style sheet was read";
}
} // namespace
