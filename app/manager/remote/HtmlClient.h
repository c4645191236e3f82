// The HTTP(S) client of remote management, live update and the antivirus
// downloads. Every request verifies the server's certificate and host name.
// The transfers themselves come with the remote-management transport; until
// then every request fails as a transfer that could not start.
#pragma once

#include "HResult.h"

#include <curl/curl.h>

#include <string>

class IProxyManager;

class HtmlClient
{
public:
    // Result codes of the client.
    static constexpr HRESULT kTransferFailed = static_cast<HRESULT>(0x80040601u);
    static constexpr HRESULT kHttpError = static_cast<HRESULT>(0x80040602u);
    static constexpr HRESULT kCannotWriteFile = static_cast<HRESULT>(0x80040606u);

    // Stores the manager the client should use into `out`; the application
    // answers on its GUI thread.
    using ProxyManagerCallback = void (*)(IProxyManager*& out);
    // Whether the application is closing.
    using ClosingCallback = bool (*)();

    // The server address (scheme, host, path), its port and the time-out in seconds.
    HtmlClient(const std::wstring& serverUrl, int port, int timeoutSeconds);
    // A full address; the port comes from an explicit ":port" in it, else from
    // its scheme. An empty address is accepted.
    HtmlClient(const std::wstring& url, int timeoutSeconds);
    virtual ~HtmlClient();
    HtmlClient(const HtmlClient&) = delete;
    HtmlClient& operator=(const HtmlClient&) = delete;

    // A POST of `body` (also when empty) to the client's address and port.
    virtual HRESULT Send(std::string& contentType, std::string& replyBody, long* httpStatus,
                         const std::string& body);
    // One request on its own connection: a GET, or HEAD with `headersOnly`.
    CURLcode OperateCurl(const std::string& url, curl_slist* headerList, std::string& headerSink,
                         std::string& bodySink, long& httpStatus, bool headersOnly);
    // Container 0 holds the antivirus files, 1 the live update. On success
    // `baseUrl` is the container's base address.
    HRESULT ResolveCloudContainerUrl(int container, std::string& baseUrl);

    // Splits "scheme://host:port/path" into the address without ":port" and
    // the port. A missing, zero or unreadable port gives `defaultPort`; -1
    // picks 443 for "https://", else 80. Empty `url`: empty out address, port 0.
    static void ParseUrl(const std::wstring& url, std::wstring& urlWithoutPort, int& port,
                         int defaultPort = -1);
    // Transfer code 0 with a status of 200 to 299: S_OK; transfer code 0 with
    // another status: kHttpError; any other transfer code, a partial
    // transfer included: kTransferFailed.
    static HRESULT GetResultCode(int transferCode, long httpStatus);

    // Process-wide; set once by the application at its construction, read by
    // clients on any thread.
    static void SetProxyManagerCallback(ProxyManagerCallback callback);
    static void SetClosingCallback(ClosingCallback callback);
    // The application's proxy manager through the callback; null without one.
    static IProxyManager* ObtainProxyManager();
    // The application's closing flag through the callback; false without one.
    static bool IsApplicationClosing();

    const std::wstring& GetServerUrl() const { return serverUrl_; }
    int GetPort() const { return port_; }
    int GetTimeout() const { return timeout_; }
    void SetTimeout(int seconds) { timeout_ = seconds; }
    int GetLastCurlCode() const { return lastCurlCode_; }

private:
    std::wstring serverUrl_;
    int port_ = 0;
    int timeout_ = 0;
    int lastCurlCode_ = 0;
};
