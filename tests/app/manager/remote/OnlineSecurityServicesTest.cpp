// The remote-management worker against the management server: pings and the
// actions they bring, run on the GUI thread and acknowledged; the ping
// thread's start, stop and period; registration, the certificate files and
// the one recovery from a refused certificate; switching on and off.
#include "OnlineSecurityServices.h"

#include "CSoapClient.h"
#include "CTBMSoapClient.h"
#include "CaseName.h"
#include "CertificateConverter.h"
#include "GuiHandOver.h"
#include "LogCapture.h"
#include "OssTestSupport.h"
#include "PingAction.h"
#include "StoreResults.h"

#include "platform/Clock.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/CMessageBoxDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace
{
// The initializer runs before main, early enough for GoogleTest to set the environment up ahead of
// the first test. GoogleTest owns the object; the log tests read it through the static
// LogCapture::Text().
auto* const g_log = ::testing::AddGlobalTestEnvironment(new tbmtest::LogCapture);

using osstest::OssFixture;
using osstest::ServeUntil;
using Action = tbmtest::ManagementServer::Action;
using Fault = tbmtest::ManagementServer::Fault;
using FaultKind = tbmtest::ManagementServer::FaultKind;
using Strings = std::vector<std::string>;

// The unique id follows from the id, so action 4 is "u4" and its successful acknowledgement reads
// "u4:0" in the server's list.
Action ServerAction(int id, const std::string& message = "")
{
    Action action;
    action.id = id;
    action.uniqueId = "u" + std::to_string(id);
    action.message = message;
    return action;
}

// One ping's reply and what must follow from it.
struct PingCase
{
    const char* name;
    std::vector<Action> actions;
    // Takes the base fixture because OssPingTest is declared further down; the lambdas cast to it.
    // Null when the case needs no preparation.
    std::function<void(OssFixture&)> setUp;
    // The order counts, brackets included: an action that is missing here without its
    // OnBeforeAction was not even begun.
    Strings operations; // of the sink, in order
    // As "uniqueId:errorCode"; empty when the server must keep the actions queued.
    Strings acknowledged;
    // What GetPing itself answers, which reflects the actions' results and not just the exchange.
    HRESULT result;
};

// Opens sink, bag and host to the set-up lambdas in the case table, which are not members of the
// fixture. The casts there are valid because only this class's test passes itself to them.
class OssPingTest : public OssFixture, public ::testing::WithParamInterface<PingCase>
{
public:
    RecordingSink& Sink() { return sink; }
    PropertyBagHddV2& Bag() { return bag; }
    osstest::TestHost& Host() { return host; }
};

const std::vector<PingCase>& PingCases()
{
    // Some rows need a second look. With actions 4, 9 and 14 the brackets stop after the live
    // update, so 14 is not begun, and u4 alone is acknowledged. The password change without a
    // master password is acknowledged with error code 1 and answers S_FALSE, so it does not come
    // back. The passed-over re-provisioning has an OnBeforeAction without an OnAfterAction, and
    // still the ping answers S_OK. Unknown ids get both brackets, yet no acknowledgement.
    static const std::vector<PingCase> cases = {
        {"EmptyReply", {}, nullptr, {"OnBeforePing", "OnAfterPing"}, {}, S_OK},
        {"LiveUpdateLeavesTheRestForALaterPing",
         {ServerAction(4, "hello"), ServerAction(9), ServerAction(14)},
         nullptr,
         {"OnBeforePing", "OnBeforeAction", "OnUserMessage", "OnAfterAction", "OnBeforeAction",
          "OnLiveUpdate", "OnAfterAction", "OnAfterPing"},
         {"u4:0"},
         S_OK},
        {"UserPasswordChangeWithoutMasterPasswordIsAcknowledgedWithOne",
         {ServerAction(2)},
         [](OssFixture& f)
         { ASSERT_EQ(static_cast<OssPingTest&>(f).Bag().SetStringProperty(MP_IS_ENABLED, L"false"), S_OK); },
         {"OnBeforePing", "OnBeforeAction", "OnAfterAction", "OnAfterPing"},
         {"u2:1"},
         S_FALSE},
        {"ReprovisionWithoutUserPasswordIsPassedOver",
         {ServerAction(6)},
         [](OssFixture& f) { static_cast<OssPingTest&>(f).Host().lacksUserPassword = true; },
         {"OnBeforePing", "OnBeforeAction", "OnAfterPing"},
         {},
         S_OK},
        {"FailingHandlerIsNotAcknowledged",
         {ServerAction(4)},
         [](OssFixture& f) { static_cast<OssPingTest&>(f).Sink().answer = E_FAIL; },
         {"OnBeforePing", "OnBeforeAction", "OnUserMessage", "OnAfterAction", "OnAfterPing"},
         {},
         E_FAIL},
        {"UnknownIdsAreNeverAcknowledged",
         {ServerAction(15), ServerAction(16)},
         nullptr,
         {"OnBeforePing", "OnBeforeAction", "OnAfterAction", "OnBeforeAction", "OnAfterAction",
          "OnAfterPing"},
         {},
         E_FAIL},
        {"ActionWithoutUniqueIdIsDropped",
         {[]
          {
              // The struct still holds "u4", but the bare flag makes the server send the id alone.
              // The worker then has nothing to acknowledge with, and the message handler is not
              // called either.
              Action bare = ServerAction(4);
              bare.bare = true;
              return bare;
          }()},
         nullptr,
         {"OnBeforePing", "OnBeforeAction", "OnAfterAction", "OnAfterPing"},
         {},
         E_FAIL},
        {"RefreshActionSendsTheThreeReportsAndIsAcknowledged",
         {ServerAction(5)},
         [](OssFixture& f) {
             // Gives the third report, UpdateDevice2, an entry to carry.
             static_cast<OssPingTest&>(f).Sink().device2 = {{L"deviceDisabled", L"true"}};
         },
         {"OnBeforePing", "OnBeforeAction", "OnDeviceRefreshDeviceInfo", "OnAfterAction", "OnAfterPing"},
         {"u5:0"},
         S_OK},
    };
    return cases;
}

TEST_P(OssPingTest, HandlersRunOnTheGuiThreadAndSucceedingOnesAreAcknowledged)
{
    const PingCase& c = GetParam();
    // Leaves the worker with a certificate but sends nothing: the stolen-drive test finds the
    // journal empty after the same call.
    Configure(true);
    if (c.setUp)
        c.setUp(*this);
    for (const Action& action : c.actions)
        server->Enqueue(action);

    // The ping runs away from the GUI thread, which gives the thread check below its meaning: a
    // handler called directly by the worker code would record the job thread.
    EXPECT_EQ(OnJobThread([this] { return oss->GetPing(); }), c.result);
    EXPECT_EQ(sink.Operations(), c.operations);
    for (const RecordingSink::Call& call : sink.Calls())
        EXPECT_EQ(call.thread, QApplication::instance()->thread()) << call.operation;
    // The server answered each of these, whatever the actions' results.
    EXPECT_TRUE(sink.afterPingArgument);
    EXPECT_EQ(server->Acknowledged(), c.acknowledged);
    // Every request after the registration went with the drive's certificate.
    for (const auto& call : server->Journal())
        EXPECT_FALSE(call.fingerprint.empty()) << call.operation;
}

INSTANTIATE_TEST_SUITE_P(Replies, OssPingTest, ::testing::ValuesIn(PingCases()), tbmtest::CaseName());

TEST_F(OssFixture, RefreshActionSendsItsReportsInOrderAndStopsAtTheFirstFailure)
{
    Configure(true);
    sink.device2 = {{L"deviceDisabled", L"true"}};
    server->Enqueue(ServerAction(5));
    EXPECT_EQ(OnJobThread([this] { return oss->GetPing(); }), S_OK);
    Strings sent;
    for (const auto& call : server->Journal())
        sent.push_back(call.operation);
    // "Test" comes first because Configure makes no request; the first ping sets up the secure
    // connection on its own. The acknowledgement follows the last report, so it vouches for all
    // three.
    EXPECT_EQ(sent,
              (Strings{"Test", "Ping", "UpdateSecParam", "UpdateDevice", "UpdateDevice2", "Acknowledge"}));
    EXPECT_EQ(server->Calls("UpdateDevice").back().Param("hostname"), "HOST");

    // UpdateDevice fails: no UpdateDevice2, no acknowledgement.
    server->ClearJournal();
    server->Enqueue(ServerAction(5));
    // One fault only, aimed at the middle report, to show both what was sent before it and what is
    // left out after it.
    server->FailNext("UpdateDevice", Fault{FaultKind::SoapFault, 500, 1});
    // The report's own error code comes through the ping unchanged. A SOAP fault on the ping
    // request itself gives E_FAIL instead, as the next test shows.
    EXPECT_EQ(OnJobThread([this] { return oss->GetPing(); }), CSoapClient::kSoapFault);
    sent.clear();
    for (const auto& call : server->Journal())
        sent.push_back(call.operation);
    // No "Test" this time: the connection from the first ping is still in use.
    EXPECT_EQ(sent, (Strings{"Ping", "UpdateSecParam", "UpdateDevice"}));
    // Without an acknowledgement the server keeps the action and hands it out again at a later
    // ping, so the refresh is retried as a whole.
    EXPECT_EQ(server->Pending().size(), 1u);
}

TEST_F(OssFixture, ServerFaultsFailThePingAndLeaveTheWorkerUsable)
{
    Configure(true);
    // Each fault counts for one request, so every pass of the loop uses up exactly the one it
    // queued. The status is 0 for Close because no reply is sent.
    const Fault faults[] = {{FaultKind::SoapFault, 500, 1},
                            {FaultKind::Status, 502, 1},
                            {FaultKind::EmptyBody, 200, 1},
                            {FaultKind::NotXml, 200, 1},
                            {FaultKind::Close, 0, 1}};
    for (const Fault& fault : faults)
    {
        server->FailNext("Ping", fault);
        EXPECT_EQ(OnJobThread([this] { return oss->GetPing(); }), E_FAIL) << static_cast<int>(fault.kind);
        // The argument of OnAfterPing tells whether the server answered, and after a failed
        // exchange it must be false whatever kind of failure it was.
        EXPECT_FALSE(sink.afterPingArgument);
    }
    server->Enqueue(ServerAction(4));
    // The same worker goes on without a restart or a new set-up by the test, so none of the five
    // failures may leave its client broken.
    EXPECT_EQ(OnJobThread([this] { return oss->GetPing(); }), S_OK);
    EXPECT_EQ(server->Acknowledged(), Strings{"u4:0"});
}

TEST_F(OssFixture, SlowReplyEndsWithTheTimeOut)
{
    Configure(true);
    oss->SetTimeout(1);
    // The connection is made while the server still answers, so the failure below belongs to the
    // ping's own wait.
    ASSERT_EQ(OnJobThread([this] { return oss->InitializeSecureConnection(); }), S_OK);
    // The stall sends the headers and then goes silent. The time-out must therefore cover waiting
    // for the body too, not just for the start of a reply.
    server->FailNext("Ping", Fault{FaultKind::Stall, 200, 1});
    EXPECT_EQ(OnJobThread([this] { return oss->GetPing(); }), E_FAIL);
    // Lets the server finish with the held reply, which would otherwise stay open until the server
    // stops.
    server->ReleaseStalls();
}

TEST_F(OssFixture, ThreadPingsAtOnceThenEveryPeriodOnThePlatformClock)
{
    // A long real grace: only this test's advances end the period.
    auto clock = std::make_shared<platform::ManualClock>(60000);
    // The clock is shared by the whole process. The one replaced here is put back at the end, or
    // later tests would wait on a clock nobody advances.
    auto previous = platform::Clock::install(clock);
    Configure(true);
    ASSERT_EQ(oss->StartThread(120, false, 0), S_OK);
    // Both halves are needed. The ping count alone could be seen while the worker is still busy
    // with the reply; advancing then would move the clock before the worker starts its wait, and
    // the period would end later than the test expects.
    ASSERT_TRUE(ServeUntil([&] { return server->Calls("Ping").size() == 1 && clock->waiters() == 1; }));
    // Nothing more until the period has passed on the clock.
    clock->advance(119000);
    // 119,000 of the 120,000 milliseconds have passed. The waiter count that follows shows the
    // worker still in the same wait.
    EXPECT_EQ(server->Calls("Ping").size(), 1u);
    EXPECT_EQ(clock->waiters(), 1u);
    // The last second completes the period of 120, and this alone must bring the second ping.
    clock->advance(1000);
    EXPECT_TRUE(ServeUntil([&] { return server->Calls("Ping").size() == 2; }));
    EXPECT_EQ(oss->Stop(), S_OK);
    EXPECT_FALSE(oss->IsThreadRunning());
    platform::Clock::install(previous);
}

TEST_F(OssFixture, StopWithAnActionQueuedForTheGuiNeitherRunsNorLosesIt)
{
    Configure(true);
    server->Enqueue(ServerAction(4));
    // Makes the host hold the worker at the password question, a fixed point between the action's
    // opening bracket and its message handler.
    host.gate = true;
    ASSERT_EQ(oss->StartThread(120, false, 0), S_OK);
    // The worker has handed over the action's bracket and waits for the
    // password question; the GUI thread stops serving from here on.
    ASSERT_TRUE(ServeUntil([&] { return host.atGate.load(); }));
    // The worker runs on and hands the message over, but this thread goes straight into Stop and
    // serves nothing more. Stop must come back all the same, and the handed-over call must not run
    // late.
    host.Release();
    EXPECT_EQ(oss->Stop(), S_OK);
    EXPECT_FALSE(oss->IsThreadRunning());
    EXPECT_FALSE(sink.Saw("OnUserMessage"));
    EXPECT_TRUE(server->Acknowledged().empty());
    // Not run and not acknowledged, the action is still the server's to hand out, so stopping at a
    // bad moment loses nothing.
    ASSERT_EQ(server->Pending().size(), 1u);

    // Started again, the worker pings at once and the action runs.
    ASSERT_EQ(oss->StartThread(120, false, 0), S_OK);
    EXPECT_TRUE(ServeUntil([&] { return server->Acknowledged() == Strings{"u4:0"}; }));
    EXPECT_EQ(oss->Stop(), S_OK);
}

// With run-only-if-connected, what ends the program and what does not.
struct ContactCase
{
    const char* name;
    std::function<void(tbmtest::ManagementServer&, RecordingSink&)> setUp;
    // True when the exchange itself failed. A reply that brings a failing or unknown action is
    // still contact with the server.
    bool lost;
};

// The first two cases make the ping's result a failure through its actions, the other three
// through the exchange. The worker has to tell these apart by more than the result code.
const ContactCase kContactCases[] = {
    {"FailingActionIsNoLostContact",
     [](tbmtest::ManagementServer& server, RecordingSink& sink)
     {
         server.Enqueue(ServerAction(4));
         sink.answer = E_FAIL;
     },
     false},
    {"UnknownActionIsNoLostContact",
     [](tbmtest::ManagementServer& server, RecordingSink&) { server.Enqueue(ServerAction(15)); }, false},
    {"HttpErrorIsLostContact",
     [](tbmtest::ManagementServer& server, RecordingSink&) {
         // Repeats until cleared, as in the two cases below, so a second ping would meet the same
         // failure and could not hide the loss.
         server.FailNext("Ping", Fault{FaultKind::Status, 503, -1});
     },
     true},
    {"SoapFaultIsLostContact",
     [](tbmtest::ManagementServer& server, RecordingSink&) {
         server.FailNext("Ping", Fault{FaultKind::SoapFault, 500, -1});
     },
     true},
    {"UnreadableReplyIsLostContact",
     [](tbmtest::ManagementServer& server, RecordingSink&) {
         server.FailNext("Ping", Fault{FaultKind::NotXml, 200, -1});
     },
     true},
};

class OssContactTest : public OssFixture, public ::testing::WithParamInterface<ContactCase>
{
};

TEST_P(OssContactTest, OnlyAFailedExchangeEndsARunOnlyIfConnectedProgram)
{
    auto clock = std::make_shared<platform::ManualClock>(60000);
    auto previous = platform::Clock::install(clock);
    Configure(true);
    GetParam().setUp(*server, sink);
    // Prepares an answer for a box that ending the program may show. The recorded requests are
    // taken at the end, so they do not turn up in another test's count.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    // The second argument is run-only-if-connected. The offline test passes it too, while the
    // other thread tests leave it false.
    ASSERT_EQ(oss->StartThread(120, true, 0), S_OK);
    if (GetParam().lost)
        EXPECT_TRUE(ServeUntil([&] { return host.ended.load() == 1; }));
    else
    {
        // The loop has judged the pass and waits for the next period.
        ASSERT_TRUE(ServeUntil([&] { return sink.Saw("OnAfterPing") && clock->waiters() == 1; }));
        // Checked only after the worker is back in its wait; a look right after the ping could
        // come before the decision to end the program.
        EXPECT_EQ(host.ended.load(), 0);
        EXPECT_TRUE(oss->IsThreadRunning());
    }
    // The server answered or it did not; the actions' results do not say.
    EXPECT_EQ(sink.afterPingArgument, !GetParam().lost);
    EXPECT_EQ(oss->Stop(), S_OK);
    CMessageBoxDlg::TakeAnsweredRequests();
    platform::Clock::install(previous);
}

INSTANTIATE_TEST_SUITE_P(Results, OssContactTest, ::testing::ValuesIn(kContactCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Requests that the server accepts and never answers, with a time-out far
// longer than a stop may take.
struct StallCase
{
    const char* name;
    // Decides which request comes first to the stall: with a certificate the worker gets as far as
    // the ping, without one it has to register before anything else.
    bool registered;
    const char* operation;
};

const StallCase kStallCases[] = {
    {"Ping", true, "Ping"},
    {"Registration", false, "Register"},
};

class OssStopTest : public OssFixture, public ::testing::WithParamInterface<StallCase>
{
};

TEST_P(OssStopTest, StopAbortsTheExchangeInFlight)
{
    // Sets up or withholds the certificate, and with it the request the worker will be caught in.
    Configure(GetParam().registered);
    oss->SetTimeout(120);
    server->FailNext(GetParam().operation, Fault{FaultKind::Stall, 200, -1});
    ASSERT_EQ(oss->StartThread(120, false, 0), S_OK);
    // The journal entry proves that the request has reached the server, so the worker is inside
    // the exchange when Stop is called, not on the way to it.
    ASSERT_TRUE(ServeUntil([&] { return !server->Calls(GetParam().operation).empty(); }));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(oss->Stop(), S_OK);
    // Ten seconds against a time-out of 120: a Stop that just waited for the time-out would fail
    // here, so the exchange must have been aborted.
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_FALSE(oss->IsThreadRunning());
    // Release and ClearFaults do different jobs. The first ends the replies already held, the
    // second removes the fault that repeats without limit; without it the restarted worker would
    // stall again.
    server->ReleaseStalls();
    // Started again, the worker has a client that was never aborted.
    server->ClearFaults();
    ASSERT_EQ(oss->StartThread(120, false, 0), S_OK);
    // In the registration case this covers more than a ping: the new client must register and set
    // up the secure connection before OnAfterPing can report an answer.
    EXPECT_TRUE(ServeUntil([&] { return sink.Saw("OnAfterPing") && sink.afterPingArgument; }));
    EXPECT_EQ(oss->Stop(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Stalls, OssStopTest, ::testing::ValuesIn(kStallCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A setting written after its report was collected and before it was sent.
struct ReportCase
{
    const char* name;
    // The report under test; both are expected to clear the changed flag of a setting they have
    // sent, provided the setting is still what was sent.
    std::function<HRESULT(OnlineSecurityServices&)> send;
};

const ReportCase kReportCases[] = {
    {"AllSettings", [](OnlineSecurityServices& oss) { return oss.SendAllSettingsToServer(); }},
    {"Updates", [](OnlineSecurityServices& oss) { return oss.SendUpdatesToServer(); }},
};

class OssReportTest : public OssFixture, public ::testing::WithParamInterface<ReportCase>
{
};

TEST_P(OssReportTest, WriteAfterCollectingKeepsItsFlag)
{
    Configure(true);
    ASSERT_EQ(bag.SetStringProperty(USER_EMAIL, L"before@example.com"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(USER_NUMBER, L"555"), S_OK);
    // Two collections with the same values, since the settings report and the updates report name
    // their entries differently. One test body then serves both cases.
    sink.all = {{L"USER_EMAIL", L"before@example.com"}, {L"USER_NUMBER", L"555"}};
    sink.device = {{L"email", L"before@example.com"}, {L"number", L"555"}};
    // Runs between collecting and sending. The report still carries "before", while the bag
    // already holds "after", and that newer value has not reached the server.
    sink.afterCollect = [this] { bag.SetStringProperty(USER_EMAIL, L"after@example.com"); };
    EXPECT_EQ(OnJobThread([this] { return GetParam().send(*oss); }), S_OK);
    bool changed = false;
    ASSERT_EQ(bag.GetChangedFlag(USER_EMAIL, changed), S_OK);
    // Clearing this flag would lose the new address, because nothing would mark it for the next
    // report.
    EXPECT_TRUE(changed);
    ASSERT_EQ(bag.GetChangedFlag(USER_NUMBER, changed), S_OK);
    // The number was not touched after collecting: the "555" sent is the "555" stored, so its flag
    // goes. This also shows that the report does clear flags.
    EXPECT_FALSE(changed);
}

INSTANTIATE_TEST_SUITE_P(Reports, OssReportTest, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OssFixture, OfflineThreadSendsNothingAndNeverEndsTheApplication)
{
    auto clock = std::make_shared<platform::ManualClock>(60000);
    auto previous = platform::Clock::install(clock);
    Configure(true);
    host.offline = true;
    // A period of 1 with run-only-if-connected on, the setting under which a lost contact would
    // end the program.
    ASSERT_EQ(oss->StartThread(1, true, 0), S_OK);
    // Five periods' worth of time, so a worker that merely put off its first ping would be found
    // out by the journal.
    clock->advance(5000);
    EXPECT_EQ(oss->Stop(), S_OK);
    EXPECT_TRUE(server->Journal().empty());
    EXPECT_EQ(host.ended.load(), 0);
    platform::Clock::install(previous);
}

TEST_F(OssFixture, StolenDriveEndsTheApplicationWhateverTheSettings)
{
    Configure(true);
    // Stands in for the result of the worker's first exchange and reports the drive as stolen.
    host.firstExchange = [] { return OnlineSecurityServices::kDeviceStolen; };
    // Run-only-if-connected is off here, so the end of the program can only come from the stolen
    // result.
    ASSERT_EQ(oss->StartThread(120, false, 0), S_OK);
    EXPECT_TRUE(ServeUntil([&] { return host.ended.load() == 1; }));
    // The worker must stop before its own first request; not even the connection's "Test" may go
    // out.
    EXPECT_TRUE(server->Journal().empty());
}

TEST_F(OssFixture, ForeignThreadsMayNotPingWhileTheThreadRuns)
{
    // With the clock standing still the worker makes no second ping by itself, so the count
    // checked below speaks for the refused calls alone.
    auto clock = std::make_shared<platform::ManualClock>(60000);
    auto previous = platform::Clock::install(clock);
    Configure(true);
    ASSERT_EQ(oss->StartThread(120, false, 0), S_OK);
    // Waits for the first ping to be over. The calls below are then refused because the thread is
    // running, not because a ping happens to be under way.
    ASSERT_TRUE(ServeUntil([&] { return sink.Saw("OnAfterPing"); }));
    EXPECT_EQ(OnJobThread([this] { return oss->GetPing(); }), E_FAIL);
    EXPECT_EQ(OnJobThread([this] { return oss->CheckForReprovisionAction(); }), E_FAIL);
    // Still the thread's own ping: both refused calls must fail before they send anything.
    EXPECT_EQ(server->Calls("Ping").size(), 1u);
    oss->Stop();
    platform::Clock::install(previous);
}

TEST_F(OssFixture, StatusTable)
{
    struct Row
    {
        const wchar_t* enabled;
        const wchar_t* source;
        const wchar_t* disabled;
        bool certificate;
        int status;
    };
    // The statuses are 0 when the settings decide nothing, 2 for switched off, 3 for switched on
    // but not registered, and 4 for registered. "true" without a source stays 0, while "false"
    // from USER gives 2. A device-disabled entry gives 4 together with a certificate and 0 without
    // one.
    const Row rows[] = {
        {nullptr, nullptr, nullptr, false, 0},  {L"true", nullptr, nullptr, false, 0},
        {L"false", L"USER", nullptr, false, 2}, {L"true", L"USER", nullptr, false, 3},
        {L"true", L"USER", nullptr, true, 4},   {nullptr, nullptr, L"true", true, 4},
        {nullptr, nullptr, L"true", false, 0},
    };
    for (const Row& row : rows)
    {
        // The bag outlives the rows, so the five settings the status is judged by are removed
        // first; a row's null then really means not set.
        for (int id : {OSS_ENABLED, OSS_SOURCE, OSS_DEVICE_DISABLED, OSS_CERT, OSS_CERT_PASS})
            bag.DeleteProperty(id);
        if (row.enabled)
            bag.SetStringProperty(OSS_ENABLED, row.enabled);
        if (row.source)
            bag.SetStringProperty(OSS_SOURCE, row.source);
        if (row.disabled)
            bag.SetStringProperty(OSS_DEVICE_DISABLED, row.disabled);
        // Three bytes that are no certificate at all. The status depends on something being
        // stored, not on whether it can be used.
        if (row.certificate)
            bag.SetProperty(OSS_CERT, 3, "abc");
        // A new worker for each row, so no status is carried over from the row before.
        OnlineSecurityServices worker;
        worker.Initialize(&bag, false);
        EXPECT_EQ(worker.GetOssStatus(), row.status)
            << (row.enabled ? "enabled" : "-") << (row.disabled ? " disabled" : "") << row.certificate;
        // Below 3 the thread must refuse to start. The other rows are left out because their
        // worker would start and turn to the server.
        if (row.status < 3)
        {
            EXPECT_EQ(worker.StartThread(120, false, 0), E_FAIL);
        }
    }
}

TEST_F(OssFixture, RegistrationStoresTheCertificateAndTheConnectionUsesIt)
{
    Configure(false);
    // Not registered is enough to begin with: setting up the connection registers first when there
    // is no certificate.
    ASSERT_EQ(oss->GetOssStatus(), OnlineSecurityServices::kNotRegistered);
    ASSERT_EQ(OnJobThread([this] { return oss->InitializeSecureConnection(); }), S_OK);
    EXPECT_EQ(oss->GetOssStatus(), OnlineSecurityServices::kRegistered);

    std::string stored(5000, '\0');
    // Passed in as the room in the buffer and read back as the stored length, to which the string
    // is then cut.
    std::uint32_t size = 5000;
    ASSERT_EQ(bag.GetProperty(OSS_CERT, size, stored.data()), S_OK);
    stored.resize(size);
    // The store holds the decoded bytes, not the Base64 text that came over the wire.
    EXPECT_EQ(stored, server->LastCertificateBytes());
    std::wstring password;
    ASSERT_EQ(bag.GetStringProperty(OSS_CERT_PASS, password), S_OK);
    EXPECT_EQ(QString::fromStdWString(password).toStdString(), server->LastCertificatePassword());

    Strings sent;
    for (const auto& call : server->Journal())
        sent.push_back(call.operation + (call.fingerprint.empty() ? "" : "+cert"));
    // Register cannot show a certificate yet. RegisterComplete already uses the new one, so a
    // certificate that does not work shows up before "Test" is sent.
    EXPECT_EQ(sent, (Strings{"Register", "RegisterComplete+cert", "Test+cert"}));
    // The request carries two leading slashes where the server's constant has one, and the server
    // accepts it in this form. The connection test further down expects the same path.
    EXPECT_EQ(server->Calls("Register")[0].path, "//wsf/webservice.php");
    EXPECT_EQ(server->Calls("Register")[0].Param("version"), "1,1,1,7");
    EXPECT_EQ(server->Calls("RegisterComplete")[0].Param("regresult"), "1");
    EXPECT_EQ(server->Calls("Test")[0].fingerprint, server->LastFingerprint());

    // The certificate files are the user's alone, and gone after Stop.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(PemPath().c_str(), &info), 0);
    // The mask leaves out the file type bits. 0600 means the owner may read and write and nobody
    // else has any access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QString::fromStdWString(P12Path()).toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The files are needed only while the connection lasts, so Stop removes both, the PEM file and
    // the PKCS#12 file.
    oss->Stop();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(PemPath())));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(P12Path())));
}

struct RegistrationCase
{
    const char* name;
    // Null keeps the server's defaults, code "1" and a freshly minted certificate.
    std::function<void(tbmtest::ManagementServer&)> script;
    HRESULT result;
    // Speaks for certificate and password together: the test expects both or neither, as one is of
    // no use without the other.
    bool stored;
};

class OssRegistrationTest : public OssFixture, public ::testing::WithParamInterface<RegistrationCase>
{
};

// Two rows are easy to misread. An empty certificate with code 1 is a successful registration that
// stores nothing. The password "12345" has five characters where the server normally makes four;
// it fails to fit, and the certificate must not stay behind without it.
const RegistrationCase kRegistrations[] = {
    {"CodeOneStores", nullptr, S_OK, true},
    {"MinusOneIsRefused", [](tbmtest::ManagementServer& s) { s.SetRegistrationCode("-1"); },
     OnlineSecurityServices::kRegistrationRefused, false},
    {"MinusTwoIsRefused", [](tbmtest::ManagementServer& s) { s.SetRegistrationCode("-2"); },
     OnlineSecurityServices::kRegistrationRefused, false},
    {"MinusThreeIsRefusedOtherwise", [](tbmtest::ManagementServer& s) { s.SetRegistrationCode("-3"); },
     OnlineSecurityServices::kRegistrationRefused3, false},
    {"OtherCodeFails", [](tbmtest::ManagementServer& s) { s.SetRegistrationCode("7"); }, E_FAIL, false},
    {"EmptyCertificateStoresNothing",
     [](tbmtest::ManagementServer& s)
     { s.SetCertificateForm(tbmtest::ManagementServer::CertificateForm::Empty); },
     S_OK, false},
    {"OversizedCertificateIsRefusedBeforeStoring",
     [](tbmtest::ManagementServer& s)
     { s.SetCertificateForm(tbmtest::ManagementServer::CertificateForm::Oversized); },
     E_FAIL, false},
    {"TextOutsideBase64IsRefused",
     [](tbmtest::ManagementServer& s)
     { s.SetCertificateForm(tbmtest::ManagementServer::CertificateForm::NotBase64); },
     E_FAIL, false},
    {"PasswordLongerThanItsSlotFailsAndClearsTheCertificate",
     [](tbmtest::ManagementServer& s) { s.SetCertificatePassword("12345"); }, E_PROP_OVERFLOW, false},
    {"RegisterFaultFails",
     [](tbmtest::ManagementServer& s) {
         s.FailNext("Register", Fault{FaultKind::SoapFault, 500, 1});
     },
     E_FAIL, false},
};

TEST_P(OssRegistrationTest, CodeTable)
{
    Configure(false);
    if (GetParam().script)
        GetParam().script(*server);
    int value = 0;
    const HRESULT result = OnJobThread([&] { return oss->Register(value); });
    // For the password that does not fit, any failure will do; the row's E_PROP_OVERFLOW is not
    // demanded as the exact code. The other rows compare exactly.
    if (GetParam().result == E_PROP_OVERFLOW)
        EXPECT_TRUE(FAILED(result));
    else
        EXPECT_EQ(result, GetParam().result);
    // Larger than the 4,096 bytes a certificate may have, so a failed read means that nothing is
    // stored and not that the buffer was too small.
    std::string buffer(5000, '\0');
    std::uint32_t size = 5000;
    EXPECT_EQ(SUCCEEDED(bag.GetProperty(OSS_CERT, size, buffer.data())), GetParam().stored);
    std::wstring password;
    EXPECT_EQ(SUCCEEDED(bag.GetStringProperty(OSS_CERT_PASS, password)), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Codes, OssRegistrationTest, ::testing::ValuesIn(kRegistrations),
                         tbmtest::CaseName());

TEST_F(OssFixture, EmptyCertificateLeavesTheSetUpWithTheStoresFailure)
{
    Configure(false);
    server->SetCertificateForm(tbmtest::ManagementServer::CertificateForm::Empty);
    // Register itself succeeds with an empty certificate, as the table above shows. The failure
    // comes one step later, when the set-up reads the certificate back and finds the property not
    // set.
    EXPECT_EQ(OnJobThread([this] { return oss->InitializeSecureConnection(); }), E_PROP_NOT_SET);
    EXPECT_FALSE(oss->IsSecureConnectionReady());
}

TEST_F(OssFixture, RefusedCertificateRegistersOnceAgainThenGivesUp)
{
    Configure(true);
    // The certificate Configure gave the worker counts as the last one handed out, so it can be
    // revoked by this fingerprint.
    const std::string first = server->LastFingerprint();
    server->Revoke(first);
    ASSERT_EQ(OnJobThread([this] { return oss->InitializeSecureConnection(); }), S_OK);
    // Exactly one Register: Configure's certificate is not counted. The refused "Test" led to a
    // new certificate, and the last "Test" went out with it.
    EXPECT_EQ(server->Registrations(), 1);
    EXPECT_NE(server->LastFingerprint(), first);
    EXPECT_EQ(server->Calls("Test").back().fingerprint, server->LastFingerprint());

    // The next refusal in this run is final.
    oss->Stop();
    // Covers certificates minted later too, so a second recovery could not succeed, and the count
    // below shows that none is tried. Stop did not restore the one allowed attempt.
    server->RevokeAll(true);
    EXPECT_EQ(OnJobThread([this] { return oss->InitializeSecureConnection(); }),
              OnlineSecurityServices::kCertificateData);
    EXPECT_EQ(server->Registrations(), 1);
}

TEST_F(OssFixture, RejectionStatusesThatCountAsRefused)
{
    struct Row
    {
        int status;
        bool refused;
    };
    // The first five statuses say that the certificate was refused and cost a new registration.
    // 404 and 500 do not; the set-up still answers S_OK for them and keeps the old certificate.
    for (const Row row : {Row{400, true}, Row{401, true}, Row{403, true}, Row{495, true}, Row{496, true},
                          Row{404, false}, Row{500, false}})
    {
        SCOPED_TRACE(row.status);
        // The one recovery is counted for the process and not per worker. Without the reset the
        // first row would use it up, and the later refusals would be final.
        OnlineSecurityServices::ResetCertificateRecovery();
        server->SetRejectionStatus(row.status);
        Configure(true);
        // The server is the same for all rows and its count keeps growing, so each row compares
        // with its own starting point.
        const int before = server->Registrations();
        server->Revoke(server->LastFingerprint());
        EXPECT_EQ(OnJobThread([this] { return oss->InitializeSecureConnection(); }), S_OK);
        // For 403 the count goes up by one, for 404 it stays where it was.
        EXPECT_EQ(server->Registrations(), before + (row.refused ? 1 : 0));
        oss->Stop();
    }
}

TEST_F(OssFixture, MissingPasswordRegistersAgain)
{
    Configure(true);
    // The certificate is still there and the server would still accept it, but without the
    // password the worker cannot open it, so it has to get a new pair.
    bag.DeleteProperty(OSS_CERT_PASS);
    ASSERT_EQ(OnJobThread([this] { return oss->InitializeSecureConnection(); }), S_OK);
    EXPECT_EQ(server->Registrations(), 1);
}

TEST_F(OssFixture, StalePemFileIsReplacedAndLinksAreNotFollowed)
{
    Configure(true);
    // Someone left a link where the PEM file goes.
    const QString victim = folder.filePath(QStringLiteral("victim"));
    // Creates an empty file; the temporary QFile closes it at the end of the statement. Its size
    // of 0 is what the check below relies on.
    QFile(victim).open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink(victim.toLocal8Bit().constData(), PemPath().c_str()), 0);
    // And one where the PKCS#12 file goes.
    const QString victim2 = folder.filePath(QStringLiteral("victim2"));
    QFile(victim2).open(QIODevice::WriteOnly);
    ASSERT_EQ(
        ::symlink(victim2.toLocal8Bit().constData(), QFile::encodeName(QString::fromStdWString(P12Path()))),
        0);
    ASSERT_EQ(OnJobThread([this] { return oss->InitializeSecureConnection(); }), S_OK);
    // Anything written through a link would have made its target grow. Both victims must still be
    // empty, although the set-up succeeded and wrote its certificate files.
    EXPECT_EQ(QFileInfo(victim).size(), 0);
    EXPECT_EQ(QFileInfo(victim2).size(), 0);
    // The link itself must have been replaced by a regular file, not merely left alone.
    EXPECT_FALSE(QFileInfo(QString::fromStdString(PemPath())).isSymLink());
    // A second set-up finds its own old PEM file and replaces it.
    oss->Stop();
    ASSERT_EQ(OnJobThread([this] { return oss->InitializeSecureConnection(); }), S_OK);
}

TEST_F(OssFixture, PemCertificateFromTheServerIsUsedAsItIs)
{
    Configure(false);
    // The decoded text is already certificate and key in PEM form, so there is no PKCS#12
    // container to open with the password.
    server->SetCertificateForm(tbmtest::ManagementServer::CertificateForm::PemText);
    ASSERT_EQ(OnJobThread([this] { return oss->InitializeSecureConnection(); }), S_OK);
    // The server saw the certificate it had handed out, so the PEM text reached the TLS connection
    // intact.
    EXPECT_EQ(server->Calls("Test").back().fingerprint, server->LastFingerprint());
}

TEST_F(OssFixture, ReportsAndTheLoginNeedTheConnection)
{
    Configure(true);
    // No set-up call comes first, and Configure sends nothing, so the report has to bring up the
    // connection by itself.
    EXPECT_EQ(OnJobThread([this] { return oss->ReportOnlineLogin(true); }), S_OK);
    EXPECT_EQ(OnJobThread([this] { return oss->ReportLoginCount(0, 1, 3); }), S_OK);
    const auto logins = server->Calls("UpdateDeviceLogin");
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].parameters, (std::vector<std::pair<std::string, std::string>>{
                                        {"status", "succeeded"}, {"offline", "false"}, {"count", "1"}}));
    // Shows how the arguments 0, 1 and 3 map: status failed, offline true, count 3. The online
    // login above takes just the result and always counts as one.
    EXPECT_EQ(logins[1].parameters, (std::vector<std::pair<std::string, std::string>>{
                                        {"status", "failed"}, {"offline", "true"}, {"count", "3"}}));
    EXPECT_EQ(OnJobThread([this] { return oss->AcknowledgeAction(L"x-1"); }), S_OK);
    // The caller gives only the unique id; the error code 0 is added on the way. The server notes
    // the acknowledgement although no such action was queued.
    EXPECT_EQ(server->Acknowledged(), Strings{"x-1:0"});
}

TEST_F(OssFixture, SwitchedOffWorkerSendsNothing)
{
    ASSERT_EQ(bag.SetStringProperty(OSS_ENABLED, L"false"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(OSS_SOURCE, L"USER"), S_OK);
    // Made after both settings are written, so the worker comes up switched off.
    MakeWorker();
    EXPECT_EQ(oss->GetOssStatus(), OnlineSecurityServices::kDisabled);
    EXPECT_EQ(oss->StartThread(120, false, 0), E_FAIL);
    // The two login reports answer S_OK and send nothing, so a login need not ask first whether
    // remote management is on. The updates report and the ping answer kBadStatus instead.
    EXPECT_EQ(oss->ReportOnlineLogin(true), S_OK);
    EXPECT_EQ(oss->ReportLoginCount(1, 1, 3), S_OK);
    EXPECT_EQ(oss->SendUpdatesToServer(), OnlineSecurityServices::kBadStatus);
    EXPECT_EQ(oss->GetPing(), OnlineSecurityServices::kBadStatus);
    EXPECT_TRUE(server->Journal().empty());
    // Stop succeeds although no thread was ever started.
    EXPECT_EQ(oss->Stop(), S_OK);
}

TEST_F(OssFixture, TestServerConnectionUsesTheRegistrationPathWithoutAConnection)
{
    Configure(false);
    EXPECT_EQ(oss->TestServerConnection(), S_OK);
    // One request and no more: the test of the server must not start a registration, even though
    // the worker has no certificate.
    ASSERT_EQ(server->Journal().size(), 1u);
    EXPECT_EQ(server->Journal()[0].path, "//wsf/webservice.php");
    EXPECT_TRUE(server->Journal()[0].fingerprint.empty());
}

TEST_F(OssFixture, ReprovisionCheckRunsOnlyReprovisioningAndTellsWhenNoneCame)
{
    Configure(true);
    // Nothing to re-provision: the user is told, and the check still succeeds.
    CMessageBoxDlg::ClearNextAnswers();
    // One answer for the one box expected; the answers left over from earlier tests were dropped
    // just before.
    CMessageBoxDlg::SetNextAnswer(0x400);
    EXPECT_EQ(OnJobThread([this] { return oss->CheckForReprovisionAction(); }), S_OK);
    const auto boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Your device is registered with TRMC")));
    EXPECT_TRUE(sink.afterPingArgument);

    sink.Clear();
    server->Enqueue(ServerAction(4));
    server->Enqueue(ServerAction(6));
    // Action 4 has no bracket in the list below: this check passes over everything but
    // re-provisioning. It is not acknowledged either, so an ordinary ping can still fetch it.
    EXPECT_EQ(OnJobThread([this] { return oss->CheckForReprovisionAction(); }), S_OK);
    EXPECT_EQ(sink.Operations(), (Strings{"OnBeforePing", "OnBeforeAction", "OnDeviceReProvision",
                                          "OnAfterAction", "OnAfterPing"}));
    EXPECT_EQ(server->Acknowledged(), Strings{"u6:0"});
    // A re-provisioning came and succeeded, so there is nothing to tell the user.
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());

    // A failing re-provisioning is told too.
    sink.answer = E_FAIL;
    server->Enqueue(ServerAction(6));
    CMessageBoxDlg::SetNextAnswer(0x400);
    EXPECT_EQ(OnJobThread([this] { return oss->CheckForReprovisionAction(); }), S_OK);
    EXPECT_EQ(CMessageBoxDlg::TakeAnsweredRequests().size(), 1);
}

TEST_F(OssFixture, SwitchingOnTellsTheUserToEnrolAndSwitchingOffDoesNot)
{
    ASSERT_EQ(bag.SetStringProperty(OSS_ENABLED, L"false"), S_OK);
    MakeWorker();
    CMessageBoxDlg::ClearNextAnswers();
    // Meant for the notice to enrol, which appears because the worker is switched on without a
    // certificate.
    CMessageBoxDlg::SetNextAnswer(0x400);
    ASSERT_EQ(oss->SetOssEnabled(true, nullptr, 0), S_OK);
    EXPECT_EQ(oss->GetOssStatus(), OnlineSecurityServices::kNotRegistered);
    EXPECT_EQ(CMessageBoxDlg::TakeAnsweredRequests().size(), 1);
    std::wstring enabled, source;
    ASSERT_EQ(bag.GetStringProperty(OSS_ENABLED, enabled), S_OK);
    ASSERT_EQ(bag.GetStringProperty(OSS_SOURCE, source), S_OK);
    EXPECT_EQ(enabled, L"true");
    EXPECT_EQ(source, L"USER");
    // Auto-flush must be found on once the switch has written its two settings.
    EXPECT_TRUE(bag.IsAutoFlush());

    ASSERT_EQ(oss->SetOssEnabled(false, nullptr, 0), S_OK);
    EXPECT_EQ(oss->GetOssStatus(), OnlineSecurityServices::kDisabled);
    // The earlier box was already taken from the list, so an empty list here speaks for the
    // switching off alone.
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
}

TEST_F(OssFixture, DiagnosticLogHoldsNoCertificateOrPassword)
{
    Configure(false);
    // A fixed password, so the test knows what text to search the log for.
    server->SetCertificatePassword("9753");
    ASSERT_EQ(OnJobThread([this] { return oss->InitializeSecureConnection(); }), S_OK);
    sink.all = {{L"PROXY_SETTINGS", L"proxy:8080|http|user|proxy-secret"}};
    ASSERT_EQ(OnJobThread([this] { return oss->SendAllSettingsToServer(); }), S_OK);
    const QString text = tbmtest::LogCapture::Text();
    // These two must hold before the absences below mean anything: an empty log would pass them
    // too. They show that the registration and the report with the proxy settings were both
    // logged.
    ASSERT_TRUE(text.contains(QStringLiteral("OnlineSecurityServices.Register")));
    ASSERT_TRUE(text.contains(QStringLiteral("UpdateDeviceHidden")));
    EXPECT_FALSE(text.contains(QStringLiteral("9753")));
    EXPECT_FALSE(text.contains(QStringLiteral("proxy-secret")));
    // No piece of the certificate's Base64 text.
    const QByteArray base64 = QByteArray::fromStdString(server->LastCertificateBytes()).toBase64();
    // Forty characters from inside the text rather than the whole of it, so a log that holds just
    // a part of the certificate around there is caught as well.
    EXPECT_FALSE(text.contains(QString::fromLatin1(base64.mid(40, 40))));
}

TEST(CertificateText, StrictBase64WithTheLimitJudgedFirst)
{
    struct Row
    {
        const char* text;
        bool ok;
        const char* bytes;
    };
    // Line breaks are skipped, while other characters outside the alphabet are refused. "YWJ" and
    // "YWJj=" are no multiple of four, "Y===" has too much padding, and "YWJ=YWJj" has it in the
    // middle. "YR==" differs from "YQ==" only in the four bits left over after the byte "a"; they
    // must be zero, and R makes them 0001.
    const Row rows[] = {
        {"", true, ""},          {"YWJj", true, "abc"},     {"YWI=", true, "ab"},
        {"YQ==", true, "a"},     {"YW\r\nJj", true, "abc"}, {"YWJ", false, ""},
        {"YQ=", false, ""},      {"Y===", false, ""},       {"YR==", false, ""},
        {"YWJ=YWJj", false, ""}, {"YW?j", false, ""},       {"YWJj=", false, ""},
    };
    for (const Row& row : rows)
    {
        std::string bytes;
        EXPECT_EQ(OnlineSecurityServices::DecodeCertificate(row.text, 4096, bytes), row.ok) << row.text;
        if (row.ok)
        {
            EXPECT_EQ(bytes, row.bytes) << row.text;
        }
    }
    std::string bytes = "kept";
    // The text stands for the four bytes "abcd", one more than the limit. The refusal comes before
    // the output is touched, so the caller's string keeps its value.
    EXPECT_FALSE(OnlineSecurityServices::DecodeCertificate("YWJjZA==", 3, bytes));
    EXPECT_EQ(bytes, "kept");
    // Three bytes with a limit of three: the limit itself is still allowed.
    EXPECT_TRUE(OnlineSecurityServices::DecodeCertificate("YWJj", 3, bytes));
}

TEST_F(OssFixture, PingTraceStarsThePasswordsTheActionsCarry)
{
    Configure(true);
    // Without a master password action 2 would be acknowledged with error 1, as in the ping table,
    // and GetPing would not answer S_OK.
    ASSERT_EQ(bag.SetStringProperty(MP_IS_ENABLED, L"true"), S_OK);
    Action user = ServerAction(2);
    user.parameters = {"User-Pw-Secret", "Change-Key-Secret", "Master-Pw-Secret"};
    Action master = ServerAction(102);
    // The second parameter is a public key and is expected to stay readable; the first, third and
    // fourth must be starred. Masking thus goes by action id and position, not by whole action.
    master.parameters = {"New-Master-Secret", "Public-Key-Text", "Private-Key-Secret", "Match-Secret", "64"};
    Action stolen = ServerAction(1, "Stolen-Message-Text");
    stolen.parameters = {"Stolen-Master-Secret"};
    server->Enqueue(user);
    server->Enqueue(master);
    server->Enqueue(stolen);
    // Called on the test's own thread this time, without OnJobThread; the three actions must still
    // run and be acknowledged.
    ASSERT_EQ(oss->GetPing(), S_OK);
    ASSERT_EQ(server->Acknowledged().size(), 3u);

    const QString text = tbmtest::LogCapture::Text();
    // The message and the public key must appear, which shows that the ping's reply was traced at
    // all and that the stars are not laid over everything.
    ASSERT_TRUE(text.contains(QStringLiteral("Stolen-Message-Text")));
    ASSERT_TRUE(text.contains(QStringLiteral("Public-Key-Text")));
    for (const char* secret : {"User-Pw-Secret", "Change-Key-Secret", "Master-Pw-Secret", "New-Master-Secret",
                               "Private-Key-Secret", "Match-Secret", "Stolen-Master-Secret"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
    // Fourteen stars, one for each character of "User-Pw-Secret"; none of the other secrets has
    // that length.
    EXPECT_TRUE(text.contains(QStringLiteral("<p>**************</p>")));
}

TEST(PingTrace, StarsOnlyPasswordPositionsAndACutOneToo)
{
    // Three actions in one reply: for id 3 the first three parameters are secret and the fourth is
    // not, id 4 has no secret, and id 2 breaks off inside its first parameter, as a shortened
    // trace would.
    const std::string reply = "<r><item><key>actions</key><value>"
                              "<a><id>3</id><u>x</u><m>hi</m><p>new</p><p>key</p><p>old</p><p>more</p></a>"
                              "<a><id>4</id><u>y</u><m>plain</m><p>shown</p></a>"
                              "<a><id>2</id><u>z</u><m/><p>cutsecr";
    const std::string masked = CTBMSoapClient::MaskPingSecrets(reply);
    // One star replaces one character, so the length stays the same and "new", "key" and "old"
    // each become three stars.
    ASSERT_EQ(masked.size(), reply.size());
    EXPECT_NE(masked.find("<p>***</p><p>***</p><p>***</p><p>more</p>"), std::string::npos) << masked;
    EXPECT_NE(masked.find("<m>plain</m><p>shown</p>"), std::string::npos) << masked;
    // "cutsecr" has seven characters and no closing tag. A search for complete elements would miss
    // it, so the mask must run to the end of the text.
    EXPECT_EQ(masked.substr(masked.size() - 7), "*******") << masked;
    // Without an actions item nothing changes.
    const std::string other = "<r><item><key>status</key><value><a><id>2</id><p>a</p></a></value></item></r>";
    // The same action with id 2, but under the key "status". Masking applies inside the actions
    // item alone, so the parameter stays as it is.
    EXPECT_EQ(CTBMSoapClient::MaskPingSecrets(other), other);
}
} // namespace
