// Where the management service lives: host and port from TRMC_URL (the
// built-in host when it is unset), and the paths of its two services.
#pragma once

#include <string>

class PropertyBagHddV2;

class ServerEndpoint
{
public:
    static constexpr const wchar_t* kRegistrationPath = L"/wsf/webservice.php";
    static constexpr const wchar_t* kSecurePath = L"/ws/webservice.php";

    // Reads TRMC_URL; always succeeds (answers 0).
    long InitServerSettings(PropertyBagHddV2& bag);

    const std::wstring& Host() const { return host_; }
    int Port() const { return port_; }
    // "https://" + host + the secure path; used with the client certificate.
    std::wstring SecureServiceUrl() const;
    // "https://" + host + "/" + the registration path (two slashes).
    std::wstring RegistrationServiceUrl() const;

private:
    std::wstring host_;
    int port_ = 443;
};
