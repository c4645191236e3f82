// Texts in every language: a switch while windows are open reaches every text
// they show, including those set in code and the toolkit's own button names,
// and the longest translations still fit where they are shown.
#include "CAntivirusScanInfoDlg.h"
#include "CSetupPagePassword.h"
#include "CSetupWizzard.h"
#include "ConfigurationDlg.h"
#include "CustomMessageBox.h"
#include "LanguageManager.h"
#include "SplashScreen.h"
#include "WideScreen.h"
#include "WizardTestSupport.h"
#include "device/PropertyIndex.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace
{

using namespace tbmtest;

class LanguageSwitchTest : public WizardFixture
{
};

// A text in English, German, French and Spanish, in the slots' order.
using Texts = std::array<const char*, LanguageManager::kLanguageCount>;

TEST_F(LanguageSwitchTest, OpenWindowsFollowEverySwitch)
{
    makeAppWithDrive();
    fake->corporate = true; // the wizard's password page is then its second
    useBuiltTranslations();
    ASSERT_TRUE(app->GetLanguageManager()->SetLanguage(LanguageManager::kEnglish));

    // Every window is built in English, as the start-up builds the wizard
    // before the user picks a language.
    CSetupWizzard wizard(nullptr);
    ConfigurationDlg configuration(true, true, nullptr);
    CAntivirusScanInfoDlg scanLog(nullptr);
    CustomMessageBox question(QStringLiteral("Attention!"), QStringLiteral("?"), QString(),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Retry,
                              CustomMessageBox::Question, nullptr, CustomMessageBox::NoLabels);
    const auto button = [](QWidget* window, const char* name)
    { return window->findChild<QPushButton*>(QString::fromLatin1(name))->text(); };

    const struct
    {
        const char* name;
        std::function<QString()> shown;
        Texts texts;
    } rows[] = {
        {"wizard keyboard button",
         [&] { return button(wizard.Page(wizard.PasswordPageIndex()), "m_keyboardButton"); },
         {"Keyboard", "Tastatur", "Clavier", "Teclado"}},
        {"configuration keyboard button",
         [&] { return button(configuration.Page(0), "m_keyboardButton"); },
         {"Keyboard", "Tastatur", "Clavier", "Teclado"}},
        {"scan log title bar",
         [&] { return scanLog.findChild<QLabel*>(QStringLiteral("captionLabel"))->text(); },
         {"Scan Log",
          "Pr\xc3\xbc"
          "fprotokoll",
          "Journal d'analyse", "Registro de an\xc3\xa1lisis"}},
        {"question box Yes",
         [&] { return question.buttonBox()->button(QDialogButtonBox::Yes)->text(); },
         {"&Yes", "&Ja", "&Oui", "&S\xc3\xad"}},
        {"question box Retry",
         [&] { return question.buttonBox()->button(QDialogButtonBox::Retry)->text(); },
         {"Retry", "Wiederholen",
          "R\xc3\xa9"
          "essayer",
          "Reintentar"}},
        {"splash screen line",
         [] { return SplashScreen::Tagline(); },
         {"Tovarel Bastyn hardware-encrypted storage",
          "Tovarel Bastyn \xe2\x80\x93 hardwareverschl\xc3\xbcsselter Speicher",
          "Tovarel Bastyn \xe2\x80\x93 stockage chiffr\xc3\xa9 par le mat\xc3\xa9riel",
          "Tovarel Bastyn \xe2\x80\x93 almacenamiento cifrado por hardware"}},
    };
    for (int slot : {LanguageManager::kGerman, LanguageManager::kFrench, LanguageManager::kSpanish,
                     LanguageManager::kEnglish})
    {
        ASSERT_TRUE(app->GetLanguageManager()->SetLanguage(slot));
        // The toolkit's language-change events are posted.
        QApplication::processEvents();
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string(row.name) + " in " + LanguageManager::LocaleName(slot));
            EXPECT_EQ(row.shown().toStdString(), row.texts[slot]);
        }
    }
}

} // namespace

namespace
{

using namespace tbmtest;

class TextsFitTest : public WizardFixture
{
protected:
    void TearDown() override
    {
        WideScreen::SetScreenWidthOverride(0);
        WizardFixture::TearDown();
    }
};

// The wizard's steps, account ID and Apply, and the configuration's three tab
// titles are whole, with no ellipsis and no scroll buttons, in every language
// and on both screens.
TEST_F(TextsFitTest, StepsTabTitlesAndButtonsFitInEveryLanguageAndSize)
{
    makeAppWithDrive();
    useBuiltTranslations();
    fake->ossStatus = 2; // no registration check on the way to the Password page
    // A drive whose user switched remote management off: all three tabs.
    ASSERT_EQ(bag().SetStringProperty(OSS_ENABLED, L"false"), S_OK);
    ASSERT_EQ(bag().SetStringProperty(OSS_SOURCE, L"USER"), S_OK);
    for (const int screen : {1920, 3840})
    {
        WideScreen::SetScreenWidthOverride(screen);
        for (int slot = 0; slot < LanguageManager::kLanguageCount; ++slot)
        {
            SCOPED_TRACE(std::string(LanguageManager::LocaleName(slot)) + " at " + std::to_string(screen));
            ASSERT_TRUE(app->GetLanguageManager()->SetLanguage(slot) ||
                        app->GetLanguageManager()->GetLanguage() == slot);

            CSetupWizzard wizard(nullptr);
            wizard.show();
            QApplication::processEvents();
            auto* steps = wizard.findChild<QListWidget*>(QStringLiteral("mainListWidget"));
            const QFontMetrics stepFont(steps->font());
            // The list's margin at each side and the item's own text margins.
            const int stepRoom = steps->viewport()->width() - 2 * steps->spacing() - 8;
            for (int row = 0; row < steps->count(); ++row)
                EXPECT_LE(stepFont.horizontalAdvance(steps->item(row)->text()), stepRoom)
                    << steps->item(row)->text().toStdString();

            // The cloud page's account ID keeps room beside its label.
            wizard.OnWndMsg(WM_PAGE_APPLIED, kPageComplete, 0, nullptr);
            wizard.OnBnClickedBtnNext();
            ASSERT_EQ(wizard.CurrentPage(), 1);
            QApplication::processEvents();
            auto* account = wizard.findChild<QLineEdit*>(QStringLiteral("m_edtcodeOSS"));
            ASSERT_TRUE(account->isVisible());
            EXPECT_GE(account->width(),
                      account->fontMetrics().horizontalAdvance(QStringLiteral("ACME-CLOUD-01")));

            // The Password page's Apply holds its text with room to spare.
            wizard.OnWndMsg(WM_PAGE_APPLIED, kPageComplete, 0, nullptr);
            wizard.OnBnClickedBtnNext();
            wizard.OnWndMsg(WM_PAGE_APPLIED, kPageComplete, 0, nullptr);
            wizard.OnBnClickedBtnNext();
            ASSERT_EQ(wizard.CurrentPage(), wizard.PasswordPageIndex());
            QApplication::processEvents();
            auto* apply = wizard.Page(wizard.PasswordPageIndex())
                              ->findChild<QPushButton*>(QStringLiteral("m_btnApply"));
            EXPECT_GE(apply->width(), apply->sizeHint().width()) << apply->text().toStdString();

            ConfigurationDlg configuration(true, true, nullptr);
            configuration.show();
            QApplication::processEvents();
            // The Keyboard button is written like the labels beside it.
            QWidget* password = configuration.Page(0);
            EXPECT_EQ(
                password->findChild<QPushButton*>(QStringLiteral("m_keyboardButton"))->font().pixelSize(),
                password->findChild<QLabel*>(QStringLiteral("m_lblNewPassword"))->font().pixelSize());
            auto* tabs = configuration.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
            ASSERT_EQ(tabs->count(), 3);
            EXPECT_LE(tabs->tabBar()->sizeHint().width(), tabs->width())
                << configuration.TabTitles().join(QStringLiteral(" | ")).toStdString();
        }
    }
}

} // namespace

namespace
{

using namespace tbmtest;

class WizardLookTest : public WizardFixture
{
};

// The middle of a button's left edge, where its background shows.
QColor Background(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    return image.pixelColor(4, image.height() / 2);
}

TEST_F(WizardLookTest, TheCaptionAndADisabledNextCanBeSeenWithTheKeyboardOpen)
{
    makeAppWithDrive();
    fake->corporate = true; // Start, Password, Finish
    CSetupWizzard wizard(nullptr);
    wizard.show();
    QApplication::processEvents();
    // The caption is white: its bar must be dark.
    EXPECT_LT(Background(wizard.findChild<QWidget*>(QStringLiteral("titleBarWidget"))).lightness(), 128);

    wizard.OnBnClickedBtnNext();
    ASSERT_EQ(wizard.CurrentPage(), wizard.PasswordPageIndex());
    QWidget* page = wizard.Page(wizard.PasswordPageIndex());
    page->findChild<QPushButton*>(QStringLiteral("m_keyboardButton"))->click();
    ASSERT_NE(qobject_cast<CSetupPagePassword*>(page)->GetKeyboard(), nullptr);
    auto* next = wizard.findChild<QPushButton*>(QStringLiteral("nextPushButton"));
    auto* prev = wizard.findChild<QPushButton*>(QStringLiteral("prevPushButton"));
    ASSERT_FALSE(next->isEnabled());
    ASSERT_TRUE(prev->isEnabled());
    EXPECT_NE(Background(next), Background(prev)) << "a disabled Next drawn as an enabled one";
}

} // namespace
