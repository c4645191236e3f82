// The antivirus's tray entries: built disabled, placed in their submenu,
// following the drive's settings at start, the real-time toggle stored on the
// drive, the tray menu busy around the configuration entry, and texts in the
// current language.
#include "AvUiManager.h"

#include "LanguageManager.h"
#include "PropertyBagHddV2.h"
#include "StoreTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// The manager's two tray entries are driven here against a property bag on a fake, erased drive.
// SetUp opens the bag, a test writes the settings it needs, BuildMenu wires the manager to the bag
// and the menu, and Start, where a test needs it, comes last, since the manager refuses to start
// without a store and a submenu. The tests then call the manager's slots directly and compare the
// entries' texts with the words read back from the bag.
class AvUiManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bound = std::make_unique<storetest::BoundFake>(storetest::ErasedFlash());
        ASSERT_EQ(bag.Init(&bound->proxy, nullptr), S_OK);
    }

    // The main window's order: initialise, create, connect, add to the menu.
    void BuildMenu()
    {
        av.Initialize(&bag, false, nullptr);
        av.CreateTrayActions();
        av.ConnectTrayActions();
        menu.addAction(QStringLiteral("Open"));
        menu.addSeparator();
        av.AddTrayMenu(&menu);
    }

    std::wstring Stored(int index)
    {
        std::wstring text;
        bag.GetStringProperty(index, text);
        return text;
    }

    // Members are destroyed from the bottom up: the manager goes before the menu and the bag it
    // was given, and the bag before the fake it was initialised on. Another order would leave
    // pointers to dead objects.
    std::unique_ptr<storetest::BoundFake> bound;
    PropertyBagHddV2 bag;
    QMenu menu;
    AvUiManager av;
};

TEST_F(AvUiManagerTest, EntriesSitInTheirSubmenuDisabledUntilStart)
{
    BuildMenu();
    QMenu* submenu = av.GetTrayMenu();
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->title(), QStringLiteral("Antivirus"));
    ASSERT_EQ(submenu->actions().size(), 2);
    EXPECT_EQ(submenu->actions()[0], av.GetRealTimeAction());
    EXPECT_EQ(submenu->actions()[1], av.GetConfigurationAction());
    // This is the text from creation, before the settings were looked at. On an erased drive
    // real-time scanning counts as on, so RetranslateTrayMenu after a start turns it into "Disable
    // real-time scanning".
    EXPECT_EQ(av.GetRealTimeAction()->text(), QStringLiteral("Enable real-time scanning"));
    EXPECT_EQ(av.GetConfigurationAction()->text(), QStringLiteral("Configuration"));
    EXPECT_FALSE(av.GetRealTimeAction()->isEnabled());
    EXPECT_FALSE(av.GetConfigurationAction()->isEnabled());

    // Open, separator, the submenu, then a separator of its own.
    const QList<QAction*> entries = menu.actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[2]->menu(), submenu);
    EXPECT_TRUE(entries[3]->isSeparator());
}

TEST_F(AvUiManagerTest, StartNeedsTheStoreAndTheSubmenuAndStopIsHarmlessTwice)
{
    // The first refusal: there is no store yet. After Initialize the store is there but the
    // submenu is not, which is the second refusal. The third Start succeeds, once the actions are
    // created and placed.
    av.Start();
    EXPECT_FALSE(av.IsStarted());
    av.Initialize(&bag, true, nullptr);
    av.Start();
    EXPECT_FALSE(av.IsStarted());
    av.Stop();

    av.CreateTrayActions();
    av.ConnectTrayActions();
    av.AddTrayMenu(&menu);
    av.Start();
    EXPECT_TRUE(av.IsStarted());
    // The true given to Initialize comes back here; BuildMenu passes false.
    EXPECT_TRUE(av.IsNetworkDisabled());
    av.Stop();
    EXPECT_FALSE(av.IsStarted());
    av.Stop();
    EXPECT_FALSE(av.IsStarted());
}

TEST_F(AvUiManagerTest, DisabledAntivirusKeepsBothEntriesDisabled)
{
    ASSERT_EQ(bag.SetEnumText(ANTIVIRUS_STATUS, L"false"), S_OK);
    BuildMenu();
    av.Start();
    EXPECT_TRUE(av.GetTrayMenu()->isEnabled());
    EXPECT_FALSE(av.GetRealTimeAction()->isEnabled());
    EXPECT_FALSE(av.GetConfigurationAction()->isEnabled());
}

TEST_F(AvUiManagerTest, RealTimeToggleIsStoredAndChangesItsText)
{
    ASSERT_EQ(bag.SetEnumText(AV_RTS_ENABLED, L"false"), S_OK);
    BuildMenu();
    av.Start();
    av.RetranslateTrayMenu();
    EXPECT_EQ(av.GetRealTimeAction()->text(), QStringLiteral("Enable real-time scanning"));

    // The slot is called directly, so the entry's enabled state plays no part. From "false" the
    // first call stores "true" and the text offers to disable; the second call brings both back.
    av.OnSysTrayAvRtsEnable();
    EXPECT_EQ(Stored(AV_RTS_ENABLED), L"true");
    EXPECT_EQ(av.GetRealTimeAction()->text(), QStringLiteral("Disable real-time scanning"));
    av.OnSysTrayAvRtsEnable();
    EXPECT_EQ(Stored(AV_RTS_ENABLED), L"false");
    EXPECT_EQ(av.GetRealTimeAction()->text(), QStringLiteral("Enable real-time scanning"));
}

TEST_F(AvUiManagerTest, ForcedRealTimeScanningCannotBeToggled)
{
    ASSERT_EQ(bag.SetEnumText(AV_RTS_ENABLED, L"force"), S_OK);
    BuildMenu();
    av.Start();
    av.RetranslateTrayMenu();
    // The text is remembered and not spelled out: what counts is that the refused toggle leaves it
    // alone, along with the stored word.
    const QString text = av.GetRealTimeAction()->text();
    av.OnSysTrayAvRtsEnable();
    EXPECT_EQ(Stored(AV_RTS_ENABLED), L"force");
    EXPECT_EQ(av.GetRealTimeAction()->text(), text);
}

TEST_F(AvUiManagerTest, ConfigurationEntryKeepsTheTrayMenuBusyAfterTheMenuClosed)
{
    BuildMenu();
    QSignalSpy busy(&av, &AvUiManager::SetSysTrayMnuBusy);
    // The entry runs the antivirus dialog modally: close it once it is up.
    QTimer closer;
    // The dialog's modal loop holds up the test's own code, so the closing has to come from a
    // timer. It repeats because the dialog is not up yet at the first ticks.
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout,
                     [&]
                     {
                         if (QWidget* dialog = QApplication::activeModalWidget())
                             dialog->close();
                     });
    closer.start();
    av.GetConfigurationAction()->setEnabled(true);
    av.GetConfigurationAction()->trigger();
    // Queued: nothing happens while the menu's own handling runs.
    EXPECT_EQ(busy.count(), 0);
    ASSERT_TRUE(busy.wait(5000));
    QCoreApplication::processEvents();
    // True marks the menu busy before the dialog and false frees it afterwards, so one run of the
    // entry gives exactly two signals.
    ASSERT_EQ(busy.count(), 2);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
}

TEST_F(AvUiManagerTest, RetranslationFollowsTheLanguage)
{
    BuildMenu();
    av.Start();
    LanguageManager languages;
    languages.SetLanguageFile(LanguageManager::kGerman,
                              QStringLiteral(TBM_TRANSLATIONS_DIR "/TBMH_de").toStdWString());
    languages.SetLanguageFile(LanguageManager::kEnglish,
                              QStringLiteral(TBM_TRANSLATIONS_DIR "/TBMH_en").toStdWString());
    ASSERT_TRUE(languages.SetLanguage(LanguageManager::kGerman));
    av.RetranslateTrayMenu();
    EXPECT_EQ(av.GetTrayMenu()->title(), QStringLiteral("&Antivirus"));
    EXPECT_EQ(av.GetRealTimeAction()->text(), QString::fromUtf8("Echtzeitprüfung deaktivieren"));
    EXPECT_EQ(av.GetConfigurationAction()->text(), QStringLiteral("Konfiguration"));

    ASSERT_TRUE(languages.SetLanguage(LanguageManager::kEnglish));
    av.RetranslateTrayMenu();
    EXPECT_EQ(av.GetRealTimeAction()->text(), QStringLiteral("Disable real-time scanning"));
    EXPECT_EQ(av.GetConfigurationAction()->text(), QStringLiteral("Configuration"));
}
} // namespace
