// Language switching with the real translation files, listeners, a missing
// file, and translating on workers while the GUI thread switches.
#include "IMultilangSupport.h"
#include "LanguageManager.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The directory macro has to be a string literal, as it is joined to the slash at compile time.
// The names are passed without a file extension.
std::wstring file(const char* name)
{
    return (QStringLiteral(TBM_TRANSLATIONS_DIR "/") + name).toStdWString();
}

// Listeners in a test write their ids to one common vector, so it records the order of calls as
// well as their number. The manager belongs to the fixture and outlives a test's locals, so a
// registered listener has to be unregistered before its test ends.
class Listener : public IMultilangSupport
{
public:
    Listener(std::vector<int>* calls, int id) : calls_(calls), id_(id) {}
    void Retranslate() override { calls_->push_back(id_); }

private:
    std::vector<int>* calls_;
    int id_;
};

class LanguageManagerTest : public ::testing::Test
{
protected:
    LanguageManagerTest()
    {
        const char* names[] = {"TBMH_en", "TBMH_de", "TBMH_fr", "TBMH_es"};
        for (int i = 0; i < 4; ++i)
            manager.SetLanguageFile(i, file(names[i]));
    }
    // Choosing a language also changes the C locale of the whole process. Resetting it here keeps
    // one test's language from affecting the next, even when a test fails or is skipped.
    ~LanguageManagerTest() override { std::setlocale(LC_ALL, "C"); }

    LanguageManager manager;
};

TEST_F(LanguageManagerTest, SwitchesAndTranslates)
{
    // Naming the files selects nothing: the language is -1 until the first successful SetLanguage,
    // and until then texts come back as they were passed in.
    EXPECT_EQ(manager.GetLanguage(), -1);
    EXPECT_EQ(manager.Translate("UDW: Wrong Password."), L"UDW: Wrong Password.");
    ASSERT_TRUE(manager.SetLanguage(LanguageManager::kGerman));
    EXPECT_EQ(manager.GetLanguage(), 1);
    EXPECT_EQ(manager.Translate("UDW: Wrong Password."), L"UDW: Falsches Passwort.");
    // The toolkit's own translate call sees the installed translator too.
    EXPECT_EQ(QCoreApplication::translate("MTEXT", "UDW: Wrong Password."),
              QStringLiteral("UDW: Falsches Passwort."));
    ASSERT_TRUE(manager.SetLanguage(LanguageManager::kFrench));
    EXPECT_EQ(manager.TranslateQ("UDW: Wrong Password."), QString::fromUtf8("UDW : Mot de passe incorrect."));
    ASSERT_TRUE(manager.SetLanguage(LanguageManager::kSpanish));
    EXPECT_EQ(manager.TranslateQ("UDW: Wrong Password."), QString::fromUtf8("UDW: Contraseña incorrecta."));
    EXPECT_EQ(manager.Translate("A text no file contains"), L"A text no file contains");
}

TEST_F(LanguageManagerTest, BadOrCurrentSlotChangesNothing)
{
    std::vector<int> calls;
    Listener listener(&calls, 1);
    manager.RegisterListener(&listener);
    ASSERT_TRUE(manager.SetLanguage(0));
    // The first switch to slot 0 has already called the listener. Clearing the record leaves only
    // calls that the refused switches below might cause.
    calls.clear();
    EXPECT_FALSE(manager.SetLanguage(-1));
    EXPECT_FALSE(manager.SetLanguage(4));
    // Slot 0 is valid but already current, and that is refused just like the numbers outside 0 to
    // 3. A false result therefore does not by itself mean that a file failed to load.
    EXPECT_FALSE(manager.SetLanguage(0));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(manager.GetLanguage(), 0);
    manager.UnregisterListener(&listener);
}

TEST_F(LanguageManagerTest, ListenersInRegistrationOrderDuplicatesIncluded)
{
    std::vector<int> calls;
    Listener a(&calls, 1), b(&calls, 2);
    manager.RegisterListener(&a);
    manager.RegisterListener(&b);
    manager.RegisterListener(&a);
    ASSERT_TRUE(manager.SetLanguage(1));
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));

    calls.clear();
    // Takes out one registration, the earliest: the order 1, 2, 1 becomes 2, 1. A listener
    // registered twice needs two calls, which is why a is unregistered again at the end.
    manager.UnregisterListener(&a);
    Listener stranger(&calls, 9);
    // This listener was never registered, so the call must leave the list unchanged.
    manager.UnregisterListener(&stranger);
    ASSERT_TRUE(manager.SetLanguage(2));
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
    manager.UnregisterListener(&a);
    manager.UnregisterListener(&b);
}

TEST_F(LanguageManagerTest, MissingFileKeepsTheOldLanguage)
{
    std::vector<int> calls;
    Listener listener(&calls, 1);
    ASSERT_TRUE(manager.SetLanguage(1));
    manager.RegisterListener(&listener);
    // Slot 3 now names a file that does not exist. The failed switch must leave the language
    // number, the German texts and the listeners as they were.
    manager.SetLanguageFile(3, file("TBMH_none"));
    EXPECT_FALSE(manager.SetLanguage(3));
    EXPECT_EQ(manager.GetLanguage(), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(manager.Translate("UDW: Wrong Password."), L"UDW: Falsches Passwort.");
    manager.UnregisterListener(&listener);
}

TEST_F(LanguageManagerTest, TheToolkitsOwnTextsFollowTheLanguage)
{
    // Standard buttons and file choosers take these from the toolkit.
    const struct
    {
        int slot;
        const char* yes;
        const char* retry;
        const char* lookIn;
    } cases[] = {
        {LanguageManager::kGerman, "&Ja", "Wiederholen", "Suchen in:"},
        {LanguageManager::kFrench, "&Oui",
         "R\xc3\xa9"
         "essayer",
         "Voir dans :"},
        {LanguageManager::kSpanish, "&S\xc3\xad", "Reintentar", "Ver en:"},
        {LanguageManager::kEnglish, "&Yes", "Retry", "Look in:"},
    };
    // Each row differs from the language before it, since choosing the current one would return
    // false. English comes last, so it also shows that no Spanish toolkit text stays behind.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(LanguageManager::LocaleName(c.slot));
        ASSERT_TRUE(manager.SetLanguage(c.slot));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString::fromUtf8(c.yes));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Retry"), QString::fromUtf8(c.retry));
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8(c.lookIn));
    }
    // A switch that fails keeps the toolkit's texts with the program's.
    ASSERT_TRUE(manager.SetLanguage(LanguageManager::kGerman));
    manager.SetLanguageFile(LanguageManager::kFrench, file("TBMH_none"));
    // French loaded without trouble in the loop above. The switch fails now because the slot's
    // file is read again and its new name leads nowhere.
    EXPECT_FALSE(manager.SetLanguage(LanguageManager::kFrench));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
}

TEST_F(LanguageManagerTest, SetsTheMatchingCLocaleWhereTheHostHasIt)
{
    ASSERT_TRUE(manager.SetLanguage(LanguageManager::kFrench));
    std::string expected;
    {
        // A null name only asks for the current locale. The answer is copied at once, because the
        // C library may overwrite its buffer in the setlocale calls that follow.
        const std::string now = std::setlocale(LC_ALL, nullptr);
        const char* french = std::setlocale(LC_ALL, "french");
        // Locale names differ between platforms, so the short name is tried first and the POSIX
        // one second. The host's own spelling of whichever works is what gets compared.
        if (!french)
            french = std::setlocale(LC_ALL, "fr_FR.UTF-8");
        if (!french)
            GTEST_SKIP() << "no French locale on this host";
        expected = french;
        std::setlocale(LC_ALL, "C");
        EXPECT_EQ(now, expected);
    }
    EXPECT_STREQ(LanguageManager::LocaleName(3), "spanish");
}

TEST_F(LanguageManagerTest, WorkersTranslateWhileTheLanguageChanges)
{
    ASSERT_TRUE(manager.SetLanguage(0));
    // A worker may read just before or just after a switch, so each of the four texts is a right
    // answer. An empty, mixed or half-written text is not among them and would be counted.
    const std::wstring allowed[] = {L"UDW: Wrong Password.", L"UDW: Falsches Passwort.",
                                    QString::fromUtf8("UDW : Mot de passe incorrect.").toStdWString(),
                                    QString::fromUtf8("UDW: Contraseña incorrecta.").toStdWString()};
    std::atomic<bool> stop{false};
    // Workers only count mismatches. The expectation itself is checked on the main thread after
    // the joins, when the number can no longer change.
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back(
            [&]
            {
                while (!stop)
                {
                    const std::wstring text = manager.Translate("UDW: Wrong Password.");
                    if (std::find(std::begin(allowed), std::end(allowed), text) == std::end(allowed))
                        ++wrong;
                }
            });
    // Starting from slot 0, the switches run 1, 2, 3, 1 and so on. The comparison puts 0 in place
    // of a slot that is already current, since that switch would be refused and change nothing.
    for (int i = 0; i < 200; ++i)
        manager.SetLanguage((i % 3) + 1 == manager.GetLanguage() ? 0 : (i % 3) + 1);
    // Must come before the joins, as the workers loop until they see it and join would otherwise
    // wait forever.
    stop = true;
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
