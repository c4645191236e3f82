// Host access control: the application's check over the drive's three lists,
// and the host facts it compares them with.
#include "AccessControl.h"

#include "AppFunctions.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"

#include "platform/HostIdentity.h"

#include <QRegularExpression>

#include <algorithm>

namespace
{

// Decides whether this host may use the drive. CheckAccessControl reads six settings from the
// property bag and, when the check is switched on, asks the IP, domain and MAC lists in that
// order. The matching functions below compare a list with facts from platform::HostIdentity and
// give back an answer already turned for the list type: true admits, for black and white lists
// alike. The lists are texts with their items between '|' characters.
template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

std::wstring Wide(const std::string& text)
{
    return QString::fromStdString(text).toStdWString();
}

// QString's upper-casing follows Unicode and not the host's locale, so a list compares the same
// way whatever language the host runs in.
std::wstring Upper(const std::wstring& text)
{
    return QString::fromStdWString(text).toUpper().toStdWString();
}

// Empty items are kept: "a||b" gives "a", "" and "b". ParseIpv4 relies on this to notice a missing
// part.
std::vector<std::wstring> SplitBars(const std::wstring& list)
{
    std::vector<std::wstring> items;
    std::size_t start = 0;
    // The end position itself is still a valid start: "a|" gives a last empty item, and an empty
    // text gives one empty item.
    while (start <= list.size())
    {
        std::size_t bar = list.find(L'|', start);
        if (bar == std::wstring::npos)
            bar = list.size();
        items.push_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    return items;
}

} // namespace

// An adapter with several addresses repeats its hardware address in several pairs, which does no
// harm to the MAC search because that stops at the first hit.
std::vector<std::pair<std::wstring, std::wstring>> GetHostAdapterAddresses()
{
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (const platform::NetworkAdapter& adapter : platform::HostIdentity::instance().adapters())
    {
        if (adapter.name.empty() || adapter.loopback || adapter.hardwareAddress.empty())
            continue;
        const std::wstring hardware = Wide(adapter.hardwareAddress);
        if (adapter.addresses.empty())
            pairs.emplace_back(hardware, std::wstring());
        for (const std::string& address : adapter.addresses)
            pairs.emplace_back(hardware, Wide(address));
    }
    return pairs;
}

// Tests the shape and nothing more: even "..." passes. Empty parts and the range of the numbers
// are left to ParseIpv4.
bool IsDottedQuad(const std::wstring& text)
{
    if (text.empty())
        return false;
    int dots = 0;
    for (wchar_t c : text)
    {
        if (c == L'.')
            ++dots;
        else if (c < L'0' || c > L'9')
            return false;
    }
    return dots == 3;
}

bool ParseIpv4(const std::wstring& text, std::uint32_t& address)
{
    if (!IsDottedQuad(text))
        return false;
    std::uint32_t value = 0;
    // Turning the dots into bars lets SplitBars do the cutting. The three dots checked above
    // guarantee four parts.
    for (const std::wstring& part : SplitBars(QString::fromStdWString(text).replace('.', '|').toStdWString()))
    {
        // Has to come before stoul, which throws on an empty text or on a number too large for it.
        // That the rest are digits is known from IsDottedQuad.
        if (part.empty() || part.size() > 3)
            return false;
        const unsigned number = static_cast<unsigned>(std::stoul(part));
        if (number > 255)
            return false;
        value = (value << 8) | number;
    }
    // Written on success only, so a caller's variable keeps its value when the text is refused.
    address = value;
    return true;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> ParseIpRanges(const std::wstring& list)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (const std::wstring& item : SplitBars(list))
    {
        const std::size_t dash = item.find(L'-');
        if (dash == std::wstring::npos)
            continue;
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        // An end that reads as no address must not widen the range to 0.0.0.0.
        if (!ParseIpv4(item.substr(0, dash), low) || !ParseIpv4(item.substr(dash + 1), high))
        {
            Log(L"CTovarelBastynManagerApp::AllowHostByIp - ignoring the range %s: an end is no IPv4 address",
                item);
            continue;
        }
        // The ends are kept as written. A range whose low end is above its high end stays in the
        // list but contains no address.
        ranges.emplace_back(low, high);
    }
    return ranges;
}

bool IsIpInRanges(std::uint32_t address, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges)
{
    for (const auto& range : ranges)
    {
        if (range.first <= address && address <= range.second)
        {
            Log(L"CTovarelBastynManagerApp::CheckAccessControl one ip=%d is in defined range (%d, %d)",
                static_cast<int>(address), static_cast<int>(range.first), static_cast<int>(range.second));
            return true;
        }
    }
    return false;
}

// One address inside one range is enough for a hit, whichever adapter it belongs to. A hit admits
// under a white list and denies under a black list; without a usable range there is no hit, so a
// black list admits and a white list denies.
bool AllowHostByIp(const std::wstring& ipList, bool isBlackList)
{
    const auto ranges = ParseIpRanges(ipList);
    bool hit = false;
    for (const auto& pair : GetHostAdapterAddresses())
    {
        std::uint32_t address = 0;
        // Passes over the empty text of an adapter without addresses, and IPv6 texts too, since
        // the ranges hold IPv4 addresses.
        if (!ParseIpv4(pair.second, address))
            continue;
        if (IsIpInRanges(address, ranges))
        {
            hit = true;
            break;
        }
    }
    if (!hit)
        Log(L"Info: host is not in defined ip ranges");
    return isBlackList ? !hit : hit;
}

// Searches for the host's address as a piece of the whole list text instead of splitting the list.
// Both sides are brought to upper case and to ':' first, so a host's "00:1a:2b:3c:4d:5e" is found
// in a list holding "00-1A-2B-3C-4D-5E".
bool AllowHostByMac(const std::wstring& macList, bool isBlackList)
{
    const std::wstring list = Upper(macList);
    // Lists from the management server are stored with "-" between the bytes,
    // the host writes ":": compared with one separator, either form matches.
    auto oneSeparator = [](std::wstring text)
    {
        std::replace(text.begin(), text.end(), L'-', L':');
        return text;
    };
    const std::wstring comparable = oneSeparator(list);
    bool hit = false;
    for (const auto& pair : GetHostAdapterAddresses())
    {
        const std::wstring mac = Upper(pair.first);
        // An empty text would be found in every list, so it must not reach the search.
        if (!mac.empty() && comparable.find(oneSeparator(mac)) != std::wstring::npos)
        {
            Log(L"host mac %s was found in list %s", mac, list);
            hit = true;
            break;
        }
    }
    if (!hit)
        Log(L"Info: host macs are not in accessControlMacList");
    return isBlackList ? !hit : hit;
}

bool GetComputerNameExText(int type, std::wstring& name)
{
    std::string text;
    // The number is checked before the cast so that no value outside 0 to 7 reaches the platform
    // layer. On failure the caller's name is left as it was.
    if (type < 0 || type > 7 ||
        !platform::HostIdentity::instance().computerName(static_cast<platform::ComputerNameType>(type), text))
        return false;
    name = Wide(text);
    return true;
}

bool GetComputerNameNetBios(std::wstring& name)
{
    return GetComputerNameExText(static_cast<int>(platform::ComputerNameType::NetBios), name);
}

// Answers false when the join state is unknown, leaving both outputs untouched; the caller must
// not read them then.
bool GetWorkgroupOrDomain(std::wstring& name, bool& isWorkgroup)
{
    std::string joined;
    switch (platform::HostIdentity::instance().joinState(joined))
    {
    case platform::JoinState::Domain:
    {
        std::wstring dnsDomain;
        const bool read =
            GetComputerNameExText(static_cast<int>(platform::ComputerNameType::DnsDomain), dnsDomain);
        // The DNS name of the domain is preferred. The name from the join state stands in when the
        // DNS name cannot be read or is empty.
        name = read && !dnsDomain.empty() ? dnsDomain : Wide(joined);
        isWorkgroup = false;
        return true;
    }
    case platform::JoinState::Workgroup:
        name = Wide(joined);
        isWorkgroup = true;
        return true;
    case platform::JoinState::Unknown:
        break;
    }
    return false;
}

QString WildcardToRegularExpression(const QString& pattern)
{
    // The expression engine refuses text that is not valid UTF-16.
    if (!QStringView(pattern).isValidUtf16())
        return QString();
    QString expression;
    for (int i = 0; i < pattern.size(); ++i)
    {
        const QChar c = pattern.at(i);
        if (c == '*')
            expression += QStringLiteral(".*");
        else if (c == '?')
            expression += '.';
        else if (c == '[')
        {
            // The search skips the first character of the set, so a ']' standing there belongs to
            // the set: "[]a]" is the set of ']' and 'a'.
            const int end = pattern.indexOf(']', i + 2);
            if (end < 0)
                return QString();
            QString set = pattern.mid(i + 1, end - i - 1);
            QString body;
            int start = 0;
            // A leading '!' becomes the expression's '^'. A '^' written in the pattern is escaped
            // further down and so cannot negate the set. "[!a-c]*" comes out as "[^a-c].*".
            if (set.startsWith('!'))
            {
                body += '^';
                start = 1;
            }
            // Inside the set only '-' keeps its meaning.
            for (int k = start; k < set.size(); ++k)
                body += set.at(k) == '-' ? QStringLiteral("-") : QRegularExpression::escape(set.at(k));
            expression += '[' + body + ']';
            // Leaves i on the closing bracket; the loop's own step then moves past it.
            i = end;
        }
        else
            expression += QRegularExpression::escape(c);
    }
    // Whatever the engine still refuses (characters outside Unicode) is
    // malformed too.
    const QString anchored = QRegularExpression::anchoredPattern(expression);
    // The anchored text is not empty even for an empty pattern, so an empty answer can stand for
    // "malformed" without doubt.
    return QRegularExpression(anchored).isValid() ? anchored : QString();
}

bool MatchDomainList(const std::wstring& domainList, const std::wstring& hostDomain)
{
    std::wstring list = Upper(domainList);
    // PopListItem returns items with their bars, so the host name gets bars as well. The item
    // "*.lan" is tried as "|*.LAN|" against "|OFFICE.LAN|"; the bars are escaped in the expression
    // and match themselves.
    const QString host = QString::fromStdWString(L"|" + Upper(hostDomain) + L"|");
    // Every call takes the item and its duplicates off the list, so the loop moves on even when
    // the body skips a malformed pattern.
    for (std::wstring item = PopListItem(list); !item.empty(); item = PopListItem(list))
    {
        const QString expression = WildcardToRegularExpression(QString::fromStdWString(item));
        const QRegularExpression pattern(expression, QRegularExpression::CaseInsensitiveOption);
        // The empty expression has to be caught here: as a regular expression it is valid and
        // would match any host.
        if (expression.isEmpty() || !pattern.isValid())
        {
            Log(L"CTovarelBastynManagerApp::MatchDomainList - the pattern %s is malformed and matches "
                L"nothing",
                item);
            continue;
        }
        if (pattern.match(host).hasMatch())
            return true;
    }
    return false;
}

bool CTovarelBastynManagerApp::AllowHostByDomain(const std::wstring& domainList, bool isBlackList)
{
    std::wstring name;
    bool isWorkgroup = false;
    // With the join state unknown, true is returned for both list types. In CheckAccessControl
    // this settles a white list, while a black list goes on to the MAC list.
    if (!GetWorkgroupOrDomain(name, isWorkgroup))
    {
        Log(L"CTovarelBastynManagerApp::AllowHostByDomain failed at GetWorkgroupOrDomain. allowing by "
            L"default");
        return true;
    }
    // A workgroup host has no domain to compare, so the answer is false for both types. For a
    // black list that is the final denial; under a white list the MAC list can still admit the
    // host.
    if (isWorkgroup)
    {
        if (isBlackList)
            Log(L"CTovarelBastynManagerApp::AllowHostByDomain. Some domains are blacklisted. Curent host is "
                L"in a "
                L"workgroup. denying by default");
        else
            Log(L"CTovarelBastynManagerApp::AllowHostByDomain. Only some domains are whitelisted. Current "
                L"host is in "
                L"a workgroup. denying by default");
        return false;
    }
    const bool matched = MatchDomainList(domainList, name);
    return isBlackList ? !matched : matched;
}

// Fills all six texts from the property bag. A property that was not set gets its default from the
// table; any other failure is returned after the six reads, and then no defaults are filled in.
HRESULT CTovarelBastynManagerApp::AddAccessControlProperties(std::wstring& use, std::wstring& basedType,
                                                             std::wstring& listType, std::wstring& ipList,
                                                             std::wstring& domainList, std::wstring& macList)
{
    struct Setting
    {
        int index;
        std::wstring* value;
        const wchar_t* fallback;
    };
    const Setting settings[] = {{OSS_USE_ACCESS_CONTROL, &use, L"false"},
                                {ACCESS_CONTROL_BASED_TYPE, &basedType, L"ip range"},
                                {ACCESS_CONTROL_LIST_TYPE, &listType, L"black list"},
                                {ACCESS_CONTROL_IP_LIST, &ipList, L""},
                                {ACCESS_CONTROL_DOMAIN_LIST, &domainList, L""},
                                {ACCESS_CONTROL_MAC_ADDR_LIST, &macList, L""}};
    HRESULT failure = S_OK;
    // Runs parallel to the settings table by index, so it must grow with it when a row is added.
    bool notSet[6] = {};
    for (std::size_t i = 0; i < std::size(settings); ++i)
    {
        settings[i].value->clear();
        const HRESULT rc = propertyBag_.GetStringProperty(settings[i].index, *settings[i].value);
        // Tested before FAILED so that a property nobody has set does not count as a failed read.
        if (rc == E_PROP_NOT_SET)
            notSet[i] = true;
        else if (FAILED(rc) && SUCCEEDED(failure))
            failure = rc; // the first failure is the one reported
    }
    Log(L"CTovarelBastynManagerApp::AddAccessControlProperties PropertyBag.App::OSS_USE_ACCESS_CONTROL = %s, "
        L"PropertyBag.App::ACCESS_CONTROL_BASED_TYPE = %s , PropertyBag.App::ACCESS_CONTROL_LIST_TYPE = %s , "
        L"PropertyBag.App::ACCESS_CONTROL_IP_LIST = %s ,PropertyBag.App::ACCESS_CONTROL_DOMAIN_LIST = %s "
        L",PropertyBag.App::ACCESS_CONTROL_MAC_ADDR_LIST = %s ",
        use, basedType, listType, ipList, domainList, macList);
    if (FAILED(failure))
        return failure;
    // Defaults go in after the log line, which therefore shows the texts as they were read.
    for (std::size_t i = 0; i < std::size(settings); ++i)
        if (notSet[i])
            *settings[i].value = settings[i].fallback;
    return S_OK;
}

// The result code and the flag are separate answers: a failed read or an unknown list type is
// reported through the HRESULT alone, so callers have to look at both.
HRESULT CTovarelBastynManagerApp::CheckAccessControl(bool* allowed)
{
    *allowed = true;
    std::wstring use, basedType, listType, ipList, domainList, macList;
    const HRESULT read = AddAccessControlProperties(use, basedType, listType, ipList, domainList, macList);
    if (FAILED(read))
        return read;
    // Any text other than exactly "true" switches the check off, and the list type is then not
    // examined.
    if (use != L"true")
        return S_OK;
    bool black = false;
    if (listType == L"black list")
        black = true;
    else if (listType != L"white list")
        return E_UNEXPECTED;
    // A black list denies at the first list that matches; a white list
    // admits at the first list that matches.
    auto decided = [black, allowed] { return black ? !*allowed : *allowed; };
    // Empty lists are passed over, since under a white list they would count as a miss. Example
    // for a white list: the IP list misses and sets false, decided() is false, the domain list is
    // asked, matches and sets true, and the check ends there.
    if (!ipList.empty())
    {
        *allowed = AllowHostByIp(ipList, black);
        if (decided())
            return S_OK;
    }
    if (!domainList.empty())
    {
        *allowed = AllowHostByDomain(domainList, black);
        if (decided())
            return S_OK;
    }
    // The last list needs no decided() test; its answer stands. If it is empty, the answer of the
    // previous list stands, or the initial true when no list was filled.
    if (!macList.empty())
        *allowed = AllowHostByMac(macList, black);
    return S_OK;
}
