// Address parsing, result codes and the process-wide callbacks of the HTTP client.
#include "HtmlClient.h"

#include "ErrorLogging.h"

#include <atomic>
#include <cwctype>

namespace
{
std::atomic<HtmlClient::ProxyManagerCallback> g_proxyManagerCallback{nullptr};
std::atomic<HtmlClient::ClosingCallback> g_closingCallback{nullptr};

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    for (std::size_t i = 0; prefix[i] != L'\0'; ++i)
        if (i >= text.size() || static_cast<wchar_t>(std::towlower(text[i])) != prefix[i])
            return false;
    return true;
}

// The transfer code a request gets while there is no transport.
constexpr CURLcode kNoTransport = CURLE_FAILED_INIT;
} // namespace

HtmlClient::HtmlClient(const std::wstring& serverUrl, int port, int timeoutSeconds)
    : serverUrl_(serverUrl), port_(port), timeout_(timeoutSeconds)
{
}

HtmlClient::HtmlClient(const std::wstring& url, int timeoutSeconds) : timeout_(timeoutSeconds)
{
    // The scheme's own port when the address names none: port 80 for an
    // "https://" address would send TLS to the plain HTTP port.
    ParseUrl(url, serverUrl_, port_, -1);
}

HtmlClient::~HtmlClient() = default;

void HtmlClient::ParseUrl(const std::wstring& url, std::wstring& urlWithoutPort, int& port, int defaultPort)
{
    if (url.empty())
    {
        urlWithoutPort.clear();
        port = 0;
        return;
    }
    const std::size_t schemeEnd = url.find(L"://");
    const std::size_t hostStart = schemeEnd == std::wstring::npos ? 0 : schemeEnd + 3;
    const std::size_t pathStart = std::min(url.find(L'/', hostStart), url.size());
    const std::size_t colon = url.find(L':', hostStart);

    int explicitPort = 0;
    std::size_t hostEnd = pathStart;
    if (colon < pathStart)
    {
        hostEnd = colon;
        long value = 0;
        for (std::size_t i = colon + 1; i < pathStart && std::iswdigit(url[i]); ++i)
        {
            value = value * 10 + (url[i] - L'0');
            // Beyond the port range the number names no port.
            if (value > 65535)
            {
                value = 0;
                break;
            }
        }
        explicitPort = static_cast<int>(value);
    }

    urlWithoutPort = url.substr(0, hostEnd) + url.substr(pathStart);
    if (explicitPort != 0)
        port = explicitPort;
    else if (defaultPort != -1)
        port = defaultPort;
    else
        port = StartsWithNoCase(url, L"https://") ? 443 : 80;
}

HRESULT HtmlClient::GetResultCode(int transferCode, long httpStatus)
{
    // A partial transfer (code 18) lost part of the reply: a failure, never a success.
    if (transferCode != CURLE_OK)
        return kTransferFailed;
    return httpStatus >= 200 && httpStatus <= 299 ? S_OK : kHttpError;
}

HRESULT HtmlClient::Send(std::string& contentType, std::string& replyBody, long* httpStatus,
                         const std::string&)
{
    contentType.clear();
    replyBody.clear();
    if (httpStatus)
        *httpStatus = 0;
    lastCurlCode_ = kNoTransport;
    ErrorLogging::Log(ErrorLogging::GetInstance(), L"HtmlClient::Send no transport for %s", serverUrl_);
    return GetResultCode(lastCurlCode_, 0);
}

CURLcode HtmlClient::OperateCurl(const std::string& url, curl_slist*, std::string& headerSink,
                                 std::string& bodySink, long& httpStatus, bool)
{
    headerSink.clear();
    bodySink.clear();
    httpStatus = 0;
    lastCurlCode_ = kNoTransport;
    ErrorLogging::Log(ErrorLogging::GetInstance(), L"HtmlClient::OperateCurl no transport for %s", url);
    return kNoTransport;
}

HRESULT HtmlClient::ResolveCloudContainerUrl(int container, std::string&)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(),
                      L"HtmlClient::ResolveCloudContainerUrl no transport for container %d", container);
    return kTransferFailed;
}

void HtmlClient::SetProxyManagerCallback(ProxyManagerCallback callback)
{
    g_proxyManagerCallback = callback;
}

void HtmlClient::SetClosingCallback(ClosingCallback callback)
{
    g_closingCallback = callback;
}

IProxyManager* HtmlClient::ObtainProxyManager()
{
    IProxyManager* manager = nullptr;
    if (ProxyManagerCallback callback = g_proxyManagerCallback.load())
        callback(manager);
    return manager;
}

bool HtmlClient::IsApplicationClosing()
{
    ClosingCallback callback = g_closingCallback.load();
    return callback != nullptr && callback();
}
