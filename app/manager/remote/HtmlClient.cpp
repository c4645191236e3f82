// The HTTP client on libcurl: option blocks, the connection attempt order
// with its proxy fallbacks, POSTs, GETs, downloads and the cloud-storage
// resolution.
#include "HtmlClient.h"

#include "AppUtilMessageBox.h"
#include "ErrorLogging.h"
#include "GuiHandOver.h"
#include "HostPath.h"
#include "IProgressDlg.h"
#include "IProxyManager.h"
#include "ProxyOptionsDialog.h"
#include "Quor.h"
#include "QuorExceptions.h"
#include "SecString.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <mutex>

#ifndef TBM_MANAGEMENT_HOST
// Used where the build defines no value of its own; SetDeployment can replace what these macros
// give while the program runs.
#define TBM_MANAGEMENT_HOST ""
#endif
#ifndef TBM_STORAGE_AUTH_URL
#define TBM_STORAGE_AUTH_URL ""
#endif
#ifndef TBM_STORAGE_HEADER1
#define TBM_STORAGE_HEADER1 ""
#endif
#ifndef TBM_STORAGE_HEADER2
#define TBM_STORAGE_HEADER2 ""
#endif
#ifndef TBM_CDN_BASE_AV
#define TBM_CDN_BASE_AV ""
#endif
#ifndef TBM_CDN_BASE_LIVEUPDATE
#define TBM_CDN_BASE_LIVEUPDATE ""
#endif

namespace
{
// Registered by the application and read by whichever thread runs a transfer, so both pointers are
// atomic. While one is null, its feature is simply absent: no proxy set is loaded, and the
// application counts as not closing.
std::atomic<HtmlClient::ProxyManagerCallback> g_proxyManagerCallback{nullptr};
std::atomic<HtmlClient::ClosingCallback> g_closingCallback{nullptr};

std::mutex g_deploymentMutex;
// The caller must hold g_deploymentMutex: the function hands out a reference to the one shared
// record and takes no lock itself. The record is built on the first call, with both storage header
// lines scrambled from the start, because ResolveCloudContainerUrl passes them through SecString.
HtmlClient::Deployment& DeploymentStore()
{
    static HtmlClient::Deployment deployment{TBM_MANAGEMENT_HOST,
                                             TBM_STORAGE_AUTH_URL,
                                             HtmlClient::Scramble(TBM_STORAGE_HEADER1),
                                             HtmlClient::Scramble(TBM_STORAGE_HEADER2),
                                             {TBM_CDN_BASE_AV, TBM_CDN_BASE_LIVEUPDATE},
                                             std::string()};
    return deployment;
}

// The token line that ResolveCloudContainerUrl obtains and SendDownloadRequest adds to its
// headers. It is shared by all clients of the process, so one client can resolve the storage
// address and another can download from it.
std::mutex g_downloadHeaderMutex;
std::string g_downloadHeader;

constexpr const char* kUserAgent = "User-Agent: TBMHClient/1,1,1,7";
constexpr const char* kSoapContentType = "Content-Type: text/xml; charset=utf-8";
// The connect time-out of every attempt when the administrator imposed the proxy.
constexpr long kImposedConnectTimeout = 3;
// Transfers of callers without a time-out give up after this long without data.
constexpr long kDefaultStallSeconds = 60;
// Typed as curl_off_t so that dividing byte counts by it stays in 64 bits for files beyond 2 GB.
constexpr curl_off_t kMiB = 1024 * 1024;

ErrorLogging* Log()
{
    return ErrorLogging::GetInstance();
}

// Only the text is lowered before the comparison, so the prefix must be given in lower case. A
// text shorter than the prefix does not match.
bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    for (std::size_t i = 0; prefix[i] != L'\0'; ++i)
        if (i >= text.size() || static_cast<wchar_t>(std::towlower(text[i])) != prefix[i])
            return false;
    return true;
}

std::wstring Widen(const std::string& text)
{
    return quor::Utf8ToWString(text);
}

const char* CurlText(CURLcode code)
{
    return curl_easy_strerror(code);
}

// Connection failures after which a POST asks for proxy settings and retries:
// URL, proxy name, host name, connect, access denied, HTTP/2, receive, and
// the SOCKS failures that this libcurl reports apart from connect failures.
bool IsConnectionFailure(CURLcode code)
{
    // A time-out is left out on purpose of the switch's shape: PerformRequest returns it at once,
    // and IsRetryableError reports it to the caller instead. An aborted request also arrives here
    // as a time-out, so a cancel does not lead to another proxy attempt.
    switch (code)
    {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_HTTP2:
    case CURLE_RECV_ERROR:
    case CURLE_PROXY:
        return true;
    default:
        return false;
    }
}

bool IsGuiThread()
{
    // Without an application object there is no event loop for a dialog, so the answer is no
    // before GuiHandOver is asked.
    return QCoreApplication::instance() != nullptr && GuiHandOver::IsGuiThread();
}

std::wstring Translate(const char* text)
{
    return QCoreApplication::translate("MTEXT", text).toStdWString();
}

// The list given, with our user agent; a null list gets a new one.
curl_slist* Append(curl_slist* list, const char* line)
{
    // libcurl copies the line, so the caller's text may go away afterwards. It returns null when
    // it cannot allocate; the old list is then kept, because losing its pointer would leak it and
    // drop the lines already in it. The new line is missing in that case.
    curl_slist* grown = curl_slist_append(list, line);
    return grown ? grown : list;
}

// Header lines of the verbose output that carry credentials.
bool IsCredentialLine(const char* line, std::size_t size)
{
    // Only the part before the colon is examined, in lower case, so "Proxy-Authorization: Basic
    // ..." is caught by "auth" and "Set-Cookie: ..." by "cookie". A line without a colon, such as
    // a request line, is examined up to its end and is dropped too when its path contains one of
    // these words.
    std::string name;
    for (std::size_t i = 0; i < size && line[i] != ':' && line[i] != '\r' && line[i] != '\n'; ++i)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    return name.find("auth") != std::string::npos || name.find("cookie") != std::string::npos ||
           name.find("x-storage-pass") != std::string::npos;
}
} // namespace

// State of one DownloadFile call, shared by the libcurl callbacks of all its connection attempts.
// It lives on DownloadFile's stack and owns none of its pointers, so the handle must be cleaned up
// before that function returns.
struct HtmlClient::Download
{
    HtmlClient* client = nullptr;
    QFile* file = nullptr;
    IProgressDlg* sink = nullptr;
    // Bytes the volume can take; negative: unknown, no limit.
    curl_off_t limit = -1;
    bool warned = false;
    // The stall limit, measured from the last byte that arrived: libcurl's
    // own low-speed check averages over several seconds of history, so a
    // transfer that stops after a burst would run on well past the limit.
    long stallMs = 0;
    // Starts at -1, a count libcurl does not report, so the first progress call sees a change and
    // starts the clock even when 0 bytes have arrived.
    curl_off_t lastReceived = -1;
    QElapsedTimer sinceLastByte;
    bool stalled = false;
    CURL* handle = nullptr;
    // Body bytes written by the current attempt.
    std::uint64_t kept = 0;
};

// The body of a one-off GET, and where the limit is looked up.
struct HtmlClient::Collect
{
    // Gives WriteToBoundedString the client whose bodyLimit_ applies; a write callback receives
    // just one user pointer.
    HtmlClient* client = nullptr;
    CURL* handle = nullptr;
    std::string* body = nullptr;
};

HtmlClient::CertificateRecord::~CertificateRecord()
{
    std::fill(passPhrase.begin(), passPhrase.end(), '\0');
}

HtmlClient::Deployment HtmlClient::GetDeployment()
{
    // The result is a copy made under the lock, so a caller can go on using it while another
    // thread calls SetDeployment.
    std::lock_guard<std::mutex> guard(g_deploymentMutex);
    return DeploymentStore();
}

void HtmlClient::SetDeployment(const Deployment& deployment)
{
    std::lock_guard<std::mutex> guard(g_deploymentMutex);
    DeploymentStore() = deployment;
}

std::string HtmlClient::Scramble(const std::string& text)
{
    // The form SecString unscrambles: keeps the lines out of a plain look at
    // the binary; not a protection.
    std::string out(text.size(), '\0');
    std::uint8_t key = SecString::kStartKey;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Each key after the first comes from the previous output byte and its index, so the
        // reader can rebuild it from the scrambled text alone. If out[2] is 0x41, the key for byte
        // 3 is 2 ^ 0x41 = 0x43. The index is cut to 8 bits and wraps after 256 bytes. Any change
        // here must be matched in SecString.
        out[i] = static_cast<char>(static_cast<std::uint8_t>(text[i]) ^ key);
        key = static_cast<std::uint8_t>(static_cast<std::uint8_t>(i) ^ static_cast<std::uint8_t>(out[i]));
    }
    return out;
}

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

HtmlClient::~HtmlClient()
{
    // The persistent handle goes first: libcurl refuses to release a share object that an easy
    // handle still uses.
    CleanupCurlHandle();
    // After every handle that used it is gone: closes the kept connections.
    if (share_)
        curl_share_cleanup(share_);
    std::fill(proxyCredentials_.begin(), proxyCredentials_.end(), '\0');
}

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
    // With no slash after the host, find answers npos and the minimum turns that into the end of
    // the text, so the path is simply empty. The search starts behind "://" so that the scheme's
    // own slashes and colon are not taken for the path or the port.
    const std::size_t pathStart = std::min(url.find(L'/', hostStart), url.size());
    const std::size_t colon = url.find(L':', hostStart);

    int explicitPort = 0;
    std::size_t hostEnd = pathStart;
    // A colon behind the first slash belongs to the path and is ignored. A missing colon is npos,
    // which is not below pathStart either, so both cases leave explicitPort at 0.
    if (colon < pathStart)
    {
        hostEnd = colon;
        long value = 0;
        for (std::size_t i = colon + 1; i < pathStart && std::iswdigit(url[i]); ++i)
        {
            // Checked after each digit, so the number cannot overflow however many digits follow.
            // For "host:70000" the value reaches 7000, then 70000, which is over the limit; it
            // becomes 0 and the default port is chosen below. The digits are cut from the address
            // all the same.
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
    // A completed transfer still fails here when the server answered outside 200 to 299: 204 gives
    // S_OK, while 302, 404 and a status of 0 give kHttpError. Callers can thus tell a connection
    // that failed from a server that refused.
    return httpStatus >= 200 && httpStatus <= 299 ? S_OK : kHttpError;
}

// The name must carry its colon and space, because the value is taken from directly behind it up
// to the line end: "X-Auth-Token: " finds "abc" in "x-auth-token: abc\r\n". The first match
// counts. A missing header and an empty one both give an empty string.
std::string HtmlClient::GetHeaderValue(const std::string& headers, const std::string& name)
{
    // Over HTTP/2 header names arrive in lower case.
    auto same = [](char a, char b)
    { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); };
    const auto found = std::search(headers.begin(), headers.end(), name.begin(), name.end(), same);
    if (found == headers.end() || name.empty())
        return std::string();
    const std::size_t start = static_cast<std::size_t>(found - headers.begin()) + name.size();
    const std::size_t end = headers.find("\r\n", start);
    return headers.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string HtmlClient::GetDownloadHeader()
{
    std::lock_guard<std::mutex> guard(g_downloadHeaderMutex);
    return g_downloadHeader;
}

void HtmlClient::SetDownloadHeader(const std::string& line)
{
    std::lock_guard<std::mutex> guard(g_downloadHeaderMutex);
    g_downloadHeader = line;
}

// An abort and a stalled download are both stored as CURLE_OPERATION_TIMEDOUT, so they answer true
// here as well. A caller that retries on this answer has to know by itself whether it cancelled
// the transfer.
bool HtmlClient::IsRetryableError() const
{
    const int code = lastCurlCode_;
    return code == CURLE_OPERATION_TIMEDOUT || code == CURLE_SSL_CONNECT_ERROR || code == CURLE_GOT_NOTHING;
}

// Replaces the certificate for later requests; an empty path removes it, and requests then go out
// without one. The file is not opened here, so a wrong path or pass phrase shows only when a
// transfer uses it.
bool HtmlClient::InitCertData(const std::wstring& pemPath, const std::wstring& passPhrase)
{
    certificate_.reset();
    if (!pemPath.empty())
    {
        certificate_ = std::make_unique<CertificateRecord>();
        certificate_->pemPath = quor::WStringToStringOrUtf8(pemPath);
        certificate_->passPhrase = quor::WStringToStringOrUtf8(passPhrase);
        lastCurlCode_ = 0;
    }
    return true;
}

// ---- Option blocks ----

CURLcode HtmlClient::AddUrlOptions(CURL* handle, const std::string& url, int port, long connectTimeout,
                                   long totalTimeout)
{
    CURLcode code = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    if ((code = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connectTimeout)) != CURLE_OK)
    {
        ErrorLogging::Log(Log(), L"HtmlClient::AddUrlOptions failed to set connection timeout, error: %d %s.",
                          int(code), CurlText(code));
        return code;
    }
    if ((code = curl_easy_setopt(handle, CURLOPT_TIMEOUT, totalTimeout)) != CURLE_OK)
    {
        ErrorLogging::Log(Log(), L"HtmlClient::AddUrlOptions failed to set I/O timeout, error: %d %s.",
                          int(code), CurlText(code));
        return code;
    }
    if ((code = curl_easy_setopt(handle, CURLOPT_URL, url.c_str())) != CURLE_OK)
    {
        ErrorLogging::Log(Log(), L"HtmlClient::AddUrlOptions failed to set url, error: %d %s.", int(code),
                          CurlText(code));
        return code;
    }
    if ((code = curl_easy_setopt(handle, CURLOPT_PORT, static_cast<long>(port))) != CURLE_OK)
    {
        ErrorLogging::Log(Log(), L"HtmlClient::AddUrlOptions failed to set port, error: %d %s.", int(code),
                          CurlText(code));
        return code;
    }
    return CURLE_OK;
}

// Having no certificate is not an error: the handle is left as it is and the request goes out
// without a client certificate. libcurl copies these strings, so the record may be replaced after
// the options are set.
CURLcode HtmlClient::AddCertInfo(CURL* handle)
{
    if (!certificate_)
        return CURLE_OK;
    CURLcode code;
    if ((code = curl_easy_setopt(handle, CURLOPT_SSLCERTTYPE, "PEM")) != CURLE_OK)
    {
        ErrorLogging::Log(Log(), L"HtmlClient::AddCertInfo failed to set certificate type, error: %d %s.",
                          int(code), CurlText(code));
        return code;
    }
    if ((code = curl_easy_setopt(handle, CURLOPT_SSLCERT, certificate_->pemPath.c_str())) != CURLE_OK)
    {
        ErrorLogging::Log(Log(), L"HtmlClient::AddCertInfo failed to set certificate , error: %d %s.",
                          int(code), CurlText(code));
        return code;
    }
    if ((code = curl_easy_setopt(handle, CURLOPT_KEYPASSWD, certificate_->passPhrase.c_str())) != CURLE_OK)
    {
        ErrorLogging::Log(Log(), L"HtmlClient::AddCertInfo failed to set certificate password, error: %d %s.",
                          int(code), CurlText(code));
        return code;
    }
    return CURLE_OK;
}

namespace
{
// The trusted authorities, parsed once per process (and again when the extra
// CA file changes): the system's bundle plus the extra file. libcurl 7.88
// would parse the system's bundle for every handshake, tens of milliseconds
// each. Null when nothing could be read: nothing is trusted then.
X509_STORE* TrustStore()
{
    // The store is kept for the life of the process together with the CA path it was built from.
    // The mutex covers both, since handshakes on different threads can arrive here at once.
    static std::mutex mutex;
    static std::string storedExtra;
    static X509_STORE* store = nullptr;
    // Read before this function's mutex is taken, so the deployment lock and this one are not held
    // together.
    const std::string extra = HtmlClient::GetDeployment().extraCaFile;
    std::lock_guard<std::mutex> guard(mutex);
    if (store && extra == storedExtra)
    {
        // The caller receives a reference of its own and must hand it on or free it. The cached
        // reference stays here, so a connection ending elsewhere cannot release the store.
        X509_STORE_up_ref(store);
        return store;
    }
    X509_STORE* fresh = X509_STORE_new();
    if (!fresh)
        return nullptr;
    const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
    // Prefers the bundle path libcurl was built with; the fixed path serves builds that name none.
    const char* system = version && version->cainfo ? version->cainfo : "/etc/ssl/certs/ca-certificates.crt";
    const bool systemRead = X509_STORE_load_file(fresh, system) == 1;
    const bool extraRead = !extra.empty() && X509_STORE_load_file(fresh, extra.c_str()) == 1;
    // A file that could not be read leaves entries in OpenSSL's error queue of this thread. They
    // are removed because a later TLS call could take them for errors of its own.
    ERR_clear_error();
    if (!extra.empty() && !extraRead)
        ErrorLogging::Log(ErrorLogging::GetInstance(),
                          L"HtmlClient::AddServerVerification cannot read the CA file %s", extra);
    // One readable source is enough. With neither, nothing is cached, so the next handshake tries
    // the files again instead of keeping the failure.
    if (!systemRead && !extraRead)
    {
        X509_STORE_free(fresh);
        return nullptr;
    }
    // Gives up only the cache's reference; connections still using the old store hold their own.
    if (store)
        X509_STORE_free(store);
    store = fresh;
    storedExtra = extra;
    X509_STORE_up_ref(store);
    return store;
}

CURLcode UseTrustStore(CURL*, void* sslContext, void*)
{
    // libcurl runs this for each new TLS context before the handshake. Returning an error ends the
    // connection, so a missing store makes the request fail instead of running without
    // authorities.
    X509_STORE* store = TrustStore();
    if (!store)
        return CURLE_SSL_CACERT_BADFILE;
    // The context takes the reference TrustStore gave.
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    return CURLE_OK;
}
} // namespace

// Checks both the certificate chain and that the certificate names the host. The chained
// conditions stop at the first option that fails, and that code is what the caller gets.
CURLcode HtmlClient::AddServerVerification(CURL* handle)
{
    CURLcode code;
    // libcurl reads no bundle of its own; the context gets the parsed store.
    if ((code = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L)) != CURLE_OK ||
        (code = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L)) != CURLE_OK ||
        (code = curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr)) != CURLE_OK ||
        (code = curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr)) != CURLE_OK ||
        (code = curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &UseTrustStore)) != CURLE_OK)
        ErrorLogging::Log(Log(), L"HtmlClient::AddServerVerification failed, error: %d %s.", int(code),
                          CurlText(code));
    return code;
}

CURLcode HtmlClient::AddPostOptions(CURL* handle, const std::string& body)
{
    CURLcode code;
    // libcurl keeps only the pointer to the body, unlike its other string options, so the body
    // must stay alive and unchanged until the last attempt has ended. The size is set as well, so
    // that a body containing zero bytes is sent whole.
    if ((code = curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str())) != CURLE_OK)
    {
        ErrorLogging::Log(Log(), L"HtmlClient::AddPostOptions failed to set post fields, error: %d %s.",
                          int(code), CurlText(code));
        return code;
    }
    if ((code = curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()))) != CURLE_OK)
    {
        ErrorLogging::Log(Log(), L"HtmlClient::AddPostOptions failed to set post fields size, error: %d %s.",
                          int(code), CurlText(code));
        return code;
    }
    return CURLE_OK;
}

CURLcode HtmlClient::AddHttpHeaders(CURL* handle, curl_slist*& headerList)
{
    // The list is passed by reference because appending to an empty list creates its head. libcurl
    // does not copy the list: the caller frees it, and only after the handle has been cleaned up.
    headerList = Append(headerList, kUserAgent);
    const CURLcode code = curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList);
    if (code != CURLE_OK)
        ErrorLogging::Log(Log(), L"HtmlClient::AddHttpHeaders failed to set header list, error: %d %s.",
                          int(code), CurlText(code));
    return code;
}

// Installs the abort check as the progress function; SendDownloadRequest later replaces it with
// its own. libcurl calls no progress function until NOPROGRESS is switched off.
void HtmlClient::AddCommonOptions(CURL* handle)
{
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // An explicit proxy must not be bypassed by the environment's no_proxy.
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
    // The verbose output goes to the diagnostic log, never to stderr.
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &HtmlClient::DebugOutput);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, Log() ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &HtmlClient::TransferProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
}

void HtmlClient::ClearProxyOptions(CURL* handle)
{
    // An empty address also keeps libcurl from taking a proxy from the environment.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    curl_easy_setopt(handle, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, nullptr);
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
    proxyInUse_ = false;
}

CURLcode HtmlClient::AddProxySettings(CURL* handle)
{
    // Starts from a cleared state so that nothing of the proxy tried before, above all its user
    // and password, is carried over to this one.
    ClearProxyOptions(handle);
    CURLcode code;
    if ((code = curl_easy_setopt(handle, CURLOPT_PROXY, applied_.address.c_str())) != CURLE_OK)
    {
        ErrorLogging::Log(Log(), L"HtmlClient::AddProxySettings failed to set proxy address, error: %d %s.",
                          int(code), CurlText(code));
        return code;
    }
    if ((code = curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(applied_.type))) != CURLE_OK)
    {
        ErrorLogging::Log(Log(), L"HtmlClient::AddProxySettings failed to set proxy type, error: %d %s.",
                          int(code), CurlText(code));
        return code;
    }
    if (credentials_)
    {
        // Lets libcurl choose among the methods the proxy offers. Failure is tolerated because
        // ClearProxyOptions has already set basic authentication.
        if ((code = curl_easy_setopt(handle, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY))) != CURLE_OK)
            ErrorLogging::Log(Log(),
                              L"HtmlClient::AddProxySettings failed to set proxy auth but we can continue, "
                              L"default will be basic auth, error: %d %s.",
                              int(code), CurlText(code));
        std::fill(proxyCredentials_.begin(), proxyCredentials_.end(), '\0');
        proxyCredentials_ = applied_.user + ":" + applied_.password;
        if ((code = curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, proxyCredentials_.c_str())) != CURLE_OK)
        {
            ErrorLogging::Log(Log(), L"HtmlClient::AddProxySettings failed to set credentials, error: %d %s.",
                              int(code), CurlText(code));
            return code;
        }
    }
    // An empty address is a direct connection.
    proxyInUse_ = !applied_.address.empty();
    return CURLE_OK;
}

// ---- Proxy sets ----

bool HtmlClient::LoadProxy(bool device)
{
    if (!g_proxyManagerCallback.load())
        return false;
    manager_ = ObtainProxyManager();
    if (!manager_ || !(device ? manager_->IsDeviceSet() : manager_->IsSystemSet()))
        return false;
    const std::string address = manager_->GetAddress(device);
    if (address.empty())
        return false;
    applied_.address = address;
    applied_.type = manager_->GetType(device);
    applied_.user = manager_->GetUser(device);
    ProxySet withPassword = applied_;
    withPassword.password = manager_->GetPassword(device);
    applied_ = withPassword;
    credentials_ = !applied_.user.empty() && !applied_.password.empty();
    return true;
}

// Unlike LoadProxy it takes the system set without asking whether one is set, so the address may
// be empty; AddProxySettings then makes the connection direct.
void HtmlClient::ReloadSystemSet()
{
    if (!manager_)
        return;
    ProxySet system;
    system.address = manager_->GetAddress(false);
    system.type = manager_->GetType(false);
    system.user = manager_->GetUser(false);
    system.password = manager_->GetPassword(false);
    applied_ = system;
    credentials_ = !applied_.user.empty() && !applied_.password.empty();
}

// ---- Attempts ----

CURLcode HtmlClient::Attempt(CURL* handle)
{
    // Tested before each attempt, so a cancel between two attempts stops the remaining fallbacks
    // without opening another connection.
    if (abort_)
        return CURLE_OPERATION_TIMEDOUT;
    // Another way to the server brings the same body: no use fetching it again.
    if (bodyLimitExceeded_)
        return CURLE_WRITE_ERROR;
    const CURLcode code = curl_easy_perform(handle);
    // An abort during the transfer ends it through the progress callback;
    // callers see it as the time-out an abort always was.
    return code == CURLE_ABORTED_BY_CALLBACK && abort_ ? CURLE_OPERATION_TIMEDOUT : code;
}

// Tries the ways to the server one after another until one completes. CURLE_OK means that a server
// answered, whatever its HTTP status: a 500 ends the order like a 200, since another route would
// reach the same server. The code returned is that of the last attempt made.
CURLcode HtmlClient::CurlEasyPerformRequest(CURL* handle)
{
    manager_ = nullptr;
    // A limit an earlier request ran into says nothing about this one.
    bodyLimitExceeded_ = false;
    // Also fills manager_ and applied_, which the imposed order relies on when it calls
    // AddProxySettings without loading the set again.
    const bool deviceProxy = LoadProxy(true);
    CURLcode code = CURLE_OK;
    auto logAttempt = [](const wchar_t* line, CURLcode result)
    { ErrorLogging::Log(Log(), line, int(result), CurlText(result)); };

    // An imposed proxy is tried first, then the direct connection, then the system proxy.
    // Otherwise the direct connection comes first, then the device proxy, then the system proxy.
    if (deviceProxy && manager_ && manager_->IsProxySetFromUTLX())
    {
        // Order A: the administrator imposed the device proxy.
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, privateHeaders_ ? 0L : 1L);
        // A redirect must not take the request off TLS.
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        if ((code = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kImposedConnectTimeout)) != CURLE_OK)
        {
            ErrorLogging::Log(Log(),
                              L"HtmlClient::AddUrlOptions failed to set connection timeout, error: %d %s.",
                              int(code), CurlText(code));
            return code;
        }
        code = AddProxySettings(handle);
        if (code == CURLE_OK)
            code = Attempt(handle);
        logAttempt(L"HtmlClient::CurlEasyPerformRequest #1 perform using device proxy, error: %d %s.", code);
        if (code == CURLE_OK)
            return code;

        ClearProxyOptions(handle);
        code = Attempt(handle);
        logAttempt(L"HtmlClient::CurlEasyPerformRequest #2 perform using direct connection, error: %d %s.",
                   code);
        if (code == CURLE_OK)
            return code;

        if (LoadProxy(false))
        {
            if (AddProxySettings(handle) != CURLE_OK)
                return code;
            // Remembered for RetryWithRefreshedProxy, which has to know which of the manager's two
            // sets the last address belongs to.
            lastProxySetDevice_ = false;
            code = Attempt(handle);
            logAttempt(L"HtmlClient::CurlEasyPerformRequest #3 perform using system proxy, error: %d %s.",
                       code);
        }
        return code;
    }

    // Order B.
    ClearProxyOptions(handle);
    code = Attempt(handle);
    logAttempt(L"HtmlClient::CurlEasyPerformRequest #4 perform using direct connection, error: %d %s.", code);
    if (code == CURLE_OK)
        return code;
    if (LoadProxy(true))
    {
        code = AddProxySettings(handle);
        if (code == CURLE_OK)
            code = Attempt(handle);
        logAttempt(L"HtmlClient::CurlEasyPerformRequest #5 perform using device proxy, error: %d %s.", code);
        // A device proxy that worked ends the order, as the direct
        // connection's success does.
        if (code == CURLE_OK)
            return code;
    }
    if (LoadProxy(false))
    {
        if (AddProxySettings(handle) != CURLE_OK)
            return code;
        lastProxySetDevice_ = false;
        code = Attempt(handle);
        logAttempt(L"HtmlClient::CurlEasyPerformRequest #6 perform using system proxy, error: %d %s.", code);
    }
    return code;
}

void HtmlClient::GetResponseCode(CURL* handle, long& status, long& proxyStatus)
{
    // Both values should be preset by the caller. The proxy's own answer is read only when a proxy
    // is in use, so a preset of 200 otherwise stands and is not logged as a failure. It is kept
    // apart from the server's status because a 407 there asks for proxy credentials.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (proxyInUse_)
        curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
    // libcurl reports 0 where nothing answered; the callers' presets stand then.
    if ((status != 0 && (status < 200 || status > 299)) ||
        (proxyStatus != 0 && (proxyStatus < 200 || proxyStatus > 299)))
        ErrorLogging::Log(
            Log(),
            L"HtmlClient::GetResponseCode perform failed with http Code: %d, proxy Code %d. With "
            L"proxy : %s",
            status, proxyStatus, proxyInUse_ ? L"true" : L"false");
}

// Gives the proxy manager a chance to refresh its settings after a connection failure, then tries
// once more. `retried` becomes true only when this led to success, and PerformRequest uses it to
// decide whether the proxy is worth saving. Without a manager the attempt is repeated with the
// options the handle already has.
CURLcode HtmlClient::RetryWithRefreshedProxy(CURL* handle, bool authenticationRequired, bool& retried)
{
    retried = false;
    manager_ = g_proxyManagerCallback.load() ? ObtainProxyManager() : nullptr;
    if (manager_)
    {
        const bool device = lastProxySetDevice_;
        // Hands the address just tried to a manager that holds none, before it is told of the
        // failure, so that it has settings to work from.
        if (manager_->GetAddress(device).empty() && !applied_.address.empty())
        {
            manager_->SetAddress(applied_.address, device);
            manager_->SetType(applied_.type, device);
        }
        manager_->OnConnectionFailed(true, authenticationRequired);
        ReloadSystemSet();
        const CURLcode code = AddProxySettings(handle);
        if (code != CURLE_OK)
            return code;
    }
    CURLcode code = Attempt(handle);
    ErrorLogging::Log(Log(),
                      L"HtmlClient::RetryWithRefreshedProxy perform using refreshed proxy, error: %d %s.",
                      int(code), CurlText(code));
    if (code == CURLE_OK)
    {
        retried = true;
        return code;
    }
    // The dialog is considered only when the manager reports GetAsked; otherwise the failure goes
    // back to the caller.
    if (manager_ && manager_->GetAsked())
    {
        // The proxy's status is read again, because the attempt just made may have been refused
        // with 407 where the earlier one was not.
        long status = 0, proxyStatus = 200;
        GetResponseCode(handle, status, proxyStatus);
        code = HandleSpecialCloudWithProxy(handle, code, proxyStatus == 407);
        retried = code == CURLE_OK;
    }
    return code;
}

CURLcode HtmlClient::HandleSpecialCloudWithProxy(CURL* handle, CURLcode code, bool authenticationRequired)
{
    // A dialog needs the GUI thread; a worker, or a closing application, keeps the failure.
    if (!IsGuiThread() || IsApplicationClosing() || !manager_)
        return code;
    ProxyOptionsDialog dialog;
    // Shows the dialog again until an attempt succeeds, the user closes it or the application
    // begins to close. From the second pass on it says that the connection failed. The failure
    // returned is that of the latest attempt, or the one passed in when none was made.
    for (int pass = 0;; ++pass)
    {
        if (pass > 0)
            dialog.SetConnectionInfo(QCoreApplication::translate("ProxyOptionsDialog", "Connection failed."));
        dialog.exec();
        const int choice = dialog.Choice();
        if (choice == ProxyOptionsDialog::kRetryWithProxy)
        {
            manager_->OnConnectionFailed(false, authenticationRequired);
            ReloadSystemSet();
            AddProxySettings(handle);
            code = Attempt(handle);
            ErrorLogging::Log(
                Log(),
                L"HtmlClient::HandleSpecialCloudWithProxy perform with retryWithNewProxySettings , "
                L"result: %d %s.",
                int(code), CurlText(code));
        }
        else if (choice == ProxyOptionsDialog::kRetryWithoutProxy)
        {
            ClearProxyOptions(handle);
            code = Attempt(handle);
            ErrorLogging::Log(
                Log(),
                L"HtmlClient::HandleSpecialCloudWithProxy perform with retryWithNoProxy , result: %d "
                L"%s.",
                int(code), CurlText(code));
        }
        if (code == CURLE_OK)
        {
            manager_->ClearAsked();
            return code;
        }
        if (choice == ProxyOptionsDialog::kClose || IsApplicationClosing())
            return code;
    }
}

// ---- Callbacks ----

size_t HtmlClient::WriteReply(char* data, size_t size, size_t count, void* client)
{
    auto* self = static_cast<HtmlClient*>(client);
    const size_t bytes = size * count;
    // The bytes already in reply_ count towards the limit. Returning 0 for a block that is not
    // empty makes libcurl end the transfer with CURLE_WRITE_ERROR.
    if (!self->WithinBodyLimit(self->replyHandle_, static_cast<std::uint64_t>(self->reply_.tellp()), bytes,
                               self->replyLimit_))
        return 0;
    self->reply_.write(data, static_cast<std::streamsize>(bytes));
    constexpr size_t kTraceMax = 2000;
    // Keeps at most the first 2000 bytes for TraceRequest. With 1900 stored and a block of 500,
    // only 100 more are copied; the full block still goes to the reply.
    if (self->traceCopy_.size() < kTraceMax)
        self->traceCopy_.append(data, std::min(bytes, kTraceMax - self->traceCopy_.size()));
    return bytes;
}

size_t HtmlClient::WriteToString(char* data, size_t size, size_t count, void* sink)
{
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

size_t HtmlClient::WriteToBoundedString(char* data, size_t size, size_t count, void* collect)
{
    auto* c = static_cast<Collect*>(collect);
    const size_t bytes = size * count;
    if (!c->client->WithinBodyLimit(c->handle, c->body->size(), bytes, c->client->bodyLimit_))
        return 0;
    c->body->append(data, bytes);
    return bytes;
}

// Decides whether the next block may be kept; a limit of 0 means none. With a limit of 1000 and
// 900 bytes kept, a block of 100 passes and one of 101 does not. The flag stays set once raised,
// and Attempt then refuses the remaining routes until the next request clears it.
bool HtmlClient::WithinBodyLimit(CURL* handle, std::uint64_t kept, std::size_t bytes, std::uint64_t limit)
{
    if (limit == 0)
        return true;
    curl_off_t announced = -1;
    // An announced length over the limit is refused at its first bytes.
    if (kept == 0 && curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
        announced > 0 && static_cast<std::uint64_t>(announced) > limit)
        bodyLimitExceeded_ = true;
    if (kept + bytes > limit)
        bodyLimitExceeded_ = true;
    if (bodyLimitExceeded_)
        ErrorLogging::Log(Log(), L"HtmlClient - the body is larger than %d bytes, transfer ended",
                          static_cast<long long>(limit));
    return !bodyLimitExceeded_;
}

size_t HtmlClient::WriteToDevice(char* data, size_t size, size_t count, void* download)
{
    auto* d = static_cast<Download*>(download);
    const size_t bytes = size * count;
    if (!d->client->WithinBodyLimit(d->handle, d->kept, bytes, d->client->bodyLimit_))
        return 0;
    const qint64 written = d->file->write(data, static_cast<qint64>(bytes));
    // A short write ends the transfer with a write error.
    if (written < 0)
        return 0;
    // Counts what the file accepted, not what arrived. On a full volume the count returned is
    // smaller than the block, which libcurl treats as a write error.
    d->kept += static_cast<std::uint64_t>(written);
    return static_cast<size_t>(written);
}

int HtmlClient::TransferProgress(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Called about once a second even while nothing arrives, so an abort ends
    // a stalled transfer too.
    return static_cast<HtmlClient*>(client)->abort_ ? 1 : 0;
}

// libcurl calls this once a connection is ready and before the request goes out. A file still at
// position 0 needs nothing. Otherwise the bytes of the earlier attempt are removed, and the stall
// clock and byte count begin anew; if the file cannot be rewound, the attempt is ended.
int HtmlClient::DownloadStarts(void* download, char*, char*, int, int)
{
    auto* d = static_cast<Download*>(download);
    if (d->file->pos() == 0)
        return CURL_PREREQFUNC_OK;
    if (!d->file->seek(0) || !d->file->resize(0))
        return CURL_PREREQFUNC_ABORT;
    d->kept = 0;
    d->lastReceived = -1;
    d->sinceLastByte.invalidate();
    d->stalled = false;
    return CURL_PREREQFUNC_OK;
}

int HtmlClient::DownloadProgress(void* download, curl_off_t total, curl_off_t received, curl_off_t,
                                 curl_off_t)
{
    auto* d = static_cast<Download*>(download);
    if (d->client->abort_)
        return 1;
    // Any change of the count restarts the clock, including a drop back to 0 when a new attempt
    // begins. With a 30 second limit the transfer ends at the first call that finds more than
    // 30000 ms passed without a change.
    if (received != d->lastReceived || !d->sinceLastByte.isValid())
    {
        d->lastReceived = received;
        d->sinceLastByte.start();
    }
    else if (d->stallMs > 0 && d->sinceLastByte.elapsed() > d->stallMs)
    {
        ErrorLogging::Log(Log(),
                          L"HtmlClient::DownloadProgress - nothing arrived for %d s, download given up",
                          static_cast<int>(d->stallMs / 1000));
        // Tells this end apart from a cancel: both reach libcurl as a callback abort, and
        // SendDownloadRequest turns the stalled one into a time-out.
        d->stalled = true;
        return 1;
    }
    // The total is 0 while the server has announced no length, so the bar stays at 0 instead of
    // dividing by zero. With 5 MiB of 20 MiB received this gives 25.
    const int percentage = total > 0 ? static_cast<int>(received * 100 / total) : 0;
    if (d->sink)
        d->sink->JobIoSetSteps(percentage);
    // Works on the announced length, so a file that does not fit is refused early. A file without
    // an announced length passes here and is stopped, if the volume fills, by the failed write in
    // WriteToDevice.
    if (d->limit >= 0 && total > d->limit && !d->warned)
    {
        d->warned = true;
        const QString text =
            QString::fromStdWString(
                Translate("Device is trying to receive a file from TRMC server but there is not enough "
                          "available space.\nFile size: %d Mb"))
                .replace(QStringLiteral("%d"), QString::number(static_cast<qint64>(total / kMiB)));
        AppUtil::ShowMessageBox(nullptr, QString::fromStdWString(Translate("Attention!")), text, true,
                                AppUtil::MbOk, 3);
        return -1;
    }
    if (d->sink)
    {
        // Whole MiB, rounded down: with less than 1 MiB to go, or an unknown total, the result is
        // 0 and the text without a number is shown.
        const curl_off_t remaining = total > received ? (total - received) / kMiB : 0;
        if (remaining != 0)
        {
            const std::wstring text =
                QString::fromStdWString(Translate("Receiving file from TRMC Server: %d Mb Remaining"))
                    .replace(QStringLiteral("%d"), QString::number(static_cast<qint64>(remaining)))
                    .toStdWString();
            d->sink->SetSubText(text.c_str());
        }
        else
        {
            const std::wstring text = Translate("Receiving file from TRMC Server");
            d->sink->SetSubText(text.c_str());
        }
    }
    return 0;
}

int HtmlClient::DebugOutput(CURL*, curl_infotype type, char* data, size_t size, void*)
{
    ErrorLogging* log = Log();
    // Body data is not logged from here; what is traced of it goes through MaskForTrace in
    // TraceRequest. Informational text and both header directions pass on to the filter below.
    if (!log || (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT))
        return 0;
    // Header blocks come whole; credentials are dropped line by line.
    std::string text;
    std::size_t start = 0;
    while (start < size)
    {
        // The data has no terminating zero, so the search is bounded by the remaining size. The
        // line end is kept with its line, and a last line without one runs to the end of the
        // block.
        const char* eol = static_cast<const char*>(std::memchr(data + start, '\n', size - start));
        const std::size_t end = eol ? static_cast<std::size_t>(eol - data) + 1 : size;
        if (type == CURLINFO_TEXT || !IsCredentialLine(data + start, end - start))
            text.append(data + start, end - start);
        start = end;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty())
        ErrorLogging::Write(log, L"HtmlClient curl: " + Widen(text), 2);
    return 0;
}

// ---- POST ----

HRESULT HtmlClient::Send(std::string& contentType, std::string& replyBody, long* httpStatus,
                         const std::string& body)
{
    return PerformRequest(contentType, replyBody, httpStatus, body);
}

// Runs one POST from setup to trace. `replyBody` is cleared before `body` is read, so the two must
// be different strings. On a failure after setup `replyBody` holds whatever arrived, so the result
// code has to be checked before it is used.
HRESULT HtmlClient::PerformRequest(std::string& contentType, std::string& replyBody, long* httpStatus,
                                   const std::string& body)
{
    contentType.clear();
    replyBody.clear();
    // The abort flag is not cleared here: a cancel that came just before the
    // request must end it, not be forgotten by it.
    reply_.str(std::string());
    reply_.clear();
    privateHeaders_ = false;
    traceCopy_.clear();
    proxyInUse_ = false;

    CURL* handle = curl_easy_init();
    if (!handle)
    {
        ErrorLogging::Write(Log(), L"HtmlClient::PerformRequest - curl endup null", 2);
        ErrorLogging::Write(Log(), L"HtmlClient::PerformRequest, failed to initialize cURL request.", 2);
        lastCurlCode_ = CURLE_FAILED_INIT;
        if (httpStatus)
            *httpStatus = 0;
        return kTransferFailed;
    }
    curl_slist* headers = nullptr;
    // Shared by the exits after the handle exists. The handle is cleaned up before the header
    // list, since it still points to that list until then.
    auto finish = [&](HRESULT result)
    {
        curl_easy_cleanup(handle);
        curl_slist_free_all(headers);
        replyBody = reply_.str();
        reply_.str(std::string());
        return result;
    };

    AddCommonOptions(handle);
    const std::string url = quor::WStringToStringOrUtf8(serverUrl_);
    // The client's time-out bounds the connection and also the whole exchange, and it applies to
    // each attempt separately. Several fallbacks can therefore take several times as long.
    CURLcode code = AddUrlOptions(handle, url, port_, timeout_, timeout_);
    if (code == CURLE_OK)
        code = AddPostOptions(handle, body);
    if (code != CURLE_OK)
    {
        lastCurlCode_ = code;
        if (httpStatus)
            *httpStatus = 0;
        return finish(kTransferFailed);
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HtmlClient::WriteReply);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    replyHandle_ = handle;
    if (!certificate_)
        ErrorLogging::Write(Log(),
                            L"HtmlClient::PerformRequest, sending a request with no certificate context.", 2);
    else if ((code = AddCertInfo(handle)) != CURLE_OK)
    {
        lastCurlCode_ = code;
        if (httpStatus)
            *httpStatus = 0;
        return finish(kTransferFailed);
    }
    if ((code = AddServerVerification(handle)) != CURLE_OK ||
        (code = AddHttpHeaders(handle, headers)) != CURLE_OK)
    {
        lastCurlCode_ = code;
        if (httpStatus)
            *httpStatus = 0;
        return finish(kTransferFailed);
    }

    // The order may try several routes; the status read next belongs to the last one. The preset
    // of 200 stands for a proxy that raised no objection.
    code = CurlEasyPerformRequest(handle);
    long status = 0, proxyStatus = 200;
    GetResponseCode(handle, status, proxyStatus);
    bool retried = false;
    if (IsConnectionFailure(code))
    {
        code = RetryWithRefreshedProxy(handle, proxyStatus == 407, retried);
        // Back to the presets, because GetResponseCode leaves the proxy value alone when the retry
        // went direct, and the old 407 would remain.
        status = 0;
        proxyStatus = 200;
        GetResponseCode(handle, status, proxyStatus);
    }
    if (httpStatus)
        *httpStatus = status;
    lastCurlCode_ = code;
    if (code == CURLE_OK)
    {
        if (retried && manager_ && proxyInUse_)
        {
            // Only a proxy that carried the request is worth keeping on the
            // drive: a retry that went direct would store an empty proxy.
            manager_->SaveProxySettings();
            LoadProxy(true);
        }
        char* type = nullptr;
        if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            contentType = type;
    }
    // Both the trace and the result depend on values set above: TraceRequest reads lastCurlCode_
    // and the length of reply_, so it has to run before `finish` empties the reply.
    const HRESULT result = GetResultCode(code, status);
    TraceRequest(body, contentType, static_cast<std::size_t>(reply_.tellp()));
    return finish(result);
}

std::string HtmlClient::MaskForTrace(const std::string& input) const
{
    std::string text = input;
    for (const std::string& secret : traceSecrets_)
    {
        if (secret.empty())
            continue;
        // Each secret is replaced by asterisks of the same length, so "key=abc" with the secret
        // "abc" becomes "key=***". The search goes on behind the replacement. An empty secret is
        // skipped because it would match at every position.
        for (std::size_t at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + secret.size()))
            text.replace(at, secret.size(), std::string(secret.size(), '*'));
    }
    return text;
}

void HtmlClient::TraceRequest(const std::string& body, const std::string& contentType, std::size_t replyBytes)
{
    ErrorLogging* log = Log();
    if (!log)
        return;
    std::wstring text = L"\r\nurl: " + serverUrl_ + L"\r\nport: " + std::to_wstring(port_) +
                        L"\r\nusing certificate: " + (certificate_ ? L"true" : L"false") +
                        L"\r\nusing proxy: ";
    // The proxy's password is never written.
    text += proxyInUse_ ? Widen(applied_.user + "@" + applied_.address) : L"false";
    text += L"\r\n<<<<<<<<<<<<<<<<\r\nSent:\r\n";
    if (lastCurlCode_ == CURLE_OK)
    {
        text += L"\r\n" + Widen(MaskForTrace(body)) + L"\r\n>>>>>>>>>>>>>>>>\r\nReceived:\r\n\r\n" +
                Widen(contentType) + L"\r\nContent len " + std::to_wstring(replyBytes) +
                L" bytes (max 2000):" + Widen(MaskForTrace(traceCopy_));
    }
    else
    {
        text +=
            L"\r\n>>>>>>>>>>>>>>>>\r\nReceived:\r\n\r\nCURL error=" + std::to_wstring(lastCurlCode_.load());
    }
    text += L"\r\n----------------\r\n";
    ErrorLogging::Write(log, text, 2);
}

// ---- Downloads ----

HRESULT HtmlClient::DownloadFile(const std::wstring& url, int* timeoutSeconds, const std::wstring& path,
                                 IProgressDlg* sink)
{
    std::wstring address;
    int port = 0;
    // The scheme's own port: an "https://" address without one is on 443.
    ParseUrl(url, address, port, -1);
    // A drive path ("E:\\...") is the host volume's file.
    QFile file(quor::HostPath(path));
    // Unbuffered: a full volume shows at the write that failed, while the
    // transfer can still be ended with a write error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return kCannotWriteFile;
    // The steps are percentages, matching what DownloadProgress reports.
    if (sink)
        sink->JobIoBegin(100);
    Download download;
    download.client = this;
    download.file = &file;
    download.sink = sink;
    const quor::DiskSpaceInfo space = quor::GetDiskSpace(path);
    // An unreadable free space sets no limit: refusing every file would be worse.
    download.limit = space.availableBytes == ~0ull ? -1 : static_cast<curl_off_t>(space.availableBytes);
    download.stallMs =
        1000L * (timeoutSeconds && *timeoutSeconds > 0 ? *timeoutSeconds : kDefaultStallSeconds);
    const HRESULT result = SendDownloadRequest(quor::WStringToStringOrUtf8(address), port,
                                               timeoutSeconds ? *timeoutSeconds : 0, download);
    file.close();
    return result;
}

HRESULT HtmlClient::SendDownloadRequest(const std::string& url, int port, int timeoutSeconds,
                                        Download& download)
{
    // An abort before the download started ends it at once (see PerformRequest).
    proxyInUse_ = false;
    CURL* handle = curl_easy_init();
    if (!handle)
    {
        ErrorLogging::Write(Log(), L"HtmlClient::SendDownloadRequest, failed to initialize cURL request.", 2);
        lastCurlCode_ = CURLE_FAILED_INIT;
        return kTransferFailed;
    }
    curl_slist* headers = nullptr;
    download.handle = handle;
    bodyLimitExceeded_ = false;
    AddCommonOptions(handle);
    if (share_)
        curl_easy_setopt(handle, CURLOPT_SHARE, share_);
    // No total time-out is set, since a large file may rightly take hours; the stall limit ends a
    // transfer that makes no progress. The caller's value bounds just the connection phase.
    CURLcode code = AddUrlOptions(handle, url, port, timeoutSeconds, 0);
    if (code == CURLE_OK)
    {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HtmlClient::WriteToDevice);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &download);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &HtmlClient::DownloadProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &download);
        // Each attempt of the connection order writes the file from its start:
        // a direct connection cut halfway must not leave its bytes in front
        // of what the proxy then delivers.
        curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &HtmlClient::DownloadStarts);
        curl_easy_setopt(handle, CURLOPT_PREREQDATA, &download);
        // A transfer that stalls gives up after the caller's time-out without data.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(timeoutSeconds > 0 ? timeoutSeconds : kDefaultStallSeconds));
        code = AddCertInfo(handle);
    }
    if (code == CURLE_OK)
        code = AddServerVerification(handle);
    if (code == CURLE_OK)
    {
        // The shared token is sent only by clients that have storageToken_ set, so other download
        // hosts do not receive it. With a token the headers count as private, which keeps the
        // imposed proxy order from following redirects.
        const std::string token = storageToken_ ? GetDownloadHeader() : std::string();
        if (!token.empty())
            headers = Append(headers, token.c_str());
        privateHeaders_ = !token.empty();
        code = AddHttpHeaders(handle, headers);
    }
    // Stays 0 when setup or transfer failed; GetResultCode then looks at the transfer code first
    // and answers kTransferFailed.
    long status = 0;
    if (code == CURLE_OK)
    {
        code = CurlEasyPerformRequest(handle);
        // A stall ends as libcurl's own low-speed limit would have ended it.
        if (code == CURLE_ABORTED_BY_CALLBACK && download.stalled)
            code = CURLE_OPERATION_TIMEDOUT;
        if (code == CURLE_OK)
        {
            long proxyStatus = 200;
            GetResponseCode(handle, status, proxyStatus);
        }
    }
    lastCurlCode_ = code;
    ErrorLogging::Log(Log(), L"HtmlClient::SendDownloadRequest %s finished, error: %d %s, http code: %d", url,
                      int(code), CurlText(code), status);
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
    return GetResultCode(code, status);
}

// ---- GETs ----

bool HtmlClient::InitCurlHandle(curl_slist* headerList, bool headersOnly)
{
    CleanupCurlHandle();
    persistent_ = curl_easy_init();
    if (!persistent_)
        return false;
    AddCommonOptions(persistent_);
    // Nothing flows for the client's time-out: the transfer has stalled.
    curl_easy_setopt(persistent_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(persistent_, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(timeout_ > 0 ? timeout_ : kDefaultStallSeconds));
    curl_easy_setopt(persistent_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout_ > 0 ? timeout_ : 0));
    persistentPrivate_ = false;
    for (curl_slist* line = headerList; line; line = line->next)
    {
        persistentHeaders_ = Append(persistentHeaders_, line->data);
        // Any line other than "Content-Type:" is assumed to be meant for this host alone. The
        // comparison covers those 13 characters and is case-sensitive, so "content-type:" counts
        // as private.
        persistentPrivate_ = persistentPrivate_ || std::strncmp(line->data, "Content-Type:", 13) != 0;
    }
    persistentHeaders_ = Append(persistentHeaders_, kUserAgent);
    curl_easy_setopt(persistent_, CURLOPT_HTTPHEADER, persistentHeaders_);
    if (headersOnly)
        curl_easy_setopt(persistent_, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(persistent_, CURLOPT_WRITEFUNCTION, &HtmlClient::WriteToString);
    return true;
}

bool HtmlClient::PerformGet(const std::string& url, std::string& headerSink, std::string& bodySink,
                            long& httpStatus)
{
    if (!persistent_)
    {
        lastCurlCode_ = CURLE_FAILED_INIT;
        return false;
    }
    curl_easy_setopt(persistent_, CURLOPT_URL, url.c_str());
    AddServerVerification(persistent_);
    // No header function is set on this handle, so libcurl passes header lines to the write
    // function with this pointer. That works because WriteToString accepts any string as its
    // target.
    curl_easy_setopt(persistent_, CURLOPT_HEADERDATA, &headerSink);
    // Both sinks are appended to, and libcurl keeps their addresses for the transfer. The caller
    // should pass empty strings when it wants this reply alone.
    curl_easy_setopt(persistent_, CURLOPT_WRITEDATA, &bodySink);
    privateHeaders_ = persistentPrivate_;
    const CURLcode code = CurlEasyPerformRequest(persistent_);
    long proxyStatus = 200;
    GetResponseCode(persistent_, httpStatus, proxyStatus);
    lastCurlCode_ = code;
    return GetResultCode(code, httpStatus) == S_OK;
}

// From here on, downloads and one-off GETs reuse connections and TLS sessions although each has
// its own handle. No lock functions are set, so handles that use this share must not run on two
// threads at the same time.
void HtmlClient::KeepConnections()
{
    if (share_)
        return;
    share_ = curl_share_init();
    if (!share_)
        return;
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

void HtmlClient::CleanupCurlHandle()
{
    if (persistent_)
        curl_easy_cleanup(persistent_);
    persistent_ = nullptr;
    curl_slist_free_all(persistentHeaders_);
    persistentHeaders_ = nullptr;
}

// A one-off GET, or a HEAD when `headersOnly` is set. The return value covers the transfer only,
// so callers must also look at `httpStatus`, which keeps their preset when the transfer fails.
CURLcode HtmlClient::OperateCurl(const std::string& url, curl_slist* headerList, std::string& headerSink,
                                 std::string& bodySink, long& httpStatus, bool headersOnly)
{
    CURL* handle = curl_easy_init();
    if (!handle)
    {
        ErrorLogging::Write(Log(), L"HtmlClient::OperateCurl, failed to initialize cURL request.", 2);
        lastCurlCode_ = CURLE_FAILED_INIT;
        return CURLE_FAILED_INIT;
    }
    proxyInUse_ = false;
    bodyLimitExceeded_ = false;
    AddCommonOptions(handle);
    if (share_)
        curl_easy_setopt(handle, CURLOPT_SHARE, share_);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    AddServerVerification(handle);
    curl_slist* headers = nullptr;
    for (curl_slist* line = headerList; line; line = line->next)
        headers = Append(headers, line->data);
    // Any line from the caller makes the headers private, here without the exception for a content
    // type that InitCurlHandle makes.
    privateHeaders_ = headerList != nullptr;
    headers = Append(headers, kSoapContentType);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    if (headersOnly)
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    // On the stack and referred to by the handle, so the handle must be cleaned up before this
    // function returns.
    Collect collect{this, handle, &bodySink};
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HtmlClient::WriteToBoundedString);
    // Without a function of their own the headers would reach the body's.
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &HtmlClient::WriteToString);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &headerSink);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collect);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(timeout_ > 0 ? timeout_ : kDefaultStallSeconds));
    const CURLcode code = CurlEasyPerformRequest(handle);
    if (code == CURLE_OK)
    {
        long proxyStatus = 200;
        GetResponseCode(handle, httpStatus, proxyStatus);
    }
    curl_easy_cleanup(handle);
    // The caller's list is the caller's; only our copy is freed.
    curl_slist_free_all(headers);
    lastCurlCode_ = code;
    return code;
}

HRESULT HtmlClient::ResolveCloudContainerUrl(int container, std::string& baseUrl)
{
    const Deployment deployment = GetDeployment();
    // Container 1 selects the second CDN base and the "/liveupdate" path; every other number falls
    // back to the first base and "/av". The order must match the cdnBase list in the deployment.
    const int index = container == 1 ? 1 : 0;
    const char* path = index == 1 ? "/liveupdate" : "/av";

    curl_slist* authHeaders = nullptr;
    {
        // Unscrambled only while the list is built.
        const SecString first(reinterpret_cast<const std::uint8_t*>(deployment.storageHeader1.data()),
                              deployment.storageHeader1.size());
        const SecString second(reinterpret_cast<const std::uint8_t*>(deployment.storageHeader2.data()),
                               deployment.storageHeader2.size());
        if (!first.empty())
            authHeaders = Append(authHeaders, first.c_str());
        if (!second.empty())
            authHeaders = Append(authHeaders, second.c_str());
    }
    std::string headers, body;
    // Preset to a failure status: OperateCurl leaves it alone when the transfer fails.
    long status = 400;
    CURLcode code = OperateCurl(deployment.storageAuthUrl, authHeaders, headers, body, status, false);
    curl_slist_free_all(authHeaders);

    // The storage service answers a successful login with 204 and gives the address and token in
    // its headers. The token is put aside for later downloads before the address is returned. A
    // 204 without a storage address goes on to the CDN lookup below.
    if (code == CURLE_OK && status == 204)
    {
        const std::string storageUrl = GetHeaderValue(headers, "X-Storage-Url: ");
        const std::string token = GetHeaderValue(headers, "X-Auth-Token: ");
        if (!storageUrl.empty())
        {
            baseUrl = storageUrl + path;
            if (!token.empty())
                SetDownloadHeader("X-Auth-Token: " + token);
            return S_OK;
        }
    }
    else if (code == CURLE_OK && status == 401)
    {
        // The service rejected the login, so no token exists for a CDN lookup and the function
        // stops here, with `baseUrl` untouched.
        return E_FAIL;
    }

    const std::string cdnManagement = GetHeaderValue(headers, "X-CDN-Management-Url: ");
    const std::string tokenLine = "X-Auth-Token: " + GetHeaderValue(headers, "X-Auth-Token: ");
    curl_slist* cdnHeaders = Append(nullptr, tokenLine.c_str());
    std::string cdnHeaderSink, cdnBody;
    long cdnStatus = 400;
    // Only the headers are requested, because the address is delivered in "X-Cdn-Uri". When that
    // header is missing, the configured base for the container is used.
    code = OperateCurl(cdnManagement + path, cdnHeaders, cdnHeaderSink, cdnBody, cdnStatus, true);
    curl_slist_free_all(cdnHeaders);
    if (code == CURLE_OK)
    {
        const std::string cdnUri = GetHeaderValue(cdnHeaderSink, "X-Cdn-Uri: ");
        baseUrl = cdnUri.empty() ? deployment.cdnBase[index] : cdnUri;
    }
    return static_cast<HRESULT>(code);
}

// ---- Process-wide callbacks ----

void HtmlClient::SetProxyManagerCallback(ProxyManagerCallback callback)
{
    g_proxyManagerCallback = callback;
}

void HtmlClient::SetClosingCallback(ClosingCallback callback)
{
    g_closingCallback = callback;
}

// Null when no callback is registered or the callback supplies nothing, so callers check the
// result. The client does not delete the manager and asks for it again when loading a set instead
// of relying on an old pointer.
IProxyManager* HtmlClient::ObtainProxyManager()
{
    IProxyManager* manager = nullptr;
    if (ProxyManagerCallback callback = g_proxyManagerCallback.load())
        callback(manager);
    return manager;
}

bool HtmlClient::IsApplicationClosing()
{
    // The pointer is loaded once, so a callback being replaced at the same moment cannot turn null
    // between the test and the call.
    ClosingCallback callback = g_closingCallback.load();
    return callback != nullptr && callback();
}
