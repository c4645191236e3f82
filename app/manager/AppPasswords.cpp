// The password services: new passwords saved to the drive, the master
// password question, the change due date, and the hand-over of typed
// passwords into the application's buffers.
#include "AppFunctions.h"
#include "AppUtil.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "device/DeviceWrapper.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "ui/GuiHandOver.h"
#include "ui/NewProgressDlg.h"
#include "ui/StepsGenerator.h"

#include <QThread>

#include <ctime>

namespace
{

// Sets and changes the drive's passwords and keeps the stored password properties in step with
// them. Typed passwords enter through the setters, which fill loginPassword_, oldPassword_ and
// newPassword_; SaveSecurityParameters then runs DoSaveSecurityParameters on a worker thread
// behind a progress dialog, and that method reads those buffers. The buffers must therefore be
// filled before a save starts. A first setup uses the login password alone, while a later change
// needs the old and the new one and runs inside a partitionSession_ change bracket. A save that
// succeeds ends by renewing the date on which the password falls due.
constexpr std::int64_t kSecondsPerDay = 86400;
// Used only as the number shown in the log when PASSWORD_CHANGE_DAYS cannot be read; no due date
// is computed from it.
constexpr int kDefaultPasswordDays = 2555;
constexpr const wchar_t* kNeverDue = L"2037.01.01";

template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

// Brings a drive call's status into the same HRESULT form as the property writes, so that one
// `result` can carry both through a sequence of steps.
HRESULT ResultOf(DWStatusPtr status)
{
    return DWResult(status.release()).GetHResult();
}

const char* Bytes(const PasswordBuffer& buffer)
{
    return reinterpret_cast<const char*>(buffer.Data());
}

int Length(const PasswordBuffer& buffer)
{
    return static_cast<int>(buffer.Length());
}

// Lives on the stack of the save in SaveSecurityParameters and is handed to the worker by address,
// so it must outlive the thread.
struct SaveJob
{
    CTovarelBastynManagerApp* app;
    bool initialSetup;
};

// Plain function in the form the thread runner takes; it turns the untyped argument back into the
// job and returns the save's HRESULT as the thread's int.
int SaveJobProc(void* argument)
{
    auto* job = static_cast<SaveJob*>(argument);
    return job->app->DoSaveSecurityParameters(job->initialSetup);
}

// Moves a caller's block into one of the application's buffers; the block
// is wiped and emptied. The buffer itself handed in changes nothing.
void TakeOver(PasswordBuffer& target, PasswordBuffer* block)
{
    // Without the second test, a buffer passed as its own block would be cleared right after the
    // copy and lose its password. A null block leaves the target as it was.
    if (!block || block == &target)
        return;
    target.Set(block->Data(), block->Length());
    block->Clear();
}

} // namespace

// Runs `change` between the session's begin and end calls, and ends the bracket after a failed
// change too. With keepsLockState true and a result of S_OK the session is told true even if the
// host shows no partition yet; with a failed result it is told what IsSecurePartitionMounted
// answers. The caller gets the result of `change` unaltered.
HRESULT CTovarelBastynManagerApp::RunPasswordChange(const std::function<HRESULT()>& change,
                                                    bool keepsLockState)
{
    partitionSession_->BeginDriveChange();
    const HRESULT result = change();
    // The host may not have mounted the partition again yet when the drive
    // unlocked at the change's end; only a change that failed, or one that
    // may end in another state, is judged by what the host shows.
    partitionSession_->EndDriveChange((keepsLockState && SUCCEEDED(result)) || IsSecurePartitionMounted());
    return result;
}

HRESULT CTovarelBastynManagerApp::SaveSecurityParameters(QWidget* parent, bool initialSetup)
{
    const auto save = [this, parent, initialSetup]
    {
        StepsGenerator generator(100);
        NewProgressDlg dialog(languageManager_, parent);
        dialog.SetTitle(TranslateTextQ("Tovarel Bastyn HDD Manager"));
        dialog.SetText(TranslateTextQ("Saving security parameters..."));
        generator.SetEstimatedSteps(100);
        SaveJob job{this, initialSetup};
        WorkerThread* counter =
            generator.Run(&SaveJobProc, &job, &dialog, QStringLiteral("_DoSaveSecurityParameters_thread"));
        dialog.Exec();
        if (counter)
        {
            // The thread works with job, the dialog and the generator, all local to this lambda,
            // so it must have ended before they go out of scope. The dialog's result is read only
            // after this wait.
            GuiHandOver::WaitForThread(counter);
            delete counter;
        }
        return dialog.GetResult();
    };
    // The first passwords are set before any login and leave the drive
    // locked: the session holds nothing then.
    return initialSetup ? save() : RunPasswordChange(save, true);
}

// Runs on the worker thread. The first setup chooses its drive calls by the stored password type
// and by MP_SOURCE; a later change passes the old and new password to the drive. `result` carries
// the outcome from step to step, and the stored properties that describe the passwords are written
// after the drive calls they describe.
HRESULT CTovarelBastynManagerApp::DoSaveSecurityParameters(bool initialSetup)
{
    DeviceWrapper* device = DeviceWrapper::Instance();
    HRESULT result = S_OK;
    std::wstring mpSource;
    auto readMpSource = [this, &mpSource]
    {
        // Cleared first so that a failed read leaves an empty source and not the text of an
        // earlier read.
        mpSource.clear();
        propertyBag_.GetStringProperty(MP_SOURCE, mpSource);
        Log(L"CTovarelBastynManagerApp::DoSaveSecurityParameters PropertyBag.App::MP_SOURCE = %s", mpSource);
    };

    if (initialSetup)
    {
        int type = 0;
        result = GetStoredPasswordType(&type);
        // Type 4 is taken back to a default state first: the drive is reset, IS_PASS_SET is
        // rewritten to match, and the type is read again so that the branches below act on the new
        // state. A source of "TLX" gives MASTER_AND_DEFAULT, any other source DEFAULT_PASS.
        if (SUCCEEDED(result) && type == 4)
        {
            device->Reset();
            readMpSource();
            propertyBag_.SetStringProperty(IS_PASS_SET,
                                           mpSource == L"TLX" ? L"MASTER_AND_DEFAULT" : L"DEFAULT_PASS");
            result = GetStoredPasswordType(&type);
        }
        if (SUCCEEDED(result))
        {
            if (type == 0)
            {
                readMpSource();
                if (mpSource == L"TRMC")
                {
                    result =
                        ResultOf(device->SetMasterPassword(Bytes(loginPassword_), Length(loginPassword_)));
                    if (SUCCEEDED(result))
                        result = propertyBag_.SetStringProperty(MP_SOURCE, L"USER");
                }
                result = ResultOf(device->SetPassword(Bytes(loginPassword_), Length(loginPassword_)));
                // A drive that refuses the password is reset, recorded as DEFAULT_PASS and given
                // type 1, which sends it through the next block. If the password was accepted, the
                // type stays 0 and that block is skipped.
                if (FAILED(result))
                {
                    result = ResultOf(device->Reset());
                    QThread::msleep(200);
                    if (SUCCEEDED(result))
                    {
                        result = propertyBag_.SetStringProperty(IS_PASS_SET, L"DEFAULT_PASS");
                        type = 1;
                    }
                }
            }
            if (SUCCEEDED(result) && (type == 1 || type == 3))
            {
                readMpSource();
                std::wstring ossEnabled;
                propertyBag_.GetStringProperty(OSS_ENABLED, ossEnabled);
                Log(L"CTovarelBastynManagerApp::DoSaveSecurityParameters PropertyBag.App::OSS_ENABLED = %s",
                    ossEnabled);
                // The master password is left alone for "TRMC", and for "TLX" when OSS_ENABLED
                // reads exactly "false". With "TLX" and an OSS_ENABLED that is "true" or could not
                // be read, the condition holds and the master password is replaced, which costs
                // the data on the drive.
                if (!(mpSource == L"TRMC" || (mpSource == L"TLX" && ossEnabled == L"false")))
                {
                    Log(L"Sorry, but we need to reset the existing master password, all data is already lost "
                        L"and "
                        L"will be lost again.");
                    Log(L"Setting the MP, existing MP_SOURCE is: %s", mpSource);
                    result = ResultOf(
                        device->CleanAndSetMasterPassword(Bytes(loginPassword_), Length(loginPassword_)));
                    QThread::msleep(200);
                    if (SUCCEEDED(result))
                        result = propertyBag_.SetStringProperty(MP_SOURCE, L"USER");
                }
                if (SUCCEEDED(result))
                {
                    // An empty old password stands for the drive's factory user password.
                    result = ResultOf(
                        device->ChangePassword("", 0, Bytes(loginPassword_), Length(loginPassword_)));
                    // Logs out after the password is set, since the first setup is expected to
                    // leave the drive locked.
                    if (SUCCEEDED(result))
                        device->Logout(0);
                }
            }
            if (SUCCEEDED(result))
                result = propertyBag_.SetStringProperty(IS_PASS_SET, L"MASTER_AND_USER");
        }
        // Both due date updates come after IS_PASS_SET is written, because
        // UpdateUserPasswordDueDate chooses its date by the stored password type.
        if (SUCCEEDED(result))
            result = UpdateOssPanicModeDueDate();
    }
    else
    {
        readMpSource();
        if (mpSource == L"USER")
            result = ResultOf(device->ChangeMasterPassword(Bytes(oldPassword_), Length(oldPassword_),
                                                           Bytes(newPassword_), Length(newPassword_)));
        result = ResultOf(device->ChangePassword(Bytes(oldPassword_), Length(oldPassword_),
                                                 Bytes(newPassword_), Length(newPassword_)));
    }
    if (SUCCEEDED(result))
        result = UpdateUserPasswordDueDate();
    return result;
}

// Answers through its three outputs, which are reset first so that an early return leaves no old
// values in them. A type or source that was never stored is not an error: the method goes on and
// returns S_OK. Any other read failure is returned.
HRESULT CTovarelBastynManagerApp::HasMasterPassword(bool* has, int* storedType, std::wstring* mpSource)
{
    *has = false;
    *storedType = 0;
    mpSource->clear();
    const HRESULT typeRead = GetStoredPasswordType(storedType);
    if (FAILED(typeRead) && typeRead != E_PROP_NOT_SET)
        return typeRead;
    const HRESULT read = propertyBag_.GetStringProperty(MP_SOURCE, *mpSource);
    if (FAILED(read))
        mpSource->clear();
    Log(L"CTovarelBastynManagerApp::HasMasterPassword PropertyBag.App::MP_SOURCE = %s", *mpSource);
    // An empty source passes both text tests, so an unset MP_SOURCE with type 3 or 4 still reports
    // a master password. "USER" and "NONE" report false whatever the type is.
    if (*mpSource != L"USER" && *mpSource != L"NONE" && (*storedType == 3 || *storedType == 4))
    {
        Log(L"CTovarelBastynManagerApp.HasMasterPassword - A master password is set.");
        *has = true;
    }
    return SUCCEEDED(read) || read == E_PROP_NOT_SET ? S_OK : read;
}

// Writes the due date and clears the demand for a change at the next login. Auto-flush is switched
// off meanwhile, so that both properties reach the drive in one flush.
HRESULT CTovarelBastynManagerApp::UpdateUserPasswordDueDate()
{
    int type = 0;
    HRESULT result = GetStoredPasswordType(&type);
    const bool autoFlush = propertyBag_.IsAutoFlush();
    propertyBag_.SetAutoFlush(false);
    if (SUCCEEDED(result))
    {
        // Only types 2 and 4 get a date counted from today; every other type gets the fixed far
        // date below.
        if (type == 2 || type == 4)
        {
            int days = 0;
            const HRESULT read = propertyBag_.GetIntProperty(PASSWORD_CHANGE_DAYS, days);
            Log(L"CTovarelBastynManagerApp::UpdateUserPasswordDueDate PropertyBag.App::PASSWORD_CHANGE_DAYS "
                L"= %d",
                SUCCEEDED(read) ? days : kDefaultPasswordDays);
            // With the number of days known, the date is renewed. If the property was never set,
            // the due date stays as it is and only the next-login flag is cleared; any other read
            // failure is returned.
            if (SUCCEEDED(read))
            {
                // The product is formed in 64 bits: 90 days give 7,776,000 seconds, but 30,000
                // days give 2,592,000,000, more than a 32-bit int holds.
                const std::int64_t due = static_cast<std::int64_t>(std::time(nullptr)) +
                                         static_cast<std::int64_t>(days) * kSecondsPerDay;
                result = propertyBag_.SetStringProperty(PASSWORD_CHANGE_DUE_DATE, AppUtil::FormatDate(due));
                if (SUCCEEDED(result))
                    result = propertyBag_.SetBoolProperty(PASSWORD_CHANGE_NEXT_LOGIN, L"false");
            }
            else if (read == E_PROP_NOT_SET)
                result = propertyBag_.SetBoolProperty(PASSWORD_CHANGE_NEXT_LOGIN, L"false");
            else
                result = read;
        }
        else
        {
            result = propertyBag_.SetStringProperty(PASSWORD_CHANGE_DUE_DATE, kNeverDue);
            if (SUCCEEDED(result))
                result = propertyBag_.SetBoolProperty(PASSWORD_CHANGE_NEXT_LOGIN, L"false");
        }
    }
    // Runs after a failure too, so that auto-flush is not left off. It is switched on only if it
    // was on before, and a failed flush is reported only when the writes themselves succeeded.
    if (autoFlush)
    {
        const HRESULT flushed = propertyBag_.SetAutoFlush(true);
        if (SUCCEEDED(result) && FAILED(flushed))
            result = flushed;
    }
    return result;
}

HRESULT CTovarelBastynManagerApp::SetLoginPassword(PasswordBuffer* block)
{
    TakeOver(loginPassword_, block);
    return S_OK;
}

HRESULT CTovarelBastynManagerApp::SetOldPassword(PasswordBuffer* block)
{
    TakeOver(oldPassword_, block);
    return S_OK;
}

// Fills both buffers for a later change. The old password comes either from the caller's block or
// from the login password, which is copied here and not taken over, so loginPassword_ keeps its
// content.
HRESULT CTovarelBastynManagerApp::SetPasswordChange(bool useGivenOld, PasswordBuffer* oldBlock,
                                                    PasswordBuffer* newBlock)
{
    if (useGivenOld)
        TakeOver(oldPassword_, oldBlock);
    else
    {
        if (&oldPassword_ != &loginPassword_)
            oldPassword_.Set(loginPassword_.Data(), loginPassword_.Length());
        // The caller's old password is not needed in this case but is still wiped. The
        // application's own buffers are spared, since clearing one of them would lose a password
        // in use.
        if (oldBlock && oldBlock != &oldPassword_ && oldBlock != &loginPassword_ && oldBlock != &newPassword_)
            oldBlock->Clear();
    }
    TakeOver(newPassword_, newBlock);
    return S_OK;
}
