// The update service, the updater's download and its verified start.
#include "LiveUpdate.h"

#include "AppFunctions.h"
#include "CMainFrame.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "HostPath.h"
#include "Quor.h"
#include "device/DeviceWrapper.h"
#include "remote/HtmlClient.h"

#include "platform/Processes.h"
#include "platform/SystemErrors.h"
#include "platform/VolumeControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <sstream>
#include <sys/stat.h>

namespace
{

// The high bit is set, so FAILED() is true for it. It is returned when Track refuses a client
// because the check was already aborted.
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);

template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

std::wstring Wide(const std::string& text)
{
    return QString::fromStdString(text).toStdWString();
}

std::atomic<int> g_port{443};

// Strips the carriage return that getline leaves on a CRLF line, along with blanks. For " 1.2\r"
// first is 1 and last is 3, so three characters remain. Text of blanks alone returns early, as
// substr would throw on npos.
std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

int LiveUpdate::ServerPort()
{
    return g_port.load();
}

void LiveUpdate::SetServerPort(int port)
{
    g_port = port;
}

// The default HTTPS port is left out of addresses: 443 gives an empty string, 8443 gives ":8443".
std::string LiveUpdate::PortSuffix()
{
    const int port = ServerPort();
    return port == 443 ? std::string() : ":" + std::to_string(port);
}

// Download writes to this name and LaunchUpdater derives it again, so both have to be given the
// same path. The final name is taken only after the signature has been verified.
std::wstring LiveUpdate::TemporaryPath(const std::wstring& path)
{
    return path + L".download";
}

std::string LiveUpdate::GetClientVersion()
{
    Log(L"LiveUpdate::GetClientVersion entering ->");
    std::string version = QString::fromWCharArray(CTovarelBastynManagerApp::kVersionText).toStdString();
    // "1,1,1,7 - 2": the version is the part before the build kind.
    version = version.substr(0, version.find(' '));
    Log(L"clientVersion = %s", Wide(version));
    ReplaceAll(version, ",", ".");
    Log(L"after replacing: clientVersion = %s", Wide(version));
    Log(L"LiveUpdate::GetClientVersion exiting <-");
    return version;
}

void LiveUpdate::ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text matches at every position, so the loop below would never end.
    if (from.empty())
        return;
    // The search resumes behind the inserted text. Replacing "a" with "aa" therefore ends, because
    // the new characters are not searched again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Returns the value from the first line that starts with the key. A missing key and an empty value
// both give an empty string, so callers can't tell them apart.
std::string LiveUpdate::GetReplyValue(const std::string& key, const std::string& reply)
{
    std::istringstream lines(reply);
    std::string line;
    while (std::getline(lines, line))
    {
        // The line has to be longer than the key, which also keeps the separator index below in
        // range.
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0)
            continue;
        // One separator after the key ("version=1.2", "version:1.2").
        const char separator = line[key.size()];
        // Demanding a separator stops a key from matching a longer one: "version" does not accept
        // the line "versions=2".
        if (separator == '=' || separator == ':' || separator == ' ' || separator == '\t')
            return Trim(line.substr(key.size() + 1));
    }
    return std::string();
}

// Compares part by part as numbers, so "1.10" is newer than "1.9". Returns -1, 0 or 1 for an
// older, equal or newer left side.
int LiveUpdate::CompareVersions(const std::string& left, const std::string& right)
{
    auto parts = [](const std::string& text)
    {
        std::vector<long long> numbers;
        std::size_t start = 0;
        for (;;)
        {
            const std::size_t dot = text.find('.', start);
            const std::string part =
                text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            // A part that is empty, not purely digits or longer than nine digits stays -1 and
            // sorts below 0. The length limit also keeps stoll from overflowing.
            long long value = -1;
            if (!part.empty() && part.size() <= 9 &&
                part.find_first_not_of("0123456789") == std::string::npos)
                value = std::stoll(part);
            numbers.push_back(value);
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        return numbers;
    };
    const std::vector<long long> a = parts(left), b = parts(right);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
    {
        // Missing parts count as 0, so "1.2" equals "1.2.0", while "1.x" is older than "1".
        const long long x = i < a.size() ? a[i] : 0;
        const long long y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Items are compared whole, so "1.1" is not found in "1.10|1.2". Blanks around an item are not
// trimmed, and an empty version never matches.
bool LiveUpdate::IsVersionListed(const std::wstring& list, const std::string& version)
{
    const QString wanted = QString::fromStdString(version);
    for (const QString& item : QString::fromStdWString(list).split(QLatin1Char('|')))
        if (!item.isEmpty() && item == wanted)
            return true;
    return false;
}

bool LiveUpdate::VerifySignature(const std::string& data, const std::string& signature)
{
    if (signature.empty())
        return false;
    return CTovarelBastynManagerApp::VerifyDetachedSignature(
        QByteArray(data.data(), static_cast<int>(data.size())),
        QByteArray(signature.data(), static_cast<int>(signature.size())),
        CTovarelBastynManagerApp::LiveUpdatePublicKey());
}

// Checking aborted_ and storing the pointer under one lock leaves no gap: Abort either finds the
// client here or has set the flag already. On false the caller must not start a transfer.
bool LiveUpdate::Track(HtmlClient* client)
{
    std::lock_guard<std::mutex> guard(clientMutex_);
    // An aborted check keeps no pointer: its callers return at once, and the
    // client would be gone before a later Abort reached it.
    if (aborted_)
    {
        client->Abort();
        return false;
    }
    activeClient_ = client;
    return true;
}

// Has to run before the tracked client is destroyed. The lock also makes it wait for an Abort that
// is still using the pointer.
void LiveUpdate::Untrack()
{
    std::lock_guard<std::mutex> guard(clientMutex_);
    activeClient_ = nullptr;
}

void LiveUpdate::Abort()
{
    std::lock_guard<std::mutex> guard(clientMutex_);
    aborted_ = true;
    if (activeClient_)
        activeClient_->Abort();
}

HRESULT LiveUpdate::QueryUpdate(bool* available, std::string* version, std::string* message, bool* force,
                                std::string* errorText)
{
    // Only errorText and available are set on every path. The version, message and force outputs
    // are written just when an update is offered, so read them only after available is true.
    errorText->clear();
    *available = false;
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    std::wstring server;
    if (app)
        app->GetTrmcServerUrl(server);
    if (server.empty())
    {
        Log(L"Update server address is NOT set! Will not live update.");
        return E_FAIL;
    }
    std::wstring withoutPort;
    int ignoredPort = 0;
    // The port in the configured address is dropped; requests use ServerPort() instead.
    HtmlClient::ParseUrl(server, withoutPort, ignoredPort);
    host_ = QString::fromStdWString(withoutPort).toStdString();

    std::string serial;
    // The serial may be null, and building a std::string from a null pointer is undefined, so it
    // stays empty then.
    if (const char* text = DeviceWrapper::Instance()->GetSerial())
        serial = text;
    std::string osName;
    quor::GetOsName(osName);
    char ids[32];
    std::snprintf(ids, sizeof ids, "/vid/%04X/pid/%04X", DeviceWrapper::Instance()->GetVendorId(),
                  DeviceWrapper::Instance()->GetProductId());
    // The serial and the system name go through UrlEncode because they are free text inside a path
    // whose fields are divided by slashes.
    const std::string address = "https://" + host_ + "/online.php/tbmupdate/check" + ids + "/sn/" +
                                UrlEncode(serial) + "/ver/" + GetClientVersion() + "/os/linux/osversion/" +
                                UrlEncode(osName);

    HtmlClient client(Wide(address), ServerPort(), 450);
    if (!Track(&client))
        return E_ABORT;
    std::string contentType, reply;
    long status = 0;
    const HRESULT rc = client.Send(contentType, reply, &status, std::string());
    Untrack();

    // Tested before the result code, so the server's own text is kept even if the request failed.
    // The reply "0\nUnknown device\r\n" yields "Unknown device"; a bare "0" yields the default
    // text. The returned code may be a success, so callers need to look at errorText too.
    if (!reply.empty() && reply[0] == '0')
    {
        const std::size_t lineEnd = reply.find('\n');
        *errorText =
            lineEnd == std::string::npos ? std::string("Undefined server error.") : reply.substr(lineEnd + 1);
        while (!errorText->empty() && (errorText->back() == '\n' || errorText->back() == '\r'))
            errorText->pop_back();
        if (errorText->empty())
            *errorText = "Undefined server error.";
        return rc;
    }
    if (FAILED(rc))
        return rc;

    // These members outlive the call: Download works from file_, host_ and the downloadUrl_ built
    // below, so a query has to come first.
    version_ = GetReplyValue("version", reply);
    file_ = GetReplyValue("file", reply);
    if (!file_.empty())
    {
        HtmlClient resolver(std::wstring(), 30);
        std::string base;
        // Preset so that a refused Track takes the same fallback as a failed lookup, without a
        // request being sent.
        HRESULT resolved = E_ABORT;
        if (Track(&resolver))
            resolved = resolver.ResolveCloudContainerUrl(1, base);
        Untrack();
        // Any other answer than success leaves no usable base.
        if (resolved != S_OK || base.empty())
        {
            if (host_.empty())
            {
                Log(L"Update server address is NOT set! Will not live update.");
                return E_FAIL;
            }
            // This base ends in a slash and the file name is appended directly, while the
            // container base gets its slash added when the address is built.
            containerBase_ = "https://" + host_ + PortSuffix() + "/liveupdate/";
            downloadUrl_ = containerBase_ + file_;
            fromContainer_ = false;
        }
        else
        {
            containerBase_ = base;
            downloadUrl_ = containerBase_ + "/" + file_;
            fromContainer_ = true;
        }
        Log(L"LiveUpdate - updater downloaded from urlLiveUpdate: %s", Wide(containerBase_));
    }
    message_ = GetReplyValue("message", reply);
    forceupdate_ = GetReplyValue("forceupdate", reply);
    if (!version_.empty() && CompareVersions(version_, GetClientVersion()) > 0)
    {
        *available = true;
        *version = version_;
        *message = message_;
        *force = forceupdate_ == "1";
    }
    return rc;
}

HRESULT LiveUpdate::Fetch(HtmlClient& client, const std::string& url, const std::wstring& target,
                          bool* tooLarge)
{
    client.SetBodyLimit(kMaxDownloadBytes);
    client.SendStorageToken(fromContainer_);
    // A fresh copy for each call, as DownloadFile receives its address; a second attempt starts
    // with the full value again.
    int timeout = kStallSeconds;
    const HRESULT rc = client.DownloadFile(Wide(url), &timeout, target, nullptr);
    *tooLarge = client.BodyLimitExceeded();
    // Passing the limit counts as failure whatever the transfer returned. The separate flag lets
    // Download tell this case apart and not try again.
    return *tooLarge ? E_FAIL : rc;
}

HRESULT LiveUpdate::FetchSignature(HtmlClient& client, const std::string& url)
{
    client.SetBodyLimit(kMaxSignatureBytes);
    curl_slist* headers = nullptr;
    // The token belongs to the container, so it is left out when the file comes from the update
    // server.
    const std::string token = fromContainer_ ? HtmlClient::GetDownloadHeader() : std::string();
    if (!token.empty())
        headers = curl_slist_append(headers, token.c_str());
    std::string headerText, body;
    long status = 0;
    const CURLcode code = client.OperateCurl(url, headers, headerText, body, status, false);
    // libcurl does not copy the header list, so it can be freed only after the transfer. A null
    // list is accepted.
    curl_slist_free_all(headers);
    const HRESULT rc = client.BodyLimitExceeded() ? E_FAIL : HtmlClient::GetResultCode(code, status);
    if (FAILED(rc))
    {
        // Dropping the old value keeps a signature from an earlier download from being held
        // against this file.
        signature_.clear();
        return rc;
    }
    signature_ = body;
    return S_OK;
}

// Leaves the updater under its temporary name and its signature in signature_; nothing is verified
// here. LaunchUpdater does that and gives the file its final name.
HRESULT LiveUpdate::Download(const std::wstring& path)
{
    const std::wstring temporary = TemporaryPath(path);
    const QString hostTemporary = quor::HostPath(temporary);
    // One client for the updater and its signature: the signature comes over
    // the updater's connection, without a second handshake.
    HtmlClient client(std::wstring(), kStallSeconds);
    client.KeepConnections();
    if (!Track(&client))
        return E_ABORT;
    bool tooLarge = false;
    HRESULT rc = Fetch(client, downloadUrl_, temporary, &tooLarge);
    // The second try goes to the update server. It is skipped for an oversized file, after an
    // abort, or when no host is known.
    if (FAILED(rc) && !tooLarge && !aborted_ && !host_.empty())
    {
        containerBase_ = "https://" + host_ + PortSuffix() + "/liveupdate/";
        // The address is replaced as well as the base, because the signature is fetched from
        // downloadUrl_ plus ".sig" and has to come from the same place as the file.
        downloadUrl_ = containerBase_ + file_;
        fromContainer_ = false;
        rc = Fetch(client, downloadUrl_, temporary, &tooLarge);
    }
    if (tooLarge)
        Log(L"LiveUpdate::Download - the updater is larger than %d MiB: refused",
            static_cast<int>(kMaxDownloadBytes >> 20));
    if (SUCCEEDED(rc))
    {
        // A server can report an error in the body of a successful answer, which then lands in the
        // file. The line end after '0' is required so that a file merely starting with that digit
        // is not rejected.
        QFile file(hostTemporary);
        char head[2] = {};
        if (file.open(QIODevice::ReadOnly) && file.read(head, 2) == 2 && head[0] == '0' &&
            (head[1] == '\n' || head[1] == '\r'))
            rc = E_FAIL;
    }
    if (SUCCEEDED(rc))
    {
        rc = FetchSignature(client, downloadUrl_ + ".sig");
        if (FAILED(rc))
            Log(L"LiveUpdate::Download - no signature for the updater: 0x%08X",
                static_cast<std::uint32_t>(rc));
        // A missing signature fails at the start, with the start's message.
        rc = S_OK;
    }
    Untrack();
    // A partial file or a saved error text must not stay behind for LaunchUpdater to find.
    if (FAILED(rc))
        QFile::remove(hostTemporary);
    return rc;
}

// The returned value tells how the locking of the partition went, not whether the updater started;
// started_ records that. Without an application object there is no locking and the result is
// E_FAIL.
HRESULT LiveUpdate::LaunchUpdater(const std::wstring& path)
{
    Log(L"LiveUpdate::LaunchUpdater entering ->");
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    // The working folder belongs to the whole process, so each way out from here has to restore
    // it.
    const QString previousFolder = QDir::currentPath();
    const QString folder = app ? quor::HostPath(app->GetMacro(L"TBL_HOST_EXEC_PATH")) : QString();
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
    const QString hostPath = quor::HostPath(path);
    const QString hostTemporary = quor::HostPath(TemporaryPath(path));
    Log(L"LiveUpdate::LaunchUpdater will launch updater from path: %s", hostPath.toStdWString());

    // Code from the network runs only as the maker signed it.
    QFile downloaded(hostTemporary);
    // Stays false if the file can't be opened, so an unreadable download is refused like a wrongly
    // signed one.
    bool verified = false;
    if (downloaded.open(QIODevice::ReadOnly))
    {
        const QByteArray data = downloaded.readAll();
        verified =
            VerifySignature(std::string(data.constData(), static_cast<std::size_t>(data.size())), signature_);
        downloaded.close();
    }
    if (!verified)
    {
        Log(L"LiveUpdate::LaunchUpdater - the updater's signature is %s: not started",
            std::wstring(signature_.empty() ? L"missing" : L"wrong"));
        QFile::remove(hostTemporary);
        QDir::setCurrent(previousFolder);
        return E_FAIL;
    }
    // QFile::rename does not overwrite an existing file, so an earlier updater has to go first.
    // This waits until the new one has been verified.
    QFile::remove(hostPath);
    if (!QFile::rename(hostTemporary, hostPath) ||
        ::chmod(QFile::encodeName(hostPath).constData(), S_IRWXU) != 0)
    {
        Log(L"LiveUpdate::LaunchUpdater err : %d", static_cast<int>(platform::errorFromErrno(errno)));
        QFile::remove(hostTemporary);
        QDir::setCurrent(previousFolder);
        return E_FAIL;
    }

    std::int64_t pid = 0;
    // The updater inherits the current folder, which is the host program's folder if that was
    // known. That is why the old folder is restored only afterwards.
    if (!platform::Processes::instance().startDetached(hostPath.toStdString(), {},
                                                       QDir::currentPath().toStdString(), &pid))
    {
        Log(L"LiveUpdate::LaunchUpdater err : %d", static_cast<int>(platform::lastError()));
        QDir::setCurrent(previousFolder);
        return E_FAIL;
    }
    QDir::setCurrent(previousFolder);
    started_ = true;

    // What the host still caches reaches the drive before it locks; the lock
    // goes through the session, which then knows the partition is closed.
    HRESULT locked = E_FAIL;
    if (app)
    {
        const std::string drive = CMainFrame::DriveText().toStdString();
        // A failed flush is only logged; the logout is attempted regardless.
        if (!platform::VolumeControl::instance().flush(drive))
            Log(L"LiveUpdate::LaunchUpdater - flush failed: %d", static_cast<int>(platform::lastError()));
        SecurePartitionSession* session = app->GetPartitionSession();
        DWResult result = session->Logout();
        Log(L"LiveUpdate::LaunchUpdater Logout returned : 0x%08X",
            static_cast<std::uint32_t>(result.GetHResult()));
        // The forced logout is the second choice, and its result replaces the first, so locked and
        // the graceful flag reflect the last attempt.
        if (!result.Succeeded())
        {
            result = session->ForceLogout();
            Log(L"LiveUpdate::LaunchUpdater ChangePartitions CP_FORCE_LOGOUT returned : 0x%08X",
                static_cast<std::uint32_t>(result.GetHResult()));
        }
        locked = result.GetHResult();
        if (result.Succeeded())
            app->SetClosedGracefully(true);
        // The loop ends from its own thread, after this call returned.
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(-1); }, Qt::QueuedConnection);
    }
    return locked;
}
