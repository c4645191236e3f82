// The application's side of remote management against the management
// server, on a simulated drive through the device library: registration end
// to end, cloud enrolment, the settings reports and their changed flags, the
// end of the program when the server cannot be reached, the configuration
// page's switch and the setup wizard's re-provisioning check.
#include "ApplicationTestSupport.h"

#include "AppFunctions.h"
#include "antivirus/AvUpdater.h"
#include "remote/CSoapClient.h"
#include "remote/PropertyReport.h"
#include "CConfigurationPageOnlineServices.h"
#include "CaseName.h"
#include "ManagedDriveFixture.h"
#include "NewProgressDlg.h"
#include "StepsGenerator.h"
#include "WizardServices.h"
#include "WorkerThread.h"
#include "device/PropertyBagHddV2.h"
#include "platform/HostIdentity.h"
#include "remote/HtmlClient.h"
#include "remote/OnlineSecurityServices.h"
#include "remote/PingAction.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/CMessageBoxDlg.h"
#include "ui/GuiHandOver.h"

#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>

#include <sys/stat.h>

#include <atomic>

#include <gtest/gtest.h>

namespace
{
using tbmtest::ApplicationFixture;
using tbmtest::ScopedService;
using tbmtest::waitUntil;
using Action = tbmtest::ManagementServer::Action;
using Fault = tbmtest::ManagementServer::Fault;
using FaultKind = tbmtest::ManagementServer::FaultKind;
using Strings = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Gives the tests a machine with known answers, so the host name and address in a report can be
// compared with fixed text. The tests reach it through the fixture's host member.
class FakeHostIdentity : public platform::HostIdentity
{
public:
    // Hands out a copy of the list as it stands, so a test that replaces adapterList between two
    // reports sees the new adapters in the second one.
    std::vector<platform::NetworkAdapter> adapters() override { return adapterList; }
    bool computerName(platform::ComputerNameType, std::string& out) override
    {
        out = "TESTHOST";
        return true;
    }
    // Answers as a machine in a workgroup; the refresh report test expects an empty dname with
    // this answer.
    platform::JoinState joinState(std::string& name) override
    {
        name = "WORKGROUP";
        return platform::JoinState::Workgroup;
    }
    std::vector<platform::NetworkAdapter> adapterList = {
        {"lo", true, "", {"127.0.0.1"}},
        {"eth0", false, "AA:BB:CC:DD:EE:01", {"fe80::1", "0.0.0.0", "10.1.2.3"}},
    };
};

// The application with the server's actions recorded in place of their handlers.
class RecordingApp : public CTovarelBastynManagerApp
{
public:
    using CTovarelBastynManagerApp::CTovarelBastynManagerApp;
    // Both overrides return S_OK without running the base handler, so an action counts as carried
    // out and nothing is done to the drive. The wizard test sees that result as the 0 in the
    // acknowledgement "r-1:0".
    HRESULT OSS_OnUserMessage(PingAction* action) override { return Record("UserMessage", action); }
    HRESULT OSS_OnDeviceReProvision(PingAction* action) override { return Record("ReProvision", action); }
    // Notes the calling thread first and then runs the real closing, so the test can check both
    // the thread and the effects of the shutdown.
    void OssEndApplication() override
    {
        endThread = QThread::currentThread();
        CTovarelBastynManagerApp::OssEndApplication();
    }

    // Stays null until OssEndApplication has run, so comparing it with the application's thread
    // also proves that the call came.
    QThread* endThread = nullptr;

    // Filled in step with threads: the same index in both belongs to the same action.
    Strings handled;
    std::vector<QThread*> threads;

private:
    // Notes the thread the handler is called on, which is not necessarily the one that fetched the
    // action. The vectors have no lock, so this relies on the calls being handed over to one
    // thread.
    HRESULT Record(const char* name, PingAction*)
    {
        handled.push_back(name);
        threads.push_back(QThread::currentThread());
        return S_OK;
    }
};

// Extends the managed drive fixture with the recording application. Tests pick their starting
// point: openDrive for the bare store, openSelectedDrive when the drive's ids or serial number
// matter, Start when a worker is needed.
class ApplicationRemoteTest : public tbmtest::ManagedDriveFixture<RecordingApp>
{
protected:
    // The drive as the manager selects it at start.
    void openSelectedDrive()
    {
        openDrive();
        std::vector<std::string> names;
        DeviceWrapper::Instance()->GetDeviceNames(names);
        // The result is a pointer, so it is tested for null before its status is read.
        DWStatusPtr selected = DeviceWrapper::Instance()->SetActiveDevice('D');
        ASSERT_TRUE(selected && selected->IsOk());
    }

    // The application on a plugged drive with remote management switched on
    // for the test server; with `registered` a certificate is stored.
    void Start(bool registered)
    {
        // The order is application, drive, settings, worker: the properties are written through
        // the open drive, and the worker is created last so that it finds them in place. A failed
        // ASSERT here leaves this helper, not the test that called it.
        makeApp();
        openSelectedDrive();
        ASSERT_EQ(Bag().SetStringProperty(TRMC_URL, QString::fromStdString(server->Address()).toStdWString()),
                  S_OK);
        ASSERT_EQ(Bag().SetStringProperty(OSS_ENABLED, L"true"), S_OK);
        ASSERT_EQ(Bag().SetStringProperty(OSS_SOURCE, L"USER"), S_OK);
        if (registered)
        {
            // The certificate is issued for the serial number the registration test reads from the
            // drive. The password used for issuing is also the one stored in OSS_CERT_PASS; change
            // both together or the stored certificate cannot be opened.
            const std::string bytes = server->Issue("TBAPPTEST001", "2468");
            ASSERT_EQ(Bag().SetProperty(OSS_CERT, static_cast<std::uint32_t>(bytes.size()), bytes.data()),
                      S_OK);
            ASSERT_EQ(Bag().SetStringProperty(OSS_CERT_PASS, L"2468"), S_OK);
        }
        ASSERT_TRUE(app->CreateOssWorker());
    }

    // Names in the order the server logged them, failed calls included, so one comparison checks
    // both which calls were made and their sequence.
    Strings Operations() const
    {
        Strings names;
        for (const auto& call : server->Journal())
            names.push_back(call.operation);
        return names;
    }

    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. If the
    // flag cannot be read the test is marked as failed and the answer is false.
    bool Changed(int id)
    {
        bool changed = false;
        EXPECT_EQ(Bag().GetChangedFlag(id, changed), S_OK);
        return changed;
    }

    // Over the fixture's host: tests change the adapters.
    ScopedService<platform::HostIdentity, FakeHostIdentity> host{std::make_shared<FakeHostIdentity>()};
};

TEST_F(ApplicationRemoteTest, RegistrationEndToEndStoresTheCertificateOnTheDrive)
{
    // Without a stored certificate the worker starts as not registered, so the one
    // InitializeSecureConnection call below has to go through the whole registration.
    Start(false);
    ASSERT_EQ(Worker().GetOssStatus(), OnlineSecurityServices::kNotRegistered);
    ASSERT_EQ(Worker().InitializeSecureConnection(), S_OK);
    EXPECT_EQ(Worker().GetOssStatus(), OnlineSecurityServices::kRegistered);

    const auto registers = server->Calls("Register");
    ASSERT_EQ(registers.size(), 1u);
    DeviceWrapper* device = DeviceWrapper::Instance();
    // Two 16-bit ids in four hex digits each, a slash and the terminator take 10 of the 16 bytes.
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04X/%04X", device->GetVendorId(), device->GetProductId());
    EXPECT_EQ(registers[0].Param("vid") + "/" + registers[0].Param("pid"), ids);
    EXPECT_EQ(registers[0].Param("serialno"), "TBAPPTEST001");
    EXPECT_EQ(Operations(), (Strings{"Register", "RegisterComplete", "Test"}));
    // RegisterComplete must already arrive with the fingerprint of the certificate just issued,
    // which shows that the client switched to it before confirming.
    EXPECT_EQ(server->Calls("RegisterComplete")[0].fingerprint, server->LastFingerprint());

    // A store opened afresh on the drive reads the certificate back.
    PropertyBagHddV2 fresh;
    ASSERT_EQ(fresh.Init(DeviceWrapper::Instance(), nullptr), S_OK);
    std::string stored(5000, '\0');
    // The size goes both ways: it is the room in the buffer on the way in and the stored length on
    // the way out. The buffer is then cut to that length, since its trailing zeros would spoil the
    // comparison.
    std::uint32_t size = 5000;
    ASSERT_EQ(fresh.GetProperty(OSS_CERT, size, stored.data()), S_OK);
    stored.resize(size);
    EXPECT_EQ(stored, server->LastCertificateBytes());

    // The certificate files live in this run's own folder, for this user only.
    const QString p12 = QString::fromStdWString(app->GetCertificateFilePath());
    EXPECT_TRUE(p12.endsWith(QStringLiteral("/cer.p12")));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(p12).path()).constData(), &info), 0);
    // The mask drops the file type bits that stat returns in the same field. What remains must be
    // exactly read, write and search for the owner.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const QString pem = QFileInfo(p12).path() + QStringLiteral("/cer.pem");
    EXPECT_TRUE(QFileInfo::exists(pem));
    // Both paths were taken while the files existed. The pem is checked before and after, so its
    // absence here is the work of StopOSS and not of a wrong path.
    app->StopOSS();
    EXPECT_FALSE(QFileInfo::exists(pem));
    EXPECT_FALSE(QFileInfo::exists(p12));
}

TEST_F(ApplicationRemoteTest, NetworkDisabledMakesNoWorkerAndNoCertificateFile)
{
    makeApp();
    openDrive();
    // Has to be set before CreateOssWorker, which is the call expected to refuse.
    app->SetNetworkDisabled(true);
    EXPECT_FALSE(app->CreateOssWorker());
    EXPECT_EQ(app->GetOnlineSecurityServices(), nullptr);
    EXPECT_TRUE(app->GetCertificateFilePath().empty());
}

TEST_F(ApplicationRemoteTest, ServerAddresses)
{
    makeApp();
    openDrive();
    std::wstring url;
    // The return value tells whether an address is stored on the drive, not whether one was found:
    // with false, url still receives the built-in host with port 443.
    EXPECT_FALSE(app->GetUpdatesServerUrl(url));
    EXPECT_EQ(url,
              QStringLiteral("%1:443").arg(QLatin1String(AvUpdater::kBuiltInUpdatesHost)).toStdWString());
    ASSERT_EQ(Bag().SetStringProperty(UPDATES_URL, L"updates.example:8443"), S_OK);
    EXPECT_TRUE(app->GetUpdatesServerUrl(url));
    EXPECT_EQ(url, L"updates.example:8443");

    app->GetTrmcServerUrl(url);
    // Port 443 is added to the built-in address only. A stored address comes back as written, so
    // "trmc.example" below stays without a port.
    EXPECT_EQ(url, QString::fromStdString(server->Address() + ":443").toStdWString());
    ASSERT_EQ(Bag().SetStringProperty(TRMC_URL, L"trmc.example"), S_OK);
    app->GetTrmcServerUrl(url);
    EXPECT_EQ(url, L"trmc.example");
}

// One server reply with its expected outcome. The icon is compared only when message is set, so
// the 0 in rows without a box has no meaning.
struct EnrolmentCase
{
    const char* name;
    const char* account; // empty: re-enrolment
    const char* reply;
    bool result;
    const char* message; // null: no box
    int icon;
};

// The reply is compared as a whole: "Code accepted" succeeds, while "Code accepted." with a full
// stop falls into the last row and fails without a box. "Code already registered" counts as
// success both ways, but only an enrolment with an account tells the user.
const EnrolmentCase kEnrolments[] = {
    {"Accepted", "ACME-1", "Code accepted", true, "Device was registered to Cloud Account ID : ACME-1.", 5},
    {"AlreadyRegistered", "ACME-1", "Code already registered", true, "The device is already registered.", 1},
    {"AlreadyRegisteredOnReenrolment", "", "Code already registered", true, nullptr, 0},
    {"AccountNotFound", "ACME-2", "Code not found", false,
     "Device was not registered to Cloud Account ID : ACME-2.\nAccount ID was not found.", 3},
    {"DeviceNotFound", "ACME-1", "Device not found", false,
     "Current cloud managed device was not found in server database. Please contact Tovarel support", 3},
    {"AnythingElse", "ACME-1", "Code accepted.", false, nullptr, 0},
};

class EnrolmentTest : public ApplicationRemoteTest, public ::testing::WithParamInterface<EnrolmentCase>
{
};

TEST_P(EnrolmentTest, ReplyTable)
{
    const EnrolmentCase& c = GetParam();
    makeApp();
    openDrive();
    // Enrolment goes to the built-in host whatever TRMC_URL says.
    ASSERT_EQ(Bag().SetStringProperty(TRMC_URL, L"nowhere.invalid:1"), S_OK);
    server->SetEnrolmentReply(c.reply);
    // Set for each row, even those that expect no box, so that an unexpected box is answered and
    // shows up in the list below instead of holding up the test.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    const bool result =
        *c.account ? app->EnrollToCloud(QString(c.account).toStdWString()) : app->ReenrollToCloud();
    EXPECT_EQ(result, c.result);
    const auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
    if (c.message)
    {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text.toStdString(), c.message);
        EXPECT_EQ(boxes[0].icon, c.icon);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Attention!"));
    }
    else
        EXPECT_TRUE(boxes.isEmpty());
    // Exactly one request, so the reply is neither retried nor followed by a second call.
    ASSERT_EQ(server->Journal().size(), 1u);
    EXPECT_EQ(server->Journal()[0].operation, *c.account ? "Enroll" : "Reenroll");
}

INSTANTIATE_TEST_SUITE_P(Replies, EnrolmentTest, ::testing::ValuesIn(kEnrolments), tbmtest::CaseName());

TEST_F(ApplicationRemoteTest, EnrolmentPathCarriesTheDriveAndEncodesOutsideText)
{
    makeApp();
    openSelectedDrive();
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    // The account is typed by the user and becomes one segment of the path. Slashes, dots and the
    // space must be encoded, or "acme/../x y" would add segments and climb out of the enrol path.
    ASSERT_TRUE(app->EnrollToCloud(L"acme/../x y"));
    const auto calls = server->Calls("Enroll");
    ASSERT_EQ(calls.size(), 1u);
    DeviceWrapper* device = DeviceWrapper::Instance();
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04X/%04X", device->GetVendorId(), device->GetProductId());
    const std::string expected = std::string("/app.php/device/enroll/acme%2F%2E%2E%2Fx%20y/") + ids +
                                 "/TBAPPTEST001/" + UrlEncode(device->GetVendorName()) + "/" +
                                 UrlEncode(device->GetProductName()) + "/TBMHClient";
    EXPECT_EQ(calls[0].path, expected);
    EXPECT_TRUE(calls[0].body.empty());
    // The request carries no client certificate, as a drive may enrol before it has one.
    EXPECT_TRUE(calls[0].fingerprint.empty());
}

TEST_F(ApplicationRemoteTest, EnrolmentTransferFailureTellsTheCode)
{
    makeApp();
    openDrive();
    // The connection is closed without a reply, so no reply text exists to look up and the box
    // shows the transfer's error code instead.
    server->FailNext("Enroll", Fault{FaultKind::Close, 0, 1});
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_FALSE(app->EnrollToCloud(L"ACME-1"));
    const auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Failed to register device. Error code: 0x80040601 ."));
    EXPECT_EQ(boxes[0].icon, 3);
}

TEST_F(ApplicationRemoteTest, AutoReenrolmentOnlyForEnabledDrivesWithACertificate)
{
    makeApp();
    openDrive();
    // True here means there was nothing to do. The empty journal tells this apart from a
    // successful enrolment, first with management off and then with it on but no certificate.
    EXPECT_TRUE(app->AutoReenrollToCloud());
    EXPECT_TRUE(server->Journal().empty());
    ASSERT_EQ(Bag().SetStringProperty(OSS_ENABLED, L"true"), S_OK);
    EXPECT_TRUE(app->AutoReenrollToCloud());
    EXPECT_TRUE(server->Journal().empty());
    // Three arbitrary bytes are enough: the request goes out on the presence of a certificate, not
    // on its content. The reply is a refusal, so the false result can only come from the server's
    // answer.
    ASSERT_EQ(Bag().SetProperty(OSS_CERT, 3, "abc"), S_OK);
    server->SetEnrolmentReply("Code not found");
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_FALSE(app->AutoReenrollToCloud());
    EXPECT_EQ(Operations(), Strings{"Reenroll"});
}

TEST_F(ApplicationRemoteTest, FullReportSendsTheTableInOrderAndClearsOnlyItsFlags)
{
    Start(true);
    ASSERT_EQ(Bag().SetStringProperty(USER_EMAIL, L"user@example.com"), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(ACCESS_CONTROL_IP_LIST, L"10.0.0.1-10.0.0.9"), S_OK);
    ASSERT_EQ(Bag().SetIntProperty(OSS_PANIC_MODE_DAYS, 9), S_OK);
    // A binary property of 292 bytes, to check that such values travel as lower-case hex. The
    // expected text is "a5" 292 times, 584 characters.
    std::vector<std::uint8_t> sequence(292, 0xA5);
    ASSERT_EQ(Bag().SetProperty(NR_ITERATIONS_SEQUANCE, 292, sequence.data()), S_OK);
    ASSERT_TRUE(Changed(USER_EMAIL));
    ASSERT_TRUE(Changed(OSS_PANIC_MODE_DAYS));

    // A fault leaves every flag up.
    server->FailNext("UpdateDeviceHidden", Fault{FaultKind::SoapFault, 500, 1});
    // The first attempt reaches the server and is refused. Flags may be cleared only after a good
    // answer, otherwise these changes would not be marked for the next report.
    EXPECT_EQ(Worker().SendAllSettingsToServer(), CSoapClient::kSoapFault);
    EXPECT_TRUE(Changed(USER_EMAIL));
    EXPECT_TRUE(Changed(ACCESS_CONTROL_IP_LIST));

    EXPECT_EQ(Worker().SendAllSettingsToServer(), S_OK);
    const auto reports = server->Calls("UpdateDeviceHidden");
    // The journal also holds the refused attempt, so there are two reports and the last one is
    // examined.
    ASSERT_EQ(reports.size(), 2u);
    const Pairs& items = reports.back().parameters;
    // Items in the table's order, empty values left out, the lists last.
    std::vector<std::string> names;
    for (const auto& item : items)
        names.push_back(item.first);
    std::vector<std::string> expected;
    // The expected names are built from the same table and the same text conversion as the report,
    // so a new table entry needs no change here. What is checked is the order and the leaving out
    // of empty values.
    for (std::size_t i = 0; i < PropertyReport::Count(); ++i)
    {
        const int id = PropertyReport::Table()[i].index;
        if (!PropertyReport::ValueAsText(Bag(), id, PropertyReport::Table()[i].kind).empty())
            expected.push_back(PropertyIndexTable::Name(id));
    }
    expected.push_back("ACCESS_CONTROL_IP_LIST");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(reports.back().Param("USER_EMAIL"), "user@example.com");
    std::string hex;
    for (int i = 0; i < 292; ++i)
        hex += "a5";
    EXPECT_EQ(reports.back().Param("NR_ITERATIONS_SEQUANCE"), hex);
    EXPECT_FALSE(Changed(USER_EMAIL));
    EXPECT_FALSE(Changed(ACCESS_CONTROL_IP_LIST));
    // Start raised this flag when it wrote OSS_ENABLED. As the setting is part of the report,
    // sending it clears the flag.
    EXPECT_FALSE(Changed(OSS_ENABLED));
    // Not a setting of the report: its flag stays up.
    EXPECT_TRUE(Changed(OSS_PANIC_MODE_DAYS));
}

TEST_F(ApplicationRemoteTest, SettingWrittenWhileTheReportTravelsKeepsItsFlag)
{
    Start(true);
    ASSERT_EQ(Bag().SetStringProperty(USER_EMAIL, L"before@example.com"), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(USER_NUMBER, L"555"), S_OK);
    PropertyBagHddV2* bag = &Bag();
    // The hook changes the e-mail while the server is handling the report, after the old value has
    // been sent and before the client sees the answer. Clearing the flag then would lose the new
    // value; USER_NUMBER, left alone, shows that the other flags are still cleared.
    server->SetHook(
        [bag](const tbmtest::ManagementServer::Call& call)
        {
            if (call.operation == "UpdateDeviceHidden")
                bag->SetStringProperty(USER_EMAIL, L"after@example.com");
        });
    EXPECT_EQ(Worker().SendAllSettingsToServer(), S_OK);
    server->SetHook(nullptr);
    EXPECT_EQ(server->Calls("UpdateDeviceHidden")[0].Param("USER_EMAIL"), "before@example.com");
    EXPECT_TRUE(Changed(USER_EMAIL));
    EXPECT_FALSE(Changed(USER_NUMBER));
}

TEST_F(ApplicationRemoteTest, RefreshReportSendsThreeListsAndTheSecondDeviceListOnlyAfterAChange)
{
    Start(true);
    ASSERT_EQ(Bag().SetStringProperty(USER_EMAIL, L"user@example.com"), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(OSS_USE_ACCESS_CONTROL, L"true"), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(ACCESS_CONTROL_LIST_TYPE, L"white list"), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(ACCESS_CONTROL_BASED_TYPE, L"ip range"), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(ACCESS_CONTROL_IP_LIST, L"10.0.0.1-10.0.0.9"), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(OSS_DEVICE_DISABLED, L"false"), S_OK);
    ASSERT_EQ(Bag().SetIntProperty(OSS_REFRESH_RATE, 300), S_OK);

    // The first report is preceded by a Test call. The second one below goes straight to
    // UpdateSecParam, so the connection check is not repeated.
    EXPECT_EQ(Worker().SendUpdatesToServer(), S_OK);
    EXPECT_EQ(Operations(), (Strings{"Test", "UpdateSecParam", "UpdateDevice", "UpdateDevice2"}));
    const auto security = server->Calls("UpdateSecParam")[0].parameters;
    ASSERT_EQ(security.size(), 7u);
    EXPECT_EQ(security[0].first, "mpIsEnabled");
    for (std::size_t i = 1; i < security.size(); ++i)
        EXPECT_EQ(security[i].second, "");
    const Pairs device = server->Calls("UpdateDevice")[0].parameters;
    // The whole list is compared, so order and empty values count: unlike the full report, this
    // one sends unset fields as empty text. The drive's settings are translated: "true" becomes
    // enabled 1, "white list" rule 2 and "ip range" type 1.
    const Pairs expected = {{"hostname", "TESTHOST"},
                            {"ip", "10.1.2.3"},
                            {"phone", ""},
                            {"email", "user@example.com"},
                            {"employeeId", ""},
                            {"department", ""},
                            {"comments", ""},
                            {"productVersion", "1.1.1.7"},
                            {"refreshInterval", "300"},
                            {"enabled", "1"},
                            {"rule", "2"},
                            {"type", "1"},
                            {"values", "10.0.0.1-10.0.0.9"},
                            {"dname", ""},
                            {"av_definition_update", ""}};
    EXPECT_EQ(device, expected);
    EXPECT_EQ(server->Calls("UpdateDevice2")[0].parameters, (Pairs{{"deviceDisabled", "false"}}));
    EXPECT_FALSE(Changed(USER_EMAIL));
    EXPECT_FALSE(Changed(OSS_DEVICE_DISABLED));

    // Nothing changed: no UpdateDevice2.
    server->ClearJournal();
    // With eth0 gone, the loopback address is reported rather than none. The changed adapter
    // raises no flag on the drive, so UpdateDevice2 is still left out.
    host->adapterList = {{"lo", true, "", {"127.0.0.1"}}};
    EXPECT_EQ(Worker().SendUpdatesToServer(), S_OK);
    EXPECT_EQ(Operations(), (Strings{"UpdateSecParam", "UpdateDevice"}));
    EXPECT_EQ(server->Calls("UpdateDevice")[0].Param("ip"), "127.0.0.1");

    // A refused UpdateSecParam stops the report and keeps the flags.
    server->ClearJournal();
    // A fresh change is needed, because the reports above have cleared the flag and there would be
    // nothing to keep.
    ASSERT_EQ(Bag().SetStringProperty(USER_EMAIL, L"other@example.com"), S_OK);
    server->FailNext("UpdateSecParam", Fault{FaultKind::Status, 503, 1});
    EXPECT_EQ(Worker().SendUpdatesToServer(), HtmlClient::kHttpError);
    EXPECT_EQ(Operations(), Strings{"UpdateSecParam"});
    EXPECT_TRUE(Changed(USER_EMAIL));
}

TEST_F(ApplicationRemoteTest, AccessControlPairs)
{
    makeApp();
    openDrive();
    // One combination of the three access settings and the pairs it must give. Type is 1 for an IP
    // range, 2 for a domain and 3 for a MAC address; rule is 1 for a black list and 2 for a white
    // list.
    struct Row
    {
        const wchar_t* use;
        const wchar_t* list;
        const wchar_t* based;
        Pairs pairs;
    };
    const Row rows[] = {
        {L"false", L"white list", L"ip range", {{"useAccessControl", "0"}}},
        {L"true",
         L"black list",
         L"domain",
         {{"enabled", "1"}, {"rule", "1"}, {"type", "2"}, {"values", "d.example"}}},
        {L"true",
         L"white list",
         L"mac, ip range, domain",
         {{"enabled", "1"},
          {"rule", "2"},
          {"type", "1"},
          {"values", "1.1.1.1-1.1.1.2"},
          {"type", "2"},
          {"values", "d.example"},
          {"type", "3"},
          {"values", "AA:BB:CC:DD:EE:01"}}},
    };
    // All three lists stay stored for every row, so a list that appears or is missing is due to
    // the row's settings. The last row names mac first, yet its pairs come out as types 1, 2, 3:
    // the order is fixed and does not follow the text.
    ASSERT_EQ(Bag().SetStringProperty(ACCESS_CONTROL_IP_LIST, L"1.1.1.1-1.1.1.2"), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(ACCESS_CONTROL_DOMAIN_LIST, L"d.example"), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(ACCESS_CONTROL_MAC_ADDR_LIST, L"AA:BB:CC:DD:EE:01"), S_OK);
    for (const Row& row : rows)
    {
        ASSERT_EQ(Bag().SetStringProperty(OSS_USE_ACCESS_CONTROL, row.use), S_OK);
        ASSERT_EQ(Bag().SetStringProperty(ACCESS_CONTROL_LIST_TYPE, row.list), S_OK);
        ASSERT_EQ(Bag().SetStringProperty(ACCESS_CONTROL_BASED_TYPE, row.based), S_OK);
        SettingList list;
        ASSERT_EQ(app->GetAccessControlPairs(list), S_OK);
        Pairs got;
        for (const auto& pair : list)
            got.emplace_back(QString::fromStdWString(pair.first).toStdString(),
                             QString::fromStdWString(pair.second).toStdString());
        EXPECT_EQ(got, row.pairs) << QString::fromWCharArray(row.based).toStdString();
    }
}

TEST_F(ApplicationRemoteTest, RunOnlyIfConnectedEndsTheProgramWhenTheServerCannotBeReached)
{
    Start(true);
    server->FailNext("UpdateSecParam", Fault{FaultKind::Status, 503, 1});
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    // Started before the event loop: the worker fails its first report on its own thread, and the
    // message box and the closing are handed to the loop that exec runs next.
    ASSERT_EQ(Worker().StartThread(120, true, 0), S_OK);
    // Returns only when the failed connection has ended the application, and -1 is the exit code
    // of that ending.
    EXPECT_EQ(app->exec(), -1);
    // The event loop's end closed the hand-overs for this process; the next
    // test's application serves them again.
    GuiHandOver::SetGuiClosing(false);
    const auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("The application cannot communicate with the TRMC Server and will now close."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Error"));
    // Closing stops the main window's background tasks: the GUI thread's work.
    EXPECT_EQ(app->endThread, app->thread());
    EXPECT_TRUE(app->IsClosing());
    std::wstring graceful;
    ASSERT_EQ(Bag().GetStringProperty(PRIVATE_CLOSED_GRACEFULL, graceful), S_OK);
    EXPECT_EQ(graceful, L"true");
    // The thread is stopped before the pings are counted, so none can arrive after the check.
    Worker().Stop();
    EXPECT_TRUE(server->Calls("Ping").empty());
}

TEST_F(ApplicationRemoteTest, PanicModeDateIsRenewedOnlyAfterAnExchangeTheServerAnswered)
{
    Start(true);
    ASSERT_EQ(Bag().SetStringProperty(IS_PASS_SET, L"USER_PASS"), S_OK);
    ASSERT_EQ(Bag().SetIntProperty(OSS_PANIC_MODE_DAYS, 10), S_OK);
    // A date long past, so any renewal is visible as a difference without computing the new date.
    ASSERT_EQ(Bag().SetStringProperty(OSS_PANIC_MODE_DUE_DATE, L"2000.01.01"), S_OK);
    server->RevokeAll(true);
    EXPECT_TRUE(FAILED(Worker().GetPing()));
    std::wstring due;
    ASSERT_EQ(Bag().GetStringProperty(OSS_PANIC_MODE_DUE_DATE, due), S_OK);
    EXPECT_EQ(due, L"2000.01.01");

    server->RevokeAll(false);
    // The refused exchange leaves state behind. The recovery is reset and the connection stopped,
    // so the next ping starts afresh with the certificate that is valid again.
    OnlineSecurityServices::ResetCertificateRecovery();
    app->StopOSS();
    EXPECT_EQ(Worker().GetPing(), S_OK);
    ASSERT_EQ(Bag().GetStringProperty(OSS_PANIC_MODE_DUE_DATE, due), S_OK);
    EXPECT_NE(due, L"2000.01.01");
}

TEST_F(ApplicationRemoteTest, AnActionThatKeepsFailingStillRenewsThePanicModeDate)
{
    Start(true);
    ASSERT_EQ(Bag().SetStringProperty(IS_PASS_SET, L"USER_PASS"), S_OK);
    ASSERT_EQ(Bag().SetIntProperty(OSS_PANIC_MODE_DAYS, 10), S_OK);
    ASSERT_EQ(Bag().SetStringProperty(OSS_PANIC_MODE_DUE_DATE, L"2000.01.01"), S_OK);
    // An id no handler knows: never acknowledged, so it comes with every ping.
    Action unknown;
    unknown.id = 15;
    unknown.uniqueId = "u15";
    server->Enqueue(unknown);
    // The ping as a whole fails because of the action, although the server did answer. The date
    // must depend on the answer alone, or one bad action would let the due date run out on a
    // connected drive.
    EXPECT_TRUE(FAILED(Worker().GetPing()));
    EXPECT_EQ(server->Pending().size(), 1u);
    std::wstring due;
    ASSERT_EQ(Bag().GetStringProperty(OSS_PANIC_MODE_DUE_DATE, due), S_OK);
    EXPECT_NE(due, L"2000.01.01");
    // The next start finds a date ahead and keeps the drive (a wipe would
    // tell the user in a box).
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    EXPECT_EQ(app->TestPanicMode(), S_OK);
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
    // The variable is reused for the password state; it no longer holds the date.
    EXPECT_EQ(Bag().GetStringProperty(IS_PASS_SET, due), S_OK);
    EXPECT_EQ(due, L"USER_PASS");
}

TEST_F(ApplicationRemoteTest, StartUpConnectionTestAlwaysHasATimeLimit)
{
    Start(true);
    // A stored 0 would mean no limit, so 60 seconds are used in its place; 7 is taken as it is.
    const struct
    {
        int stored;
        int used;
    } rows[] = {{0, 60}, {7, 7}};
    for (const auto& row : rows)
    {
        ASSERT_EQ(Bag().SetIntProperty(FIRST_CONNECTION_TIMEOUT, row.stored), S_OK);
        // Written in the server's hook and read here, hence atomic. The -1 remains if no Test call
        // came, so a missing call fails the comparison too.
        std::atomic<int> seen{-1};
        OnlineSecurityServices* worker = &Worker();
        server->SetHook(
            [&seen, worker](const tbmtest::ManagementServer::Call& call)
            {
                if (call.operation == "Test")
                    seen = worker->GetTimeout();
            });
        EXPECT_EQ(app->TestServerConnection(), S_OK);
        server->SetHook(nullptr);
        EXPECT_EQ(seen.load(), row.used) << row.stored;
    }
    // A worker never takes a time-out that would remove the limit.
    for (const int seconds : {0, -5})
    {
        Worker().SetTimeout(seconds);
        EXPECT_EQ(Worker().GetTimeout(), OnlineSecurityServices::kDefaultTimeoutSeconds) << seconds;
    }
}

TEST_F(ApplicationRemoteTest, ConfigurationPageStopsSwitchesAndRestartsTheWorker)
{
    Start(true);
    ASSERT_TRUE(app->StartOSS(false));
    // Waits for the first ping before the page is opened, so that the second ping at the end can
    // only belong to the restarted thread.
    ASSERT_TRUE(waitUntil([&] { return server->Calls("Ping").size() == 1; }));

    {
        CConfigurationPageOnlineServices page(nullptr);
        page.show();
        QApplication::processEvents();
        // Choosing the option and applying it are separate clicks, as for a user; the results are
        // checked after Apply. The widgets are found by object name, so renaming them breaks this
        // test.
        page.findChild<QRadioButton*>(QStringLiteral("m_btnDisableOSS"))->click();
        page.findChild<QPushButton*>(QStringLiteral("m_btnApply"))->click();
    }
    EXPECT_FALSE(Worker().IsThreadRunning());
    EXPECT_EQ(Worker().GetOssStatus(), OnlineSecurityServices::kDisabled);
    std::wstring enabled;
    ASSERT_EQ(Bag().GetStringProperty(OSS_ENABLED, enabled), S_OK);
    EXPECT_EQ(enabled, L"false");

    {
        CConfigurationPageOnlineServices page(nullptr);
        page.show();
        QApplication::processEvents();
        page.findChild<QRadioButton*>(QStringLiteral("m_btnEnableOSS"))->click();
        // The drive has no administrator password: the user is asked to enrol.
        CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
        page.findChild<QPushButton*>(QStringLiteral("m_btnApply"))->click();
        EXPECT_EQ(CMessageBoxDlg::TakeAnsweredRequests().size(), 1);
    }
    // The certificate stayed on the drive while management was off, so switching on again leads
    // straight to the registered state.
    EXPECT_EQ(Worker().GetOssStatus(), OnlineSecurityServices::kRegistered);
    EXPECT_TRUE(Worker().IsThreadRunning());
    // The new thread's first exchange runs at once.
    EXPECT_TRUE(waitUntil([&] { return server->Calls("Ping").size() == 2; }));
}

TEST_F(ApplicationRemoteTest, WizardReprovisionCheckOnItsJobThreadRunsOnlyReprovisioning)
{
    Start(true);
    Action message;
    message.id = 4;
    message.uniqueId = "m-1";
    Action reprovision;
    reprovision.id = 6;
    reprovision.uniqueId = "r-1";
    // The message is queued ahead of the re-provisioning, so the check has to skip it rather than
    // take the first action it finds.
    server->Enqueue(message);
    server->Enqueue(reprovision);
    ASSERT_EQ(Bag().SetStringProperty(IS_PASS_SET, L"USER_PASS"), S_OK);

    StepsGenerator generator(100);
    NewProgressDlg dialog(app->GetLanguageManager(), nullptr);
    // The check runs on the job's thread while the dialog keeps the GUI thread's events going.
    // That is needed because the handler must run on the application's thread, as checked below.
    WorkerThread* job = generator.Run(
        [](void*) { return static_cast<int>(WizardServices::Instance().CheckForReprovisionAction()); },
        nullptr, &dialog, QStringLiteral("_CSetupWizzard::CheckTRMCInfo_thread"));
    EXPECT_EQ(dialog.Exec(), S_OK);
    // The dialog can return before the thread has ended, so it is waited for before the object is
    // deleted.
    GuiHandOver::WaitForThread(job);
    delete job;
    EXPECT_EQ(app->handled, Strings{"ReProvision"});
    ASSERT_EQ(app->threads.size(), 1u);
    EXPECT_EQ(app->threads[0], app->thread());
    EXPECT_EQ(server->Acknowledged(), Strings{"r-1:0"});
    // The skipped message must remain unacknowledged, so that a later ordinary ping can still
    // deliver it.
    ASSERT_EQ(server->Pending().size(), 1u);
    EXPECT_EQ(server->Pending()[0].uniqueId, "m-1");
}
} // namespace
