// Start-up of remote management on a simulated drive against the management
// server: which drives and hosts may run, the first exchange and the actions
// it brings (a live update that ends the start-up, a file push), the applied
// live update's acknowledgement, an interrupted reset and the panic mode.
#include "AppUtil.h"
#include "CaseName.h"
#include "ManagedDriveFixture.h"
#include "SigningKey.h"

#include "platform/Volumes.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace
{
using namespace tbmtest;
using Settings = std::vector<std::pair<int, std::wstring>>;
using Fault = ManagementServer::Fault;
using FaultKind = ManagementServer::FaultKind;

constexpr HRESULT kPanicModeErased = static_cast<HRESULT>(0x80040313u);

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Negative values give a past date: -1 is 24 hours ago. The LL suffix makes the multiplication 64
// bits wide. The parameter lists call this when they are built, not when their test runs.
std::wstring DaysFromNow(int days)
{
    return AppUtil::FormatDate(static_cast<std::int64_t>(std::time(nullptr)) + days * 86400LL);
}

// ---- InitOSS ----

struct InitCase
{
    std::string name;
    Settings settings;
    bool offline; // the server refuses the connection test
    bool firstRun;
    bool result;
    // The full texts in the order shown. Their number is also the number of answers queued before
    // the start-up.
    QStringList boxes;
    // Separate from the result, because a start-up can be refused after the exchange: a connected
    // drive that is disabled reaches the ping and is then turned away.
    bool pinged; // the first exchange reached the ping
};

class ApplicationRemoteStartupTest : public ManagedDriveFixture<>,
                                     public ::testing::WithParamInterface<InitCase>
{
};

// Uses Prepare() and not Start(), because InitOSS() is itself the step under test. Settings,
// faults and box answers must all be in place before that call, which reads the drive, contacts
// the server and shows its boxes in one go.
TEST_P(ApplicationRemoteStartupTest, DecidesWhetherTheApplicationMayRun)
{
    const InitCase& c = GetParam();
    Prepare();
    for (const auto& setting : c.settings)
        ASSERT_EQ(Bag().SetStringProperty(setting.first, setting.second), S_OK) << setting.first;
    if (c.offline)
    {
        // Two operations are made to fail in different ways, one by a closed connection and the
        // next by status 503, so the start-up cannot get as far as the ping.
        server->FailNext("Test", Fault{FaultKind::Close, 0, -1});
        server->FailNext("UpdateSecParam", Fault{FaultKind::Status, 503, -1});
    }
    // Queues one answer for each expected box, and none where the case expects silence.
    for (int i = 0; i < c.boxes.size(); ++i)
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);

    EXPECT_EQ(app->InitOSS(c.firstRun), c.result);

    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(Contains(Operations(), "Ping"), c.pinged);
}

// These texts are compared whole with what the boxes showed, so a change of wording or of a line
// break in the application has to be repeated here.
const QString kNotConfigured = "Your device is not configured yet, please contact your admin.";
const QString kForbidden = "Access is forbidden on current host. Application will close itself now.";
const QString kRequiresConnection = "Per your administrative settings, this drive requires an active "
                                    "Internet connection.\nPlease relaunch the "
                                    "application once a connection to the Internet is available.";
// Takes the place of the plain connection message when a managed drive is offline on its first
// run; there the start-up fails even without RUN_ONLY_IF_CONNECTED.
const QString kSetupNeedsConnection = "We were unable to download important settings required to continue "
                                      "setup for this managed drive.\nPlease "
                                      "make sure you have a working internet connection and retry setup.";
const QString kNotAuthorized = "You are not authorized to use this device. Please contact your "
                               "administrator.\nTovarel Bastyn HDD Manager will now close.";

// After the settings come offline, firstRun, result, boxes and pinged. The cases also fix the
// order of the checks: a corporate drive that is not initialised and a barred host are turned away
// before the ping, a disabled drive only after it. With OSS_ENABLED false the lack of a server
// does not matter. An interrupted reset is completed first, reports the erased data, and the
// start-up then carries on to the ping and succeeds.
INSTANTIATE_TEST_SUITE_P(
    InitOSS, ApplicationRemoteStartupTest,
    ::testing::Values(
        InitCase{"Connected", {}, false, false, true, {}, true},
        InitCase{"CorporateNotInitialised",
                 {{OSS_IN_CORPORATE_MODE, L"true"}},
                 false,
                 false,
                 false,
                 {kNotConfigured},
                 false},
        InitCase{"CorporateInitialised",
                 {{OSS_IN_CORPORATE_MODE, L"true"}, {OSS_IS_CORPORATE_INITIALIZED, L"true"}},
                 false,
                 false,
                 true,
                 {},
                 true},
        InitCase{"SwitchedOffMakesNoExchange", {{OSS_ENABLED, L"false"}}, true, false, true, {}, false},
        InitCase{"HostBarredByAccessControl",
                 {{OSS_USE_ACCESS_CONTROL, L"true"},
                  {ACCESS_CONTROL_BASED_TYPE, L"ip range"},
                  {ACCESS_CONTROL_LIST_TYPE, L"white list"},
                  {ACCESS_CONTROL_IP_LIST, L"192.0.2.1-192.0.2.9"}},
                 false,
                 false,
                 false,
                 {kForbidden},
                 false},
        InitCase{"OfflineMayRun", {}, true, false, true, {}, false},
        InitCase{"OfflineRunOnlyIfConnected",
                 {{RUN_ONLY_IF_CONNECTED, L"true"}},
                 true,
                 false,
                 false,
                 {kRequiresConnection},
                 false},
        // The waiver for allowed hosts acts only once the worker starts.
        InitCase{"OfflineWaiverDoesNotCountHere",
                 {{RUN_ONLY_IF_CONNECTED, L"true"}, {OFFLINE_LOGIN_ENABLED_BY_AC, L"true"}},
                 true,
                 false,
                 false,
                 {kRequiresConnection},
                 false},
        InitCase{"OfflineFirstRunOfAManagedDrive", {}, true, true, false, {kSetupNeedsConnection}, false},
        InitCase{"OfflineDisabledDrive",
                 {{OSS_DEVICE_DISABLED, L"true"}},
                 true,
                 false,
                 false,
                 {kNotAuthorized},
                 false},
        InitCase{
            "DisabledDrive", {{OSS_DEVICE_DISABLED, L"true"}}, false, false, false, {kNotAuthorized}, true},
        InitCase{"InterruptedResetIsFinished",
                 {{RESET_DEVICE_IN_PROGRESS, L"true"}},
                 false,
                 false,
                 true,
                 {"Data was successfully erased."},
                 true}),
    CaseName());

class ApplicationRemoteStartupFlowTest : public ManagedDriveFixture<>
{
protected:
    // The environment variable and the update key belong to the process and not to the fixture
    // object, so they would leak into later tests. Google Test calls this even after a failed
    // assertion in the test body.
    void TearDown() override
    {
        ::unsetenv("TBM_TEST_UPDATER_RECORD");
        CTovarelBastynManagerApp::SetLiveUpdatePublicKey(QByteArray());
        // The override replaces the base version, so the base's own clean-up has to be called by
        // hand.
        ManagedDriveFixture<>::TearDown();
    }
};

// Two calls of InitOSS() on one object stand for two starts of the application. The record on the
// drive is what carries the pending acknowledgement from the first to the second.
TEST_F(ApplicationRemoteStartupFlowTest, TheAppliedLiveUpdateIsAcknowledgedWithItsIdTextThenDeleted)
{
    Prepare();
    ASSERT_EQ(Bag().SetStringProperty(LIVE_UPDATE_STATE, L"live_update_applied uniqueId=0077"), S_OK);
    // The count of 1 limits the fault to one call, so the second start gets through.
    server->FailNext("Acknowledge", Fault{FaultKind::Status, 503, 1});

    // Not acknowledged: the record waits for the next start.
    ASSERT_TRUE(app->InitOSS(false));
    // A failed acknowledgement does not fail the start-up, but the record has to stay unchanged,
    // because it holds the only copy of the id that the next start reports.
    EXPECT_EQ(Stored(LIVE_UPDATE_STATE), L"live_update_applied uniqueId=0077");
    EXPECT_TRUE(server->Acknowledged().empty());

    ASSERT_TRUE(app->InitOSS(false));
    // The id is passed on as text. Read as a number, 0077 would come back as 77 and no longer
    // match the server's action.
    EXPECT_EQ(server->Acknowledged(), std::vector<std::string>{"0077:0"});
    EXPECT_EQ(Stored(LIVE_UPDATE_STATE), L"<not set>");
}

TEST_F(ApplicationRemoteStartupFlowTest, ALiveUpdateOfTheFirstExchangeEndsTheStartUp)
{
    const QByteArray program = readAll(TBM_UPDATER_STAND_IN);
    ASSERT_FALSE(program.isEmpty());
    const QString execFolder = work.filePath("exec");
    const QString record = work.filePath("updater-record.txt");
    ASSERT_TRUE(QDir().mkpath(execFolder));
    ::setenv("TBM_TEST_UPDATER_RECORD", record.toLocal8Bit().constData(), 1);
    // Must be the public half of the key that signs below, or the signature would not match the
    // program.
    CTovarelBastynManagerApp::SetLiveUpdatePublicKey(TrustedKey().PublicKey());
    server->ServeFile("/upgrade/TbmUpdater", program.toStdString());
    // Signs the same bytes that are served as the program; the two must stay in step.
    server->ServeFile("/upgrade/TbmUpdater.sig", TrustedKey().Sign(program).toStdString());
    Prepare();
    // A copy, because replace() changes the string in place and the form with forward slashes is
    // needed again when the updater's record is compared.
    QString hostForm = execFolder;
    app->SetMacro(L"TBL_HOST_EXEC_PATH", hostForm.replace('/', '\\').toStdWString());
    app->SetDownloadStallSeconds(3);
    ManagementServer::Action update;
    update.id = 9;
    update.uniqueId = "0099";
    // Queued before InitOSS(), so that the first exchange already brings the action.
    server->Enqueue(update);

    EXPECT_FALSE(app->InitOSS(false));

    EXPECT_TRUE(app->IsClosing());
    // At this point the package has only been received. The id is kept in the record, so that a
    // later start can acknowledge the update.
    EXPECT_EQ(Stored(LIVE_UPDATE_STATE), L"pak_received uniqueId=0099");
    // The updater is a process of its own, so its record can appear after InitOSS() has returned.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(record); }));
    EXPECT_EQ(readAll(record), QFile::encodeName(execFolder) + "\n-LiveUpdate\n");
    // Fetched with the drive's client certificate; acknowledged only at the next start.
    for (const auto& call : server->Journal())
        if (call.path.rfind("/upgrade/", 0) == 0)
        {
            // Searching backwards from position 0 matches only at the start of the path, so this
            // covers both the program and its .sig file.
            EXPECT_FALSE(call.fingerprint.empty()) << call.path;
        }
    EXPECT_TRUE(server->Acknowledged().empty());
    EXPECT_TRUE(BoxTexts().isEmpty());
}

// The reset succeeds and is acknowledged, yet InitOSS() returns false: after a reset for a new
// user the running application has to close.
TEST_F(ApplicationRemoteStartupFlowTest, AResetForANewUserInTheFirstExchangeEndsTheStartUp)
{
    Prepare();
    ManagementServer::Action reset;
    reset.id = 18;
    reset.uniqueId = "0012";
    server->Enqueue(reset);
    // A disabled drive would show its box if the start-up went on.
    ASSERT_EQ(Bag().SetStringProperty(OSS_DEVICE_DISABLED, L"true"), S_OK);
    // Queued although no box is expected. One that did open would be answered and then show up in
    // BoxTexts() below.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);

    EXPECT_FALSE(app->InitOSS(false));

    EXPECT_TRUE(app->IsClosing());
    // Needed before the loop, which would pass without checking anything on an empty list. The
    // loop itself allows repeated acknowledgements as long as each one reports success.
    EXPECT_FALSE(server->Acknowledged().empty());
    for (const std::string& acknowledged : server->Acknowledged())
        EXPECT_EQ(acknowledged, "0012:0");
    EXPECT_TRUE(BoxTexts().isEmpty());
    EXPECT_EQ(Stored(IS_PASS_SET), L"DEFAULT_PASS");
}

// The same action is run twice, first with the drive locked and then after login. The journal at
// the end shows that only one of the two runs downloaded the file.
TEST_F(ApplicationRemoteStartupFlowTest, AFilePushIsFetchedWithTheClientCertificateAndAcknowledgedByItself)
{
    Start();
    app->SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"E:");
    // Points the download address at the simulated server; the action itself carries only the
    // relative path a/report.zip.
    ASSERT_EQ(Bag().SetStringProperty(UPDATES_URL, QString::fromStdString(server->Address()).toStdWString()),
              S_OK);
    const QString source = work.filePath("source");
    ASSERT_TRUE(writeAll(source + "/report.txt", "the report"));
    server->ServeFile("/online.php/filepush/get/a/report.zip",
                      readAll(makeZip(source, "made.zip", {"report.txt"})).toStdString());

    // A locked drive waits; the action is not acknowledged.
    EXPECT_EQ(RunAction(13, "0042", "", {"a/report.zip", ""}), "");

    // The login takes the password from this buffer, so it must be filled before
    // ChangePartitions(). strlen() leaves out the terminating zero.
    app->GetLoginPassword().Set(DeviceDefaults::kDefaultUserPassword,
                                std::strlen(DeviceDefaults::kDefaultUserPassword));
    ASSERT_EQ(app->ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr), S_OK);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    // Sent again under the same id, as the first attempt was not acknowledged. The archive is now
    // unpacked before the 0 goes back.
    EXPECT_EQ(RunAction(13, "0042", "", {"a/report.zip", ""}), "0042:0");

    // E: exists only on the simulated machine, so the files are read through the host folder that
    // stands behind it.
    const QString downloads =
        QString::fromStdString(platform::Volumes::instance().hostPath("E:")) + "/Downloads";
    EXPECT_EQ(readAll(downloads + "/report.txt"), "the report");
    EXPECT_EQ(BoxTexts(), QStringList{"You have just received those files:\nE:\\Downloads\\report.txt\n"});
    int downloadsSeen = 0;
    for (const auto& call : server->Journal())
        if (call.path == "/online.php/filepush/get/a/report.zip")
        {
            ++downloadsSeen;
            EXPECT_FALSE(call.fingerprint.empty());
        }
    // One download for two runs: the attempt on the locked drive ended before it asked the server
    // for the file.
    EXPECT_EQ(downloadsSeen, 1);
}

// ---- StartOSS ----

struct StartCase
{
    std::string name;
    Settings settings;
    bool result;
    bool box; // the message that the server cannot be reached
};

class ApplicationStartOssTest : public ManagedDriveFixture<>, public ::testing::WithParamInterface<StartCase>
{
};

// Switching remote management off serves here as the means to keep the worker's thread from
// starting. Whether that ends the run then depends on RUN_ONLY_IF_CONNECTED, the offline waiver
// and the access policy.
TEST_P(ApplicationStartOssTest, AThreadThatCannotStartEndsOnlyARunThatNeedsTheServer)
{
    const StartCase& c = GetParam();
    Prepare();
    for (const auto& setting : c.settings)
        ASSERT_EQ(Bag().SetStringProperty(setting.first, setting.second), S_OK) << setting.first;
    // StartOSS() starts the thread of an existing worker, and Prepare() alone is not followed by a
    // start-up that would create one.
    ASSERT_TRUE(app->CreateOssWorker());
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);

    EXPECT_EQ(app->StartOSS(false), c.result);

    EXPECT_EQ(BoxTexts(),
              c.box ? QStringList{"The application cannot communicate with the TRMC Server and will now "
                                  "close."}
                    : QStringList{});
}

// Switched off, the worker's thread cannot start.
const Settings kNoThread = {{OSS_ENABLED, L"false"}};
const Settings kBarred = {{OSS_USE_ACCESS_CONTROL, L"true"},
                          {ACCESS_CONTROL_BASED_TYPE, L"ip range"},
                          {ACCESS_CONTROL_LIST_TYPE, L"black list"},
                          {ACCESS_CONTROL_IP_LIST, L"10.1.2.0-10.1.2.9"}};

// Appends the parts in the order given and keeps duplicates. The test writes the result from front
// to back, so a property named twice would end with its later value.
Settings Joined(std::initializer_list<Settings> parts)
{
    Settings all;
    for (const Settings& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The waiver lifts the need for a connection only on a host that access control admits. Without an
// access policy the host counts as admitted; adding kBarred to the same settings brings back the
// message and the false result.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationStartOssTest,
    ::testing::Values(
        StartCase{"ThreadStarts", {{RUN_ONLY_IF_CONNECTED, L"true"}}, true, false},
        StartCase{"NoThreadWithoutTheRequirement", kNoThread, true, false},
        StartCase{"NoThreadButRequired", Joined({kNoThread, {{RUN_ONLY_IF_CONNECTED, L"true"}}}), false,
                  true},
        StartCase{
            "WaiverOnAnAllowedHost",
            Joined({kNoThread, {{RUN_ONLY_IF_CONNECTED, L"true"}, {OFFLINE_LOGIN_ENABLED_BY_AC, L"true"}}}),
            true, false},
        StartCase{"WaiverOnABarredHost",
                  Joined({kNoThread,
                          kBarred,
                          {{RUN_ONLY_IF_CONNECTED, L"true"}, {OFFLINE_LOGIN_ENABLED_BY_AC, L"true"}}}),
                  false, true}),
    CaseName());

// ---- After the setup wizard, and the rest of the start-up ----

struct FirstRunCase
{
    std::string name;
    Settings settings;
    bool result;
    bool box;
};

class ApplicationFirstRunTest : public ManagedDriveFixture<>,
                                public ::testing::WithParamInterface<FirstRunCase>
{
};

// Start() runs while the server still answers. The settings and the fault come afterwards, so only
// the step after the setup wizard meets an unreachable server.
TEST_P(ApplicationFirstRunTest, AServerThatCannotBeReachedEndsOnlyARunThatRequiresIt)
{
    const FirstRunCase& c = GetParam();
    Start();
    for (const auto& setting : c.settings)
        ASSERT_EQ(Bag().SetStringProperty(setting.first, setting.second), S_OK) << setting.first;
    server->FailNext("UpdateSecParam", Fault{FaultKind::Status, 503, -1});
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);

    EXPECT_EQ(app->FinishFirstRunWithServer(), c.result);

    EXPECT_EQ(BoxTexts(),
              c.box ? QStringList{"The application cannot communicate with the TRMC Server and will now "
                                  "close."}
                    : QStringList{});
    // Holds for both outcomes: while the server has not been reached, the first run is not marked
    // as done, even if the application may go on.
    EXPECT_EQ(Stored(IS_FIRST_RUN), L"true");
}

// A waiver that is not set counts as granted here, so "Required" has to store false explicitly.
// StartOSS() treats the missing property the other way: its case NoThreadButRequired ends the run.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationFirstRunTest,
    ::testing::Values(FirstRunCase{"NotRequired", {}, true, false},
                      FirstRunCase{
                          "Required",
                          {{RUN_ONLY_IF_CONNECTED, L"true"}, {OFFLINE_LOGIN_ENABLED_BY_AC, L"false"}},
                          false,
                          true},
                      FirstRunCase{"WaiverOnAnAllowedHost",
                                   {{RUN_ONLY_IF_CONNECTED, L"true"}, {OFFLINE_LOGIN_ENABLED_BY_AC, L"true"}},
                                   true,
                                   false},
                      FirstRunCase{"WaiverNotSet", {{RUN_ONLY_IF_CONNECTED, L"true"}}, true, false}),
    CaseName());

// The two counters are reported in separate calls and deleted one by one. The first report is
// refused and the second accepted, which shows that one failure neither blocks the other report
// nor costs its own counter.
TEST_F(ApplicationRemoteStartupFlowTest, OfflineLoginCountersAreReportedAndDeletedOnceTheServerHasThem)
{
    Start();
    ASSERT_EQ(Bag().SetIntProperty(OFFLINE_LOGIN_SUCCESS_COUNT, 3), S_OK);
    ASSERT_EQ(Bag().SetIntProperty(OFFLINE_LOGIN_FAILURE_COUNT, 2), S_OK);
    server->FailNext("UpdateDeviceLogin", Fault{FaultKind::Status, 503, 1});

    ASSERT_TRUE(app->StartRemoteManagement(false));
    // The worker's first exchange sends the settings; a stop aborts an exchange in flight.
    ASSERT_TRUE(waitUntil(
        [&] { return !server->Calls("UpdateDevice").empty() || !server->Calls("UpdateDevice2").empty(); }));
    // Stopped before the calls and the drive are examined, so the worker's thread cannot change
    // either in the meantime.
    Worker().Stop();

    const auto reports = server->Calls("UpdateDeviceLogin");
    // A refused call is recorded too, hence two. This has to be an ASSERT, because the lines below
    // index both entries.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].Param("status") + " " + reports[0].Param("offline") + " " +
                  reports[0].Param("count"),
              "succeeded true 3");
    EXPECT_EQ(reports[1].Param("status") + " " + reports[1].Param("offline") + " " +
                  reports[1].Param("count"),
              "failed true 2");
    // The refused report keeps its counter for the next start.
    PropertyBagHddV2 fresh;
    // A bag of its own, initialised from the device, so the counters are not read through the
    // application's bag.
    ASSERT_EQ(fresh.Init(DeviceWrapper::Instance(), nullptr), S_OK);
    int count = 0;
    EXPECT_EQ(fresh.GetIntProperty(OFFLINE_LOGIN_SUCCESS_COUNT, count), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(fresh.GetIntProperty(OFFLINE_LOGIN_FAILURE_COUNT, count), E_PROP_NOT_SET);
}

// ---- Panic mode ----

struct PanicCase
{
    std::string name;
    int days; // -1: not set
    std::wstring due;
    bool erased;
};

class ApplicationPanicModeTest : public ManagedDriveFixture<>, public ::testing::WithParamInterface<PanicCase>
{
};

// The panic check runs inside StartOSS(). An erased drive shows in several places at once: the
// false result, the missing marker, the default password state, the message and a worker without a
// running thread.
TEST_P(ApplicationPanicModeTest, OnlyAnOverdueDateThatCanBeReadErasesTheDrive)
{
    const PanicCase& c = GetParam();
    Start();
    ASSERT_EQ(Bag().SetStringProperty(IS_PASS_SET, L"USER_PASS"), S_OK);
    // Serves as a marker: its absence afterwards is the sign that the stored properties were
    // wiped.
    ASSERT_EQ(Bag().SetStringProperty(SHOW_CONTACT_INFO, L"true"), S_OK); // erased with everything else
    if (c.days >= 0)
    {
        ASSERT_EQ(Bag().SetIntProperty(OSS_PANIC_MODE_DAYS, c.days), S_OK);
    }
    ASSERT_EQ(Bag().SetStringProperty(OSS_PANIC_MODE_DUE_DATE, c.due), S_OK);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);

    EXPECT_EQ(app->StartOSS(false), !c.erased);

    // Compares two truth values, so the marker must be gone after a wipe and must still be there
    // without one.
    EXPECT_EQ(Stored(SHOW_CONTACT_INFO) == L"<not set>", c.erased);
    EXPECT_EQ(Stored(IS_PASS_SET), c.erased ? L"DEFAULT_PASS" : L"USER_PASS");
    EXPECT_EQ(BoxTexts(), c.erased
                              ? QStringList{"The device has not connected to the server in a long time. The "
                                            "data has been erased."}
                              : QStringList{});
    EXPECT_EQ(Worker().IsThreadRunning(), !c.erased);
    // A date that cannot be read is replaced by one that can.
    if (!c.erased)
    {
        // ParseDate() gives a negative number for text it cannot read. "yesterday!" therefore has
        // to have been replaced by a proper date during the start.
        EXPECT_GE(AppUtil::ParseDate(Stored(OSS_PANIC_MODE_DUE_DATE)), 0);
    }
}

// Only a readable past date together with a day count in force erases the drive. A count of 2555
// behaves as switched off and a missing one has the same effect, although both dates were due
// yesterday. "2020.1.1" is long past but lacks the two-digit month and day, and "yesterday!" has
// the same ten characters as a full date such as 2037.01.01, so length alone does not make a date
// readable.
INSTANTIATE_TEST_SUITE_P(Cases, ApplicationPanicModeTest,
                         ::testing::Values(PanicCase{"Overdue", 30, DaysFromNow(-1), true},
                                           PanicCase{"SwitchedOff", 2555, DaysFromNow(-1), false},
                                           PanicCase{"DaysNotSet", -1, DaysFromNow(-1), false},
                                           PanicCase{"NoUserPasswordDate", 30, L"2037.01.01", false},
                                           PanicCase{"DueTomorrow", 30, DaysFromNow(1), false},
                                           PanicCase{"ShortDateNeverWipes", 30, L"2020.1.1", false},
                                           PanicCase{"UnreadableDateNeverWipes", 30, L"yesterday!", false}),
                         CaseName());

} // namespace
