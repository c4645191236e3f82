// Parsing and writing the device's proxy record.
#include "ProxySettings.h"

#include "ErrorLogging.h"
#include "PropertyBagHddV2.h"
#include "Quor.h"
#include "QuorExceptions.h"
#include "platform/SystemProxy.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

// Any number other than 4 or 5 becomes "http", the same fallback ParseDeviceRecord uses for
// unknown words, so a written type reads back consistently.
const wchar_t* ProxySettings::TypeWord(int type)
{
    switch (type)
    {
    case kSocks4:
        return L"socks4";
    case kSocks5:
        return L"socks5";
    default:
        return L"http";
    }
}

bool ProxySettings::ParseDeviceRecord(const std::wstring& text)
{
    if (text.empty())
        return false;
    // All four start empty, so a short record needs no special case. "host:8080" fills only the
    // address, while "host:8080|socks5|joe|a|b" gives type 5, user "joe" and password "a|b".
    std::array<std::wstring, 4> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        // Fields are not escaped: the last one takes the rest, bars included,
        // so that a password with a bar survives.
        const std::size_t bar = i + 1 < fields.size() ? text.find(L'|', start) : std::wstring::npos;
        fields[i] = text.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start);
        if (bar == std::wstring::npos)
            break;
        start = bar + 1;
    }

    // Parsed into a local first: a conversion that throws leaves the current settings as they
    // were. The final assignment also goes through ProxySet's operator=, which overwrites the old
    // password before replacing it.
    ProxySettings parsed;
    try
    {
        parsed.address = quor::WStringToString(fields[0]);
        parsed.user = quor::WStringToString(fields[2]);
        parsed.password = quor::WStringToString(fields[3]);
    }
    catch (const std::exception&)
    {
        // The wide copy of the password is cleared on this path too, not just after a successful
        // conversion.
        std::fill(fields[3].begin(), fields[3].end(), L'\0');
        return false;
    }
    std::fill(fields[3].begin(), fields[3].end(), L'\0');
    // The comparison is exact and case-sensitive: "SOCKS5" or an empty word ends up as HTTP.
    parsed.type = fields[1] == L"socks4" ? kSocks4 : fields[1] == L"socks5" ? kSocks5 : kHttp;
    parsed.set = true;
    *this = parsed;
    return true;
}

HRESULT ProxySettings::LoadFromDevice(PropertyBagHddV2& bag)
{
    std::wstring text;
    const HRESULT hr = bag.GetStringProperty(PROXY_SETTINGS, text);
    if (FAILED(hr))
    {
        ErrorLogging::Log(
            ErrorLogging::GetInstance(),
            L"ProxySettings::LoadFromDevice reading PropertyBag.App::PROXY_SETTINGS failed: 0x%08X",
            static_cast<std::uint32_t>(hr));
        return hr;
    }
    const bool parsed = ParseDeviceRecord(text);
    // The record holds the proxy password: only the parsed fields, starred, reach the log.
    std::fill(text.begin(), text.end(), L'\0');
    if (!parsed)
    {
        ErrorLogging::Write(
            ErrorLogging::GetInstance(),
            L"ProxySettings::LoadFromDevice PropertyBag.App::PROXY_SETTINGS is empty or unusable", 2);
        // S_FALSE is a success code, so FAILED() does not catch it. A caller that needs to know
        // whether settings were really loaded has to compare with S_OK.
        return S_FALSE;
    }
    ErrorLogging::Log(ErrorLogging::GetInstance(),
                      L"ProxySettings::LoadFromDevice PropertyBag.App::PROXY_SETTINGS = %s", Describe());
    return S_OK;
}

std::wstring ProxySettings::Describe() const
{
    std::wstring text = L"address: " + quor::Utf8ToWString(address) + L", type: " + TypeWord(type) +
                        L", user: " + quor::Utf8ToWString(user) + L", password: ";
    // The number of stars is fixed, so the log does not give away the password's length.
    text += password.empty() ? L"(none)" : L"********";
    return text;
}

void ProxySettings::LoadFromSystem()
{
    platform::ProxyConfig config;
    if (!platform::SystemProxy::instance().query(config))
    {
        // The other fields keep their earlier values here, so readers have to check set before
        // using the address or the password.
        set = false;
        return;
    }
    ProxySettings loaded;
    loaded.address = config.address;
    loaded.type = config.type;
    loaded.user = config.user;
    loaded.password = config.password;
    loaded.set = true;
    // The local ProxySet clears its own password when destroyed; config's copy is cleared by hand.
    std::fill(config.password.begin(), config.password.end(), '\0');
    *this = loaded;
}

int ProxySettings::TypeOfIndex(int typeIndex)
{
    // An index outside 0 to 2 counts as HTTP. Index 2 gives type 5, and IndexOfType turns 5 back
    // into 2.
    return typeIndex == 1 ? kSocks4 : typeIndex == 2 ? kSocks5 : kHttp;
}

int ProxySettings::IndexOfType(int type)
{
    return type == kSocks4 ? 1 : type == kSocks5 ? 2 : 0;
}

namespace
{
std::wstring Tr(const char* text)
{
    return QCoreApplication::translate("MTEXT", text).toStdWString();
}
} // namespace

// Widens the three texts and leaves the checks to the wide overload. On failure record stays
// untouched and problem holds a translated sentence.
bool ProxySettings::ComposeRecord(const std::string& address, int type, const std::string& user,
                                  const std::string& password, std::wstring& record, std::wstring& problem)
{
    std::wstring wideAddress, wideUser, widePassword;
    try
    {
        wideAddress = quor::StringToWString(address);
        wideUser = quor::StringToWString(user);
        widePassword = quor::StringToWString(password);
    }
    catch (const std::exception&)
    {
        problem = Tr("The proxy settings hold characters that cannot be read.");
        return false;
    }
    const bool composed = ComposeRecord(wideAddress, type, wideUser, widePassword, record, problem);
    std::fill(widePassword.begin(), widePassword.end(), L'\0');
    return composed;
}

bool ProxySettings::ComposeRecord(const std::wstring& address, int type, const std::wstring& user,
                                  const std::wstring& password, std::wstring& record, std::wstring& problem)
{
    // The password is exempt because it is the last field and the parser gives it the rest. A user
    // name "a|b" would be read back as user "a" with a password starting "b|".
    if (address.find(L'|') != std::wstring::npos || user.find(L'|') != std::wstring::npos)
    {
        problem = Tr("The proxy address and user name cannot contain the character \"|\".");
        return false;
    }
    std::wstring text = address + L"|" + TypeWord(type) + L"|" + user + L"|" + password;
    // The cast makes the comparison unsigned, so where wchar_t is signed a negative value is
    // rejected as well.
    for (wchar_t c : text)
        if (static_cast<std::uint32_t>(c) > 0xFF || c == L'\0')
        {
            std::fill(text.begin(), text.end(), L'\0');
            problem = Tr("The proxy settings can only hold Western European (Latin-1) characters.");
            return false;
        }
    // The limit covers the whole record, bars and type word included. With "socks5" those take 3 +
    // 6 = 9 characters, leaving 191 for address, user name and password.
    if (text.size() > kMaxRecordLength)
    {
        std::fill(text.begin(), text.end(), L'\0');
        problem = Tr("The proxy settings are too long: address, user name and password together can hold "
                     "about 180 characters.");
        return false;
    }
    // Assigned only once every check has passed. The caller now holds a copy with the plain
    // password and has to clear it, as StoreUserRecord does.
    record = text;
    std::fill(text.begin(), text.end(), L'\0');
    return true;
}

HRESULT ProxySettings::StoreUserRecord(PropertyBagHddV2& bag, const std::string& address, int typeIndex,
                                       const std::string& user, const std::string& password)
{
    std::wstring record, problem;
    if (!ComposeRecord(address, TypeOfIndex(typeIndex), user, password, record, problem))
    {
        ErrorLogging::Log(ErrorLogging::GetInstance(),
                          L"CMainFrame::OnSysTrayConnectionSettings the proxy settings cannot be stored: %s",
                          problem);
        return E_INVALIDARG;
    }
    // The settings go first: if this write fails, PROXY_SOURCE is not touched. If only the second
    // write fails, the new settings stay stored beside the previous source and the error is
    // returned.
    HRESULT hr = bag.SetStringProperty(PROXY_SETTINGS, record);
    // Cleared before the result is looked at, so both outcomes pass through it.
    std::fill(record.begin(), record.end(), L'\0');
    if (FAILED(hr))
    {
        ErrorLogging::Write(ErrorLogging::GetInstance(),
                            L"CMainFrame::OnSysTrayConnectionSettings Setting App::PROXY_SETTINGS failed.",
                            2);
        return hr;
    }
    hr = bag.SetStringProperty(PROXY_SOURCE, L"USER");
    if (FAILED(hr))
        ErrorLogging::Write(ErrorLogging::GetInstance(),
                            L"CMainFrame::OnSysTrayConnectionSettings Setting App::PROXY_SOURCE failed.", 2);
    return hr;
}
