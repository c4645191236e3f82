// The server's policy and information actions end to end: queued on the
// management server, run by a ping through the application object, checked
// on the simulated drive and in the server's acknowledgements.
#include "CaseName.h"
#include "ManagedDriveFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace tbmtest;
using Strings = std::vector<std::string>;
using Settings = std::vector<std::pair<int, std::wstring>>;

// Stored() is expected to give this text for a property the drive does not hold, so a case can ask
// for a deletion in the same way as for a value.
constexpr const wchar_t* kNotSet = L"<not set>";

// A policy that bars this host (10.1.2.3 is no white-listed address).
const Settings kBarringPolicy = {{OSS_USE_ACCESS_CONTROL, L"true"},
                                 {ACCESS_CONTROL_BASED_TYPE, L"ip range|domain"},
                                 {ACCESS_CONTROL_LIST_TYPE, L"white list"},
                                 {ACCESS_CONTROL_IP_LIST, L"192.0.2.1-192.0.2.9"},
                                 {ACCESS_CONTROL_DOMAIN_LIST, L"corp.example"}};

struct PolicyCase
{
    std::string name;
    int action;
    Strings parameters;       // after the message
    std::string acknowledged; // the code, "" for none
    // A refused action can list the seeded values here to show that they survived. An empty list
    // skips both the read-back and the check of the changed flag.
    Settings expected;        // read back from the drive
};

class ApplicationRemotePolicyTest : public ManagedDriveFixture<>,
                                    public ::testing::WithParamInterface<PolicyCase>
{
protected:
    // Writes in list order, straight into the application's property bag. It returns void because
    // ASSERT_EQ needs that; a failed write leaves this helper, not the calling test.
    void Store(const Settings& settings)
    {
        for (const auto& setting : settings)
            ASSERT_EQ(Bag().SetStringProperty(setting.first, setting.second), S_OK) << setting.first;
    }
};

// One action runs against a drive that already holds a policy and autolaunch settings. The case
// then compares what the action left behind: the acknowledgement, the stored properties, the
// message box and the changed flag.
TEST_P(ApplicationRemotePolicyTest, StoresWhatTheServerSetOrKeepsThePolicy)
{
    const PolicyCase& c = GetParam();
    Start();
    Store(kBarringPolicy);
    // Seeded for every case, so that a refused autolaunch action can be told from an applied one:
    // it sends "0" and win.exe, and true and old.exe must still be there.
    Store({{AUTOLAUNCH_ENABLED, L"true"}, {AUTOLAUNCH_PATH_WIN, L"old.exe"}});
    // The answer has to be waiting before the action runs, since the message box opens while
    // RunAction() is still at work.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);

    const std::string ack = RunAction(c.action, "0815", "policy message", c.parameters);

    // No acknowledgement is an empty string, without the id in front. A code of "1" is expected as
    // "0815:1", so the leading zero of the id has to survive the round trip.
    EXPECT_EQ(ack, c.acknowledged.empty() ? std::string() : "0815:" + c.acknowledged);
    for (const auto& setting : c.expected)
        EXPECT_EQ(Stored(setting.first), setting.second) << PropertyIndexTable::Name(setting.first);
    // The message is shown only for an action that was applied.
    EXPECT_EQ(BoxTexts(), c.acknowledged == "0" ? QStringList{"policy message"} : QStringList{});
    // A value from the server is not reported back to it.
    if (c.acknowledged == "0" && !c.expected.empty())
    {
        // Starts as true, so a call that left the flag untouched would fail the check below. Only
        // the first expected setting is looked at, and the condition above keeps front() off an
        // empty list.
        bool changed = true;
        EXPECT_EQ(Bag().GetChangedFlag(c.expected.front().first, changed), S_OK);
        EXPECT_FALSE(changed);
    }
}

// Plain digits, so that its length of 1600 is the only reason for a refusal and not a character
// the drive cannot hold.
const std::string kTooLong(1600, '1');

// Refusals differ in what they leave. An unknown list type is acknowledged with "1", while a wrong
// count, an overlong value or a character outside the drive's set gets no acknowledgement. Action
// 10 replaces the list of its own kind and keeps the others; action 19 deletes each list it was
// not given. Contact data is checked for characters before the first write, so the Greek letter
// leaves even the name unset, but a number of 40 digits fails at its own write, after name and
// e-mail are stored.
INSTANTIATE_TEST_SUITE_P(
    Actions, ApplicationRemotePolicyTest,
    ::testing::Values(
        PolicyCase{"IpWhiteListKeepsTheDomainList",
                   10,
                   {"1", "2", "1", "10.1.2.0-10.1.2.9"},
                   "0",
                   {{OSS_USE_ACCESS_CONTROL, L"true"},
                    {ACCESS_CONTROL_BASED_TYPE, L"ip range"},
                    {ACCESS_CONTROL_LIST_TYPE, L"white list"},
                    {ACCESS_CONTROL_IP_LIST, L"10.1.2.0-10.1.2.9"},
                    {ACCESS_CONTROL_DOMAIN_LIST, L"corp.example"}}},
        PolicyCase{"MacBlackListStoredWithDashesInUpperCase",
                   10,
                   {"0", "1", "3", "00:1a:2b:3c:4d:5e|aa:bb:cc:dd:ee:ff"},
                   "0",
                   {{OSS_USE_ACCESS_CONTROL, L"false"},
                    {ACCESS_CONTROL_BASED_TYPE, L"mac"},
                    {ACCESS_CONTROL_LIST_TYPE, L"black list"},
                    {ACCESS_CONTROL_MAC_ADDR_LIST, L"00-1A-2B-3C-4D-5E|AA-BB-CC-DD-EE-FF"},
                    {ACCESS_CONTROL_IP_LIST, L"192.0.2.1-192.0.2.9"}}},
        PolicyCase{"UnknownListTypeWritesNothing", 10, {"0", "1", "7", "anything"}, "1", kBarringPolicy},
        PolicyCase{"WrongCountChangesNothing", 10, {"0", "1", "1"}, "", kBarringPolicy},
        PolicyCase{"ListTooLongForItsSlotKeepsThePolicy", 10, {"0", "1", "1", kTooLong}, "", kBarringPolicy},
        PolicyCase{"CharacterTheDriveCannotHoldKeepsThePolicy",
                   10,
                   {"0", "1", "2", "\xD0\xB4\xD0\xBE\xD0\xBC.example"},
                   "",
                   kBarringPolicy},
        // Multiple lists.
        PolicyCase{"NoPairsDeletesTheTypeAndEveryList",
                   19,
                   {"1"},
                   "0",
                   {{OSS_USE_ACCESS_CONTROL, L"true"},
                    {ACCESS_CONTROL_BASED_TYPE, kNotSet},
                    {ACCESS_CONTROL_LIST_TYPE, L"white list"},
                    {ACCESS_CONTROL_IP_LIST, kNotSet},
                    {ACCESS_CONTROL_DOMAIN_LIST, kNotSet},
                    {ACCESS_CONTROL_MAC_ADDR_LIST, kNotSet}}},
        PolicyCase{"OnlyAnIpPairDeletesTheOtherLists",
                   19,
                   {"1", "1", "1", "10.0.0.1-10.0.0.2"},
                   "0",
                   {{ACCESS_CONTROL_BASED_TYPE, L"ip range"},
                    {ACCESS_CONTROL_LIST_TYPE, L"black list"},
                    {ACCESS_CONTROL_IP_LIST, L"10.0.0.1-10.0.0.2"},
                    {ACCESS_CONTROL_DOMAIN_LIST, kNotSet},
                    {ACCESS_CONTROL_MAC_ADDR_LIST, kNotSet}}},
        PolicyCase{"AnotherTypeInAPairStandsForMacAddresses",
                   19,
                   {"1", "2", "2", "*.corp.example", "9", "aa:bb:cc:dd:ee:01"},
                   "0",
                   {{ACCESS_CONTROL_BASED_TYPE, L"domain|mac"},
                    {ACCESS_CONTROL_DOMAIN_LIST, L"*.corp.example"},
                    {ACCESS_CONTROL_MAC_ADDR_LIST, L"AA-BB-CC-DD-EE-01"},
                    {ACCESS_CONTROL_IP_LIST, kNotSet}}},
        PolicyCase{"AnOverlongPairKeepsEveryList",
                   19,
                   {"0", "2", "2", "corp.example", "1", kTooLong},
                   "",
                   kBarringPolicy},
        // Autolaunch.
        PolicyCase{"AutolaunchWithoutDescription",
                   12,
                   {"1", "win.exe", "lnx.sh", "mac.app"},
                   "0",
                   {{AUTOLAUNCH_ENABLED, L"true"},
                    {AUTOLAUNCH_PATH_WIN, L"win.exe"},
                    {AUTOLAUNCH_PATH_LNX, L"lnx.sh"},
                    {AUTOLAUNCH_PATH_MAC, L"mac.app"}}},
        PolicyCase{"AutolaunchOfSixParametersChangesNothing",
                   12,
                   {"0", "win.exe", "lnx.sh"},
                   "",
                   {{AUTOLAUNCH_ENABLED, L"true"}, {AUTOLAUNCH_PATH_WIN, L"old.exe"}}},
        PolicyCase{"AutolaunchPathTooLongKeepsTheSettings",
                   12,
                   {"0", "win.exe", std::string(60, 'x'), "mac.app", "description"},
                   "",
                   {{AUTOLAUNCH_ENABLED, L"true"}, {AUTOLAUNCH_PATH_WIN, L"old.exe"}}},
        // Contact information.
        PolicyCase{"ContactInformationInUtf8",
                   14,
                   {"M\xC3\xBCller", "true", "ren\xC3\xA9@corp.example", "+49 30 1234", "E-77", "R&D",
                    "caf\xC3\xA9"},
                   "0",
                   {{DEVICE_ADMINISTRATOR, L"M\u00fcller"},
                    {USER_EMAIL, L"ren\u00e9@corp.example"},
                    {USER_NUMBER, L"+49 30 1234"},
                    {EMPLOYEE_ID_NAME, L"E-77"},
                    {USER_DEPARTMENT, L"R&D"},
                    {USER_COMMENTS, L"caf\u00e9"}}},
        PolicyCase{"ContactCharacterTheDriveCannotHoldWritesNothing",
                   14,
                   {"M\xC3\xBCller", "true", "mail@corp.example", "1", "\xCE\xA9mega", "", ""},
                   "",
                   {{DEVICE_ADMINISTRATOR, kNotSet}, {USER_EMAIL, kNotSet}, {EMPLOYEE_ID_NAME, kNotSet}}},
        PolicyCase{"ContactWritesBeforeAFailedOneStay",
                   14,
                   {"Admin", "true", "mail@corp.example", std::string(40, '7'), "E-1", "", ""},
                   "",
                   {{DEVICE_ADMINISTRATOR, L"Admin"},
                    {USER_EMAIL, L"mail@corp.example"},
                    {USER_NUMBER, kNotSet},
                    {EMPLOYEE_ID_NAME, kNotSet}}},
        // Messages.
        PolicyCase{"UserMessage", 4, {}, "0", {}}),
    CaseName());

class ApplicationRemotePolicyFlowTest : public ManagedDriveFixture<>
{
};

// The access check is repeated on the same application object after each policy change, so a new
// policy has to take effect without a restart.
TEST_F(ApplicationRemotePolicyFlowTest, HostCheckFollowsTheServersPolicy)
{
    Start();
    bool allowed = true;

    // A refused list leaves the barring policy, which the start-up's check keeps applying.
    int id = 0;
    for (const std::string& value : {std::string("10.1.2.0-10.1.2.9"), std::string(1600, '1')})
    {
        const std::string barring = std::to_string(++id);
        // Bars the host anew in each round. Without this the range accepted in the first round
        // would still admit the host when the second value is refused.
        ASSERT_EQ(RunAction(19, barring, "", {"1", "2", "1", "192.0.2.1-192.0.2.9"}), barring + ":0");
        EXPECT_EQ(app->CheckAccessControl(&allowed), S_OK);
        EXPECT_FALSE(allowed);
        const std::string ack = RunAction(10, std::to_string(++id), "", {"1", "2", "1", value});
        EXPECT_EQ(app->CheckAccessControl(&allowed), S_OK);
        // The host is admitted exactly when the new list was acknowledged. The size in the failure
        // text, 17 or 1600, tells the two rounds apart.
        EXPECT_EQ(allowed, !ack.empty()) << value.size();
    }

    // A MAC white list the server set admits the host whose address it names.
    ASSERT_EQ(RunAction(19, "13", "", {"1", "2", "3", "aa:bb:cc:dd:ee:01"}), "13:0");
    EXPECT_EQ(app->CheckAccessControl(&allowed), S_OK);
    EXPECT_TRUE(allowed);
    // The same address with list type 1 instead of 2 turns the white list into a black list, and
    // the host is barred again.
    ASSERT_EQ(RunAction(19, "14", "", {"1", "1", "3", "aa:bb:cc:dd:ee:01"}), "14:0");
    EXPECT_EQ(app->CheckAccessControl(&allowed), S_OK);
    EXPECT_FALSE(allowed);
}

TEST_F(ApplicationRemotePolicyFlowTest, BlankMessageShowsNothingAndEntitiesAreUndone)
{
    Start();
    // A message of blanks still counts as carried out and is acknowledged with 0. No answer is
    // queued for it, since no box may open.
    EXPECT_EQ(RunAction(4, "5", "   ", {}), "5:0");
    EXPECT_TRUE(BoxTexts().isEmpty());
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    // Entities are undone in a single pass: "&amp;lt;" becomes "&lt;" and must not go on to become
    // "<".
    EXPECT_EQ(RunAction(4, "6", "a &lt;b&gt; &amp;lt;", {}), "6:0");
    EXPECT_EQ(BoxTexts(), QStringList{"a <b> &lt;"});
}

} // namespace
