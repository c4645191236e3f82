// Unlocking and locking the secure partition behind the progress dialog, and
// the long partition jobs: first-use format, the two erase jobs and the
// saving of new passwords.
#include "AppFunctions.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "device/DeviceWrapper.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/GuiHandOver.h"
#include "ui/NewProgressDlg.h"
#include "ui/StepsGenerator.h"

#include "platform/SystemErrors.h"
#include "platform/VolumeControl.h"
#include "platform/Volumes.h"

#include <QThread>

#include <functional>

namespace
{

constexpr HRESULT E_WRITE_PROTECTED = static_cast<HRESULT>(0x80040312u);
// Result of DoEraseJob when at least one property could not be deleted.
constexpr HRESULT E_DELETE_PROPERTY = static_cast<HRESULT>(0x8004030Eu);
// The status code of a device reset for which DoEraseJob offers the user a retry.
constexpr int kWriteProtectStatus = 28;
constexpr int kCriticalIcon = 3;
constexpr const char* kManagerTitle = "Tovarel Bastyn HDD Manager";

template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

// One job behind the progress dialog: the body gets the dialog to report to.
struct ProgressJob
{
    std::function<HRESULT(NewProgressDlg*)> body;
    NewProgressDlg* dialog = nullptr;
};

// Adapts the plain function pointer that StepsGenerator::Run takes to the stored body; argument
// must point to a ProgressJob.
int ProgressJobProc(void* argument)
{
    auto* job = static_cast<ProgressJob*>(argument);
    return job->body(job->dialog);
}

// Common frame for the partition jobs: it starts the body, shows the dialog until it closes, and
// returns the result held by the dialog. The caller is blocked for the whole time, so a body may
// capture the application object and its arguments without further care for their lifetime.
HRESULT RunProgressJob(LanguageManager* languageManager, QWidget* parent, const QString& title,
                       const QString& subText, unsigned steps, const QString& jobName,
                       std::function<HRESULT(NewProgressDlg*)> body)
{
    StepsGenerator generator(steps);
    NewProgressDlg dialog(languageManager, parent);
    dialog.SetTitle(title);
    if (!subText.isEmpty())
        dialog.SetSubText(subText);
    generator.SetEstimatedSteps(steps);
    ProgressJob job{std::move(body), &dialog};
    WorkerThread* counter = generator.Run(&ProgressJobProc, &job, &dialog, jobName);
    dialog.Exec();
    if (counter)
    {
        // The thread has to end before it is deleted, and before this function returns and takes
        // the job, the dialog and the generator with it.
        GuiHandOver::WaitForThread(counter);
        delete counter;
    }
    return dialog.GetResult();
}

// A missing status gives 0, which differs from kWriteProtectStatus, so a reset without a status is
// reported as a plain failure and not as write protection.
int StatusCode(const DWStatusPtr& status)
{
    return status ? status->GetCode() : 0;
}

// "0, 1, 73-75" as the sorted list of its numbers.
std::vector<int> IndexSet(std::initializer_list<std::pair<int, int>> ranges)
{
    // Both ends of a range are included: {73, 75} adds 73, 74 and 75, and {41, 41} adds just 41.
    // Nothing is sorted or checked for duplicates here, so the callers must list their ranges in
    // ascending order without overlap.
    std::vector<int> set;
    for (const auto& range : ranges)
        for (int index = range.first; index <= range.second; ++index)
            set.push_back(index);
    return set;
}

} // namespace

// Gives the secure drive as a capital letter and a colon, or an empty string if the macro is empty
// or does not begin with an ASCII letter.
std::string CTovarelBastynManagerApp::SecureDriveText() const
{
    const std::wstring letter = GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER");
    if (letter.empty())
        return std::string();
    const wchar_t c = letter[0];
    const bool isLetter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
    if (!isLetter)
        return std::string();
    // Clearing bit 0x20 turns a small ASCII letter into its capital: 'e' is 0x65 and becomes 0x45,
    // 'E'. Other characters would be altered into something else, hence the letter test above.
    return std::string(1, static_cast<char>(c & ~0x20)) + ":";
}

// Every mode but CP_LOGIN counts as unmounting for the text shown. The work itself is done by
// DoChangePartitions, whose HRESULT is the body's return value.
HRESULT CTovarelBastynManagerApp::ChangePartitions(int mode, QWidget* parent)
{
    const QString subText = mode == CP_LOGIN ? TranslateTextQ("Mounting secure partition...")
                                             : TranslateTextQ("Unmounting secure partition...");
    return RunProgressJob(languageManager_, parent, TranslateTextQ("Switching partitions..."), subText, 1000,
                          QStringLiteral("_DoChangePartitions_thread"),
                          [this, mode](NewProgressDlg*) { return DoChangePartitions(mode); });
}

HRESULT CTovarelBastynManagerApp::DoChangePartitions(int mode)
{
    if (mode == CP_LOGIN)
        return partitionSession_->Login().GetHResult();

    // What the host still caches for the volume must reach it while the
    // drive still takes writes: after the lock it would be lost.
    const std::string drive = SecureDriveText();
    // A session that is not unlocked has nothing to flush. A failed flush is only logged, so it
    // cannot keep the drive from being locked.
    if (!drive.empty() && partitionSession_->GetState() == SecurePartitionSession::Unlocked)
        if (!platform::VolumeControl::instance().flush(drive))
            Log(L"CTovarelBastynManagerApp::DoChangePartitions - flush of the secure volume failed: %d",
                static_cast<int>(platform::lastError()));

    const DWResult result =
        mode == CP_FORCE_LOGOUT ? partitionSession_->ForceLogout() : partitionSession_->Logout();
    if (result.Succeeded())
    {
        // Both steps depend on a lock that worked. After a failed one the volume is not ejected
        // and the flag keeps the false written at login, so the caller can still try
        // CP_FORCE_LOGOUT.
        EjectSecureVolume();
        SetClosedGracefully(true);
    }
    return result.GetHResult();
}

HRESULT CTovarelBastynManagerApp::FormatSecurePartition(int /*mode*/)
{
    return RunProgressJob(languageManager_, nullptr, TranslateTextQ(kManagerTitle), QString(), 100,
                          QStringLiteral("_FormatSecurePartition_thread"),
                          [this](NewProgressDlg* dialog) { return Do_FormatSecurePartition(dialog); });
}

// Returns S_OK only if the format command ran and ended with exit code 0. A failed check of the
// drive, a command that did not run and a non-zero exit code all give E_FAIL; the log tells them
// apart. progress may be null.
HRESULT CTovarelBastynManagerApp::Do_FormatSecurePartition(IProgressDlg* progress)
{
    if (progress)
        progress->SetText(TranslateText("Configuring your device ...").c_str());
    Log(L"CTovarelBastynManagerApp::Do_FormatSecurePartition - formatting secure partition begin.");

    // Only the active drive's secure partition, and only while it is mounted:
    // a stale or missing letter must never format some other volume.
    HRESULT result = S_OK;
    const std::string drive = SecureDriveText();
    // Four bytes hold a text such as "E:" with its terminator; the length variable tells the
    // device call how much room there is.
    char secure[4] = {};
    int secureLength = sizeof(secure);
    DWStatusPtr mountPoint = DeviceWrapper::Instance()->GetSecurityMountPoint(secure, &secureLength);
    // The letter from the macro must match the mount point reported by the device, and the test
    // after it requires that the host really has that drive mounted.
    const bool activeDrive = mountPoint && mountPoint->IsOk() && !drive.empty() && drive == secure;
    if (!activeDrive || platform::Volumes::instance().hostPath(drive).empty())
    {
        Log(L"CTovarelBastynManagerApp::Do_FormatSecurePartition - no mounted secure partition at %s",
            QString::fromStdString(drive).toStdWString());
        result = E_FAIL;
    }
    else
    {
        // The format command takes its answers as arguments: nothing to
        // confirm and no shell in between.
        int exitCode = 0;
        // Asks for a quick format, with a forced dismount first, to exFAT with the volume label
        // SecureUSB.
        if (!platform::VolumeControl::instance().runFormatCommand(
                {"/q", "/x", "/FS:exFAT", "/V:SecureUSB", drive}, exitCode))
        {
            Log(L"CTovarelBastynManagerApp::Do_FormatSecurePartition - format process failed: %d",
                static_cast<int>(platform::lastError()));
            result = E_FAIL;
        }
        else if (exitCode != 0)
        {
            Log(L"CTovarelBastynManagerApp::Do_FormatSecurePartition - format ended with exit code %d",
                exitCode);
            result = E_FAIL;
        }
    }
    Log(L"CTovarelBastynManagerApp::Do_FormatSecurePartition - formatting secure partition end.");
    return result;
}

const std::vector<int>& CTovarelBastynManagerApp::DeleteAllInfoSet()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<int> set = IndexSet({{0, 1},
                                                  {41, 41},
                                                  {66, 66},
                                                  {73, 75},
                                                  {77, 77},
                                                  {81, 81},
                                                  {97, 97},
                                                  {105, 107},
                                                  {110, 110},
                                                  {124, 126},
                                                  {130, 136},
                                                  {138, 139},
                                                  {142, 143}});
    return set;
}

// Covers everything in DeleteAllInfoSet except 130, 131 and 136, and many more indexes besides. An
// index added to one set has to be considered for the other too.
const std::vector<int>& CTovarelBastynManagerApp::ResetForNewUserSet()
{
    static const std::vector<int> set = IndexSet({{0, 1},
                                                  {19, 43},
                                                  {46, 54},
                                                  {63, 66},
                                                  {70, 71},
                                                  {73, 75},
                                                  {77, 79},
                                                  {81, 81},
                                                  {97, 97},
                                                  {102, 102},
                                                  {105, 107},
                                                  {110, 115},
                                                  {124, 126},
                                                  {132, 135},
                                                  {138, 139},
                                                  {142, 143}});
    return set;
}

HRESULT CTovarelBastynManagerApp::DeleteAllInfo(QWidget* parent, bool configuring)
{
    return RunProgressJob(languageManager_, parent, TranslateTextQ(kManagerTitle), QString(), 1500,
                          QStringLiteral("_DeleteAllInfo_thread"),
                          [this, configuring](NewProgressDlg* dialog)
                          { return DoEraseJob(dialog, dialog, configuring, DeleteAllInfoSet()); });
}

HRESULT CTovarelBastynManagerApp::ResetForNewUser(bool configuring)
{
    return RunProgressJob(languageManager_, nullptr, TranslateTextQ(kManagerTitle), QString(), 500,
                          QStringLiteral("_ResetForNewUser_thread"),
                          [this, configuring](NewProgressDlg* dialog)
                          { return DoEraseJob(dialog, dialog, configuring, ResetForNewUserSet()); });
}

// Runs in a fixed order: set the marker, delete the properties, reset the device, lock it, store
// the new starting values, clear the marker. A failure skips the later steps, except that the lock
// and the return to the former flush mode take place in any case.
HRESULT CTovarelBastynManagerApp::DoEraseJob(IProgressDlg* progress, QWidget* dialog, bool configuring,
                                             const std::vector<int>& eraseSet)
{
    auto say = [progress](const char* text)
    {
        if (progress)
            progress->SetText(TranslateText(text).c_str());
    };
    say(configuring ? "Configuring your device ..." : "Deleting security parameters...");

    // The marker reaches the drive before anything else changes: an unplug
    // or crash during the reset must leave it behind, so that the next start
    // finishes the job.
    const bool autoFlush = propertyBag_.IsAutoFlush();
    HRESULT result = propertyBag_.SetBoolProperty(RESET_DEVICE_IN_PROGRESS, L"true");
    // With automatic flushing off, switching it on is what sends the marker out; with it on, the
    // write above was enough. It is then switched off so that the many deletions below are not
    // flushed one by one.
    if (SUCCEEDED(result) && !autoFlush)
        result = propertyBag_.SetAutoFlush(true);
    if (SUCCEEDED(result))
        result = propertyBag_.SetAutoFlush(false);
    if (FAILED(result))
        Log(L"CTovarelBastynManagerApp::DoEraseJob - the reset marker could not be written: 0x%08X",
            static_cast<std::uint32_t>(result));

    if (SUCCEEDED(result))
    {
        say(configuring ? "Configuring your device ..." : "Deleting Properties...");
        int type = 0;
        // Only the success of this read matters. If it fails, nothing has been deleted yet, and
        // the marker stays set.
        result = GetStoredPasswordType(&type);
    }
    if (SUCCEEDED(result))
    {
        for (int index : eraseSet)
        {
            bool owned = false;
            // Properties owned by TLX are kept, except the password retry counter, which is
            // deleted whoever owns it. If the owner cannot be determined, the deletion is tried.
            if (index != PASSWORD_RETRIES_COUNT && SUCCEEDED(propertyBag_.IsOwnerTLX(index, owned)) && owned)
                continue;
            if (!propertyBag_.DeleteProperty(index))
                result = E_DELETE_PROPERTY;
        }
    }
    if (SUCCEEDED(result))
    {
        for (;;)
        {
            DWStatusPtr reset = DeviceWrapper::Instance()->Reset();
            if (reset && reset->IsOk())
                break;
            // Only write protection can be put right by the user, so only then is a retry offered,
            // and not while configuring. Status 28 with configuring false asks; with configuring
            // true, or with any other failure, the job ends with E_FAIL.
            if (StatusCode(reset) != kWriteProtectStatus || configuring)
            {
                result = E_FAIL;
                break;
            }
            const int answer = AppUtil::ShowMessageBox(
                dialog, TranslateTextQ("Error"), QString::fromStdWString(GetErrorText(E_WRITE_PROTECTED)),
                true, AppUtil::MbRetry | AppUtil::MbCancel, kCriticalIcon);
            if (answer != AppUtil::MbRetry)
            {
                result = E_WRITE_PROTECTED;
                break;
            }
        }
    }
    DeviceWrapper::Instance()->ForceLogout();
    QThread::msleep(600);

    if (SUCCEEDED(result))
    {
        propertyBag_.SetEnumText(IS_PASS_SET, L"DEFAULT_PASS");
        result = propertyBag_.SetEnumText(MP_SOURCE, L"NONE");
        if (SUCCEEDED(result))
        {
            UpdateOssPanicModeDueDate();
            result = UpdateUserPasswordDueDate();
        }
        // The marker is cleared last. If a result checked before this is a failure, it stays
        // "true" and the next start takes the job up again.
        if (SUCCEEDED(result))
            result = propertyBag_.SetBoolProperty(RESET_DEVICE_IN_PROGRESS, L"false");
    }
    if (autoFlush)
    {
        const HRESULT flushed = propertyBag_.SetAutoFlush(true);
        // An earlier error takes precedence; a failed flush is returned only if everything before
        // it succeeded.
        if (SUCCEEDED(result) && FAILED(flushed))
            result = flushed;
    }
    // Written after a failure as well, so only the return code in the line tells whether the erase
    // worked.
    Log(L"CLoginDlg.DeleteAllInfo - all info deleted, return code: 0x%08X",
        static_cast<std::uint32_t>(result));
    return result;
}
