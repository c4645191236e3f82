// The about box: its version line, its sizes on ordinary and very wide
// screens, OK closing it without ending the program, and its button
// re-translated on a language change.
#include "AboutDialog.h"

#include "WideScreen.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

namespace
{
class AboutDialogTest : public ::testing::Test
{
protected:
    // The override is static state that outlives a box, so it goes back to 0 after each test, even
    // a failed one. Otherwise the 3840 set below would also size the boxes of later tests.
    void TearDown() override { WideScreen::SetScreenWidthOverride(0); }
};

TEST_F(AboutDialogTest, ShowsTheVersionInItsFixedSize)
{
    AboutDialog box;
    box.show();
    EXPECT_TRUE(box.textLabel()->text().contains(QStringLiteral("Version 1.1.1.7")))
        << box.textLabel()->text().toStdString();
    EXPECT_TRUE(box.textLabel()->text().contains(QStringLiteral("Tovarel Bastyn")));
    EXPECT_EQ(box.size(), QSize(353, 120));
    EXPECT_EQ(box.iconLabel()->size(), QSize(71, 71));
    EXPECT_FALSE(box.property("uhd").toBool());
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    EXPECT_FALSE(box.windowIcon().isNull());
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(box.styleSheet().isEmpty());
}

TEST_F(AboutDialogTest, DoublesOnAVeryWideScreen)
{
    // Set before the box is built, so that its construction already sees the wide screen. The
    // expected sizes are the ordinary ones times two: 353 x 120 becomes 706 x 240, and the
    // 71-pixel icon becomes 142.
    WideScreen::SetScreenWidthOverride(3840);
    AboutDialog box;
    box.show();
    EXPECT_EQ(box.size(), QSize(706, 240));
    EXPECT_EQ(box.iconLabel()->size(), QSize(142, 142));
    EXPECT_TRUE(box.property("uhd").toBool());
    EXPECT_TRUE(box.okButton()->property("uhd").toBool());
    EXPECT_TRUE(box.textLabel()->property("uhd").toBool());
}

TEST_F(AboutDialogTest, OkAcceptsAndTheProgramKeepsRunning)
{
    QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
    AboutDialog box;
    // Queued before exec(), which blocks in its own event loop; the zero timer fires inside that
    // loop and clicks OK.
    QTimer::singleShot(0, box.okButton(), &QPushButton::click);
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    // Serves whatever the closing left queued, so that a late lastWindowClosed would still be
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(lastWindowClosed.count(), 0);
}

TEST_F(AboutDialogTest, LanguageChangeTranslatesTheButton)
{
    AboutDialog box;
    QTranslator spanish;
    ASSERT_TRUE(spanish.load(QCoreApplication::applicationDirPath() + QStringLiteral("/TBMH_es.qm")));
    const QString version = box.textLabel()->text();
    QCoreApplication::installTranslator(&spanish);
    // Qt posts the language change to the top-level widgets, so the button keeps its old text
    // until events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(box.okButton()->text(), QStringLiteral("Aceptar"));
    EXPECT_EQ(box.textLabel()->text(), version);
    // Taking the translator away must bring the source text back, which shows that the button is
    // translated anew on each change.
    QCoreApplication::removeTranslator(&spanish);
    QCoreApplication::processEvents();
    EXPECT_EQ(box.okButton()->text(), QStringLiteral("OK"));
}
} // namespace
