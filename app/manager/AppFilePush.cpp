// The application's side of the file push: the push's address on the updates
// host, and what the push manager takes from the application.
#include "AppRemoteActions.h"
#include "CTBMApp.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "antivirus/AvUpdater.h"
#include "device/PropertyIndex.h"
#include "remote/OnlineSecurityServices.h"
#include "remote/PingAction.h"

namespace
{
// Turns a file-push action from remote management into a download request. OSS_OnFilePush takes
// the push's id, message and server file from the action and hands them to PushFile, which insists
// on an unlocked secure partition, builds the encoded address on the updates host and starts the
// FilePushManager. PushHost is the manager's way back into the application.
template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

const char kHexDigits[] = "0123456789ABCDEF";

// The byte must be unsigned: 0xC3 gives the indexes 12 and 3 and so "%C3", where a negative char
// would index outside the digits.
void Escape(std::string& out, unsigned char c)
{
    out += '%';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 15];
}

// The characters that RFC 3986 lets stand unencoded in a URL, tested as ASCII ranges so that the
// locale plays no part.
bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '~' || c == '.';
}

// The server's path for a pushed file, each segment percent-encoded on its
// own: slashes keep dividing it, and no segment ("..") can climb.
std::string EncodePath(const std::string& path)
{
    std::string encoded;
    std::size_t begin = 0;
    while (true)
    {
        const std::size_t end = path.find('/', begin);
        const std::string segment =
            path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        // Dots are encoded only when they make up the whole segment: "a b/../c.txt" becomes
        // "a%20b/%2E%2E/c.txt".
        const bool dots = segment == "." || segment == "..";
        for (unsigned char c : segment)
        {
            if (IsUnreserved(c) && !(c == '.' && dots))
                encoded += static_cast<char>(c);
            else
                Escape(encoded, c);
        }
        // Leaving the loop after the segment is written keeps a trailing slash: "a/" ends with an
        // empty last segment.
        if (end == std::string::npos)
            return encoded;
        encoded += '/';
        begin = end + 1;
    }
}

// A query keeps its pairs; everything else in it is encoded.
std::string EncodeQuery(const std::string& query)
{
    // A '%' is encoded like any other character, so the query is expected as plain text: "a=x y"
    // gives "a=x%20y", but "a=x%20y" gives "a=x%2520y".
    std::string encoded;
    for (unsigned char c : query)
    {
        if (IsUnreserved(c) || c == '=' || c == '&')
            encoded += static_cast<char>(c);
        else
            Escape(encoded, c);
    }
    return encoded;
}

// Holds a reference to the application, which must outlive it, and passes the calls on without any
// state of its own.
class PushHost : public FilePushManager::Host
{
public:
    explicit PushHost(CTovarelBastynManagerApp& app) : app_(app) {}

    bool IsClosing() override { return app_.IsClosing(); }
    bool IsMacroDefined(const std::wstring& name) override { return app_.IsMacroDefined(name); }
    std::wstring GetMacro(const std::wstring& name) override { return app_.GetMacro(name); }
    HRESULT InflateZip(const QString& archive, const QString& folder, QStringList* files,
                       IProgressDlg* sink) override
    {
        return CTBMApp::InflateZip(archive, folder, files, sink);
    }
    LanguageManager* GetLanguageManager() override { return app_.GetLanguageManager(); }

private:
    CTovarelBastynManagerApp& app_;
};
} // namespace

std::string CTovarelBastynManagerApp::UpdatesBaseUrl()
{
    std::wstring address;
    GetUpdatesServerUrl(address);
    const QString trimmed = QString::fromStdWString(address).trimmed();
    if (trimmed.isEmpty())
        return AvUpdater::BuiltInBaseUrl().toStdString();
    return "https://" + trimmed.toStdString();
}

HRESULT CTovarelBastynManagerApp::OSS_OnFilePush(PingAction* action)
{
    // The push acknowledges itself once its files are in place; whatever
    // happened, the worker acknowledges nothing for it.
    OnlineSecurityServices* worker = networkDisabled_ ? nullptr : ossWorker_;
    // Captures the worker pointer by value, so the worker has to exist for as long as the push may
    // acknowledge. Without a worker, or with the network disabled, the acknowledgement reports
    // E_FAIL.
    const ActionAcknowledge acknowledge = [worker](const std::string& uniqueId)
    { return worker ? worker->AcknowledgeAction(QString::fromStdString(uniqueId).toStdWString()) : E_FAIL; };
    const std::string pushId = RemoteAction::Param(action, 1);
    const HRESULT pushed = PushFile(pushId, RemoteAction::Param(action, 2), RemoteAction::Param(action, 3),
                                    acknowledge, WorkerDownloadSetup());
    Log(L"CTovarelBastynManagerApp::OSS_OnFilePush - push %s returned 0x%08X", QString::fromStdString(pushId),
        static_cast<std::uint32_t>(pushed));
    return S_OK;
}

HRESULT CTovarelBastynManagerApp::PushFile(const std::string& pushId, const std::string& message,
                                           const std::string& serverFile,
                                           const ActionAcknowledge& acknowledge, const DownloadSetup& setup)
{
    // Pushed files go to the secure partition only: a locked drive waits for
    // the action's next delivery.
    if (!partitionSession_ || partitionSession_->GetState() != SecurePartitionSession::Unlocked)
    {
        Log(L"CTovarelBastynManagerApp::OSS_OnFilePush - the secure partition is locked, push %s waits",
            QString::fromStdString(pushId));
        // S_FALSE is a success code: waiting for the drive to be unlocked is not a failure, and
        // nothing has been downloaded or acknowledged.
        return S_FALSE;
    }
    // Made at the first push and kept for later ones. The manager needs its host before StartPush.
    if (!pushHost_)
    {
        pushHost_ = std::make_unique<PushHost>(*this);
        filePush_.SetHost(pushHost_.get());
    }
    // Handed over at every push, so a changed limit applies from the next push on.
    filePush_.SetStallSeconds(downloadStallSeconds_);
    // The query is split off at the first '?' before encoding, because EncodePath would turn the
    // '?' into "%3F". Without one, substr takes the whole text as path.
    const std::size_t query = serverFile.find('?');
    std::string url =
        UpdatesBaseUrl() + "/online.php/filepush/get/" + EncodePath(serverFile.substr(0, query));
    if (query != std::string::npos)
        url += "?" + EncodeQuery(serverFile.substr(query + 1));
    FilePushManager::Request request;
    request.pushId = pushId;
    request.url = url;
    request.message = message;
    request.acknowledge = acknowledge;
    request.setupClient = setup;
    return filePush_.StartPush(request);
}

// Zero or a negative number brings back the default limit.
void CTovarelBastynManagerApp::SetDownloadStallSeconds(int seconds)
{
    downloadStallSeconds_ = seconds > 0 ? seconds : FilePushManager::kDefaultStallSeconds;
}
