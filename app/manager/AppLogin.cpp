// Login at start-up: the password-change rules before the login dialog, the
// dialog shown until the drive unlocks, the login counters, the first-use
// format, the auto-run program, and the password-rules check after login.
#include "AppFunctions.h"
#include "AppUtil.h"
#include "CLoginDlg.h"
#include "CTovarelBastynManagerApp.h"
#include "ConfigurationDlg.h"
#include "ErrorLogging.h"
#include "PasswordPolicy.h"
#include "device/DeviceWrapper.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "remote/OnlineSecurityServices.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/SplashScreen.h"

#include "platform/Processes.h"
#include "platform/SystemErrors.h"
#include "platform/Volumes.h"

#include <QCoreApplication>
#include <QTextCodec>

#include <ctime>
#include <tuple>

namespace
{
// Icon numbers for AppUtil::ShowMessageBox: 2 goes with the demands to change a password, 3 with
// errors.
constexpr int kWarningIcon = 2;
constexpr int kCriticalIcon = 3;

template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

// Separates the failures after which DoLogin shows the dialog again from those that end it. The
// range is inclusive: 0x80040365 allows another try, 0x80040367 does not. A failed HRESULT is
// negative as a signed number, so the code is compared as unsigned.
bool IsRefusal(HRESULT hr)
{
    const auto code = static_cast<std::uint32_t>(hr);
    return code >= 0x80040364u && code <= 0x80040366u;
}

// Returns true only if a visible splash was hidden, so that a caller can put back just what it
// took away, as TestPassChangeDays does.
bool HideSplash()
{
    if (!SplashScreen::IsEnabled() || !SplashScreen::Instance()->IsShown())
        return false;
    SplashScreen::Instance()->HideSplash();
    return true;
}

void ShowSplash()
{
    if (SplashScreen::IsEnabled())
        SplashScreen::Instance()->ShowSplash();
}

// The local date of a time as (year, month, day), comparable as a whole.
std::tuple<int, int, int> LocalDate(std::time_t time)
{
    // The tm fields count years from 1900 and months from 0, so a tm_year of 100 and a tm_mon of
    // 11 become 2000 and 12. Tuples compare the year first, then the month, then the day, which is
    // calendar order.
    std::tm tm{};
    localtime_r(&time, &tm);
    return std::make_tuple(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}
} // namespace

void CTovarelBastynManagerApp::ExitEventLoops()
{
    // QCoreApplication::exit only reaches event loops that are already running. The closing state
    // is set as well, for code that runs between loops or starts one later.
    SetClosing();
    QCoreApplication::exit(-1);
}

// Returns true only after ChangePartitions(CP_LOGIN) has succeeded; every other end, from a failed
// password-change check to a failure that is not a refusal, returns false. One dialog object
// serves all the tries, and only a refusal leads to another round of the loop.
bool CTovarelBastynManagerApp::DoLogin()
{
    if (FAILED(TestPassChangeDays()))
    {
        Log(L"App.InitInstance - failed determine change password status, quiting");
        return false;
    }

    Log(L"App.InitInstance - starting login dialog");
    CLoginDlg dialog(nullptr);
    ShowSplash();
    for (;;)
    {
        // The dialog's own start may already have ended the run (offline
        // limit, used-up attempts, a counter that cannot be read).
        if (closing_)
        {
            Log(L"App.InitInstance - login to device failed, quiting");
            return false;
        }
        // The dialog's own event loop has not started yet, so waiting events, such as the painting
        // of the splash, are handled here before the splash goes away.
        QCoreApplication::processEvents();
        HideSplash();
        dialog.exec();
        if (!dialog.IsLoggedIn())
        {
            Log(L"App.InitInstance - login to device failed, quiting");
            return false;
        }
        ShowSplash();
        Log(L"App.InitInstance - login dialog has succeeded.");

        // Runs once, however many tries the login takes. A second pass would read back the false
        // written by the first and report the previous run as badly closed.
        if (firstLoginPass_)
        {
            Log(L"App.InitInstance - first time.");
            bool closedGracefully = true;
            // The old value must be read before it is overwritten. From here on the stored flag
            // says false until a lock succeeds and DoChangePartitions sets it to true, so a run
            // that is cut short leaves false behind.
            if (!GetClosedGracefully(&closedGracefully) || !SetClosedGracefully(false))
            {
                Log(L"App.InitInstance - failed to get or set the closed gracefull flag, quiting");
                return false;
            }
            lastRunClosedGracefully_ = closedGracefully;
            firstLoginPass_ = false;
        }

        Log(L"App.InitInstance - try to change partitions.");
        const HRESULT hr = ChangePartitions(CP_LOGIN, nullptr);
        Log(L"App.InitInstance - ChangePartitions returned 0x%08X", static_cast<std::uint32_t>(hr));
        if (SUCCEEDED(hr))
        {
            dialog.ResetPasswordRetries();
            // The offline counter grows only when the login could not be reported online. The
            // tests run from left to right, so ossWorker_ is known to be non-null before it is
            // called, and no report is tried while the network is disabled or the program is
            // offline.
            if (networkDisabled_ || offline_ || !ossWorker_ || FAILED(ossWorker_->ReportOnlineLogin(true)))
                IncrementSuccessfulOfflineLoginsCount();

            std::wstring firstRun;
            // The first-use format has to wait until this point because Do_FormatSecurePartition
            // refuses to run unless the secure partition is mounted.
            propertyBag_.GetStringProperty(IS_FIRST_RUN, firstRun);
            if (firstRun == L"true")
            {
                Log(L"CTovarelBastynManagerApp::DoLogin - first run. Formatting secure partition!");
                if (FAILED(FormatSecurePartition(0)))
                    AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Error"),
                                            TranslateTextQ("We could not format your Tovarel drive for first "
                                                           "time use. Please format manually if needed."),
                                            true, AppUtil::MbOk, kCriticalIcon);
                // The property goes even if the format failed, so the next login does not format
                // again; the message has already sent the user to the manual way.
                propertyBag_.DeleteProperty(IS_FIRST_RUN);
            }
            // Started after the format, which would otherwise erase the volume the program runs
            // from.
            RunAutoLaunch(&dialog);
            ReadImproperDisconnectValue();
            ShowSplash();
            antivirusDialogRequested_ = dialog.IsAntivirusDialogRequested();
            return true;
        }

        Log(L"App.InitInstance - ChangePartitions failed.");
        // A failed unlock is counted by the same rule as a successful one: online if the report
        // gets through, otherwise in the offline counter for failures.
        if (networkDisabled_ || offline_ || !ossWorker_ || FAILED(ossWorker_->ReportOnlineLogin(false)))
            IncrementFailedOfflineLoginsCount();
        dialog.ShowLoginFailure(hr);
        // closing_ is read after the failure has been shown, so a shutdown begun in the meantime
        // ends the login even when the code is a refusal.
        if (!IsRefusal(hr) || closing_)
            return false;
    }
}

void CTovarelBastynManagerApp::IncrementSuccessfulOfflineLoginsCount()
{
    IncrementOfflineLoginsCount(OFFLINE_LOGINS_OK_COUNT,
                                L"CTovarelBastynManagerApp.IncrementSuccessfulOfflineLoginsCount()");
}

void CTovarelBastynManagerApp::IncrementFailedOfflineLoginsCount()
{
    IncrementOfflineLoginsCount(OFFLINE_LOGINS_FAILED_COUNT,
                                L"CTovarelBastynManagerApp.IncrementFailedOfflineLoginsCount()");
}

// Shared by both offline counters; name is only the text for the log. A property that was never
// set counts as 0, so the first call stores 1. Any other read error leaves the stored value alone,
// because writing then would replace an unknown count with 1.
void CTovarelBastynManagerApp::IncrementOfflineLoginsCount(int property, const wchar_t* name)
{
    Log(L"%s", std::wstring(name));
    int count = 0;
    const HRESULT read = propertyBag_.GetIntProperty(property, count);
    if (read == E_PROP_NOT_SET)
        count = 0;
    else if (FAILED(read))
        return;
    propertyBag_.SetIntProperty(property, count + 1);
}

// Returns whether the flag could be read; the flag itself comes back through the pointer, which
// must not be null. A drive on which it was never stored counts as closed gracefully, so first use
// is not taken for a crash. Any other read error is shown to the user, and DoLogin then gives up.
bool CTovarelBastynManagerApp::GetClosedGracefully(bool* closedGracefully)
{
    *closedGracefully = false;
    std::wstring text;
    const HRESULT read = propertyBag_.GetBoolPropertyAsString(PRIVATE_CLOSED_GRACEFULL, text);
    if (read == E_PROP_NOT_SET)
    {
        *closedGracefully = true;
        return true;
    }
    if (FAILED(read))
    {
        AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Error"), QString::fromStdWString(GetErrorText(read)),
                                !suppressPopups_, AppUtil::MbOk, kCriticalIcon);
        return false;
    }
    *closedGracefully = text == L"true";
    return true;
}

void CTovarelBastynManagerApp::RunAutoLaunch(CLoginDlg* dialog)
{
    const std::wstring path = dialog->GetAutoLaunchPath();
    const bool ticked = dialog->IsAutoLaunchChecked();
    // The stored path is relative to the secure drive: with drive E: the folder is "E:\", and
    // "tools\a.exe" becomes "E:\tools\a.exe".
    const std::string folder = SecureDriveText() + "\\";
    if (path.empty() || !ticked)
        return;
    const std::string program = folder + QString::fromStdWString(path).toStdString();

    // The secure partition is only the program's own working folder: as this
    // process's current folder it would keep the volume busy until exit.
    platform::Volumes& volumes = platform::Volumes::instance();
    const std::string hostProgram = volumes.hostPath(program);
    const std::string hostFolder = volumes.hostPath(folder);
    // This value stands if either path has no host counterpart. The start is then not tried, and
    // the user gets the "File not found" text.
    std::uint32_t error = platform::error::kFileNotFound;
    if (!hostProgram.empty() && !hostFolder.empty())
    {
        if (platform::Processes::instance().startDetached(hostProgram, {}, hostFolder))
            return;
        // Read straight after the failed start, before another call can replace it.
        error = platform::lastError();
    }
    Log(L"CTovarelBastynManagerApp::RunAutoLaunch - the auto-run program did not start: %d",
        static_cast<int>(error));
    // Other system errors are wrapped as a Win32 HRESULT so that GetErrorText can look them up:
    // error 5 becomes 0x80070005.
    const QString text =
        error == platform::error::kFileNotFound
            ? TranslateTextQ("The process set for auto run failed to start. File not found.")
            : QString::fromStdWString(GetErrorText(static_cast<HRESULT>(0x80070000u | error)));
    AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Error"), text, !suppressPopups_, AppUtil::MbOk,
                            kCriticalIcon);
}

// Decides whether the password must be changed before the login dialog may appear. S_OK means no
// change was due or it was made; a failure stops DoLogin. The flag for the next login is looked at
// first, and when it is "true" the due date is not read at all.
HRESULT CTovarelBastynManagerApp::TestPassChangeDays()
{
    std::wstring nextLogin;
    propertyBag_.GetBoolPropertyAsString(PASSWORD_CHANGE_NEXT_LOGIN, nextLogin);
    Log(L"CTovarelBastynManagerApp::TestPassChangeDays PropertyBag.App::PASSWORD_CHANGE_NEXT_LOGIN = %s",
        nextLogin);
    if (nextLogin != L"true")
    {
        std::wstring dueText;
        const HRESULT read = propertyBag_.GetStringProperty(PASSWORD_CHANGE_DUE_DATE, dueText);
        Log(L"CTovarelBastynManagerApp::TestPassChangeDays PropertyBag.App::PASSWORD_CHANGE_DUE_DATE = %s",
            dueText);
        // No due date means that the password does not expire. Any other read error is returned,
        // so the login does not go on with the rule unknown.
        if (read == E_PROP_NOT_SET)
            return S_OK;
        if (FAILED(read))
            return read;
        // A negative result from ParseDate is treated as no due date. On the due date itself the
        // two tuples are equal and the login goes on; a day later today's tuple is the greater one
        // and the change is demanded.
        const std::int64_t due = AppUtil::ParseDate(dueText);
        // Whole local dates: a change is due from the day after the due date.
        if (due < 0 || LocalDate(std::time(nullptr)) <= LocalDate(static_cast<std::time_t>(due)))
            return S_OK;
    }

    const bool splashWasShown = HideSplash();
    AppUtil::ShowMessageBox(
        nullptr, TranslateTextQ("Attention!"),
        TranslateTextQ("At this time you are required to change your password. Please follow "
                       "the on screen instructions."),
        true, AppUtil::MbOk, kWarningIcon);
    HRESULT result = S_OK;
    {
        // The inner block destroys the dialog before the drive is locked again below.
        ConfigurationDlg configuration(false, loginPassword_.IsEmpty(), nullptr);
        configuration.exec();
        if (!configuration.IsPasswordChanged())
        {
            AppUtil::ShowMessageBox(
                nullptr, TranslateTextQ("Attention!"),
                TranslateTextQ("Your password was not updated. Tovarel Bastyn HDD Manager will "
                               "now close."),
                true, AppUtil::MbOk, kWarningIcon);
            result = E_FAIL;
        }
    }
    // Called whether or not the password was changed.
    RelockAfterPasswordChange();
    if (splashWasShown)
        ShowSplash();
    return result;
}

void CTovarelBastynManagerApp::RelockAfterPasswordChange()
{
    // Changing a password logs in on the device; before the login the
    // session does not hold the drive, so nothing else would lock it again.
    if (partitionSession_->GetState() == SecurePartitionSession::Unlocked)
        return;
    DeviceWrapper* device = DeviceWrapper::Instance();
    // An ordinary logout is tried first and the forced one only if it fails. A null status counts
    // as a failure in both cases.
    DWStatusPtr status = device->Logout(0);
    if (status && status->IsOk())
    {
        Log(L"CTovarelBastynManagerApp::TestPassChangeDays - the drive was locked after the password change");
        return;
    }
    status = device->ForceLogout();
    Log(L"CTovarelBastynManagerApp::TestPassChangeDays - forced lock after the password change: %s",
        std::wstring(status && status->IsOk() ? L"done" : L"failed"));
}

// Checks the password used for this login against the minimums stored on the drive. S_OK means it
// meets them or was changed through the dialog; E_FAIL means the user declined or the change did
// not happen.
HRESULT CTovarelBastynManagerApp::CheckPasswordRequirements()
{
    // The device takes the password as bytes of the user's code page; the
    // rules count the characters those bytes stand for, as the password
    // pages counted them when it was chosen.
    QTextCodec* codec = QTextCodec::codecForName("windows-1252");
    QByteArray bytes(reinterpret_cast<const char*>(loginPassword_.Data()),
                     static_cast<int>(loginPassword_.Length()));
    // Both decodings give one character for each byte, so the byte length used below is also the
    // number of characters.
    QString characters = codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
    // The plain-text copy is overwritten as soon as it has been decoded, and the decoded string as
    // soon as its characters are counted.
    bytes.fill(0);
    const PasswordPolicy::Counts counts = PasswordPolicy::CountClasses(characters);
    const int length = static_cast<int>(loginPassword_.Length());
    characters.fill(QChar(0));

    // The order of the rows matters: the test below picks the minimums by position, as length,
    // small letters, capitals, symbols and numerals. A new row also needs a larger array, a higher
    // loop limit and its own comparison.
    static const struct
    {
        int property;
        const wchar_t* log;
        int defaultValue;
    } kMinimums[] = {
        {PASSWORD_MIN_LENGTH, L"CTovarelBastynManagerApp::PropertyBag.App::DEFAULT_MIN_PASS_LENGTH = %d", 8},
        {PASSWORD_MIN_SMALL_LETTERS,
         L"CTovarelBastynManagerApp::PropertyBag.App::PASSWORD_MIN_SMALL_LETTERS = %d", 0},
        {PASSWORD_MIN_CAPITAL_LETTERS,
         L"CTovarelBastynManagerApp::PropertyBag.App::PASSWORD_MIN_CAPITAL_LETTERS = %d", 1},
        {PASSWORD_MIN_SYMBOLS, L"CTovarelBastynManagerApp::PropertyBag.App::PASSWORD_MIN_SYMBOLS = %d", 0},
        {PASSWORD_MIN_NUMERALS, L"CTovarelBastynManagerApp::PropertyBag.App::PASSWORD_MIN_NUMERALS = %d", 1},
    };
    int minimum[5];
    for (int i = 0; i < 5; ++i)
    {
        // A minimum that cannot be read, for whatever reason, falls back to its default. With all
        // the defaults, "Abcdefg1" passes with 8 characters, one capital and one numeral, while
        // "abcdefg1" fails for want of a capital.
        if (FAILED(propertyBag_.GetIntProperty(kMinimums[i].property, minimum[i])))
            minimum[i] = kMinimums[i].defaultValue;
        Log(kMinimums[i].log, minimum[i]);
    }
    const bool compliant = length >= minimum[0] && counts.lower >= minimum[1] && counts.upper >= minimum[2] &&
                           counts.special >= minimum[3] && counts.numerals >= minimum[4];
    if (compliant)
        return S_OK;

    HideSplash();
    const int answer = AppUtil::ShowMessageBox(
        nullptr, TranslateTextQ("Attention!"),
        TranslateTextQ(
            "Your password needs to be updated to meet the requirements configured on your Tovarel "
            "drive.\nPlease click Ok to change your password on the next screen or click Later if you "
            "wish to change\nthe password later (You will be logged out from your Tovarel drive)."),
        true, AppUtil::MbOk | AppUtil::MbCancel, kWarningIcon, QString(), 2);
    // Any answer other than Ok is handled as Later and leads to the logout below.
    if (answer == AppUtil::MbOk)
    {
        ConfigurationDlg configuration(false, false, nullptr);
        configuration.exec();
        if (configuration.IsPasswordChanged())
            return S_OK;
        AppUtil::ShowMessageBox(
            nullptr, TranslateTextQ("Attention!"),
            TranslateTextQ("Your password was not updated. Tovarel Bastyn HDD Manager will now "
                           "close."),
            true, AppUtil::MbOk, kWarningIcon);
        return E_FAIL;
    }

    SetClosing();
    // The forced logout is tried only after the ordinary one has failed. Even a successful lock
    // ends in E_FAIL, because the session the caller was about to use is gone.
    bool locked = SUCCEEDED(ChangePartitions(CP_LOGOUT, nullptr));
    if (!locked)
        locked = SUCCEEDED(ChangePartitions(CP_FORCE_LOGOUT, nullptr));
    if (locked)
        SetClosedGracefully(true);
    return E_FAIL;
}
