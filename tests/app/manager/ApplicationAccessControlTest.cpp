// Host access control: the drive's IP, domain and MAC lists against a host
// given through the host-identity stand-in, and the real machine's identity.
#include "AccessControl.h"
#include "ApplicationTestSupport.h"
#include "CaseName.h"
#include "device/PropertyIndex.h"

#include "platform/HostIdentity.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{

using namespace tbmtest;
using platform::JoinState;
using platform::NetworkAdapter;

// Upper case with colons, the form in which the adapters report it. The lists in the cases also
// write it in lower case or with dashes, so a match there shows that neither matters.
constexpr const char* kMac = "AA:BB:CC:DD:EE:0F";

// Answers from public fields that are read at each call, so a test can describe the host after the
// application was made. The defaults are a workgroup host without adapters.
class FakeHostIdentity : public platform::HostIdentity
{
public:
    std::vector<NetworkAdapter> adapters() override { return adapterList; }
    bool computerName(platform::ComputerNameType type, std::string& out) override
    {
        // The joined name is given only as the DNS domain of a domain host; any other question
        // about the computer name gets "HOST".
        out = type == platform::ComputerNameType::DnsDomain && join == JoinState::Domain ? joinName : "HOST";
        return true;
    }
    JoinState joinState(std::string& name) override
    {
        name = joinName;
        return join;
    }

    std::vector<NetworkAdapter> adapterList;
    JoinState join = JoinState::Workgroup;
    std::string joinName = "WORKGROUP";
};

// An adapter that is no loopback. An empty mac makes one without a hardware address, which the
// check is expected to pass over.
NetworkAdapter Ethernet(std::vector<std::string> addresses, std::string mac = kMac)
{
    return NetworkAdapter{"eth0", false, std::move(mac), std::move(addresses)};
}

struct AccessCase
{
    std::string name;
    // Also carries "grey list", a mark for the test body, which then stores an unknown code
    // instead of this text.
    const wchar_t* listType;
    const wchar_t* ipList;
    // Wildcard patterns between bars, compared without regard to case. A dot is literal, so
    // eu.corp.example does not match euXcorp.example. Items after a repeated one still count:
    // "|A|B|A|C|" admits the domain "c". A list of bars alone admits nobody.
    const wchar_t* domainList;
    // Free text in which the address is looked for: "xx aa:bb:cc:dd:ee:0f yy" still hits. An
    // adapter without IP addresses is held against this list as well.
    const wchar_t* macList;
    std::vector<NetworkAdapter> adapters;
    // A workgroup host is denied by a domain list under a white and under a black list alike,
    // while a host whose join state is unknown passes.
    JoinState join;
    std::string joinName;
    HRESULT result;
    // Independent of result: the unknown list type fails with E_UNEXPECTED and still leaves access
    // allowed.
    bool allowed;
};

class AccessControlTest : public ApplicationFixture<>, public ::testing::WithParamInterface<AccessCase>
{
protected:
    // A member of the fixture, so the fake host is in place before the test body makes the
    // application.
    ScopedService<platform::HostIdentity, FakeHostIdentity> host{std::make_shared<FakeHostIdentity>()};
};

TEST_P(AccessControlTest, DecidesFromTheListsInOrder)
{
    const AccessCase& c = GetParam();
    makeApp();
    openDrive();
    PropertyBagHddV2& bag = *app->GetPropertyBag();
    // The setting reads "false" when it was never written, so each case has to switch the check
    // on.
    ASSERT_EQ(bag.SetStringProperty(OSS_USE_ACCESS_CONTROL, L"true"), S_OK);
    // Compared as a std::wstring, since == on the two pointers would compare addresses and not
    // text.
    if (std::wstring(c.listType) == L"grey list")
    {
        // No word of the store's: a code it does not know.
        ASSERT_EQ(bag.SetProperty(ACCESS_CONTROL_LIST_TYPE, 1, "\x09"), S_OK);
    }
    else
    {
        ASSERT_EQ(bag.SetStringProperty(ACCESS_CONTROL_LIST_TYPE, c.listType), S_OK);
    }
    const std::pair<int, const wchar_t*> lists[] = {
        {ACCESS_CONTROL_IP_LIST, c.ipList},
        {ACCESS_CONTROL_DOMAIN_LIST, c.domainList},
        {ACCESS_CONTROL_MAC_ADDR_LIST, c.macList},
    };
    for (const auto& list : lists)
    {
        // An empty list is left unwritten rather than stored as empty text, so the case runs with
        // the property unset, which reads as empty.
        if (*list.second)
        {
            ASSERT_EQ(bag.SetStringProperty(list.first, list.second), S_OK);
        }
    }
    host->adapterList = c.adapters;
    host->join = c.join;
    host->joinName = c.joinName;

    // Starts as the opposite of the expected answer, so a check that does not write the flag fails
    // the test. For the unknown list type it starts false and must come back true despite the
    // error code.
    bool allowed = !c.allowed;
    EXPECT_EQ(app->CheckAccessControl(&allowed), c.result);
    EXPECT_EQ(allowed, c.allowed);
}

const auto kWorkgroup = JoinState::Workgroup;
const auto kDomain = JoinState::Domain;

INSTANTIATE_TEST_SUITE_P(
    Lists, AccessControlTest,
    ::testing::Values(
        // The domain list would deny a workgroup host: a white list's hit on the IP list ends the check.
        AccessCase{"WhiteIpHitStops",
                   L"white list",
                   L"10.0.0.0-10.0.0.255",
                   L"*",
                   L"",
                   {Ethernet({"10.0.0.7"})},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   true},
        AccessCase{"WhiteMacDecidesIgnoringCase",
                   L"white list",
                   L"10.0.0.0-10.0.0.255",
                   L"",
                   L"xx aa:bb:cc:dd:ee:0f yy",
                   {Ethernet({"192.168.1.5"})},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   true},
        // The management server stores MAC lists with "-" between the bytes.
        AccessCase{"WhiteMacAsTheServerStoresIt",
                   L"white list",
                   L"",
                   L"",
                   L"11-22-33-44-55-66;aa-bb-cc-dd-ee-0f",
                   {Ethernet({"192.168.1.5"})},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   true},
        AccessCase{"BlackMacAsTheServerStoresIt",
                   L"black list",
                   L"",
                   L"",
                   L"AA-BB-CC-DD-EE-0F",
                   {Ethernet({"192.168.1.5"})},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   false},
        AccessCase{"WhiteMacOfAnotherHostWithDashes",
                   L"white list",
                   L"",
                   L"",
                   L"AA-BB-CC-DD-EE-0E",
                   {Ethernet({"192.168.1.5"})},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   false},
        AccessCase{"BlackIpStops",
                   L"black list",
                   L"|192.168.0.0-192.168.255.255|",
                   L"OTHER",
                   L"",
                   {Ethernet({"192.168.4.4"})},
                   kDomain,
                   "corp",
                   S_OK,
                   false},
        AccessCase{"BlackMiss",
                   L"black list",
                   L"|192.168.0.0-192.168.255.255|",
                   L"",
                   L"11:22:33:44:55:66",
                   {Ethernet({"10.1.1.1"})},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   true},
        AccessCase{"UnknownListType",
                   L"grey list",
                   L"10.0.0.0-10.0.0.255",
                   L"",
                   L"",
                   {Ethernet({"10.0.0.7"})},
                   kWorkgroup,
                   "WORKGROUP",
                   E_UNEXPECTED,
                   true},
        AccessCase{"DomainWildcard",
                   L"white list",
                   L"",
                   L"*.corp.example",
                   L"",
                   {},
                   kDomain,
                   "eu.corp.example",
                   S_OK,
                   true},
        AccessCase{"DomainIgnoresCase",
                   L"white list",
                   L"",
                   L"*.CORP.example",
                   L"",
                   {},
                   kDomain,
                   "eu.corp.EXAMPLE",
                   S_OK,
                   true},
        AccessCase{"DomainDotIsNoWildcard",
                   L"white list",
                   L"",
                   L"eu.corp.example",
                   L"",
                   {},
                   kDomain,
                   "euXcorp.example",
                   S_OK,
                   false},
        AccessCase{"WorkgroupWhite",
                   L"white list",
                   L"",
                   L"*.corp.example",
                   L"",
                   {},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   false},
        AccessCase{"WorkgroupBlack",
                   L"black list",
                   L"",
                   L"*.corp.example",
                   L"",
                   {},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   false},
        AccessCase{"UnknownJoinPasses",
                   L"white list",
                   L"",
                   L"*.corp.example",
                   L"",
                   {},
                   JoinState::Unknown,
                   "",
                   S_OK,
                   true},
        AccessCase{"SeparatorsOnly", L"white list", L"", L"||", L"", {}, kDomain, "corp", S_OK, false},
        AccessCase{"RepeatedItemsLater", L"white list", L"", L"|A|B|A|C|", L"", {}, kDomain, "c", S_OK, true},
        AccessCase{"RepeatedItemsMiss", L"white list", L"", L"|A|B|A|C|", L"", {}, kDomain, "d", S_OK, false},
        AccessCase{"MalformedPatternMatchesNothing",
                   L"white list",
                   L"",
                   L"[abc",
                   L"",
                   {},
                   kDomain,
                   "[abc",
                   S_OK,
                   false},
        AccessCase{"SetPattern", L"white list", L"", L"corp[0-9]", L"", {}, kDomain, "corp7", S_OK, true},
        AccessCase{"ReversedRange",
                   L"white list",
                   L"10.0.0.10-10.0.0.1",
                   L"",
                   L"",
                   {Ethernet({"10.0.0.5"})},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   false},
        AccessCase{"ShortRangeEndIgnored",
                   L"white list",
                   L"10.0.0-10.0.0.255",
                   L"",
                   L"",
                   {Ethernet({"5.5.5.5"})},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   false},
        AccessCase{"RangePartAbove255Ignored",
                   L"white list",
                   L"10.0.0.0-10.0.0.256",
                   L"",
                   L"",
                   {Ethernet({"10.0.0.7"})},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   false},
        AccessCase{"AdapterWithoutAddressesMeetsTheMacList",
                   L"black list",
                   L"",
                   L"",
                   L"aa:bb:cc:dd:ee:0f",
                   {Ethernet({})},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   false},
        AccessCase{"LoopbackIgnored",
                   L"white list",
                   L"127.0.0.0-127.255.255.255",
                   L"",
                   L"",
                   {NetworkAdapter{"lo", true, "00:00:00:00:00:00", {"127.0.0.1"}}},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   false},
        AccessCase{"NoHardwareAddressIgnored",
                   L"white list",
                   L"10.0.0.0-10.0.0.255",
                   L"",
                   L"",
                   {Ethernet({"10.0.0.7"}, "")},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   false},
        AccessCase{"Ipv6Skipped",
                   L"white list",
                   L"0.0.0.0-255.255.255.255",
                   L"",
                   L"",
                   {Ethernet({"fe80::1", "10.9.9.9"})},
                   kWorkgroup,
                   "WORKGROUP",
                   S_OK,
                   true}),
    CaseName());

// Adds no fake host, so the outcome must not hang on the identity of the machine that runs the
// test.
class AccessControlDefaultsTest : public ApplicationFixture<>
{
};

TEST_F(AccessControlDefaultsTest, UnsetSettingsReadAsTheirDefaultsAndAllow)
{
    makeApp();
    openDrive();
    std::wstring use, based, type, ip, domain, mac;
    // Fills all six strings from the store. A black list with three empty lists has nothing to
    // hit, which is why the check below allows.
    EXPECT_EQ(app->AddAccessControlProperties(use, based, type, ip, domain, mac), S_OK);
    EXPECT_EQ(use, L"false");
    EXPECT_EQ(based, L"ip range");
    EXPECT_EQ(type, L"black list");
    EXPECT_TRUE(ip.empty() && domain.empty() && mac.empty());
    bool allowed = false;
    EXPECT_EQ(app->CheckAccessControl(&allowed), S_OK);
    EXPECT_TRUE(allowed);
}

TEST(AccessControlText, DottedQuadsAndAddresses)
{
    const struct
    {
        const wchar_t* text;
        bool dotted;
        bool address;
        std::uint32_t value;
    } cases[] = {
        {L"1.2.3.4", true, true, 0x01020304},
        {L"999.1.1.1", true, false, 0},
        {L"1.2.3", false, false, 0},
        {L"1.2.3.4a", false, false, 0},
        {L"", false, false, 0},
        {L"1..2.3", true, false, 0},
        {L"255.255.255.255", true, true, 0xFFFFFFFF},
        {L"0001.2.3.4", true, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromWCharArray(c.text).toStdString());
        EXPECT_EQ(IsDottedQuad(c.text), c.dotted);
        std::uint32_t value = 0;
        EXPECT_EQ(ParseIpv4(c.text, value), c.address);
        // The value is compared only after a successful parse; the 0 in the refused rows is
        // filler.
        if (c.address)
        {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(AccessControlText, WildcardsEscapeEverythingElse)
{
    // Only "*", "?" and bracket sets are special, with "!" negating a set. The pair around "|a+b|"
    // proves the escaping: as a raw expression it would match "|aab|" and miss its own text.
    const struct
    {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"*.corp", "|a.corp|", false}, // the host name carries its bars
        {"|*.corp|", "|a.corp|", true}, {"|a+b|", "|a+b|", true},   {"|a+b|", "|aab|", false},
        {"|(x)|", "|(x)|", true},       {"|h?st|", "|host|", true}, {"|[!a]x|", "|bx|", true},
        {"|[!a]x|", "|ax|", false},     {"|a\\b|", "|a\\b|", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        const QString expression = WildcardToRegularExpression(QString::fromLatin1(c.pattern));
        // An empty result means the pattern could not be converted. It has to be caught before
        // use, because an empty expression matches every text.
        ASSERT_FALSE(expression.isEmpty());
        // Ignoring case comes from this option, which a caller must pass along; the test does not
        // ask it of the expression itself.
        const QRegularExpression re(expression, QRegularExpression::CaseInsensitiveOption);
        ASSERT_TRUE(re.isValid());
        // match() searches anywhere in the text, so the expression has to anchor itself. Without
        // that, "*.corp" would be found inside "|a.corp|", where the first row expects no match.
        EXPECT_EQ(re.match(QString::fromLatin1(c.text)).hasMatch(), c.match);
    }
    // A set that is never closed and half of a surrogate pair both give the empty result, not an
    // expression that fails later.
    EXPECT_TRUE(WildcardToRegularExpression(QStringLiteral("[abc")).isEmpty());
    EXPECT_TRUE(WildcardToRegularExpression(QString(QChar(0xD800)) + QStringLiteral("*")).isEmpty())
        << "a lone surrogate";
}

TEST(HostIdentityTest, TheRealMachineListsNoLoopbackAndWritesAddressesItsWay)
{
    const QRegularExpression hardware(QStringLiteral("^([0-9A-F]{2}:){5}[0-9A-F]{2}$"));
    // Each pair holds a hardware address and one IP address. On a machine without suitable
    // adapters the loop does not run, and the test still passes.
    for (const auto& pair : GetHostAdapterAddresses())
    {
        EXPECT_TRUE(hardware.match(QString::fromStdWString(pair.first)).hasMatch())
            << QString::fromStdWString(pair.first).toStdString();
        EXPECT_NE(pair.second, L"127.0.0.1");
        EXPECT_NE(pair.second, L"::1");
    }
    std::wstring name;
    EXPECT_TRUE(GetComputerNameNetBios(name));
    EXPECT_FALSE(name.empty());
    // A NetBIOS computer name has at most 15 characters.
    EXPECT_LE(name.size(), 15u);
    bool workgroup = false;
    std::wstring joined;
    // Whether the machine is in a workgroup or a domain depends on where the test runs, so the
    // flag is not checked, only that there is a name.
    ASSERT_TRUE(GetWorkgroupOrDomain(joined, workgroup));
    EXPECT_FALSE(joined.empty());
}

} // namespace
