// The live update the management server asks for: the updater is fetched
// from the management host with its detached signature, checked against the
// key built into the program, recorded on the drive and started; the record
// is acknowledged at the start after the updater ran. Also the message step
// of the server's actions.
#include "AppFunctions.h"
#include "AppRemoteActions.h"
#include "CMainFrame.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "HostPath.h"
#include "Quor.h"
#include "device/PropertyIndex.h"
#include "device/SlotTable.h"
#include "device/StoreResults.h"
#include "remote/HtmlClient.h"
#include "remote/OnlineSecurityServices.h"
#include "remote/PingAction.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/GuiHandOver.h"
#include "ui/NewProgressDlg.h"
#include "ui/WorkerThread.h"

#include "platform/Processes.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <openssl/evp.h>

#include <atomic>
#include <memory>

#ifndef TBM_MANAGEMENT_HOST
#error "TBM_MANAGEMENT_HOST names the built-in management server (a build setting)"
#endif
#ifndef TBM_LIVE_UPDATE_PUBLIC_KEY
#error "TBM_LIVE_UPDATE_PUBLIC_KEY is the key live updates are signed with (a build setting)"
#endif

namespace
{
template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

// The log's %08X expects an unsigned value, and a failed HRESULT is negative.
std::uint32_t Hex(HRESULT code)
{
    return static_cast<std::uint32_t>(code);
}

// The updater failed its signature check.
constexpr HRESULT kNotVerified = static_cast<HRESULT>(0x80096010u);
// The variable that turns the updater's repair mode on.
constexpr const char* kUpdaterRepairVariable = "TBM_UPDATER_REPAIR";
// Returned by VerifyLiveUpdateState when the server was told but the record could not be deleted.
constexpr HRESULT kDeleteFailed = static_cast<HRESULT>(0x8004030Eu);
// Replaces the success of a download that finished although the application had already cut it
// short.
constexpr HRESULT kAborted = static_cast<HRESULT>(0x80004004u);
constexpr int kInformationIcon = 1;
constexpr std::size_t kEd25519KeyBytes = 32;
constexpr std::size_t kEd25519SignatureBytes = 64;
const wchar_t kPackageReceived[] = L"pak_received uniqueId=";
const wchar_t kUpdateApplied[] = L"live_update_applied";
// The updater replaces the record's first 12 characters ("pak_received") by this.
const wchar_t kAppliedRecord[] = L"live_update_applied uniqueId=";

// Guards g_testKey, which the download's worker reads while another thread may set it.
QMutex g_keyMutex;
// Takes the place of the built-in key as long as it is not empty.
QByteArray g_testKey;

// The download and its check, on the worker behind the dialog.
struct LiveUpdateJob
{
    std::wstring source;
    QString program; // host paths
    QString signature;
    int stallSeconds = 0;
    CTovarelBastynManagerApp::DownloadSetup setup;
    NewProgressDlg* dialog = nullptr;
    // The client of the download in flight, and whether the application
    // ended its event loops meanwhile (then no download goes on).
    QMutex mutex;
    // Points to a local of Download and is set only while that function runs; read and written
    // under `mutex`.
    HtmlClient* client = nullptr;
    bool cut = false;
    // Set just before the worker ends the dialog's progress job.
    std::atomic<bool> ended{false};

    // Called from the thread that shows the dialog. Because `cut` and `client` change under one
    // lock, a running download is aborted here, and one that registers later finds `cut` set and
    // aborts itself.
    void CutShort()
    {
        QMutexLocker guard(&mutex);
        cut = true;
        if (client)
            client->Abort();
    }
};

// Runs once for the updater and once for its signature, each time with a new client that is known
// to the job only for the length of the call.
HRESULT Download(LiveUpdateJob& job, const std::wstring& url, const QString& path, IProgressDlg* sink)
{
    HtmlClient client(url, job.stallSeconds);
    if (job.setup)
        job.setup(client);
    {
        QMutexLocker guard(&job.mutex);
        job.client = &client;
        // Covers a cut that came while no client was registered, for example between the two
        // downloads.
        if (job.cut)
            client.Abort();
    }
    // A copy, since DownloadFile takes a pointer; the job's own value stays as it was for the
    // second download.
    int stall = job.stallSeconds;
    const HRESULT result = client.DownloadFile(url, &stall, path.toStdWString(), sink);
    // The pointer is cleared under the lock before `client` is destroyed, so CutShort cannot reach
    // a client that is gone.
    QMutexLocker guard(&job.mutex);
    job.client = nullptr;
    return result;
}

int LiveUpdateJobProc(void* argument)
{
    auto* job = static_cast<LiveUpdateJob*>(argument);
    job->dialog->SetOwnerThread(QThread::currentThreadId());
    HRESULT result = Download(*job, job->source, job->program, job->dialog);
    // The signature is fetched only after the updater arrived, and without a progress sink, so the
    // dialog's progress belongs to the updater alone.
    if (SUCCEEDED(result))
        result = Download(*job, job->source + L".sig", job->signature, nullptr);
    if (SUCCEEDED(result))
    {
        QFile program(job->program);
        QFile signature(job->signature);
        const bool read = program.open(QIODevice::ReadOnly) && signature.open(QIODevice::ReadOnly);
        // One byte more than a signature is read, so a longer file yields 65 bytes and fails the
        // exact length check; read at 64 it would pass for a proper one.
        if (!read || !CTovarelBastynManagerApp::VerifyDetachedSignature(
                         program.readAll(), signature.read(kEd25519SignatureBytes + 1),
                         CTovarelBastynManagerApp::LiveUpdatePublicKey()))
        {
            Log(L"CTovarelBastynManagerApp::OSS_OnLiveUpdate - the downloaded updater is not signed by our "
                L"key");
            result = kNotVerified;
        }
    }
    // Ending the job lets the dialog's Exec return, and LiveUpdate then tests `ended`. Set the
    // other way round, a finished download could be taken for one that was cut short.
    job->ended = true;
    job->dialog->JobIoEnd(0);
    return static_cast<int>(result);
}

// The build setting is hexadecimal text, 64 digits for the 32 bytes. A key of another length is
// turned down by VerifyDetachedSignature.
QByteArray BuiltInKey()
{
    return QByteArray::fromHex(QByteArrayLiteral(TBM_LIVE_UPDATE_PUBLIC_KEY));
}
} // namespace

bool CTovarelBastynManagerApp::VerifyDetachedSignature(const QByteArray& data, const QByteArray& signature,
                                                       const QByteArray& publicKey)
{
    // The lengths are checked first because the OpenSSL calls below are given the fixed sizes, not
    // those of the arrays.
    if (publicKey.size() != int(kEd25519KeyBytes) || signature.size() != int(kEd25519SignatureBytes))
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    kEd25519KeyBytes),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named, as Ed25519 does its own hashing; for the same reason the data goes in
    // with one call and not in pieces.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Compared with 1 because OpenSSL reports errors with other values, negative ones among them,
    // which a plain truth test would take for a match.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            kEd25519SignatureBytes, reinterpret_cast<const unsigned char*>(data.constData()),
                            static_cast<std::size_t>(data.size())) == 1;
}

QByteArray CTovarelBastynManagerApp::LiveUpdatePublicKey()
{
    QMutexLocker guard(&g_keyMutex);
    return g_testKey.isEmpty() ? BuiltInKey() : g_testKey;
}

// An empty array brings the built-in key back.
void CTovarelBastynManagerApp::SetLiveUpdatePublicKey(const QByteArray& publicKey)
{
    QMutexLocker guard(&g_keyMutex);
    g_testKey = publicKey;
}

void CTovarelBastynManagerApp::ShowServerMessage(const std::string& message)
{
    // A message of nothing but white space shows no box.
    if (QString::fromUtf8(message.data(), static_cast<int>(message.size())).trimmed().isEmpty())
        return;
    std::wstring text = quor::Utf8ToWString(message);
    // If the first conversion yields nothing, Qt's is used, which puts replacement characters for
    // invalid bytes, so the user still sees the readable part.
    if (text.empty())
        text = QString::fromUtf8(message.data(), static_cast<int>(message.size())).toStdWString();
    quor::XmlUnescape(text);
    AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Attention!"), QString::fromStdWString(text), true,
                            AppUtil::MbOk, kInformationIcon);
}

// Nothing is started unless download, signature check and record have all succeeded; a failure
// before the start removes the downloaded updater and returns its code. S_OK means that the
// updater runs and this program is ending.
HRESULT CTovarelBastynManagerApp::LiveUpdate(const std::string& uniqueId, const std::string& message,
                                             const DownloadSetup& setup)
{
    std::wstring host;
    const HRESULT read = propertyBag_.GetStringProperty(TRMC_URL, host);
    Log(L"CTovarelBastynManagerApp::OSS_OnLiveUpdate PropertyBag.App::TRMC_URL = %s", host);
    // Only a property that was never set falls back to the built-in host; any other read error
    // ends the update.
    if (read == E_PROP_NOT_SET)
        host = QStringLiteral(TBM_MANAGEMENT_HOST ":443").toStdWString();
    else if (FAILED(read))
        return read;

    const QString folder = quor::HostPath(GetMacro(L"TBL_HOST_EXEC_PATH"));
    if (folder.isEmpty())
    {
        Log(L"CTovarelBastynManagerApp::OSS_OnLiveUpdate - the program's folder is unknown");
        return E_FAIL;
    }
    LiveUpdateJob job;
    job.source = L"https://" + host + L"/upgrade/" + QString::fromLatin1(kUpdaterFileName).toStdWString();
    job.program = folder + QLatin1Char('/') + QLatin1String(kUpdaterFileName);
    job.signature = job.program + QStringLiteral(".sig");
    job.stallSeconds = downloadStallSeconds_;
    job.setup = setup;
    // An updater of an earlier attempt must not be taken for this one.
    QFile::remove(job.program);
    QFile::remove(job.signature);

    HRESULT result = S_OK;
    {
        NewProgressDlg dialog(languageManager_, nullptr);
        dialog.setObjectName(QStringLiteral("LiveUpdateProgress"));
        dialog.SetTitle(TranslateTextQ("Downloading update..."));
        dialog.SetSubText(TranslateTextQ("Receiving file from TRMC Server"));
        job.dialog = &dialog;
        WorkerThread worker(QStringLiteral("_LiveUpdateDownload_thread"));
        worker.RunAsync(&LiveUpdateJobProc, &job);
        dialog.Exec();
        // The application left its event loops before the download ended.
        if (!job.ended)
            job.CutShort();
        // The worker uses `job` and `dialog`, both locals, so it must have ended before they go
        // out of scope and before its return code is read.
        GuiHandOver::WaitForThread(&worker);
        result = static_cast<HRESULT>(worker.GetReturnCode());
        // Nothing starts while the application ends.
        if (job.cut && SUCCEEDED(result))
            result = kAborted;
    }
    // Needed for the check alone, so it goes whether or not the download succeeded.
    QFile::remove(job.signature);
    if (FAILED(result))
    {
        Log(L"CTovarelBastynManagerApp::OSS_OnLiveUpdate - download of the updater failed: 0x%08X",
            Hex(result));
        QFile::remove(job.program);
        return result;
    }

    ShowServerMessage(message);

    // The record must still fit once the updater has marked it applied: a
    // record it cannot rewrite would never be acknowledged, and the server
    // would send the update again at every start.
    const std::wstring id = QString::fromStdString(uniqueId).toStdWString();
    // The marked record is 7 characters longer than the stored one, 29 before the id against 22.
    // An id of 36 characters is stored as 58 but needs 65 once applied, and the longer form is
    // what must fit.
    const std::size_t capacity = SlotTable().Find(LIVE_UPDATE_STATE).size - 3u;
    if (std::wstring(kAppliedRecord).size() + id.size() > capacity)
        result = E_PROP_OVERFLOW;
    else
        result = propertyBag_.SetStringProperty(LIVE_UPDATE_STATE, kPackageReceived + id);
    if (FAILED(result))
    {
        Log(L"CTovarelBastynManagerApp::OSS_OnLiveUpdate - the record of unique id %s was not stored: 0x%08X",
            id, Hex(result));
        QFile::remove(job.program);
        return result;
    }

    // The execute right is given only now, after the signature was checked and the record stored,
    // and must be there before the start.
    QFile::setPermissions(job.program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::int64_t pid = 0;
    // The updater's repair switches live in the environment; an unattended
    // update must never inherit them from whoever started the manager.
    if (!platform::Processes::instance().startDetachedWithout(
            job.program.toStdString(), {"-LiveUpdate"}, folder.toStdString(), {kUpdaterRepairVariable}, &pid))
    {
        Log(L"CTovarelBastynManagerApp::OSS_OnLiveUpdate - the updater did not start");
        // The record keeps its "pak_received" form, for which VerifyLiveUpdateState acknowledges
        // nothing and returns S_FALSE.
        return E_FAIL;
    }
    Log(L"CTovarelBastynManagerApp::OSS_OnLiveUpdate - updater started, process %d", static_cast<int>(pid));
    SetClosing();
    QCoreApplication::exit(0);
    return S_OK;
}

// S_FALSE means there is nothing to acknowledge: no record, one the updater has not marked, one
// without an id, or no callback. S_OK means the server was told and the record is gone.
HRESULT CTovarelBastynManagerApp::VerifyLiveUpdateState(const ActionAcknowledge& acknowledge)
{
    std::wstring state;
    const HRESULT read = propertyBag_.GetStringProperty(LIVE_UPDATE_STATE, state);
    Log(L"CTovarelBastynManagerApp::VerifyLiveUpdateState PropertyBag.App::LIVE_UPDATE_STATE = %s", state);
    if (FAILED(read))
        return read == E_PROP_NOT_SET ? S_FALSE : read;
    const std::size_t at = state.find(L"uniqueId=");
    if (state.compare(0, std::wstring(kUpdateApplied).size(), kUpdateApplied) != 0 ||
        at == std::wstring::npos || !acknowledge)
        return S_FALSE;
    // 9 is the length of "uniqueId=", so "live_update_applied uniqueId=42" gives "42".
    const std::string id = QString::fromStdWString(state.substr(at + 9)).toStdString();
    const HRESULT acknowledged = acknowledge(id);
    if (FAILED(acknowledged))
        return acknowledged;
    // Deleted only after the acknowledgement succeeded; if that fails, the record stays and can be
    // tried again.
    return propertyBag_.DeleteProperty(LIVE_UPDATE_STATE) ? S_OK : kDeleteFailed;
}

CTovarelBastynManagerApp::DownloadSetup CTovarelBastynManagerApp::WorkerDownloadSetup()
{
    // Read here, on the GUI thread; the download's client is made on its worker.
    struct Certificate
    {
        std::wstring path;
        std::wstring passPhrase;
        ~Certificate() { RemoteAction::WipeText(passPhrase); }
    };
    // Shared because the returned function is copied, into the job for one. The pass phrase thus
    // exists once here and is wiped when the last copy of the function goes.
    auto certificate = std::make_shared<Certificate>();
    if (networkDisabled_ || !ossWorker_ ||
        !ossWorker_->GetClientCertificate(certificate->path, certificate->passPhrase))
    {
        Log(L"CTovarelBastynManagerApp - downloads go without the client certificate");
        // An empty function, which Download tests for and skips.
        return DownloadSetup();
    }
    return [certificate](HtmlClient& client)
    { client.InitCertData(certificate->path, certificate->passPhrase); };
}

// The action carries three parameters: action id, unique id and message. The first is only logged;
// the other two drive the update.
HRESULT CTovarelBastynManagerApp::OSS_OnLiveUpdate(PingAction* action)
{
    if (!RemoteAction::CheckParamCount(action, L"OSS_OnLiveUpdate", 3, 3))
        return E_FAIL;
    RemoteAction::WriteLogBlock("OSS_OnLiveUpdate", action,
                                {{"lu_actionId", 0}, {"lu_uniqueId", 1}, {"lu_message", 2}});
    return LiveUpdate(RemoteAction::Param(action, 1), RemoteAction::Param(action, 2), WorkerDownloadSetup());
}
