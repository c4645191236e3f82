// Start-up of the application object: the launcher stage, the log, the
// drive's bring-up and settings, the device-control requirement, the
// language, the first use with its setup wizard, remote management and the
// offline login counts, the login, the password rules and the main window.
#include "CTovarelBastynManagerApp.h"

#include "AppFunctions.h"
#include "CMainFrame.h"
#include "CTBMApp.h"
#include "ErrorLogging.h"
#include "ErrorMessage.h"
#include "LanguageManager.h"
#include "Quor.h"
#include "StartupRemote.h"
#include "device/DeviceWrapper.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "remote/OnlineSecurityServices.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/SplashScreen.h"
#include "wizard/CSetupWizzard.h"

#include "platform/Processes.h"
#include "platform/ServiceRegistry.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QIcon>

#include <algorithm>

namespace
{
// Takes the application from launch to its main window in a fixed order of stages; a stage that
// fails or is refused ends the run by returning false. The drive's property bag is set up early
// because the device-control requirement, the start-up flags and the first-run decision rest on
// it. The first-run flag then steers the rest: it chooses whether the setup wizard runs and is
// passed on to remote management. Remote management is reached through the StartupRemote
// interface, with ApplicationRemote as its implementation over the application and its worker.
template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

// The "0x%08X" in the log lines wants an unsigned value, while failure codes are negative as
// HRESULT.
std::uint32_t Hex(HRESULT code)
{
    return static_cast<std::uint32_t>(code);
}

// The position is the LanguageManager slot and the text is the ending of the language file's name,
// so the order must follow the manager's slots. A count raised without a new code here would leave
// a null pointer in the table.
const wchar_t* const kLanguageCodes[LanguageManager::kLanguageCount] = {L"en", L"de", L"fr", L"es"};

// The application and its worker, as the start-up uses them.
class ApplicationRemote : public StartupRemote
{
public:
    explicit ApplicationRemote(CTovarelBastynManagerApp& app) : app_(app) {}
    bool InitOSS(bool firstRun) override { return app_.InitOSS(firstRun); }
    bool AutoReenrollToCloud() override { return app_.AutoReenrollToCloud(); }
    HRESULT IsDeviceStolen() override { return app_.IsDeviceStolen(); }
    bool StartOSS(bool firstRun) override { return app_.StartOSS(firstRun); }
    bool HasWorker() override { return app_.GetOnlineSecurityServices() != nullptr; }
    // While there is no worker the status reads as 0, and the sending calls below answer E_FAIL.
    int GetOssStatus() override { return worker() ? worker()->GetOssStatus() : 0; }
    HRESULT SendUpdatesToServer() override { return worker() ? worker()->SendUpdatesToServer() : E_FAIL; }
    HRESULT GetPing() override { return worker() ? worker()->GetPing() : E_FAIL; }
    HRESULT SendAllSettingsToServer() override
    {
        return worker() ? worker()->SendAllSettingsToServer() : E_FAIL;
    }
    HRESULT ReportLoginCount(int status, int offline, int count) override
    {
        return worker() ? worker()->ReportLoginCount(status, offline, count) : E_FAIL;
    }

private:
    // Asked for at each use instead of being stored, so a worker that appears or goes during the
    // start-up is noticed.
    OnlineSecurityServices* worker() { return app_.GetOnlineSecurityServices(); }
    CTovarelBastynManagerApp& app_;
};

QString PropertyName(int index)
{
    const char* name = PropertyIndexTable::Name(index);
    // An index without a name is given as its number, so the log line still identifies the
    // setting.
    return name ? QString::fromLatin1(name) : QString::number(index);
}

} // namespace

// The agent and the service of remote management's device control on this host.
const char* const CTovarelBastynManagerApp::kDeviceControlAgent = "trmc-notifier";
const char* const CTovarelBastynManagerApp::kDeviceControlService = "trmc-device-control.service";

bool CTovarelBastynManagerApp::InitInstance()
{
    {
        // The block ends the launcher's life before StartUp begins, so the two stages do not
        // overlap.
        CTBMApp launcher;
        if (!launcher.Run())
            return false;
    }
    return StartUp();
}

bool CTovarelBastynManagerApp::StartUp()
{
    Log(L"TovarelBastynManager.InitInstance - started");
    Log(L"TovarelBastynManager version %s", kVersionText);
    std::string osName;
    quor::GetOsName(osName);
    Log(L"TovarelBastynManager OS version : %s", osName);

    // Must come before InitLanguageFiles, which builds its paths from a macro value.
    macros_.Initialize();
    // From here on this run owns its temporary folder and deletes it at the end.
    tempTree_ = true;
    InitLanguageFiles();

    SplashScreen* splash = SplashScreen::Instance();
    splash->SetEnabled(true);
    splash->SetText(L"Loading resources...");
    splash->ShowSplash();
    setWindowIcon(QIcon(QStringLiteral(":/icons/TBMH_256x256x32.png")));

    if (!InitUsb())
    {
        Log(L"App.InitInstance - USB initialization FAILED");
        return false;
    }
    if (splash->IsShown())
        splash->SetText(TranslateText("Initializing parameters...").c_str());
    if (!InitComputerIndependentProperties())
    {
        Log(L"App.InitInstance - InitComputerIndependentProperties FAILED");
        return false;
    }
    ApplyLoggingSetting();
    // Reads its setting from the property bag, as ReadStartupFlags does below, so neither can move
    // above InitComputerIndependentProperties.
    if (!DeviceControlRunning())
    {
        Log(L"App.InitInstance - Device Control is not running.");
        return false;
    }
    RestoreUserLanguage();
    ReadStartupFlags();

    bool firstRun = false;
    if (!IsFirstRun(&firstRun))
        return false;
    bool hasMaster = false;
    int storedType = 0;
    std::wstring mpSource;
    HasMasterPassword(&hasMaster, &storedType, &mpSource);
    // With a master password from one of these two sources, the drive may have been set up before
    // although it reads as a first run. Since the wizard's path loses existing data, the user
    // decides.
    if (firstRun && (mpSource == L"USER" || mpSource == L"TRMC"))
    {
        const int answer = AppUtil::ShowMessageBox(
            nullptr, TranslateTextQ("Error"),
            TranslateTextQ(
                "Welcome to your Tovarel drive. If this is the first time you are using this drive, click "
                "the New Drive Setup button below.\nThis option will set a new password on the drive, and "
                "any existing data will be irrecoverable.\nIf this drive was setup previously and should "
                "have a password set on it,\nplease click the Login to Drive button to enter your password."),
            true, AppUtil::MbYes | AppUtil::MbNo, 2, QString(), 3);
        // No leads to the login. Any other answer keeps the first run and so leads to the wizard.
        if (answer == AppUtil::MbNo)
            firstRun = false;
    }

    StartupRemote& remote = Remote();
    // Comes after the question above, so that remote management is told the user's choice and not
    // the raw first-run state.
    if (!remote.InitOSS(firstRun))
        return false;

    if (firstRun)
    {
        Log(L"App.InitInstance - starting the device setup wizard");
        // Tried before the wizard; when it answers false, the run ends and the wizard is not
        // shown.
        if (!remote.AutoReenrollToCloud())
            return false;
        if (!RunSetupWizard())
        {
            Log(L"App.InitInstance - device setup wizard FAILED.");
            AppUtil::ShowMessageBox(
                nullptr, TranslateTextQ("Attention!"),
                TranslateTextQ("The Setup Wizard did not complete. Your device is not yet "
                               "configured.\nPlease try again by running the Tovarel Bastyn HDD "
                               "Manager application or re-plugging your Tovarel device."),
                true, AppUtil::MbOk, 1);
            return false;
        }
        Log(L"App.InitInstance - the device setup wizard succeeded");
        if (!FinishFirstRunWithServer())
            return false;
    }
    // firstRun is still true after a completed wizard, so this stage can tell a fresh drive from
    // one already in use.
    if (!StartRemoteManagement(firstRun))
        return false;

    if (!RunLogin())
        return false;
    // Placed after the login and before the window: a user whose password does not meet the
    // drive's rules gets no further.
    if (FAILED(CheckPasswordRequirements()))
    {
        Log(L"App.InitInstance - failed to change password to meet requirements on device, quiting");
        return false;
    }

    // A drive pulled out during the login ends the run here, before the
    // window and the work it starts.
    if (closing_)
    {
        Log(L"App.InitInstance - the application is closing: no main window");
        return false;
    }
    auto* frame = new CMainFrame();
    mainFrame_ = frame;
    frame->Init(&propertyBag_, networkDisabled_);
    frame->ShowDeviceContents();
    // Checked a second time because the application can also start closing while the window is
    // being set up and filled.
    if (closing_)
    {
        // The window's destructor stops what it started.
        Log(L"App.InitInstance - the application closed during the start-up");
        delete mainFrame_;
        // Cleared together with the delete, so that later code does not reach a window that is
        // gone.
        mainFrame_ = nullptr;
        return false;
    }
    splash->HideSplash();
    return true;
}

bool CTovarelBastynManagerApp::RunLogin()
{
    return DoLogin();
}

// A remote that was set from outside takes precedence. Otherwise the application's own is made at
// the first call and kept, so the reference StartUp holds stays valid.
StartupRemote& CTovarelBastynManagerApp::Remote()
{
    if (startupRemote_)
        return *startupRemote_;
    if (!ownRemote_)
        ownRemote_ = std::make_unique<ApplicationRemote>(*this);
    return *ownRemote_;
}

void CTovarelBastynManagerApp::InitLanguageFiles()
{
    const std::wstring folder = macros_.GetValue(L"TBL_HOST_EXEC_PATH");
    // The code is appended to a common stem: the slot holding "de" gets the file "TBMH_de" in the
    // host's program folder.
    for (int slot = 0; slot < LanguageManager::kLanguageCount; ++slot)
        languageManager_->SetLanguageFile(slot, folder + L"\\TBMH_" + kLanguageCodes[slot]);
    // English is the language of the messages shown before StartUp reaches RestoreUserLanguage.
    languageManager_->SetLanguage(LanguageManager::kEnglish);
}

bool CTovarelBastynManagerApp::InitComputerIndependentProperties()
{
    const HRESULT rc =
        propertyBag_.Init(DeviceWrapper::Instance(), &CTovarelBastynManagerApp::SplashProgress);
    // Without its settings the start cannot go on, so the user sees the reason and the run ends.
    if (FAILED(rc))
    {
        Log(L"App.InitComputerIndependentProperties - error initializing property bag, code is 0x%08X",
            Hex(rc));
        AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Error"), QString::fromStdWString(GetErrorText(rc)),
                                true, AppUtil::MbOk, 3);
        return false;
    }
    propertyBag_.DumpPropertiesOwner();
    // A save that the drive's removal cut short: the settings it was writing
    // went back to their defaults. The user hears which, and the start goes on.
    const std::vector<int>& recovered = propertyBag_.GetRecoveredProperties();
    if (!recovered.empty())
    {
        QStringList names;
        for (int index : recovered)
            names << PropertyName(index);
        Log(L"App.InitComputerIndependentProperties - settings reset after an interrupted save: %s",
            names.join(QStringLiteral(", ")).toStdWString());
        AppUtil::ShowMessageBox(
            nullptr, TranslateTextQ("Attention!"),
            TranslateTextQ("The drive was removed while its settings were being saved. These "
                           "settings were reset to their defaults:\n%1")
                .arg(QString::fromLatin1(PropertyIndexTable::NameLines(recovered).c_str())),
            !suppressPopups_, AppUtil::MbOk, 2);
        // Has to happen before StartUp asks IsFirstRun, since it can change the stored password
        // state.
        KeepPasswordStateAfterInterruptedSave();
    }
    return true;
}

void CTovarelBastynManagerApp::KeepPasswordStateAfterInterruptedSave()
{
    // Read as not set, a lost password state makes a first run, whose wizard
    // cleans the drive and sets a new master password: the user's files
    // would go. A save was under way, so the drive was in use: a user
    // password is taken as set and the login is shown. The login's reset
    // stays there for a drive that really had none; no attempt is spent to
    // find out.
    const std::vector<int>& recovered = propertyBag_.GetRecoveredProperties();
    const auto lost = [&recovered](int index)
    { return std::find(recovered.begin(), recovered.end(), index) != recovered.end(); };
    // Other lost settings do not touch the login, so their defaults are left to stand.
    if (!lost(IS_PASS_SET) && !lost(MP_SOURCE))
        return;
    int type = 0;
    // Nothing is changed when the stored type cannot be read or is already 2 or 4.
    if (FAILED(GetStoredPasswordType(&type)) || type == 2 || type == 4)
        return;
    Log(L"App.InitComputerIndependentProperties - the password state was lost in an interrupted save: a "
        L"user password is taken as set and the login is shown, not the setup wizard");
    // Kept on the drive, so that the next start decides the same.
    const HRESULT kept = propertyBag_.SetEnumText(IS_PASS_SET, L"USER_PASS");
    // A failed write is logged and does not stop the start.
    if (FAILED(kept))
        Log(L"App.InitComputerIndependentProperties - the kept password state is not on the drive yet: "
            L"0x%08X",
            Hex(kept));
}

// Two conditions must hold: a process with the agent's exact name, ignoring case, is running, and
// the service is installed. Whether the service itself is running is not asked.
bool CTovarelBastynManagerApp::IsDeviceControlServiceRunning()
{
    bool agent = false;
    for (const platform::ProcessInfo& process : platform::Processes::instance().list())
        if (QString::fromStdString(process.name)
                .compare(QLatin1String(kDeviceControlAgent), Qt::CaseInsensitive) == 0)
            agent = true;
    return agent && platform::ServiceRegistry::instance().isInstalled(kDeviceControlService);
}

// Answers whether the requirement is met, not whether device control runs: when the property
// cannot be read or is anything but "true", the result is true and the host is not examined.
bool CTovarelBastynManagerApp::DeviceControlRunning()
{
    std::wstring text;
    const HRESULT rc = propertyBag_.GetStringProperty(DEVICE_CONTROL, text);
    Log(L"CTovarelBastynManagerApp::DeviceControlRunning PropertyBag.App::DEVICE_CONTROL = %s", text);
    if (SUCCEEDED(rc) && text == L"true" && !IsDeviceControlServiceRunning())
    {
        AppUtil::ShowMessageBox(
            nullptr, TranslateTextQ("Error"),
            TranslateTextQ("Device Control is not running. Application will close now. Please "
                           "contact your administrator to access this device without Device "
                           "Control."),
            true, AppUtil::MbOk, 3);
        return false;
    }
    return true;
}

// Only ever switches the two flags on. A failed read or any other text leaves a flag as it was.
void CTovarelBastynManagerApp::ReadStartupFlags()
{
    std::wstring text;
    HRESULT rc = propertyBag_.GetStringProperty(SUPPRESS_POPUP, text);
    Log(L"CTovarelBastynManagerApp::InitInstance PropertyBag.App::SUPPRESS_POPUP = %s", text);
    if (SUCCEEDED(rc) && text == L"true")
        suppressPopups_ = true;
    // Emptied so that the first property's text cannot show up as the second one's value if that
    // read leaves it untouched.
    text.clear();
    rc = propertyBag_.GetStringProperty(NETWORK_DISABLED, text);
    Log(L"CTovarelBastynManagerApp::InitInstance PropertyBag.App::NETWORK_DISABLED = %s", text);
    if (SUCCEEDED(rc) && text == L"true")
        networkDisabled_ = true;
}

bool CTovarelBastynManagerApp::RunSetupWizard()
{
    CSetupWizzard wizard(QApplication::desktop());
    wizard.exec();
    // The dialog's own result is not used; what counts is whether the wizard reports itself
    // completed, so closing it halfway is a failure.
    return wizard.IsCompleted();
}
