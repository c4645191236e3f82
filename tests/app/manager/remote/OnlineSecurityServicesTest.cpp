// The remote-management worker without a server: switched off, exchanges fail
// without sending, and each server action reaches its operation of the
// application's sink, on the GUI thread even when asked from another thread.
#include "OnlineSecurityServices.h"

#include "GuiHandOver.h"
#include "HtmlClient.h"
#include "PingAction.h"
#include "PropertyBagHddV2.h"
#include "RecordingSink.h"
#include "StoreTestSupport.h"

#include <QApplication>
#include <QThread>
#include "CaseName.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
PingAction ServerAction(int id, const char* message = "")
{
    PingAction action(id);
    action.AddParam(std::to_string(id));
    action.AddParam("uid-" + std::to_string(id));
    action.AddParam(message);
    return action;
}

class OssTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bound = std::make_unique<storetest::BoundFake>(storetest::ErasedFlash());
        ASSERT_EQ(bag.Init(&bound->proxy, nullptr), S_OK);
        ASSERT_EQ(oss.Initialize(&bag, false), S_OK);
        oss.SetSecureConnectionParams(L"/tmp/cert.pem", &sink);
    }
    void TearDown() override { HtmlClient::SetClosingCallback(nullptr); }

    std::unique_ptr<storetest::BoundFake> bound;
    PropertyBagHddV2 bag;
    RecordingSink sink;
    OnlineSecurityServices oss;
};

struct ActionCase
{
    const char* name;
    int id;
    const char* operation; // empty: no operation runs
    HRESULT result;        // with the sink answering S_OK
};

const ActionCase kActions[] = {
    {"Stolen", 1, "OnDeviceStolen", S_OK},
    {"ChangeUserPasswordWithoutMasterPassword", 2, "", S_FALSE},
    {"ChangeMasterPasswordWithoutMasterPassword", 3, "", S_FALSE},
    {"UserMessage", 4, "OnUserMessage", S_OK},
    {"RefreshDeviceInfo", 5, "OnDeviceRefreshDeviceInfo", S_OK},
    {"ReProvision", 6, "OnDeviceReProvision", S_OK},
    {"Erase", 7, "OnEraseDevice", S_OK},
    {"Disable", 8, "OnDisableDevice", S_OK},
    {"LiveUpdate", 9, "OnLiveUpdate", S_OK},
    {"AccessControl", 10, "OnAccessControl", S_OK},
    {"Enable", 11, "OnDisableDevice", S_OK},
    {"Autolaunch", 12, "OnAutolaunch", S_OK},
    {"FilePush", 13, "OnFilePush", S_OK},
    {"ContactInfo", 14, "OnContactInfo", S_OK},
    {"Unknown15", 15, "", E_FAIL},
    {"Unknown16", 16, "", E_FAIL},
    {"DisableLogging", 17, "OnDisableLogging", S_OK},
    {"ResetForNewUser", 18, "OnResetForNewUser", S_OK},
    {"MultiAccessControl", 19, "OnMultiAccessControl", S_OK},
    {"ReProvisionNew", 101, "OnDeviceReProvision", S_OK},
    // Setting the master password is followed by a report the server cannot get.
    {"SetMasterPasswordNeedsTheReport", 102, "OnDeviceSetMp", E_FAIL},
    {"BeforePing", 10000, "OnBeforePing", S_OK},
    {"AfterPing", 10001, "OnAfterPing", S_OK},
    {"BeforeAction", 10002, "OnBeforeAction", S_OK},
    {"AfterAction", 10003, "OnAfterAction", S_OK},
};

class OssActionTest : public OssTest, public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P(OssActionTest, RunsTheActionsOperation)
{
    const ActionCase& c = GetParam();
    PingAction action = ServerAction(c.id);
    EXPECT_EQ(oss.ProcessAction(&action), c.result);
    if (*c.operation == '\0')
        EXPECT_TRUE(sink.calls.empty());
    else
        EXPECT_EQ(sink.Operations(), std::vector<std::string>{c.operation});
}

INSTANTIATE_TEST_SUITE_P(Actions, OssActionTest, ::testing::ValuesIn(kActions), tbmtest::CaseName());

TEST_F(OssTest, PasswordActionsRunOnlyWithTheMasterPasswordEnabledAndHandlerFailuresComeBack)
{
    ASSERT_EQ(bag.SetStringProperty(MP_IS_ENABLED, L"true"), S_OK);
    PingAction changeUser = ServerAction(2);
    EXPECT_EQ(oss.ProcessAction(&changeUser), S_OK);
    sink.answer = E_FAIL;
    PingAction changeMaster = ServerAction(3);
    EXPECT_EQ(oss.ProcessAction(&changeMaster), E_FAIL);
    EXPECT_EQ(sink.Operations(),
              (std::vector<std::string>{"OnDeviceChangeUserPassword", "OnDeviceChangeMp"}));
}

TEST_F(OssTest, ActionWithFewerThanTwoParametersIsDropped)
{
    PingAction action(1);
    action.AddParam("1");
    EXPECT_EQ(oss.ProcessAction(&action), E_FAIL);
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(OssTest, AfterPingCarriesWhetherThePingSucceeded)
{
    PingAction success = PingAction::Internal(PingAction::kAfterPing);
    success.AddParam("true");
    oss.ProcessAction(&success);
    EXPECT_TRUE(sink.afterPingArgument);
    PingAction failure = PingAction::Internal(PingAction::kAfterPing);
    failure.AddParam("false");
    oss.ProcessAction(&failure);
    EXPECT_FALSE(sink.afterPingArgument);
}

TEST_F(OssTest, SwitchedOffWithoutAServer)
{
    EXPECT_EQ(oss.GetOssStatus(), OnlineSecurityServices::kDisabled);
    EXPECT_EQ(oss.StartThread(120, false, 0), E_FAIL);
    EXPECT_EQ(oss.ReportOnlineLogin(true), S_OK);
    EXPECT_EQ(oss.ReportLoginCount(1, 1, 3), S_OK);
    EXPECT_TRUE(FAILED(oss.SendUpdatesToServer()));
    EXPECT_TRUE(FAILED(oss.SendAllSettingsToServer()));
    EXPECT_TRUE(FAILED(oss.TestServerConnection()));
    EXPECT_EQ(oss.Stop(), S_OK);
    EXPECT_EQ(oss.Stop(), S_OK);
}

TEST_F(OssTest, PingIsBracketedAndFailsUnlessTheApplicationCloses)
{
    EXPECT_EQ(oss.GetPing(), E_FAIL);
    EXPECT_EQ(sink.Operations(), (std::vector<std::string>{"OnBeforePing", "OnAfterPing"}));
    EXPECT_FALSE(sink.afterPingArgument);

    sink.calls.clear();
    HtmlClient::SetClosingCallback([] { return true; });
    EXPECT_EQ(oss.GetPing(), S_OK);
    EXPECT_EQ(oss.CheckForReprovisionAction(), S_OK);
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(OssTest, ReprovisionCheckFromAJobThreadRunsItsBracketsOnTheGuiThread)
{
    HRESULT result = S_OK;
    std::unique_ptr<QThread> job(QThread::create([&] { result = oss.CheckForReprovisionAction(); }));
    job->start();
    GuiHandOver::WaitForThread(job.get());
    EXPECT_EQ(result, E_FAIL);
    ASSERT_EQ(sink.Operations(), (std::vector<std::string>{"OnBeforePing", "OnAfterPing"}));
    for (const RecordingSink::Call& call : sink.calls)
        EXPECT_EQ(call.thread, QApplication::instance()->thread());
}

TEST_F(OssTest, SetOssEnabledStoresTheChoiceAndItsSource)
{
    ASSERT_EQ(oss.SetOssEnabled(true, nullptr, 0), S_OK);
    std::wstring enabled, source;
    ASSERT_EQ(bag.GetStringProperty(OSS_ENABLED, enabled), S_OK);
    ASSERT_EQ(bag.GetStringProperty(OSS_SOURCE, source), S_OK);
    EXPECT_EQ(enabled, L"true");
    EXPECT_EQ(source, L"USER");
    EXPECT_TRUE(bag.IsAutoFlush());

    ASSERT_EQ(oss.SetOssEnabled(false, nullptr, 0), S_OK);
    ASSERT_EQ(bag.GetStringProperty(OSS_ENABLED, enabled), S_OK);
    EXPECT_EQ(enabled, L"false");
}
} // namespace
