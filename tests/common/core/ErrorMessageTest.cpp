// The status holder and the routing of result codes to their texts.
#include "DWResult.h"
#include "ErrorMessage.h"
#include "IDWStatus.h"
#include "LanguageManager.h"

#include "CoreFakes.h"

#include <gtest/gtest.h>

namespace
{

// Must live on the heap, since Release deletes the object. The release count therefore sits in an
// int owned by the test, which can still be read once the status is gone.
class FakeStatus : public IDWStatus
{
public:
    FakeStatus(int code, int* releases) : code_(code), releases_(releases) {}
    bool IsOk() override { return code_ == 0; }
    int GetCode() override { return code_; }
    const char* GetMessageText() override { return "own message"; }
    void Release() override
    {
        // Counted before the delete, because releases_ is itself a member and cannot be read
        // afterwards.
        ++*releases_;
        delete this;
    }

private:
    int code_;
    int* releases_;
};

TEST(DWResult, MapsStatusesToResultCodes)
{
    // The inner block ends both holders before the count is checked, so the two releases come from
    // their destructors. Status code 20 becomes 0x350 + 20 = 0x364 in the low half of the result,
    // under 0x80040000, while code 0 becomes plain 0.
    int releases = 0;
    {
        DWResult wrong(new FakeStatus(20, &releases));
        EXPECT_EQ(static_cast<std::uint32_t>(wrong.GetHResult()), 0x80040364u);
        EXPECT_FALSE(wrong.Succeeded());
        DWResult ok(new FakeStatus(0, &releases));
        EXPECT_EQ(ok.GetHResult(), 0);
        EXPECT_TRUE(ok.Succeeded());
    }
    EXPECT_EQ(releases, 2);
    // S_FALSE is 1. Success follows the sign and not equality with S_OK, so it still counts as
    // succeeded and keeps its value.
    DWResult plain(S_FALSE);
    EXPECT_TRUE(plain.Succeeded());
    EXPECT_EQ(plain.GetHResult(), 1);
    plain = E_FAIL;
    EXPECT_FALSE(plain.Succeeded());
    // The cast selects the status constructor. A holder without a status object reports success.
    DWResult empty(static_cast<IDWStatus*>(nullptr));
    EXPECT_TRUE(empty.Succeeded());
}

TEST(DWResult, SharedStatusIsReleasedOnceByTheLastHolder)
{
    int releases = 0;
    DWResult first(new FakeStatus(11, &releases));
    DWResult second;
    // From here the holders share one status. Reset on first and the plain code given to second
    // each drop one share, so the count stays 0 until third lets go. Code 11 gives 0x350 + 11 =
    // 0x35B.
    second = first;
    DWResult third(second); // implicit copy shares too
    first.Reset();
    second = S_OK;
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(third.GetHResult()), 0x8004035Bu);
    third.Reset();
    EXPECT_EQ(releases, 1);
}

TEST(DWResult, SelfAssignmentKeepsTheStatus)
{
    int releases = 0;
    DWResult only(new FakeStatus(20, &releases));
    // Going through a reference makes this a real self-assignment at run time without the literal
    // form that compilers warn about.
    DWResult& alias = only;
    only = alias;
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(only.GetHResult()), 0x80040364u);

    DWResult other(only);
    only = other; // same status through another holder
    EXPECT_EQ(releases, 0);
    other.Reset();
    EXPECT_EQ(releases, 0);
    only = S_OK;
    EXPECT_EQ(releases, 1);

    // The count already stands at 1 from the first status, so 2 at the end means exactly one
    // release for this object. A second owner would have deleted it twice.
    auto* status = new FakeStatus(3, &releases);
    DWResult twice(status);
    twice = status; // the same object again is not a second owner
    twice.Reset();
    EXPECT_EQ(releases, 2);
}

// Gives each test a manager with its four language files named but no language chosen yet, and a
// fake source of system messages. Tests fill the fake through messages->texts and read back what
// it was last asked for.
class ErrorMessageTest : public ::testing::Test
{
protected:
    ErrorMessageTest() : messages(std::make_shared<tbmtest::FakeSystemMessages>())
    {
        // The position in this array is the slot number the tests pass to SetLanguage: 0 English,
        // 1 German, 2 French, 3 Spanish.
        const char* names[] = {"TBMH_en", "TBMH_de", "TBMH_fr", "TBMH_es"};
        for (int i = 0; i < 4; ++i)
            manager.SetLanguageFile(i, (QStringLiteral(TBM_TRANSLATIONS_DIR "/") + names[i]).toStdWString());
    }

    LanguageManager manager;
    tbmtest::Installed<platform::SystemMessages, tbmtest::FakeSystemMessages> messages;
};

TEST_F(ErrorMessageTest, RoutesCodesToTheirTexts)
{
    ASSERT_TRUE(manager.SetLanguage(0));
    ErrorMessage m(&manager);
    // The low half of the code selects the text. 0x364 has a text of its own, 0x36F gets the
    // general UDW text, and 0x310 has none, so its number is printed with eight digits. Bare 0 and
    // 5 give the unspecified text.
    const struct
    {
        std::uint32_t code;
        const wchar_t* text;
    } cases[] = {
        {0x80040364, L"UDW: Wrong Password."},
        {0x8004036F, L"UDW: Undocumented error."},
        {0x80040310, L"Undocumented error 0x00000310 occurred."},
        {0, L"Unspecified error occurred."},
        {5, L"Unspecified error occurred."},
        {0x80040301, L"File already exists."},
        {0x8004C063,
         L"The security database from the device is in a older format that the current application "
         L"cannot understand.\nPlease contact your administrator."},
        {0x00040301, L"File already exists."}, // severity bit not tested
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.Format(static_cast<HRESULT>(c.code)), c.text) << std::hex << c.code;
    // Text keeps the result of the latest Format call, here the last row of the table, so rows
    // added at the end change this expectation.
    EXPECT_EQ(m.Text(), L"File already exists.");
}

TEST_F(ErrorMessageTest, TranslatesInTheCurrentLanguage)
{
    ASSERT_TRUE(manager.SetLanguage(1));
    ErrorMessage m(&manager);
    EXPECT_EQ(m.Format(static_cast<HRESULT>(0x80040364u)), L"UDW: Falsches Passwort.");
    EXPECT_EQ(m.Format(static_cast<HRESULT>(0x80040310u)),
              L"Der nicht dokumentierte Fehler 0x00000310 ist aufgetreten.");

    int releases = 0;
    FakeStatus* status = new FakeStatus(22, &releases);
    // The text is chosen by the code, 0x350 + 22 = 0x366. The fake's own message is different on
    // purpose of the check: seeing it here would mean the wrong source was used.
    EXPECT_EQ(m.StatusText(status), L"UDW: Eingegebenes Passwort zu lang.");
    // StatusText leaves ownership with the caller, so the status still has to be released here.
    status->Release();
}

TEST_F(ErrorMessageTest, SystemErrorsInTheInterfaceLanguage)
{
    ASSERT_TRUE(manager.SetLanguage(1));
    // The fake's texts are keyed by system error code and language ID. 0x80070005 carries system
    // error 5 in its low half, and 0x0407 is German. The line end belongs to the message and is
    // passed on untouched.
    messages->texts[{5, 0x0407}] = "Zugriff verweigert.\r\n";
    ErrorMessage m(&manager);
    EXPECT_EQ(m.Format(static_cast<HRESULT>(0x80070005u)), L"Os error (0x80070005): Zugriff verweigert.\r\n");
    EXPECT_EQ(messages->lastLanguage, 0x0407);

    // No German message for this one: not retried in another language.
    messages->texts[{2, 0x0409}] = "The system cannot find the file specified.";
    EXPECT_EQ(m.Format(static_cast<HRESULT>(0x80070002u)), L"Os error (0x80070002): <Undocumented>");

    // Our own text, then the system error asked by its own code.
    ASSERT_TRUE(manager.SetLanguage(0));
    messages->texts[{5, 0x0409}] = "Access is denied.";
    // The first argument is an own code and the second a system error. The system error is looked
    // up as plain 5 but shown in its 0x8007 form, and a newline joins the two parts.
    EXPECT_EQ(m.FormatInterface(0x301, 5), L"File already exists.\nOs error (0x80070005): Access is denied.");
    EXPECT_EQ(messages->lastCode, 5u);
    // With neither code set there is nothing to report, so the result is empty, unlike Format(0),
    // which gives the unspecified text.
    EXPECT_EQ(m.FormatInterface(0, 0), L"");
}

TEST_F(ErrorMessageTest, WithoutLanguageManager)
{
    ErrorMessage m(nullptr);
    EXPECT_EQ(m.FormatInterface(0x302, 0), L"0x00000302");
    EXPECT_EQ(m.Format(0), L"Unspecified error occurred.");
    m.Format(static_cast<HRESULT>(0x80070005u));
    // With no manager to name a language, the lookup uses 0x0400, the same value UiLangId gives
    // for the unknown slot 7.
    EXPECT_EQ(messages->lastLanguage, 0x0400);
    EXPECT_EQ(ErrorMessage::UiLangId(2), 0x040C);
    EXPECT_EQ(ErrorMessage::UiLangId(3), 0x040A);
    EXPECT_EQ(ErrorMessage::UiLangId(7), 0x0400);
    EXPECT_EQ(ErrorMessage::TextOf(0x311), "");
    // 0x350 + 175 is 0x3FF, which still gets the general UDW text, whereas 0x311 yields an empty
    // string.
    EXPECT_EQ(ErrorMessage::TextOf(0x350 + 175), "UDW: Undocumented error.");
}

TEST_F(ErrorMessageTest, WithoutLanguageManagerTextsFollowTheInstalledLanguage)
{
    // Callers far from the application object build their message without
    // the manager; the user still reads it in the chosen language.
    ASSERT_TRUE(manager.SetLanguage(1));
    // The message itself has no manager, but the fixture's manager has installed German. With no
    // language chosen, as in the test before, Format(0) gives the English text.
    ErrorMessage m(nullptr);
    int releases = 0;
    FakeStatus* status = new FakeStatus(20, &releases);
    EXPECT_EQ(m.StatusText(status), L"UDW: Falsches Passwort.");
    status->Release();
    EXPECT_EQ(m.Format(0), L"Ein nicht n\u00e4her bezeichneter Fehler ist aufgetreten.");
    // The code form and the system's default language stay as they were.
    EXPECT_EQ(m.FormatInterface(0x302, 0), L"0x00000302");
    m.Format(static_cast<HRESULT>(0x80070005u));
    EXPECT_EQ(messages->lastLanguage, 0x0400);
}

TEST_F(ErrorMessageTest, ATranslationWithWrongPlaceholdersFallsBack)
{
    // The file must be replaced before the slot is chosen, because SetLanguage refuses a slot that
    // is already current.
    manager.SetLanguageFile(1, (QStringLiteral(TBM_TEST_TRANSLATIONS_DIR "/TBMH_bad")).toStdWString());
    ASSERT_TRUE(manager.SetLanguage(1));
    ErrorMessage m(&manager);
    // "%s" with no argument, "%d" given a text: neither may read garbage.
    EXPECT_EQ(m.Format(static_cast<HRESULT>(0x80040301u)), L"Undocumented error 0x00000301 occurred.");
    // The argument is text where the translation wants a number. The whole translated sentence is
    // then given up for the undocumented form, which shows the code 0x30B.
    EXPECT_EQ(m.Format(static_cast<HRESULT>(0x8004030Bu), "text"),
              L"Undocumented error 0x0000030B occurred.");
    // Fitting arguments are used.
    EXPECT_EQ(m.Format(static_cast<HRESULT>(0x80040301u), L"a.txt"), L"Datei a.txt existiert bereits.");
}

} // namespace
