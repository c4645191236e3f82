// The HTTP(S) client of remote management, live update and the antivirus
// downloads, on libcurl. Every request verifies the server's certificate and
// host name, and tries the device proxy, a direct connection and the system
// proxy in a fixed order.
#pragma once

#include "HResult.h"
#include "ProxySet.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class IProxyManager;
class IProgressDlg;
class QFile;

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

    // The values of the deployment: the management host, the storage
    // service's authentication URL and its two account header lines (kept
    // scrambled), the two CDN base URLs, and an extra CA file trusted beside
    // the system's. The build sets them; tests replace them.
    struct Deployment
    {
        std::string managementHost;
        std::string storageAuthUrl;
        std::string storageHeader1; // scrambled
        std::string storageHeader2; // scrambled
        std::string cdnBase[2];     // antivirus, live update
        std::string extraCaFile;
    };
    static Deployment GetDeployment();
    static void SetDeployment(const Deployment& deployment);
    // Scrambles a header line into the form the deployment keeps.
    static std::string Scramble(const std::string& text);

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
    // GET of `url` into the file at `path`, reporting progress to `sink` (may be null).
    HRESULT DownloadFile(const std::wstring& url, int* timeoutSeconds, const std::wstring& path,
                         IProgressDlg* sink);
    // The persistent handle for a series of GETs.
    bool InitCurlHandle(curl_slist* headerList, bool headersOnly);
    bool PerformGet(const std::string& url, std::string& headerSink, std::string& bodySink, long& httpStatus);
    void CleanupCurlHandle();
    // One request on its own connection: a GET, or HEAD with `headersOnly`.
    CURLcode OperateCurl(const std::string& url, curl_slist* headerList, std::string& headerSink,
                         std::string& bodySink, long& httpStatus, bool headersOnly);
    // Container 0 holds the antivirus files, 1 the live update. On success
    // `baseUrl` is the container's base address.
    HRESULT ResolveCloudContainerUrl(int container, std::string& baseUrl);

    // The PEM file with certificate and encrypted key, and the key's pass phrase.
    bool InitCertData(const std::wstring& pemPath, const std::wstring& passPhrase);
    // Texts never to appear in the trace (passwords in request bodies); each
    // occurrence is written as a row of "*".
    void SetTraceSecrets(const std::vector<std::string>& secrets) { traceSecrets_ = secrets; }

    // DownloadFile and OperateCurl end a body larger than this many bytes
    // with a write error, and refuse an announced length over it before
    // keeping a byte; 0, the default, sets no limit.
    void SetBodyLimit(std::uint64_t bytes) { bodyLimit_ = bytes; }
    // Send ends a reply larger than this many bytes the same way; 0, the
    // default, sets no limit.
    void SetReplyLimit(std::uint64_t bytes) { replyLimit_ = bytes; }
    // The last DownloadFile, OperateCurl or Send ended at its limit.
    bool BodyLimitExceeded() const { return bodyLimitExceeded_; }
    // From now on DownloadFile and OperateCurl leave their connections open
    // for this client's next request to the same server, which then needs no
    // new handshake; they close with the client. One thread at a time.
    void KeepConnections();

    // Any thread: ends a running transfer within about a second and every
    // later request of this client at once (as a time-out); never undone.
    void Abort() { abort_ = true; }
    bool IsRetryableError() const;
    int GetLastCurlCode() const { return lastCurlCode_; }

    // Splits "scheme://host:port/path" into the address without ":port" and
    // the port. A missing, zero or unreadable port gives `defaultPort`; -1
    // picks 443 for "https://", else 80. Empty `url`: empty out address, port 0.
    static void ParseUrl(const std::wstring& url, std::wstring& urlWithoutPort, int& port,
                         int defaultPort = -1);
    // Transfer code 0 with a status of 200 to 299: S_OK; transfer code 0 with
    // another status: kHttpError; any other transfer code, a partial
    // transfer included: kTransferFailed.
    static HRESULT GetResultCode(int transferCode, long httpStatus);
    // The value after the first header line named `name` ("Name: "), up to
    // the line's end; names match whatever their case.
    static std::string GetHeaderValue(const std::string& headers, const std::string& name);
    // DownloadFile sends the storage token line only when asked to: the
    // token belongs to the storage container, and to no other host.
    void SendStorageToken(bool send) { storageToken_ = send; }
    // The storage token line the container downloads send; empty before a resolution.
    static std::string GetDownloadHeader();
    static void SetDownloadHeader(const std::string& line);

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

protected:
    // What the trace may show of a request or reply: the named secrets as
    // rows of "*". The SOAP layer also stars the values it knows to be secret.
    virtual std::string MaskForTrace(const std::string& text) const;

private:
    struct Download;
    struct Collect;

    HRESULT PerformRequest(std::string& contentType, std::string& replyBody, long* httpStatus,
                           const std::string& body);
    HRESULT SendDownloadRequest(const std::string& url, int port, int timeoutSeconds, Download& download);

    // Option blocks: the first failing option's code, 0 when all were set.
    CURLcode AddUrlOptions(CURL* handle, const std::string& url, int port, long connectTimeout,
                           long totalTimeout);
    CURLcode AddCertInfo(CURL* handle);
    CURLcode AddServerVerification(CURL* handle);
    CURLcode AddPostOptions(CURL* handle, const std::string& body);
    CURLcode AddHttpHeaders(CURL* handle, curl_slist*& headerList);
    void AddCommonOptions(CURL* handle);
    void ClearProxyOptions(CURL* handle);
    CURLcode AddProxySettings(CURL* handle);

    bool LoadProxy(bool device);
    void ReloadSystemSet();
    CURLcode Attempt(CURL* handle);
    CURLcode CurlEasyPerformRequest(CURL* handle);
    CURLcode RetryWithRefreshedProxy(CURL* handle, bool authenticationRequired, bool& retried);
    CURLcode HandleSpecialCloudWithProxy(CURL* handle, CURLcode code, bool authenticationRequired);
    void GetResponseCode(CURL* handle, long& status, long& proxyStatus);
    void TraceRequest(const std::string& body, const std::string& contentType, std::size_t replyBytes);

    static size_t WriteReply(char* data, size_t size, size_t count, void* client);
    static size_t WriteToString(char* data, size_t size, size_t count, void* sink);
    static size_t WriteToBoundedString(char* data, size_t size, size_t count, void* collect);
    // Whether `bytes` more body bytes, `kept` already held, stay within the
    // body limit; notes the excess when not.
    bool WithinBodyLimit(CURL* handle, std::uint64_t kept, std::size_t bytes, std::uint64_t limit);
    static size_t WriteToDevice(char* data, size_t size, size_t count, void* download);
    static int TransferProgress(void* client, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t);
    static int DownloadStarts(void* download, char* remoteIp, char* localIp, int remotePort, int localPort);
    static int DownloadProgress(void* download, curl_off_t total, curl_off_t received, curl_off_t,
                                curl_off_t);
    static int DebugOutput(CURL*, curl_infotype type, char* data, size_t size, void*);

    std::wstring serverUrl_;
    int port_ = 0;
    int timeout_ = 0;
    std::atomic<int> lastCurlCode_{0};

    struct CertificateRecord
    {
        std::string pemPath;
        std::string passPhrase;
        ~CertificateRecord();
    };
    std::unique_ptr<CertificateRecord> certificate_;

    bool proxyInUse_ = false;
    bool credentials_ = false;
    bool lastProxySetDevice_ = true;
    ProxySet applied_;
    std::string proxyCredentials_;
    std::atomic<bool> abort_{false};
    IProxyManager* manager_ = nullptr;
    CURL* persistent_ = nullptr;
    CURLSH* share_ = nullptr;
    std::uint64_t bodyLimit_ = 0;
    std::uint64_t replyLimit_ = 0;
    bool storageToken_ = false;
    // The request in flight carries the caller's header lines (a token, an
    // account): it never follows a redirect, which could lead to another host.
    bool privateHeaders_ = false;
    bool persistentPrivate_ = false;
    bool bodyLimitExceeded_ = false;
    // The handle of the POST in flight, for the reply limit.
    CURL* replyHandle_ = nullptr;
    curl_slist* persistentHeaders_ = nullptr;

    // The reply of the POST in flight and its trace copy.
    std::ostringstream reply_;
    std::string traceCopy_;
    std::vector<std::string> traceSecrets_;
};
