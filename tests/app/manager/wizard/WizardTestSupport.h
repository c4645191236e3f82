// The wizard's tests: the application object on a simulated drive, and a
// scripted stand-in for remote management and the password services that
// records its calls.
#pragma once

#include "ApplicationTestSupport.h"
#include "WizardServices.h"
#include "device/DeviceWrapper.h"

#include <QApplication>
#include <QTest>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tbmtest
{

// A test sets the public fields before an action and reads the recorded calls and arguments after
// it. Each queue of results is used up one entry per call. The record and the queues are locked,
// because EnrollToCloud may run on a thread other than the test's.
class FakeWizardServices : public WizardServices
{
public:
    bool corporate = false;
    bool hasOss = true;
    int ossStatus = 4;
    bool tlx = false;
    bool trmcMaster = false;
    std::deque<HRESULT> checkResults; // empty: S_OK
    std::deque<HRESULT> setOssResults;
    // Unlike the HRESULT queues, an empty one means failure, so a test must script each enrollment
    // that is to succeed.
    std::deque<bool> enrollResults;
    std::deque<HRESULT> saveResults;
    HRESULT deleteResult = S_OK;
    HRESULT loginResult = S_OK;
    // When set, a successful save changes the drive's user password from
    // `drivePassword` to the login password, as the secure-partition work does.
    bool saveToDrive = false;
    // Must be the drive's current password before the first save with saveToDrive set. Later saves
    // keep it up to date.
    std::string drivePassword;

    std::vector<std::string> calls;
    std::vector<std::uint8_t> loginPassword;
    std::vector<std::uint8_t> oldPassword;
    std::vector<std::uint8_t> changeOld;
    std::vector<std::uint8_t> changeNew;
    std::wstring enrolledId;
    // Starts as true, so that a test expecting false also fails when EnrollToCloud was not reached
    // at all.
    bool enrolledOnGuiThread = true;

    // This and the other plain yes-or-no queries leave no record, so a test can compare the list
    // of calls without knowing how often a page asks.
    bool IsOssInCorporateMode() override { return corporate; }
    bool HasOnlineSecurityServices() override { return hasOss; }
    int GetOssStatus() override
    {
        record("GetOssStatus");
        return ossStatus;
    }
    HRESULT CheckForReprovisionAction() override
    {
        record("CheckForReprovisionAction");
        return take(checkResults, S_OK);
    }
    HRESULT SetOssEnabled(bool enable, QWidget*) override
    {
        record(enable ? "SetOssEnabled(true)" : "SetOssEnabled(false)");
        return take(setOssResults, S_OK);
    }
    bool EnrollToCloud(const std::wstring& id) override
    {
        record("EnrollToCloud");
        // Taken only after record() has released the same mutex, which cannot be locked twice by
        // one thread. For that reason the queue is emptied here by hand and not through take(),
        // which would lock again.
        std::lock_guard<std::mutex> guard(mutex_);
        enrolledId = id;
        enrolledOnGuiThread = QThread::currentThread() == qApp->thread();
        if (enrollResults.empty())
            return false;
        const bool result = enrollResults.front();
        enrollResults.pop_front();
        return result;
    }
    bool StartOSS(bool) override
    {
        record("StartOSS");
        return true;
    }
    void StopOSS() override { record("StopOSS"); }
    bool IssOssSetFromTLX() override { return tlx; }
    bool HasTrmcMasterPassword() override { return trmcMaster; }
    HRESULT SetLoginPassword(const std::vector<std::uint8_t>& password) override
    {
        record("SetLoginPassword");
        // A scripted failure leaves loginPassword and the real login buffer as they were; only the
        // call is recorded.
        if (FAILED(loginResult))
            return loginResult;
        loginPassword = password;
        // As the application does: the login buffer holds what was handed over.
        return WizardServices::SetLoginPassword(password);
    }
    HRESULT SetOldPassword(const std::vector<std::uint8_t>& password) override
    {
        record("SetOldPassword");
        oldPassword = password;
        return S_OK;
    }
    HRESULT SetPasswordChange(bool, const std::vector<std::uint8_t>& oldOne,
                              const std::vector<std::uint8_t>& newOne) override
    {
        record("SetPasswordChange");
        changeOld = oldOne;
        changeNew = newOne;
        return S_OK;
    }
    // The wizard's save (mode 1) sets the login password; a change (mode 0) the changed one.
    HRESULT SaveSecurityParameters(QWidget*, int mode) override
    {
        // The mode becomes part of the entry, for example "SaveSecurityParameters(1)", so a test
        // can tell a first save from a change.
        record("SaveSecurityParameters(" + std::to_string(mode) + ")");
        const HRESULT result = take(saveResults, S_OK);
        // A scripted failure ends here with the drive untouched, and so does a success when the
        // test did not ask for a change of the drive.
        if (FAILED(result) || !saveToDrive)
            return result;
        const std::vector<std::uint8_t>& chosen = mode == 0 ? changeNew : loginPassword;
        DWStatusPtr status = DeviceWrapper::Instance()->ChangePassword(
            drivePassword.data(), int(drivePassword.size()), reinterpret_cast<const char*>(chosen.data()),
            int(chosen.size()));
        if (!status || !status->IsOk())
        {
            // Fails the test directly, because a page might handle the E_FAIL below like any other
            // and hide that the drive had a different password than expected.
            ADD_FAILURE() << "the drive refused the change: "
                          << (status ? status->GetMessageText() : "no status");
            return E_FAIL;
        }
        // The next change has to give the drive this password as the old one.
        drivePassword.assign(chosen.begin(), chosen.end());
        return S_OK;
    }
    HRESULT DeleteAllInfo(QWidget*, int mode) override
    {
        record("DeleteAllInfo(" + std::to_string(mode) + ")");
        return deleteResult;
    }

    // Counts entries that match the whole text, so a call recorded with an argument must be asked
    // for with it, as in "SetOssEnabled(true)".
    int count(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return int(std::count(calls.begin(), calls.end(), call));
    }

private:
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        calls.push_back(call);
    }
    // Hands out the scripted results in order and the fallback once they are used up: {E_FAIL}
    // gives E_FAIL for the first call and the fallback from the second on.
    template <typename T> T take(std::deque<T>& queue, T fallback)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (queue.empty())
            return fallback;
        const T value = queue.front();
        queue.pop_front();
        return value;
    }
    std::mutex mutex_;
};

class WizardFixture : public ApplicationFixture<>
{
protected:
    void SetUp() override
    {
        ApplicationFixture<>::SetUp();
        // Install hands back the services that were in place, which TearDown needs to restore
        // them, so that the fake does not stay installed for the next test.
        previous = WizardServices::Install(fake);
    }
    void TearDown() override
    {
        WizardServices::Install(previous);
        ApplicationFixture<>::TearDown();
    }

    // The application with its store open on a factory drive.
    void makeAppWithDrive()
    {
        makeApp();
        openDrive();
    }

    // Needs makeAppWithDrive() first: it goes through the application object to the store that was
    // opened there.
    PropertyBagHddV2& bag() { return *app->GetPropertyBag(); }

    // Exists as soon as the fixture does, so a test can script it before the application or a page
    // is made.
    std::shared_ptr<FakeWizardServices> fake = std::make_shared<FakeWizardServices>();
    std::shared_ptr<WizardServices> previous;
};

// The texts of the boxes answered since the last call.
inline std::vector<std::string> answeredTexts()
{
    std::vector<std::string> texts;
    // Taking the requests empties the list, so each check sees only its own boxes. The texts come
    // out as UTF-8.
    for (const MessageBoxRequest& request : CMessageBoxDlg::TakeAnsweredRequests())
        texts.push_back(request.text.toStdString());
    return texts;
}

} // namespace tbmtest
