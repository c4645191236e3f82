// A language switch while windows are open: every text they show, including
// the texts set in code and the toolkit's own button names, follows it.
#include "CAntivirusScanInfoDlg.h"
#include "CSetupWizzard.h"
#include "ConfigurationDlg.h"
#include "CustomMessageBox.h"
#include "LanguageManager.h"
#include "SplashScreen.h"
#include "WizardTestSupport.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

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
