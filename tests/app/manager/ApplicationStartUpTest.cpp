// The start-up after the launcher stage on a simulated drive, with a double
// of remote management's worker and the wizard and login answered by the
// test: its roads and where each one ends.
#include "AppFunctions.h"
#include "ApplicationTestSupport.h"
#include "CMainFrame.h"
#include "CaseName.h"
#include "StartUpTestSupport.h"
#include "SysTray.h"
#include "device/PropertyIndex.h"
#include "device/UsbAdapterLightPrivate.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/SplashScreen.h"

#include "platform/Processes.h"
#include "platform/ServiceRegistry.h"
#include "platform/SystemErrors.h"

#include "sim/Drive.h"
#include "sim/Host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using namespace tbmtest;

// SetUp plugs this one drive in, and the tests use the same serial to ask for its state, cut off a
// save or unplug it. Reusing it is possible because each test has its own simulated world.
constexpr const char* kSerial = "TBSTARTUP001";

// The application with the wizard and the login answered by the test.
class StartUpApp : public CTovarelBastynManagerApp
{
public:
    using CTovarelBastynManagerApp::CTovarelBastynManagerApp;

    // Stores nothing on the drive: a completed wizard is only the answer true, so the login that
    // follows still uses the factory password.
    bool RunSetupWizard() override
    {
        ++wizardRuns;
        return wizardCompletes;
    }
    // The order inside is fixed: count the call, run the test's hook, stop if asked, then do a
    // real login on the simulated drive. A login that was stopped or failed is therefore still
    // counted.
    bool RunLogin() override
    {
        ++logins;
        // Runs before the password is set and the partitions change, so a test can alter the world
        // in the middle of the login.
        if (duringLogin)
            duringLogin(*this);
        // The application sees this as a login that did not succeed, and the partitions stay as
        // they were.
        if (stopAtLogin)
            return false;
        const char* password = DeviceDefaults::kDefaultUserPassword;
        // The password has to be in place before ChangePartitions, which gets none as an argument.
        // The length leaves out the terminating zero.
        GetLoginPassword().Set(password, std::strlen(password));
        return SUCCEEDED(ChangePartitions(CP_LOGIN, nullptr));
    }

    bool wizardCompletes = true;
    // The road up to the login is what the test looks at: it ends there.
    bool stopAtLogin = false;
    int wizardRuns = 0;
    int logins = 0;
    std::function<void(StartUpApp&)> duringLogin;
};

// The host's process list with the device-control agent in it.
class ProcessesWithAgent : public platform::Processes
{
public:
    // Shares ownership of the wrapped service, which keeps it alive while this double stands in
    // its place.
    explicit ProcessesWithAgent(std::shared_ptr<platform::Processes> real) : real_(std::move(real)) {}
    bool startWaited(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& folder, int& exitCode) override
    {
        return real_->startWaited(program, arguments, folder, exitCode);
    }
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder, std::int64_t* pid) override
    {
        return real_->startDetached(program, arguments, folder, pid);
    }
    std::vector<platform::ProcessInfo> list() override
    {
        auto processes = real_->list();
        // Only the listing is changed. No process with this id is started; the other calls go to
        // the real service.
        processes.push_back({4242, "TRMC-Notifier"});
        return processes;
    }
    std::int64_t currentPid() override { return real_->currentPid(); }

private:
    std::shared_ptr<platform::Processes> real_;
};

// Answers every name with the same flag and keeps the names in the order asked, so a test can
// check which service was looked for and how often.
class Services : public platform::ServiceRegistry
{
public:
    bool isInstalled(const std::string& name) override
    {
        asked.push_back(name);
        // A caller that reads the last error after a refusal finds "not found", not a leftover
        // from some earlier call.
        if (!installed)
            platform::setLastError(platform::error::kNotFound);
        return installed;
    }
    bool installed = false;
    std::vector<std::string> asked;
};

// Borrows the current process service. install hands back the one it replaces, so installing null
// yields the current service and the second call puts it back. instance() is called first, its
// result unused, so that there is a service to take out.
std::shared_ptr<platform::Processes> machineProcesses()
{
    platform::Processes::instance();
    auto service = platform::Processes::install(nullptr);
    platform::Processes::install(service);
    return service;
}

// A test first writes settings with store(), which loads and unloads the device library, and then
// runs start(), where the application opens the drive by itself. Tests that must set up the
// application between its making and StartUp do the steps of start() by hand.
class StartUpTest : public ApplicationFixture<StartUpApp>
{
protected:
    void SetUp() override
    {
        ApplicationFixture<StartUpApp>::SetUp();
        // The test's own reference on the adapter; TearDown gives it back together with any that a
        // start-up left behind.
        UsbAdapterLightPrivate::AddRef();
        ASSERT_TRUE(world.addDriveWithLetters(kSerial));
    }
    void TearDown() override
    {
        // The application and the device library go first, while the adapter is still referenced.
        ApplicationFixture<StartUpApp>::TearDown();
        // Release returns what remains, so with three references it gives 2, 1 and 0, and the loop
        // ends after the third call. The next test then starts from a count of zero.
        while (UsbAdapterLightPrivate::Release() > 0)
        {
        }
    }
    // The drive's settings before the run, written through a store of the test's own.
    void store(const std::function<void(PropertyBagHddV2&)>& write)
    {
        const std::wstring folder = QString::fromUtf8(TBM_BIN_DIR).toStdWString();
        ASSERT_TRUE(DeviceWrapper::Instance()->Initialize(folder.c_str(), nullptr));
        {
            // The inner scope destroys the bag before Unload takes away the library it was
            // initialised on.
            PropertyBagHddV2 bag;
            ASSERT_EQ(bag.Init(DeviceWrapper::Instance(), nullptr), S_OK);
            // The factory password the test logs in with meets the drive's rules.
            for (int rule : {PASSWORD_MIN_LENGTH, PASSWORD_MIN_CAPITAL_LETTERS, PASSWORD_MIN_NUMERALS})
                bag.SetIntProperty(rule, 0);
            // The antivirus has its own tests; here it stays off.
            bag.SetStringProperty(ANTIVIRUS_STATUS, L"false");
            // The test's settings come last, so they can replace the defaults above.
            write(bag);
        }
        // The application must find the library unloaded, as StartUp loads it by itself.
        DeviceWrapper::Instance()->Unload();
    }
    bool start()
    {
        makeApp({QStringLiteral("-l=\"D:\"")});
        // The worker has to be in place before StartUp calls on it. It belongs to the fixture, and
        // TearDown destroys the application before the fixture's members go.
        app->SetStartupRemote(&worker);
        // Set before StartUp, not after: a start-up that fails half way may have loaded the
        // library, and destroyApp unloads it only when this is true.
        bound = true;
        return app->StartUp();
    }
    // Compares the whole recorded text, arguments included: "InitOSS" does not match "InitOSS
    // first".
    bool has(const std::string& call) const
    {
        return std::find(worker.calls.begin(), worker.calls.end(), call) != worker.calls.end();
    }
    // Empties the list of boxes as it reads it, so a second call gives only boxes raised since the
    // first.
    QStringList boxTexts()
    {
        QStringList texts;
        for (const MessageBoxRequest& request : CMessageBoxDlg::TakeAnsweredRequests())
            texts << request.text;
        return texts;
    }

    WorkerDouble worker;
};

TEST_F(StartUpTest, AReturningUserLogsInAndGetsTheTrayWithoutTheWizard)
{
    store([](PropertyBagHddV2& bag) { bag.SetEnumText(IS_PASS_SET, L"USER_PASS"); });
    // The box texts are collected only when the assertion fails, and then show why the start-up
    // stopped.
    ASSERT_TRUE(start()) << boxTexts().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(app->wizardRuns, 0);
    EXPECT_EQ(app->logins, 1);
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(app->GetMainFrame()->GetSysTray()->IsShown());
    EXPECT_TRUE(sim::drive::status(kSerial)->unlocked);
    // The exact list also fixes the order and shows that none of the first-run calls was made.
    EXPECT_EQ(worker.calls, (std::vector<std::string>{"InitOSS", "StartOSS", "SendAllSettingsToServer"}));
    EXPECT_EQ(app->GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER"), L"E:");
    EXPECT_FALSE(SplashScreen::Instance()->IsShown());
}

TEST_F(StartUpTest, TheWelcomeQuestionDecidesBetweenTheWizardAndTheLogin)
{
    // Both answers run in one test on the same drive, so each round stores its two settings afresh
    // and makes a new application.
    for (const int answer : {AppUtil::MbNo, AppUtil::MbYes})
    {
        store(
            [](PropertyBagHddV2& bag)
            {
                bag.SetEnumText(IS_PASS_SET, L"NO_PASS");
                bag.SetEnumText(MP_SOURCE, L"USER");
            });
        CMessageBoxDlg::SetNextAnswer(answer);
        ASSERT_TRUE(start());
        // Only the first box has to be the welcome question; later ones are allowed.
        const auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Welcome to your Tovarel drive.")));
        EXPECT_EQ(boxes[0].labelMode, 3);
        EXPECT_EQ(app->wizardRuns, answer == AppUtil::MbYes ? 1 : 0);
        EXPECT_EQ(has("InitOSS first"), answer == AppUtil::MbYes);
        // The library has to be unloaded before the next round's store() initialises it again,
        // which happens here through destroyApp.
        destroyApp();
        // The worker outlives the application, so the calls of the first round would otherwise be
        // counted in the second.
        worker.calls.clear();
    }
}

// Nothing is stored, so the drive is in its factory state and the start-up takes the wizard's
// road. The refusal has to end it before the login and before a window exists.
TEST_F(StartUpTest, AWizardThatDidNotCompleteEndsTheStartUp)
{
    makeApp({QStringLiteral("-l=\"D:\"")});
    // Has to be set between makeApp and StartUp, which is why start() is not used here.
    app->wizardCompletes = false;
    app->SetStartupRemote(&worker);
    bound = true;
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_FALSE(app->StartUp());
    EXPECT_EQ(app->wizardRuns, 1);
    EXPECT_EQ(app->logins, 0);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("The Setup Wizard did not complete.")));
}

TEST_F(StartUpTest, AFirstRunWithTheNetworkDisabledSkipsEveryServerStep)
{
    // No password type is stored, which makes this a first run. The last two settings are the ones
    // that end the run in the next test when the server is out of reach; here the disabled network
    // takes precedence and the start-up succeeds.
    store(
        [](PropertyBagHddV2& bag)
        {
            bag.SetBoolProperty(NETWORK_DISABLED, L"true");
            bag.SetBoolProperty(RUN_ONLY_IF_CONNECTED, L"true");
            bag.SetBoolProperty(OFFLINE_LOGIN_ENABLED_BY_AC, L"false");
        });
    ASSERT_TRUE(start()) << boxTexts().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(app->wizardRuns, 1);
    // Neither the stolen check nor StartOSS is in the list, so the run never gets to the point
    // where a missing connection would count.
    EXPECT_EQ(worker.calls, (std::vector<std::string>{"InitOSS first", "AutoReenrollToCloud"}));
    std::wstring firstRun;
    app->GetPropertyBag()->GetStringProperty(IS_FIRST_RUN, firstRun);
    EXPECT_EQ(firstRun, L"true");
}

TEST_F(StartUpTest, AServerThatMustBeReachedAndIsNotEndsTheFirstRun)
{
    store(
        [](PropertyBagHddV2& bag)
        {
            bag.SetBoolProperty(RUN_ONLY_IF_CONNECTED, L"true");
            bag.SetBoolProperty(OFFLINE_LOGIN_ENABLED_BY_AC, L"false");
        });
    // The stolen check is the first-run step that needs an answer from the server; its failure is
    // how the double plays an unreachable one.
    worker.stolenResult = E_FAIL;
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_FALSE(start());
    EXPECT_TRUE(has("IsDeviceStolen"));
    // The run ends at the failed check, before the services are started.
    EXPECT_FALSE(has("StartOSS first"));
    EXPECT_EQ(boxTexts(),
              QStringList{QStringLiteral(
                  "The application cannot communicate with the TRMC Server and will now close.")});
}

TEST_F(StartUpTest, OfflineLoginCountsAreDeletedOnlyOnceReported)
{
    store(
        [](PropertyBagHddV2& bag)
        {
            bag.SetEnumText(IS_PASS_SET, L"USER_PASS");
            bag.SetIntProperty(OFFLINE_LOGINS_OK_COUNT, 3);
            bag.SetIntProperty(OFFLINE_LOGINS_FAILED_COUNT, 2);
        });
    // Makes only the report of failed logins go wrong, so one run shows both outcomes.
    worker.failedReport = E_FAIL;
    ASSERT_TRUE(start());
    // The first number tells successful from failed logins and the last is the count: 3 successes
    // give "1 1 3", 2 failures give "0 1 2".
    EXPECT_TRUE(has("ReportLoginCount 1 1 3"));
    EXPECT_TRUE(has("ReportLoginCount 0 1 2"));
    int count = 0;
    // A read that fails means the property is gone: the count that was reported has been deleted,
    // not set to 0.
    EXPECT_FALSE(SUCCEEDED(app->GetPropertyBag()->GetIntProperty(OFFLINE_LOGINS_OK_COUNT, count)));
    ASSERT_EQ(app->GetPropertyBag()->GetIntProperty(OFFLINE_LOGINS_FAILED_COUNT, count), S_OK)
        << "a failed report keeps the count for the next start";
    EXPECT_EQ(count, 2);
}

// A null value leaves the setting unstored. The agent flag puts the agent into the process list,
// the service flag makes the registry find its service, and the last flag is the result expected
// of StartUp.
struct DeviceControlCase
{
    const char* name;
    const wchar_t* value;
    bool agent;
    bool service;
    bool starts;
};

// Only the lower-case "true" makes device control a condition: the "TRUE" row starts with neither
// agent nor service. The fourth row shows that a running agent alone is not enough.
const DeviceControlCase kDeviceControlCases[] = {
    {"NotRequired", nullptr, false, false, true},
    {"OtherCaseIsNotRequired", L"TRUE", false, false, true},
    {"RequiredAndMissing", L"true", false, false, false},
    {"RequiredWithoutItsService", L"true", true, false, false},
    {"RequiredAndRunning", L"true", true, true, true},
};

class DeviceControlTest : public StartUpTest, public ::testing::WithParamInterface<DeviceControlCase>
{
};

TEST_P(DeviceControlTest, NeedsTheAgentAndTheService)
{
    const DeviceControlCase& c = GetParam();
    store(
        [&](PropertyBagHddV2& bag)
        {
            bag.SetEnumText(IS_PASS_SET, L"USER_PASS");
            if (c.value)
                bag.SetStringProperty(DEVICE_CONTROL, c.value);
        });
    auto services = std::make_shared<Services>();
    services->installed = c.service;
    ScopedService<platform::ServiceRegistry, Services> registry{services};
    // Held by pointer because the process list is replaced only in rows with an agent; the others
    // keep the machine's own list.
    std::unique_ptr<ScopedService<platform::Processes, ProcessesWithAgent>> processes;
    if (c.agent)
        processes = std::make_unique<ScopedService<platform::Processes, ProcessesWithAgent>>(
            std::make_shared<ProcessesWithAgent>(machineProcesses()));
    // Rows that start may leave this answer unused; the fixture clears what is left over in
    // TearDown.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_EQ(start(), c.starts);
    if (!c.starts)
    {
        EXPECT_EQ(app->logins, 0);
        // value(0) gives an empty string when there is no box, so a missing message fails the
        // check without reading past the list.
        EXPECT_TRUE(boxTexts().value(0).startsWith(QStringLiteral("Device Control is not running.")));
    }
    if (c.agent)
    {
        // The registry is asked exactly once, by the expected name. Only rows with an agent are
        // checked, as the list may stay empty where no agent was found.
        EXPECT_EQ(services->asked, std::vector<std::string>{CTovarelBastynManagerApp::kDeviceControlService});
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, DeviceControlTest, ::testing::ValuesIn(kDeviceControlCases),
                         tbmtest::CaseName());

// ---- The drive's settings store ----

// A store the start-up cannot open ends the run after the error of its
// code; one repaired after a save that pulling the drive cut off is used,
// after one warning naming the settings it reset. Either way the drive,
// which holds a user password, never meets the setup wizard.
struct StoreCase
{
    const char* name;
    const wchar_t* version; // stored in place of the format's own; none: kept
    int counter;            // a count whose save (1 to 2) the pull cuts off; -1: none
    int lost;               // what the cut-off save must have lost
    HRESULT refused;        // the store's code when it cannot be opened
};

// The rows with a version need no cut-off save, hence the -1. In the last row the save of one
// setting destroys another: the count is being written, and IS_PASS_SET is lost. A missing type
// normally reads as the default password, a first run, so this row shows that a repaired loss is
// not taken for a new drive.
const StoreCase kStoreCases[] = {
    {"OfAnOlderVersionEndsTheRun", L"3;120", -1, -1, HRESULT(0x8004C063)},
    {"OfANewerVersionEndsTheRun", L"5;144", -1, -1, HRESULT(0x8004C064)},
    {"CutOffInTheRetryCountersSectorIsUsed", nullptr, PASSWORD_RETRIES_COUNT, PASSWORD_RETRIES_COUNT, S_OK},
    {"CutOffInThePasswordStatesSectorIsUsed", nullptr, OFFLINE_LOGINS_OK_COUNT, IS_PASS_SET, S_OK},
};

class StoreAtStartUpTest : public StartUpTest, public ::testing::WithParamInterface<StoreCase>
{
};

TEST_P(StoreAtStartUpTest, EndsTheRunOrWarnsOnceAndGoesOn)
{
    const StoreCase& c = GetParam();
    store(
        [&](PropertyBagHddV2& bag)
        {
            ASSERT_EQ(bag.SetEnumText(IS_PASS_SET, L"USER_PASS"), S_OK);
            if (c.counter >= 0)
            {
                // Stored whole first, so that the save cut off later is a change of an existing
                // value from 1 to 2.
                ASSERT_EQ(bag.SetIntProperty(c.counter, 1), S_OK);
            }
            if (c.version)
            {
                // Written like any other setting; it takes effect when the application next opens
                // the store.
                ASSERT_EQ(bag.SetStringProperty(VERSION, c.version), S_OK);
            }
        });
    if (c.counter >= 0)
    {
        // The result has to be above 0, or the row would go on with a store that lost nothing. It
        // runs after store() has unloaded the library and before the application exists.
        ASSERT_GT(
            CutSaveLosing(kSerial, c.lost, [&](PropertyBagHddV2& bag) { bag.SetIntProperty(c.counter, 2); }),
            0);
    }
    makeApp({QStringLiteral("-l=\"D:\"")});
    app->SetStartupRemote(&worker);
    // Makes StartUp answer false for the repaired stores too. The two endings are told apart by
    // the box, the login count and the worker's calls, not by the result.
    app->stopAtLogin = true;
    bound = true;
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);

    EXPECT_FALSE(app->StartUp());

    const auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(app->wizardRuns, 0);
    if (FAILED(c.refused))
    {
        EXPECT_EQ(boxes[0].title, QStringLiteral("Error"));
        EXPECT_EQ(boxes[0].text, QString::fromStdWString(GetErrorText(c.refused)));
        EXPECT_EQ(app->logins, 0);
        // A refused store ends the run before remote management is called at all.
        EXPECT_TRUE(worker.calls.empty());
        return;
    }
    const std::vector<int>& recovered = app->GetPropertyBag()->GetRecoveredProperties();
    // The repair may reset more than the setting the row asked to lose, so it is searched for in
    // the list and not compared with it.
    ASSERT_NE(std::find(recovered.begin(), recovered.end(), c.lost), recovered.end());
    EXPECT_EQ(boxes[0].title, QStringLiteral("Attention!"));
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("The drive was removed while its settings were being saved.")));
    for (int index : recovered)
    {
        const char* name = PropertyIndexTable::Name(index);
        // The box is expected to fall back to the plain index for a setting that has no name in
        // the table.
        const QString shown = name ? QString::fromLatin1(name) : QString::number(index);
        EXPECT_TRUE(boxes[0].text.contains(shown)) << shown.toStdString();
    }
    EXPECT_EQ(app->logins, 1);
    // Not a first run: nothing of a new drive is asked of remote management.
    EXPECT_EQ(worker.calls, (std::vector<std::string>{"InitOSS", "StartOSS", "SendAllSettingsToServer"}));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreAtStartUpTest, ::testing::ValuesIn(kStoreCases), tbmtest::CaseName());

TEST_F(StartUpTest, ADriveRemovedDuringTheLoginEndsTheStartUpWithoutAWindow)
{
    store([](PropertyBagHddV2& bag) { bag.SetEnumText(IS_PASS_SET, L"USER_PASS"); });
    makeApp({QStringLiteral("-l=\"D:\"")});
    app->SetStartupRemote(&worker);
    // No answer is queued in this test, so boxes raised by the removal are kept from appearing.
    app->SetPopupsSuppressed(true);
    bound = true;
    // The hook runs inside RunLogin, which then goes on to change the partitions of a drive that
    // is no longer there.
    app->duringLogin = [](StartUpApp& running)
    {
        // Pulled out: both of its letters go, and the drive answers no more.
        ASSERT_TRUE(sim::host::unplug(kSerial));
        // The test passes on the news of the removal itself, and for the secure partition's letter
        // E only.
        running.DeviceRemoved('E');
    };
    EXPECT_FALSE(app->StartUp());
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    // The removal marks the application as closing, so the start-up stops without making a main
    // window.
    EXPECT_TRUE(app->IsClosing());
}

} // namespace
