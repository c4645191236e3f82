// The notification-area icon: balloons asked for from a worker reach the GUI
// thread one by one with their own texts, as balloons or, without balloon
// support or a notification area to show them from, as message boxes that
// nobody waits for; showing and hiding twice;
// clicks become activations.
#include "SysTray.h"

#include "CustomMessageBox.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Picks the branch and records what the balloon branch shows.
class RecordingTray : public SysTray
{
public:
    struct Shown
    {
        QString title;
        QString text;
        int kind;
        int timeoutMs;
        QThread* thread;
    };

    bool balloons = true;
    bool notificationArea = true;
    std::vector<Shown> shown;

    bool HasNotificationArea() const override { return notificationArea; }

protected:
    bool SupportsBalloons() const override { return balloons; }
    void DisplayBalloon(const QString& title, const QString& text, int kind, int timeoutMs) override
    {
        shown.push_back({title, text, kind, timeoutMs, QThread::currentThread()});
    }
};

std::vector<CustomMessageBox*> OpenBoxes()
{
    std::vector<CustomMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<CustomMessageBox*>(widget))
            if (box->isVisible())
                boxes.push_back(box);
    return boxes;
}

// Asks for the balloons on a worker thread and returns once the worker ended.
void AskFromWorker(SysTray& tray, const std::vector<std::pair<std::wstring, int>>& requests)
{
    std::unique_ptr<QThread> worker(QThread::create(
        [&]
        {
            for (const auto& request : requests)
                tray.ShowBalloon(L"Attention!", request.first, request.second, 500);
        }));
    worker->start();
    worker->wait();
}

TEST(SysTrayTest, BalloonsFromAWorkerAreShownOneByOneWithTheirOwnTexts)
{
    RecordingTray tray;
    AskFromWorker(tray, {{L"first", 1}, {L"second", 2}});
    // Both asked before the GUI thread ran: neither is lost or replaced.
    EXPECT_TRUE(tray.shown.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.shown.size() == 2; }, 5000));
    EXPECT_EQ(tray.shown[0].text, QStringLiteral("first"));
    EXPECT_EQ(tray.shown[0].kind, 1);
    EXPECT_EQ(tray.shown[1].text, QStringLiteral("second"));
    EXPECT_EQ(tray.shown[1].kind, 2);
    for (const auto& balloon : tray.shown)
    {
        EXPECT_EQ(balloon.title, QStringLiteral("Attention!"));
        EXPECT_EQ(balloon.timeoutMs, 500);
        EXPECT_EQ(balloon.thread, QApplication::instance()->thread());
    }
}

// Balloons nobody could see: the platform has none, or it claims them while
// the host has no notification area and the stand-in window carries the icon.
struct BoxCase
{
    const char* name;
    bool balloons;
    bool notificationArea;
};

void PrintTo(const BoxCase& row, std::ostream* out)
{
    *out << row.name;
}

class SysTrayBoxTest : public ::testing::TestWithParam<BoxCase>
{
};

TEST_P(SysTrayBoxTest, EachRequestOpensABoxNobodyWaitsFor)
{
    RecordingTray tray;
    tray.balloons = GetParam().balloons;
    tray.notificationArea = GetParam().notificationArea;
    // The worker ends while its boxes are still to be opened and answered.
    AskFromWorker(tray, {{L"first", 3}, {L"second", 7}});
    ASSERT_TRUE(QTest::qWaitFor([] { return OpenBoxes().size() == 2; }, 5000));
    EXPECT_TRUE(tray.shown.empty());

    CustomMessageBox* first = nullptr;
    CustomMessageBox* second = nullptr;
    for (CustomMessageBox* box : OpenBoxes())
        (box->textLabel()->text() == QStringLiteral("first") ? first : second) = box;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->textLabel()->text(), QStringLiteral("second"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Attention!"));
    EXPECT_FALSE(first->iconLabel()->pixmap(Qt::ReturnByValue).isNull());
    // Kind 7 is no icon the box knows: the box has none.
    EXPECT_TRUE(second->iconLabel()->pixmap(Qt::ReturnByValue).isNull());

    for (CustomMessageBox* box : OpenBoxes())
        box->reject();
    EXPECT_TRUE(QTest::qWaitFor([] { return OpenBoxes().empty(); }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Unseen, SysTrayBoxTest,
                         ::testing::Values(BoxCase{"NoBalloons", false, true},
                                           BoxCase{"NoNotificationArea", true, false}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST(SysTrayTest, ShowAndHideTwice)
{
    QMenu menu;
    SysTray tray;
    EXPECT_TRUE(tray.Init(&menu, QStringLiteral(":/images/TBMH.png"), L"Tovarel Bastyn HDD Manager"));
    EXPECT_EQ(tray.contextMenu(), &menu);
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Tovarel Bastyn HDD Manager"));
    EXPECT_FALSE(tray.icon().isNull());
    EXPECT_FALSE(tray.isVisible());

    EXPECT_TRUE(tray.Show());
    EXPECT_TRUE(tray.Show());
    EXPECT_TRUE(tray.isVisible());
    EXPECT_TRUE(tray.IsShown());
    EXPECT_TRUE(tray.Hide());
    EXPECT_TRUE(tray.Hide());
    EXPECT_FALSE(tray.isVisible());
    EXPECT_FALSE(tray.IsShown());

    // Setting it up again hides a shown icon until it is shown again.
    tray.Show();
    tray.Init(&menu, QStringLiteral(":/images/TBMH.png"), L"again");
    EXPECT_FALSE(tray.isVisible());
}

TEST(SysTrayTest, ClicksBecomeActivations)
{
    SysTray tray;
    std::vector<QSystemTrayIcon::ActivationReason> activated;
    QObject::connect(&tray, &QSystemTrayIcon::activated,
                     [&](QSystemTrayIcon::ActivationReason reason) { activated.push_back(reason); });
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(&tray, &release));
    EXPECT_TRUE(QCoreApplication::sendEvent(&tray, &doubleClick));
    EXPECT_EQ(activated, (std::vector<QSystemTrayIcon::ActivationReason>{QSystemTrayIcon::Trigger,
                                                                         QSystemTrayIcon::DoubleClick}));
}
} // namespace
