// The application's services on a simulated drive: the stored password type,
// the language switch and its setting, logging, the closed state, improper
// disconnects, notices and the ejection of the secure partition.
#include "ApplicationTestSupport.h"
#include "CMainFrame.h"
#include "ErrorLogging.h"
#include "SysTray.h"
#include "LanguageManager.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "ui/AppUtilMessageBox.h"

#include "platform/VolumeControl.h"

#include <gtest/gtest.h>

namespace
{

using namespace tbmtest;

// makeApp has to come first in each test, because openDrive initialises the property bag that
// lives inside the application object. Tests that want the store to fail leave openDrive out.
// Boxes are answered ahead with SetNextAnswer and collected afterwards with TakeAnsweredRequests.
class ApplicationServicesTest : public ApplicationFixture<>
{
protected:
    // The drive's own value, read through a store of its own.
    std::wstring storedText(int index)
    {
        PropertyBagHddV2 fresh;
        EXPECT_EQ(fresh.Init(DeviceWrapper::Instance(), nullptr), S_OK);
        // The read's own result is not checked: if it fails and leaves the text alone, the empty
        // string matches neither "true" nor "false" in the caller.
        std::wstring text;
        fresh.GetStringProperty(index, text);
        return text;
    }
    int storedInt(int index)
    {
        PropertyBagHddV2 fresh;
        EXPECT_EQ(fresh.Init(DeviceWrapper::Instance(), nullptr), S_OK);
        // Language slots count up from 0, so -100 cannot pass for a stored language when the read
        // leaves the value untouched.
        int value = -100;
        fresh.GetIntProperty(index, value);
        return value;
    }
};

// All rows run on one application and one store, each replacing the value of the row before. Types
// 1 and 3, whose texts name the default password, count as a first run; 2 and 4, with a user
// password, do not.
TEST_F(ApplicationServicesTest, TheStoredPasswordTypeDecidesTheFirstRun)
{
    makeApp();
    openDrive();
    PropertyBagHddV2& bag = *app->GetPropertyBag();
    const struct
    {
        const wchar_t* text; // null: not stored
        int type;
        bool firstRun;
    } cases[] = {
        // The store reads a missing type as DEFAULT_PASS.
        {nullptr, 1, true},
        {L"DEFAULT_PASS", 1, true},
        {L"USER_PASS", 2, false},
        {L"MASTER_AND_DEFAULT", 3, true},
        {L"MASTER_AND_USER", 4, false},
    };
    for (const auto& c : cases)
    {
        const std::string row = c.text ? QString::fromWCharArray(c.text).toStdString() : "unset";
        if (c.text)
        {
            ASSERT_EQ(bag.SetStringProperty(IS_PASS_SET, c.text), S_OK) << row;
        }
        else
        {
            bag.DeleteProperty(IS_PASS_SET);
        }
        // No row expects -1, so a call that reports success without writing the type fails the
        // comparison.
        int type = -1;
        EXPECT_EQ(app->GetStoredPasswordType(&type), S_OK) << row;
        EXPECT_EQ(type, c.type) << row;
        // Seeded with the opposite of the expected answer: for USER_PASS it starts as true and
        // must come back false, so an output left unwritten is noticed.
        bool firstRun = !c.firstRun;
        EXPECT_EQ(app->IsFirstRun(&firstRun), 1) << row;
        EXPECT_EQ(firstRun, c.firstRun) << row;
    }
    // No answer was queued either: a missing type is an ordinary state here, not an error to show.
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
}

// Without openDrive the property bag is never initialised, which makes both reads fail.
TEST_F(ApplicationServicesTest, AStoreThatCannotBeReadIsAnErrorShownOnce)
{
    makeApp();
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    int type = -1;
    EXPECT_LT(app->GetStoredPasswordType(&type), 0);
    // The output is written on failure too: it went in as -1 and comes back as 0, a type that none
    // of the stored texts gives.
    EXPECT_EQ(type, 0);
    bool firstRun = false;
    // The return value tells whether the question could be answered, 1 or 0; the answer itself
    // travels through the pointer.
    EXPECT_EQ(app->IsFirstRun(&firstRun), 0);
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    // Two calls failed but one box was raised. The title test below gets one box from IsFirstRun
    // alone, so GetStoredPasswordType is expected to report only through its result.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].icon, 3);
    EXPECT_FALSE(boxes[0].text.isEmpty());
}

TEST_F(ApplicationServicesTest, TheLanguageSwitchesAtOnceAndIsStoredOnlyWhenAsked)
{
    makeApp();
    openDrive();
    useBuiltTranslations();
    // A fixed starting language makes the switch to French a real change, whatever language the
    // application came up in.
    ASSERT_TRUE(app->GetLanguageManager()->SetLanguage(LanguageManager::kEnglish));

    EXPECT_EQ(app->ChangeLanguage(LanguageManager::kFrench, true), S_OK);
    EXPECT_EQ(app->GetLanguageManager()->GetLanguage(), LanguageManager::kFrench);
    EXPECT_EQ(storedInt(LANG_INDEX), LanguageManager::kFrench);

    // With false only the running language moves. The drive still holds French while German is
    // shown, and that difference is what makes the restore below visible.
    EXPECT_EQ(app->ChangeLanguage(LanguageManager::kGerman, false), S_OK);
    EXPECT_EQ(app->GetLanguageManager()->GetLanguage(), LanguageManager::kGerman);
    EXPECT_EQ(storedInt(LANG_INDEX), LanguageManager::kFrench);

    // The next start restores what was stored.
    app->RestoreUserLanguage();
    EXPECT_EQ(app->GetLanguageManager()->GetLanguage(), LanguageManager::kFrench);
    app->GetPropertyBag()->DeleteProperty(LANG_INDEX);
    app->RestoreUserLanguage();
    EXPECT_EQ(app->GetLanguageManager()->GetLanguage(), LanguageManager::kFrench)
        << "nothing stored, nothing changes";
}

TEST_F(ApplicationServicesTest, TheDriveCanSwitchTheLogOffAndDeleteIt)
{
    makeApp({"-log"});
    openDrive();
    PropertyBagHddV2& bag = *app->GetPropertyBag();
    ErrorLogging* log = ErrorLogging::GetInstance();
    ASSERT_NE(log, nullptr);
    // The path is taken while the log is open, because the file is looked for again after the log
    // has been closed.
    const QString file = log->FilePath();
    // Without this the final check for a missing file would also pass if no log had ever been
    // written.
    ASSERT_TRUE(QFile::exists(file));

    app->ApplyLoggingSetting();
    EXPECT_TRUE(log->IsOpen()) << "not stored: the command line decides";
    ASSERT_EQ(bag.SetBoolProperty(ENABLE_TBM_LOGGING, L"true"), S_OK);
    app->ApplyLoggingSetting();
    EXPECT_TRUE(log->IsOpen());
    // Only a stored false overrules the -log switch. ApplyLoggingSetting has to run again after
    // each change, since storing the value does not touch the open log by itself.
    ASSERT_EQ(bag.SetBoolProperty(ENABLE_TBM_LOGGING, L"false"), S_OK);
    app->ApplyLoggingSetting();
    EXPECT_FALSE(log->IsOpen());
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ApplicationServicesTest, ClosingGracefullyIsStoredOnTheDrive)
{
    // UPGRADE_VERSIONS_LIST, which a stored state also forgets, has no slot
    // in this store's format: only the state itself can be seen.
    makeApp();
    openDrive();
    // Storing false before true shows that the second call replaces the first value, and that the
    // return value reports the storing, not the state passed in.
    EXPECT_TRUE(app->SetClosedGracefully(false));
    EXPECT_EQ(storedText(PRIVATE_CLOSED_GRACEFULL), L"false");
    EXPECT_TRUE(app->SetClosedGracefully(true));
    EXPECT_EQ(storedText(PRIVATE_CLOSED_GRACEFULL), L"true");
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
}

TEST_F(ApplicationServicesTest, AClosedStateThatCannotBeStoredIsShown)
{
    makeApp();
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    // The property bag was never initialised, so the state has nowhere to go: the call answers
    // false and tells the user.
    EXPECT_FALSE(app->SetClosedGracefully(true));
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].icon, 3);
}

TEST_F(ApplicationServicesTest, ErrorBoxesAreTitledInTheUsersLanguage)
{
    // Without a drive both the closed state and the password type fail.
    const struct
    {
        const char* name;
        std::function<void(CTovarelBastynManagerApp&)> fail;
    } roads[] = {
        {"closed state", [](CTovarelBastynManagerApp& a) { a.SetClosedGracefully(true); }},
        {"password type",
         [](CTovarelBastynManagerApp& a)
         {
             bool firstRun = false;
             a.IsFirstRun(&firstRun);
         }},
    };
    const struct
    {
        // English and Spanish share the title "Error", so it is the German and French rows that
        // tell a translated title from an untranslated one.
        int slot;
        const char* title;
    } languages[] = {
        {LanguageManager::kEnglish, "Error"},
        {LanguageManager::kGerman, "Fehler"},
        {LanguageManager::kFrench, "Erreur"},
        {LanguageManager::kSpanish, "Error"},
    };
    makeApp();
    // The translation files have to be registered before SetLanguage is asked for a slot.
    useBuiltTranslations();
    for (const auto& language : languages)
    {
        ASSERT_TRUE(app->GetLanguageManager()->SetLanguage(language.slot));
        for (const auto& road : roads)
        {
            SCOPED_TRACE(std::string(road.name) + " in " + LanguageManager::LocaleName(language.slot));
            // One answer for each failure: two roads in four languages make eight boxes, and each
            // is taken out before the next road runs.
            CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
            road.fail(*app);
            const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].title.toStdString(), language.title);
        }
    }
}

// The flag is a latch that moves only in ReadImproperDisconnectValue. A missing value and a stored
// false leave it down, true raises it, and a later false does not lower it.
TEST_F(ApplicationServicesTest, OnlyExactlyTrueSuppressesTheImproperDisconnectWarning)
{
    makeApp();
    openDrive();
    PropertyBagHddV2& bag = *app->GetPropertyBag();
    app->ReadImproperDisconnectValue();
    EXPECT_FALSE(app->IsImproperDisconnectSuppressed());
    ASSERT_EQ(bag.SetBoolProperty(SUPPRESS_IMPROPER_DISCONNECT, L"false"), S_OK);
    app->ReadImproperDisconnectValue();
    EXPECT_FALSE(app->IsImproperDisconnectSuppressed());
    ASSERT_EQ(bag.SetBoolProperty(SUPPRESS_IMPROPER_DISCONNECT, L"true"), S_OK);
    app->ReadImproperDisconnectValue();
    EXPECT_TRUE(app->IsImproperDisconnectSuppressed());
    // Never cleared again in the run.
    ASSERT_EQ(bag.SetBoolProperty(SUPPRESS_IMPROPER_DISCONNECT, L"false"), S_OK);
    app->ReadImproperDisconnectValue();
    EXPECT_TRUE(app->IsImproperDisconnectSuppressed());
}

TEST_F(ApplicationServicesTest, TheSecurePartitionEjectsOnlyWhileMountedAndFree)
{
    makeApp();
    openDrive();
    // EjectSecureVolume finds its volume through this macro; the last step shows it by pointing
    // the macro at another letter.
    app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"E:");
    platform::VolumeControl& volumes = platform::VolumeControl::instance();

    EXPECT_FALSE(app->EjectSecureVolume()) << "a locked drive has no volume to eject";

    unlockDrive();
    EXPECT_TRUE(app->EjectSecureVolume());
    // The volume's lock went with it: it can be taken again.
    EXPECT_TRUE(volumes.lock("E:"));

    // Held by someone else: refused, and that lock is left alone.
    EXPECT_FALSE(app->EjectSecureVolume());
    // The unlock succeeds only if the test still holds its lock, so it proves that the refused
    // eject did not release it.
    EXPECT_TRUE(volumes.unlock("E:"));

    // E: is free again, so this refusal comes from the letter: the drive has no volume at Q:.
    app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"Q:");
    EXPECT_FALSE(app->EjectSecureVolume());
}

// Kinds 1 to 3 keep their number as the icon; 0 and the unknown 7 both fall back to icon 0.
TEST_F(ApplicationServicesTest, NoticesWithoutAMainWindowAreBoxesThatDoNotWait)
{
    makeApp();
    const struct
    {
        int kind;
        int icon;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {7, 0}, {0, 0}};
    for (const auto& c : cases)
    {
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        app->ShowNotification(L"Title", L"Text", c.kind, 5000);
        const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
        ASSERT_EQ(boxes.size(), 1) << c.kind;
        EXPECT_EQ(boxes[0].title, "Title");
        EXPECT_EQ(boxes[0].text, "Text");
        EXPECT_EQ(boxes[0].icon, c.icon) << c.kind;
        EXPECT_EQ(boxes[0].buttons, AppUtil::MbOk);
    }
}

TEST_F(ApplicationServicesTest, NoticesWithAMainWindowGoToItsTrayIcon)
{
    makeApp();
    auto* frame = new CMainFrame();
    app->SetMainFrame(frame);
    QList<QVariantList> balloons;
    // The lambda writes to the local list by reference. The tray goes with the frame, which is
    // deleted before the list leaves scope.
    QObject::connect(frame->GetSysTray(), &SysTray::ShowBalloonTip_SI,
                     [&](const QString& title, const QString& text, int kind, int timeoutMs) {
                         balloons.append({title, text, kind, timeoutMs});
                     });
    app->ShowNotification(L"Tray", L"From the tray", 2, 5000);
    ASSERT_EQ(balloons.size(), 1);
    // Kind 2 and the 5000 ms reach the tray unchanged, whereas the box road turns the kind into an
    // icon.
    EXPECT_EQ(balloons[0], (QVariantList{"Tray", "From the tray", 2, 5000}));
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty()) << "no box of the application's own";
    delete frame;
    // Deleting the frame clears the application's pointer without a call to SetMainFrame, so
    // nothing is left pointing at a dead window.
    EXPECT_EQ(app->GetMainFrame(), nullptr);
}

} // namespace
