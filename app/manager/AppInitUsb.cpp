// Device bring-up at start-up: the program must run from the drive's CD
// partition; the drive's letters are waited for, the device library opens
// the drive, and the secure partition's letter becomes the path macro. Then
// the drive's events: the secure partition may not be removed, and pulling
// the drive out ends the run.
#include "AppFunctions.h"
#include "CMainFrame.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "LanguageManager.h"
#include "device/DeviceWrapper.h"
#include "device/UsbAdapterLight.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/GuiHandOver.h"
#include "ui/NewProgressDlg.h"
#include "ui/SplashScreen.h"
#include "ui/StepsGenerator.h"

#include "platform/Clock.h"
#include "platform/Volumes.h"

#include <QCoreApplication>

namespace
{

template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

// The limit applies twice, each time from its own start: to one run of UsbEnumeration and to the
// loop of WaitForTwoDriveLetters around it. An enumeration begun late in the outer wait may
// therefore carry that wait past 120 seconds.
constexpr unsigned kLettersTimeoutSeconds = 120;
// Both waiting loops sleep this long twice between two attempts, so the countdown moves each
// second while the drive is asked only about every other second.
constexpr unsigned kRetryPauseMs = 1000;
constexpr unsigned kDriveTypePauseMs = 200;
// A removal this soon after the drive arrived is taken for the letters
// settling, unless the user is an administrator.
constexpr std::uint32_t kSettleMs = 15000;

// The text is the English key that TranslateText looks up. A null dialog is allowed here and in
// the two helpers below, so the callers need no check of their own.
void SetText(IProgressDlg* progress, const char* text)
{
    if (progress)
        progress->SetText(TranslateText(text).c_str());
}

void SetSubText(IProgressDlg* progress, const char* text)
{
    if (progress)
        progress->SetSubText(TranslateText(text).c_str());
}

void ClearTexts(IProgressDlg* progress)
{
    if (!progress)
        return;
    progress->SetText(L"");
    progress->SetSubText(L"");
    progress->SetStatusText(L"");
}

// IsEnabled is asked before Instance, so the splash screen is not touched when it is switched off.
void SplashText(const wchar_t* text)
{
    if (SplashScreen::IsEnabled() && SplashScreen::Instance()->IsShown())
        SplashScreen::Instance()->SetText(text);
}

// True once `timeoutMs` of the platform's clock have passed since `startMs`;
// with a dialog, the countdown goes to its status text.
bool TimedOut(std::uint64_t startMs, std::uint64_t timeoutMs, IProgressDlg* progress, bool retrying)
{
    const std::uint64_t elapsed = platform::Clock::instance().nowMs() - startMs;
    const bool timedOut = elapsed >= timeoutMs;
    // Without a dialog the answer is the same, but neither the countdown nor the timeout's log
    // line is produced.
    if (!progress)
        return timedOut;
    if (timedOut)
    {
        Log(L"Timeout detected. timeout=%d", static_cast<int>(timeoutMs / 1000));
        progress->SetStatusText(TranslateText("Timeout reached.").c_str());
    }
    else
    {
        // Rounded up, so the countdown never shows 0 while time is left: of 120000 ms, 500 ms
        // elapsed gives (119500 + 999) / 1000 = 120, and 119999 ms elapsed gives (1 + 999) / 1000
        // = 1.
        const std::uint64_t left = (timeoutMs - elapsed + 999) / 1000;
        const QString text =
            TranslateTextQ(retrying ? "Retrying... Timeout in %1 seconds" : "Timeout in %1 seconds")
                .arg(static_cast<qulonglong>(left));
        progress->SetStatusText(text.toStdWString().c_str());
    }
    return timedOut;
}

// Builds the root with its trailing backslash, 'E' giving "E:\". The cast to char is enough
// because drive letters are ASCII.
std::string RootOf(wchar_t letter)
{
    return std::string(1, static_cast<char>(letter)) + ":\\";
}

bool IsCdRom(wchar_t letter)
{
    return platform::Volumes::instance().driveType(RootOf(letter)) == platform::DriveType::CdRom;
}

// Entry point of the worker thread. The argument must be an IProgressDlg pointer turned into
// void*, as InitUsb passes it, because it is cast straight back to that type.
int InitUsbJobProc(void* argument)
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    if (!app)
        return E_UNEXPECTED;
    return app->DoInitUsb(static_cast<IProgressDlg*>(argument));
}

} // namespace

// Runs the bring-up on a worker thread while the progress dialog's Exec holds this one. The result
// comes back through the dialog, and false means the program has no usable drive.
bool CTovarelBastynManagerApp::InitUsb()
{
    Log(L"indent=1 App::InitUsb #1");
    SplashText(TranslateText("Initializing USB...").c_str());
    if (!TakeDriveWatcher())
    {
        Log(L"indent=1 App::InitUsb #1.1 - failed to UsbAdapterLight::AddRef");
        return false;
    }

    StepsGenerator generator(100);
    NewProgressDlg dialog(languageManager_, SplashScreen::IsEnabled() ? SplashScreen::Instance() : nullptr);
    dialog.SetTitle(TranslateTextQ("Tovarel Bastyn HDD Manager"));
    dialog.SetText(TranslateTextQ("Searching for USB device..."));
    generator.SetEstimatedSteps(500);

    Log(L"indent=1 App::InitUsb #2");
    // Converted to the interface before it becomes void*: InitUsbJobProc casts back to
    // IProgressDlg, and a void* made from the derived dialog's address need not point at that
    // base.
    IProgressDlg* progress = &dialog;
    WorkerThread* counter =
        generator.Run(&InitUsbJobProc, progress, &dialog, QStringLiteral("_DoInitUsb_thread"));
    Log(L"indent=1 App::InitUsb #3");
    dialog.Exec();
    const HRESULT rc = dialog.GetResult();

    if (SplashScreen::IsEnabled())
        SplashScreen::Instance()->repaint();
    // The worker holds a pointer to the dialog, which is a local here, so the thread must have
    // ended before this function returns and before its object is deleted.
    if (counter)
    {
        GuiHandOver::WaitForThread(counter);
        delete counter;
    }
    Log(L"indent=1 App::InitUsb #8");
    dialog.SetText(QString());
    Log(L"indent=1 App::InitUsb #9 retcode hr=0x%08X", static_cast<std::uint32_t>(rc));
    if (FAILED(rc))
    {
        // This general message follows any failure of the worker, also when a step has already
        // shown a more exact one.
        AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Error"),
                                TranslateTextQ("USB initialization failed."), true, AppUtil::MbOk, 3);
        return false;
    }
    return true;
}

// Turns the yes or no of DoInitUsb2 into the HRESULT that the thread returns and InitUsb tests
// with FAILED.
HRESULT CTovarelBastynManagerApp::DoInitUsb(IProgressDlg* progress)
{
    Log(L"indent=2 App::DoInitUsb #1");
    const HRESULT result = DoInitUsb2(progress) ? S_OK : E_FAIL;
    Log(L"indent=2 App::DoInitUsb #2 hr=0x%08X=", static_cast<std::uint32_t>(result));
    return result;
}

// The watcher is fetched once and then kept; a second call just confirms it. InitUsb calls this
// before the dialog appears, and DoInitUsb2 repeats it so that it does not depend on its caller.
bool CTovarelBastynManagerApp::TakeDriveWatcher()
{
    if (!driveWatcher_)
        driveWatcher_ = UsbAdapterLight::Instance();
    return driveWatcher_ != nullptr;
}

// The steps form a chain on `ok`: once one fails, the later ones are skipped and control falls
// through to the common end, which shows the message, clears the splash text and sets the arrival
// time. The order matters, since the library can open the drive only after its letters are there,
// and the secure partition's letter is read only after the library has opened it.
bool CTovarelBastynManagerApp::DoInitUsb2(IProgressDlg* progress)
{
    Log(L"indent=3 App::DoInitUsb2 #1");
    if (!TakeDriveWatcher())
        return false;
    SetText(progress, "Enumerating USB devices...");
    // True means that the timeout message at the end must stay away, because another message was
    // shown or because the failure was no timeout.
    bool errorShown = false;

    std::wstring launchPath = GetMacro(L"TBL_DEVICE_LAUNCH_PATH");
    // Just the drive letter is raised to upper case, "e:\app" becoming "E:\app"; the rest of the
    // path and an empty path stay as they are. The same letter later selects the device in the
    // watcher and in the library.
    if (!launchPath.empty() && launchPath[0] >= L'a' && launchPath[0] <= L'z')
        launchPath[0] = static_cast<wchar_t>(launchPath[0] - (L'a' - L'A'));

    bool ok = AssureLaunchedFromCD(launchPath, progress, &errorShown);
    // This first wait also selects the drive, by the letter the program was launched from.
    if (ok)
        ok = WaitForTwoDriveLetters(launchPath.empty() ? 0 : launchPath[0], progress, true);
    if (ok)
    {
        // Rescans are held back while the library opens the drive. They must be released on both
        // outcomes, so the matching call stands after the inner check and not inside it.
        driveWatcher_->SetRescanSuspended(true);
        SetText(progress,
                "Initializing the USB device can take\nup to two minutes as a Windows restricted user...");
        Log(L"indent=3 App::DoInitUsb2 checkpoint #7 (PreInit0)");
        const std::string narrowLaunch = QString::fromStdWString(launchPath).toStdString();
        if (!DeviceWrapper::Instance()->Initialize(nullptr, narrowLaunch.c_str()))
        {
            Log(L"indent=3 App::DoInitUsb2 checkpoint #6.1 - FAIL!");
            // Set although no box was shown here: the text about a timeout would not fit a failed
            // open, and InitUsb still reports the failure.
            errorShown = true;
            ok = false;
        }
        // Letters settle again either way: the watcher follows them from now on.
        driveWatcher_->SetRescanSuspended(false);
    }
    SetText(progress, "Initializing USB Engine...");
    // Opening the drive may have moved its letters, so they are waited for again. The selection of
    // the first wait is kept, and the letter 0 is not used because `select` is false.
    if (ok)
        ok = WaitForTwoDriveLetters(0, progress, false);

    wchar_t letters[50] = {};
    if (ok)
    {
        const unsigned count = driveWatcher_->GetSelectedDeviceLetters(letters, 50);
        Log(L"indent=3 App::DoInitUsb2 checkpoint #19 nLetters=%d", static_cast<int>(count));
        // The same test as in WaitForTwoDriveLetters, repeated on a fresh reading since the
        // letters can change in between. With three letters, the first two are the ones examined
        // below.
        ok = count == 2 || count == 3;
        if (!ok)
            Log(L"indent=3 App::DoInitUsb2 checkpoint #19.1 - %d letters: %s", static_cast<int>(count),
                std::wstring(letters));
    }
    if (ok)
    {
        std::vector<std::string> names;
        DWStatusPtr status = DeviceWrapper::Instance()->GetDeviceNames(names);
        // A null status counts as success, here and in the check below. The active device is set
        // only if the names could be read; otherwise the first error is kept for the log.
        if (!status || status->IsOk())
            status = DeviceWrapper::Instance()->SetActiveDevice(
                static_cast<char>(launchPath.empty() ? 0 : launchPath[0]));
        if (status && !status->IsOk())
        {
            ok = false;
            Log(L"App::DoInitUsb2 Error: %s",
                QString::fromLocal8Bit(status->GetMessageText()).toStdWString());
        }
    }
    if (ok)
    {
        const char* serial = DeviceWrapper::Instance()->GetSerial();
        // A std::string must not be built from a null pointer, so a missing serial number becomes
        // an empty one.
        deviceSerial_ = serial ? serial : "";
        Log(L"App::DoInitUsb2 get serial number from UDW : %s ",
            QString::fromStdString(deviceSerial_).toStdWString());

        wchar_t doc = letters[0];
        wchar_t cd = letters[1];
        // The order of the two letters is not relied on. With E as the CD partition and F as the
        // secure one, "EF" first gives doc=E and cd=F; F is no CD drive, so the two are swapped.
        if (!IsCdRom(cd))
        {
            Log(L"indent=3 App::DoInitUsb2 checkpoint #20");
            std::swap(doc, cd);
        }
        Log(L"indent=3 App::DoInitUsb2 checkpoint #21 docRoot=%s cdRoot=%s",
            QString::fromStdString(RootOf(doc)).toStdWString(),
            QString::fromStdString(RootOf(cd)).toStdWString());
        // After the swap exactly one of the two must be a CD drive. Two CD drives fail on `doc`,
        // two ordinary drives fail on `cd`.
        ok = !IsCdRom(doc) && IsCdRom(cd);
        // From here on the watcher's selected device is named by the secure partition's letter and
        // no longer by the launch letter.
        if (ok)
            ok = driveWatcher_->SelectDevice(doc);
        if (ok)
        {
            // Clearing bit 0x20 makes an ASCII letter upper case: 'f' (0x66) becomes 'F' (0x46).
            // DeviceArrived and DeviceRemoved compare their handle with this value as it stands.
            deviceLetter_ = static_cast<DEVICEHANDLE>(doc) & ~0x20u;
            // Registered only after deviceLetter_ is set, because the event handlers tell this
            // drive from others by that letter.
            driveWatcher_->AddListener(this);
            listening_ = true;
            // Stored as letter and colon without a backslash, such as "F:". DeviceQueryRemove
            // reads its first character, and as long as the macro is empty it refuses no removal.
            SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", std::wstring(1, doc) + L":");
        }
    }

    if (!ok && !errorShown)
    {
        Log(L"indent=3 App::DoInitUsb2 checkpoint #27");
        AppUtil::ShowMessageBox(
            nullptr, TranslateTextQ("Error"),
            TranslateTextQ("The USB device timed out. Please try again by restarting the application."), true,
            AppUtil::MbOk, 1);
    }
    if (SplashScreen::IsEnabled())
        SplashText(L"");
    // The settle time used by DeviceRemoved starts at the end of the bring-up, however long that
    // took. The 64-bit clock is cut to 32 bits, which the unsigned subtraction there allows for.
    arrivalTick_ = static_cast<std::uint32_t>(platform::Clock::instance().nowMs());
    Log(L"indent=3 App::DoInitUsb2 #28. Done. %d", ok ? 1 : 0);
    return ok;
}

// Succeeds only for a CD drive. Any other definite type fails at once, while an undecided one is
// asked again until the time is up and the user chooses to retry or abort. `errorShown` must not
// be null; it is set where this function shows its own final message.
bool CTovarelBastynManagerApp::AssureLaunchedFromCD(const std::wstring& launchPath, IProgressDlg* progress,
                                                    bool* errorShown)
{
    Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #1");
    // With no launch path, '?' stands in for the letter, both in the texts and in the root that is
    // looked up.
    const wchar_t letter = launchPath.empty() ? L'?' : launchPath[0];
    const QString letterText = QString(QChar(letter));
    if (progress)
        progress->SetText(
            TranslateTextQ("Verify that the application was launched from\nCD-Rom partition [%1]")
                .arg(letterText)
                .toStdWString()
                .c_str());
    const std::uint64_t start = platform::Clock::instance().nowMs();
    bool result = false;
    // The starting value is one of the repeating types, so a letter whose volume cannot be
    // resolved yet leads to another round and not to an error.
    platform::DriveType type = platform::DriveType::NoRootDir;
    for (;;)
    {
        Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #2");
        std::string volumeName;
        platform::Volumes& volumes = platform::Volumes::instance();
        if (volumes.volumeNameForMountPoint(RootOf(letter), volumeName))
            type = volumes.driveType(volumeName);
        Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #3 driveType=%d", static_cast<int>(type));
        bool repeat = false;
        switch (type)
        {
        case platform::DriveType::CdRom:
            result = true;
            SetSubText(progress, "Succeeded.");
            Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #4 - CDROM");
            break;
        // These types are a definite answer that waiting would not change, so the loop ends
        // without a retry.
        case platform::DriveType::Removable:
        case platform::DriveType::Fixed:
        case platform::DriveType::Remote:
        case platform::DriveType::RamDisk:
            Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #3 - wrong drive type");
            result = false;
            AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Error"),
                                    TranslateTextQ("This application can only run if is launched from the "
                                                   "CD-ROM partition of the USB device."),
                                    true, AppUtil::MbOk, 1);
            *errorShown = true;
            break;
        case platform::DriveType::Unknown:
            SetSubText(progress, "The drive type cannot be determined.");
            Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #5 - Unknown drive type, repeating");
            repeat = true;
            break;
        case platform::DriveType::NoRootDir:
            SetSubText(progress, "The root path is invalid.");
            Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #5 - DRIVE_NO_ROOT_DIR, repeating");
            repeat = true;
            break;
        default:
            SetSubText(progress, "Unrecognized drive type.");
            Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #5 - Unrecognized drive type, repeating");
            repeat = true;
            break;
        }
        Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #6");
        if (!repeat)
            break;
        if (!TimedOut(start, kCdCheckTimeoutMs, progress, true))
        {
            // Much shorter than the pause of the other loops: a round here is just a volume
            // lookup, not a refresh of the device list.
            platform::Clock::instance().sleepMs(kDriveTypePauseMs);
            continue;
        }
        Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #7");
        const int answer = AppUtil::ShowMessageBox(
            nullptr, TranslateTextQ("Error"),
            TranslateTextQ(
                "The application failed to determine if letter %1 belongs to a CD-ROM drive.\nPlease make "
                "sure that this drive letter is still available, and then restart the application.")
                .arg(letterText + QStringLiteral(":")),
            true, AppUtil::MbRetry | AppUtil::MbAbort, 4);
        if (answer == AppUtil::MbRetry)
        {
            Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #8 - recurse");
            // The new call takes its own start time, so Retry grants the full waiting time again.
            // It gets the same `errorShown`, so an abort inside it also reaches DoInitUsb2.
            result = AssureLaunchedFromCD(launchPath, progress, errorShown);
            // The inner check said everything already.
            return result;
        }
        Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #9");
        result = false;
        *errorShown = true;
        break;
    }
    Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #10");
    Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #11");
    ClearTexts(progress);
    if (!result)
        Log(L"App.AssureLaunchedFromCD - error, wrong drive type 0x%X for: %s", static_cast<unsigned>(type),
            std::wstring(1, letter));
    Log(L"Indent=3.1 App.AssureLaunchedFromCD checkpoint #12. Done. %d", result ? 1 : 0);
    return result;
}

// Repeats enumeration, optional selection and letter count until all succeed in the same round or
// the time is up. `letter` matters only with `select`; without it the watcher's current selection
// is counted.
bool CTovarelBastynManagerApp::WaitForTwoDriveLetters(wchar_t letter, IProgressDlg* progress, bool select)
{
    Log(L"Indent=3.2 App.WaitForTwoDriveLetters checkpoint #1");
    platform::Clock& clock = platform::Clock::instance();
    const std::uint64_t start = clock.nowMs();
    bool ok = false;
    for (;;)
    {
        Log(L"Indent=3.2 App.WaitForTwoDriveLetters checkpoint #2");
        ok = UsbEnumeration(progress);
        Log(L"Indent=3.2 App.WaitForTwoDriveLetters->UsbEnumeration bRet=%d", ok ? 1 : 0);
        if (ok)
        {
            Log(L"Indent=3.2 App.WaitForTwoDriveLetters checkpoint #3. Enumeration succeeded.");
            SetText(progress, "USB enumeration succeeded.");
            if (select)
            {
                // Done anew in each round, after the list was refreshed, since the drive may be
                // missing from one list and present in the next.
                ok = driveWatcher_->SelectDevice(letter);
                Log(L"Indent=3.2 App.WaitForTwoDriveLetters->SetActiveDevice bRet=%d", ok ? 1 : 0);
            }
            if (ok)
            {
                wchar_t letters[50] = {};
                const unsigned count = driveWatcher_->GetSelectedDeviceLetters(letters, 50);
                Log(L"Indent=3.2 App.WaitForTwoDriveLetters nLetters=%d", static_cast<int>(count));
                // Any other count is treated as a drive whose letters are still settling, and the
                // round is repeated.
                ok = count == 2 || count == 3;
                if (!ok)
                    SetSubText(progress, "Device is not ready yet");
            }
            else
            {
                Log(L"Indent=3.2 App.WaitForTwoDriveLetters checkpoint #4. device not found in enum.");
                SetSubText(progress, "Device was not found in enumeration.");
            }
        }
        else
        {
            SetText(progress, "USB enumeration unfinished.");
            Log(L"Indent=3.2 App.WaitForTwoDriveLetters checkpoint #5. UsbEnumeration FAILED.");
        }
        Log(L"Indent=3.2 App.WaitForTwoDriveLetters checkpoint #6. %d", ok ? 1 : 0);
        if (ok)
            break;
        bool timedOut = false;
        // The time is checked before each of the two pauses. At 119.5 seconds the first check
        // still sleeps, and the second, at about 120.5, ends the wait.
        for (int pause = 0; pause < 2 && !timedOut; ++pause)
        {
            if (TimedOut(start, kLettersTimeoutSeconds * 1000ull, progress, false))
            {
                Log(L"App.WaitForTwoDriveLetters - %d timeout elapsed while waiting for 2 drive letters to "
                    L"become "
                    L"available.",
                    static_cast<int>(kLettersTimeoutSeconds));
                timedOut = true;
            }
            else
            {
                clock.sleepMs(kRetryPauseMs);
            }
        }
        if (timedOut)
            break;
        Log(L"Indent=3.2 App.WaitForTwoDriveLetters checkpoint #7");
    }
    Log(L"Indent=3.2 App.WaitForTwoDriveLetters checkpoint #8");
    ClearTexts(progress);
    Log(L"Indent=3.2 App.WaitForTwoDriveLetters checkpoint #9. Done. %d", ok ? 1 : 0);
    return ok;
}

// Asks the watcher to refresh its list until that works or the time is up. On success the status
// text is left standing for the caller, which clears it when its own wait ends.
bool CTovarelBastynManagerApp::UsbEnumeration(IProgressDlg* progress)
{
    Log(L"Indent=3.2.1 App.UsbEnumeration checkpoint #1");
    SetText(progress, "Enumerating USB devices...");
    platform::Clock& clock = platform::Clock::instance();
    const std::uint64_t start = clock.nowMs();
    const std::uint64_t timeoutMs = kLettersTimeoutSeconds * 1000ull;
    bool result = false;
    while (clock.nowMs() - start < timeoutMs)
    {
        SetSubText(progress, "Refreshing USB device list...");
        if (driveWatcher_->Refresh(true, nullptr))
        {
            Log(L"Indent=3.2.1 App.UsbEnumeration checkpoint #2 - SUCCEEDED");
            if (progress)
                progress->SetStatusText(TranslateText("Succeeded.").c_str());
            result = true;
            break;
        }
        Log(L"Indent=3.2.1 App.UsbEnumeration checkpoint #3, failed, retrying");
        SetSubText(progress, "Waiting for Windows hardware changes...");
        for (int pause = 0; pause < 2; ++pause)
        {
            // Leaves just the pauses; the condition of the outer loop then finds the time used up
            // and ends it.
            if (TimedOut(start, timeoutMs, progress, true))
                break;
            clock.sleepMs(kRetryPauseMs);
        }
    }
    Log(L"Indent=3.2.1 App.UsbEnumeration checkpoint #4. Done. %d", result ? 1 : 0);
    return result;
}

// Only the secure partition's letter counts. Its return starts the settle time again, so a removal
// right after it can be ignored.
void CTovarelBastynManagerApp::DeviceArrived(DEVICEHANDLE hDeviceHandle)
{
    if (hDeviceHandle == deviceLetter_)
        arrivalTick_ = static_cast<std::uint32_t>(platform::Clock::instance().nowMs());
}

// False refuses the removal, and that happens only for the secure partition. Both letters are
// raised to upper case first, so the macro "F:" and a handle of 'f' both give 0x46 and match.
bool CTovarelBastynManagerApp::DeviceQueryRemove(DEVICEHANDLE hDeviceHandle)
{
    const std::wstring document = GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER");
    if (document.empty())
        return true;
    return (static_cast<DEVICEHANDLE>(document[0]) & ~0x20u) != (hDeviceHandle & ~0x20u);
}

// A change needs no action; the handlers around it deal with arrival and removal.
void CTovarelBastynManagerApp::DeviceChanged(DEVICEHANDLE) {}

void CTovarelBastynManagerApp::DeviceRemoved(DEVICEHANDLE hDeviceHandle)
{
    // The application going: nothing left to follow.
    if (!driveWatcher_ || !partitionSession_ || hDeviceHandle != deviceLetter_)
        return;
    const std::uint32_t now = static_cast<std::uint32_t>(platform::Clock::instance().nowMs());
    // The unsigned difference stays right when the 32-bit clock wraps: arrival at 0xFFFFF000 and
    // removal at 0x00001000 give 0x2000, or 8192 ms, which is below 15000. A tick of 0 means that
    // no arrival is known.
    if (arrivalTick_ != 0 && !DeviceWrapper::Instance()->IsAdminUser() && now - arrivalTick_ < kSettleMs)
    {
        // An ignored removal starts the time again: with an arrival at 0 s, removals at 10 s and
        // 20 s are both ignored, as the second comes 10 s after the first.
        arrivalTick_ = now;
        Log(L"App::DeviceRemoved - the drive's letter went right after it arrived: ignored");
        return;
    }
    // A lock of the drive's own (a password change by the server) takes the
    // secure partition away while the drive stays: no unplug.
    if (FollowDriveOnRemoval(hDeviceHandle))
        return;
    // The session must learn of the removal before its state is read for the warning below.
    partitionSession_->MarkDeviceRemoved();
    if (mainFrame_)
        mainFrame_->HideTrayIcon();
    // Set before the background tasks are stopped, so that whatever looks at the flag meanwhile
    // already sees the program ending.
    closing_ = true;
    if (mainFrame_)
        mainFrame_->StopBackgroundTasks();
    if (partitionSession_->GetState() == SecurePartitionSession::DeviceGone && !improperDisconnectSuppressed_)
        AppUtil::ShowMessageBox(
            nullptr, TranslateTextQ("Attention!"),
            TranslateTextQ("Please close the application before unplugging by using the Unmount "
                           "Tovarel Bastyn HDD option in the system tray.\nOtherwise you risk "
                           "data loss or corruption."),
            !suppressPopups_, AppUtil::MbOk, 2);
    // Requested after the warning, so the box is not caught up in the ending of the event loop.
    QCoreApplication::quit();
}
