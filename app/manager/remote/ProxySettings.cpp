// Parsing and writing the device's proxy record.
#include "ProxySettings.h"

#include "ErrorLogging.h"
#include "PropertyBagHddV2.h"
#include "Quor.h"
#include "QuorExceptions.h"

#include <algorithm>
#include <array>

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

    ProxySettings parsed;
    try
    {
        parsed.address = quor::WStringToString(fields[0]);
        parsed.user = quor::WStringToString(fields[2]);
        parsed.password = quor::WStringToString(fields[3]);
    }
    catch (const std::exception&)
    {
        std::fill(fields[3].begin(), fields[3].end(), L'\0');
        return false;
    }
    std::fill(fields[3].begin(), fields[3].end(), L'\0');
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
    text += password.empty() ? L"(none)" : L"********";
    return text;
}
