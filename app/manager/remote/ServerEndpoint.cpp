// The management service's endpoints.
#include "ServerEndpoint.h"

#include "ErrorLogging.h"
#include "HtmlClient.h"
#include "PropertyBagHddV2.h"
#include "PropertyIndex.h"
#include "Quor.h"

#include <vector>

long ServerEndpoint::InitServerSettings(PropertyBagHddV2& bag)
{
    // Zero-filled, so a read that writes nothing yields an empty text, handled like a failed read.
    std::vector<wchar_t> buffer(512, L'\0');
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    const HRESULT hr = bag.GetStringPropertyW(TRMC_URL, size, buffer.data());
    std::wstring address = SUCCEEDED(hr) ? std::wstring(buffer.data()) : std::wstring();
    ErrorLogging::Log(ErrorLogging::GetInstance(),
                      L"OnlineSecurityServices::InitServerSettings PropertyBag.App::TRMC_URL = %s", address);
    if (address.empty())
    {
        address = quor::Utf8ToWString(HtmlClient::GetDeployment().managementHost) + L":443";
        // 511 characters are what the 512-element buffer above can hold beside its terminator, so
        // both sources of the address share one limit.
        if (address.size() > 511)
            address.resize(511);
    }
    ErrorLogging::Log(ErrorLogging::GetInstance(),
                      L"OnlineSecurityServices.InitServerSettings - using server address: %s", address);
    // Fills host_ and port_. Until this has run host_ is empty, and the URL builders below would
    // return an address without a host.
    HtmlClient::ParseUrl(address, host_, port_, 443);
    return 0;
}

std::wstring ServerEndpoint::SecureServiceUrl() const
{
    return L"https://" + host_ + kSecurePath;
}

std::wstring ServerEndpoint::RegistrationServiceUrl() const
{
    return L"https://" + host_ + L"/" + kRegistrationPath;
}
