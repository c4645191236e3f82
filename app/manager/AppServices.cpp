// Services of the application object: notices, the about box, the language
// switch, and the settings of logging, improper disconnects, the closed
// state and the stored password type.
#include "CTovarelBastynManagerApp.h"

#include "AboutDialog.h"
#include "AppFunctions.h"
#include "CMainFrame.h"
#include "ErrorLogging.h"
#include "LanguageManager.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/GuiHandOver.h"
#include "ui/NewProgressDlg.h"
#include "ui/StepsGenerator.h"

#include "platform/VolumeControl.h"

#include <QApplication>
#include <QDesktopWidget>

namespace
{
// One row pairs a password state as it is stored in text with the number the rest of the class
// works with.
struct PasswordTypeName
{
    const wchar_t* text;
    int number;
};
// The texts must match the stored property exactly, and the numbers carry meaning: IsFirstRun
// tests for 0, 1 and 3. Changing a number here means changing that test too.
const PasswordTypeName kPasswordTypes[] = {
    {L"NO_PASS", 0},         {L"DEFAULT_PASS", 1}, {L"USER_PASS", 2}, {L"MASTER_AND_DEFAULT", 3},
    {L"MASTER_AND_USER", 4},
};

// Plain function for the worker thread, which can pass only one untyped pointer. The argument
// points to a LanguageJob on the stack of ChangeLanguage and stays valid because ChangeLanguage
// waits for the thread before it returns.
int SaveLanguageJobProc(void* argument)
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    if (!app)
        return E_UNEXPECTED;
    return app->SaveLanguageJob(*static_cast<CTovarelBastynManagerApp::LanguageJob*>(argument));
}
} // namespace

// The main window shows the notice as a balloon if it exists. Before that a message box takes its
// place, and the timeout then has no effect.
void CTovarelBastynManagerApp::ShowNotification(const std::wstring& title, const std::wstring& text, int kind,
                                                int timeoutMs)
{
    if (mainFrame_)
    {
        mainFrame_->ShowBalloon(title, text, kind, timeoutMs);
        return;
    }
    // Kinds 1 to 3 double as icon numbers; anything else becomes 0, so a kind of 5 gives a box
    // with icon 0.
    const int icon = kind >= 1 && kind <= 3 ? kind : 0;
    AppUtil::OpenMessageBox(nullptr, QString::fromStdWString(title), QString::fromStdWString(text),
                            AppUtil::MbOk, icon);
}

void CTovarelBastynManagerApp::ShowAboutBox()
{
    AboutDialog about(nullptr);
    about.exec();
}

// The language is switched at once on the calling thread, and only the saving runs behind the
// progress dialog. A failed save does not undo the switch: the result tells about the saving
// alone.
HRESULT CTovarelBastynManagerApp::ChangeLanguage(int index, bool save)
{
    languageManager_->SetLanguage(index);

    StepsGenerator generator(100);
    NewProgressDlg dialog(languageManager_, QApplication::desktop());
    dialog.SetTitle(TranslateText("Please wait ...").c_str());
    dialog.SetSubText(TranslateText("Saving language settings ...").c_str());
    generator.SetEstimatedSteps(100);

    LanguageJob job{index, save};
    WorkerThread* counter =
        generator.Run(&SaveLanguageJobProc, &job, &dialog, QStringLiteral("ChangeLanguage"));
    const int result = dialog.Exec();
    if (counter)
    {
        // The thread still uses job and dialog, both locals of this function, so it must have
        // ended before they go out of scope.
        GuiHandOver::WaitForThread(counter);
        delete counter;
    }
    return result;
}

// Runs on the worker thread of ChangeLanguage. Without the save flag it succeeds and leaves the
// store untouched.
HRESULT CTovarelBastynManagerApp::SaveLanguageJob(const LanguageJob& job)
{
    if (!job.save)
        return S_OK;
    // Auto-flush is held back during the change so that the write happens once, at a known point.
    // A store that had it off keeps it off, and writing to the drive is then left to whoever
    // manages that store.
    const bool autoFlush = propertyBag_.IsAutoFlush();
    if (autoFlush)
        propertyBag_.SetAutoFlush(false);
    const HRESULT rc = propertyBag_.SetIntProperty(LANG_INDEX, job.index);
    if (!autoFlush)
        return rc;
    // Switching auto-flush back on writes the store to the drive.
    const HRESULT flushed = propertyBag_.SetAutoFlush(true);
    // The first error wins: a failed property write is reported even when the flush after it
    // succeeds.
    return FAILED(rc) ? rc : flushed;
}

// If the index cannot be read, the log shows 0 but the current language stays as it is; 0 is not
// applied as a language.
void CTovarelBastynManagerApp::RestoreUserLanguage()
{
    int value = 0;
    const bool read = SUCCEEDED(propertyBag_.GetIntProperty(LANG_INDEX, value));
    if (!read)
        value = 0;
    ErrorLogging::Log(ErrorLogging::GetInstance(),
                      L"CTovarelBastynManagerApp::RestoreUserLanguage PropertyBag.App::LANG_INDEX = %d",
                      value);
    if (read)
        languageManager_->SetLanguage(value);
}

// Only the exact text "false" ends logging. A missing or unreadable setting, or another text such
// as "FALSE", leaves the log running.
void CTovarelBastynManagerApp::ApplyLoggingSetting()
{
    std::wstring text;
    if (FAILED(propertyBag_.GetStringProperty(ENABLE_TBM_LOGGING, text)) || text != L"false")
        return;
    if (ErrorLogging* log = ErrorLogging::GetInstance())
        ErrorLogging::StopAndDelete(log);
}

// The flag is only raised here, never lowered, so a missing or different value keeps what the
// member held before.
void CTovarelBastynManagerApp::ReadImproperDisconnectValue()
{
    std::wstring text;
    const HRESULT rc = propertyBag_.GetStringProperty(SUPPRESS_IMPROPER_DISCONNECT, text);
    PropertyBagHddV2::LogProperty(L"CTovarelBastynManagerApp::ReadImproperDisconnectValue",
                                  SUPPRESS_IMPROPER_DISCONNECT, text);
    if (SUCCEEDED(rc) && text == L"true")
        improperDisconnectSuppressed_ = true;
}

// The postponed version list is deleted only after the flag was stored. On a failed write the list
// stays and the caller gets false; the error box is shown unless popups are suppressed.
bool CTovarelBastynManagerApp::SetClosedGracefully(bool value)
{
    const HRESULT rc = propertyBag_.SetBoolProperty(PRIVATE_CLOSED_GRACEFULL, value ? L"true" : L"false");
    if (FAILED(rc))
    {
        AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Error"), QString::fromStdWString(GetErrorText(rc)),
                                !suppressPopups_, AppUtil::MbOk, 3);
        return false;
    }
    propertyBag_.DeleteProperty(UPGRADE_VERSIONS_LIST);
    return true;
}

// The type is 0 both for a property that was never set and for a text that is not in the table.
// "USER_PASS", for example, gives 2.
HRESULT CTovarelBastynManagerApp::GetStoredPasswordType(int* type)
{
    *type = 0;
    std::wstring text;
    const HRESULT rc = propertyBag_.GetStringProperty(IS_PASS_SET, text);
    PropertyBagHddV2::LogProperty(L"CTovarelBastynManagerApp::GetStoredPasswordType", IS_PASS_SET, text);
    // A property that is not set means a device without a password, so it is sorted out before the
    // general failure test and counts as success.
    if (rc == E_PROP_NOT_SET)
        return S_OK;
    if (FAILED(rc))
        return rc;
    for (const PasswordTypeName& name : kPasswordTypes)
        if (text == name.text)
            *type = name.number;
    return S_OK;
}

// Returns 0 after a read error, which has then been shown to the user, and 1 otherwise. firstRun
// is written only in the second case: type 1 gives true, type 4 gives false.
int CTovarelBastynManagerApp::IsFirstRun(bool* firstRun)
{
    int type = 0;
    const HRESULT rc = GetStoredPasswordType(&type);
    if (FAILED(rc))
    {
        ErrorLogging::Log(ErrorLogging::GetInstance(),
                          L"App.InitInstance - GetStoredPasswordType returnd an error: 0x%08X, quiting",
                          static_cast<std::uint32_t>(rc));
        AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Error"), QString::fromStdWString(GetErrorText(rc)),
                                true, AppUtil::MbOk, 3);
        return 0;
    }
    // No user password yet.
    *firstRun = type == 0 || type == 1 || type == 3;
    return 1;
}

std::int64_t CTovarelBastynManagerApp::GetRunningManagerPid()
{
    return FindProcessIdByExeName(L"TBMH");
}

bool CTovarelBastynManagerApp::EjectSecureVolume()
{
    const std::wstring letter = GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER");
    // Only the first character of the macro counts, so "E:\" becomes "E:". An empty macro gives
    // "?:", which names no drive.
    const std::string drive = QString(QChar(letter.empty() ? L'?' : letter[0])).toStdString() + ":";
    platform::VolumeControl& volumes = platform::VolumeControl::instance();
    const bool locked = volumes.lock(drive);
    // Each step runs only if the one before it succeeded: a volume that could not be locked is
    // neither dismounted nor ejected.
    bool ok = locked && volumes.dismount(drive) && volumes.eject(drive);
    // Letting go of the lock stands for closing the volume's handle, which
    // happens whatever went before.
    if (locked)
        ok = volumes.unlock(drive) && ok;
    return ok;
}
