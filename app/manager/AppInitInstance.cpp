// Start-up of the application object. This build runs the launcher stage and
// the first steps of the start-up; device bring-up and everything after it
// are not part of it yet, so the run ends after the splash screen.
#include "CTovarelBastynManagerApp.h"

#include "CTBMApp.h"
#include "ErrorLogging.h"
#include "LanguageManager.h"
#include "Quor.h"
#include "ui/SplashScreen.h"

#include <QIcon>

namespace
{
template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

const wchar_t* const kLanguageCodes[LanguageManager::kLanguageCount] = {L"en", L"de", L"fr", L"es"};
} // namespace

bool CTovarelBastynManagerApp::InitInstance()
{
    {
        CTBMApp launcher;
        if (!launcher.Run())
            return false;
    }

    Log(L"TovarelBastynManager.InitInstance - started");
    Log(L"TovarelBastynManager version %s", kVersionText);
    std::string osName;
    quor::GetOsName(osName);
    Log(L"TovarelBastynManager OS version : %s", osName);

    macros_.Initialize();
    // From here on this run owns its temporary folder and deletes it at the end.
    tempTree_ = true;
    InitLanguageFiles();

    SplashScreen* splash = SplashScreen::Instance();
    splash->SetEnabled(true);
    splash->SetText(L"Loading resources...");
    splash->ShowSplash();
    setWindowIcon(QIcon(QStringLiteral(":/icons/TBMH_256x256x32.png")));

    Log(L"App.InitInstance - the start-up ends here: this build has no device bring-up yet");
    return false;
}

void CTovarelBastynManagerApp::InitLanguageFiles()
{
    const std::wstring folder = macros_.GetValue(L"TBL_HOST_EXEC_PATH");
    for (int slot = 0; slot < LanguageManager::kLanguageCount; ++slot)
        languageManager_->SetLanguageFile(slot, folder + L"\\TBMH_" + kLanguageCodes[slot]);
    languageManager_->SetLanguage(LanguageManager::kEnglish);
}
