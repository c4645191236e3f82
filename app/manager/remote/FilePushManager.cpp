// The file push: download, unpacking, acknowledgement and announcement of one
// pushed archive, on its own thread behind the push's progress dialog.
#include "FilePushManager.h"

#include "AppUtilMessageBox.h"
#include "ErrorLogging.h"
#include "GuiHandOver.h"
#include "HtmlClient.h"
#include "NewProgressDlg.h"
#include "WorkerThread.h"

#include "platform/Volumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

QString Translate(const char* text)
{
    return QCoreApplication::translate("MTEXT", text);
}

std::uint32_t Hex(HRESULT code)
{
    return static_cast<std::uint32_t>(code);
}

constexpr int kInformationIcon = 1;
constexpr int kWarningIcon = 2;
// Names tried before a push gives up on a crowded Downloads folder.
constexpr int kMaxNameAttempts = 1000;

int PushThreadEntry(void* argument)
{
    auto* job = static_cast<std::pair<FilePushManager::FilePushJob*, IProgressDlg*>*>(argument);
    return static_cast<int>(job->first->owner->PushThreadProc(job->first, job->second));
}

// "E:\\Downloads\\a.txt" for a file the unpacker wrote; the name relative to
// the folder when the volume cannot say.
QString ShownName(const QString& hostFile, const QString& hostFolder)
{
    const std::string drive =
        platform::Volumes::instance().drivePath(QFileInfo(hostFile).absoluteFilePath().toStdString());
    if (!drive.empty())
        return QString::fromStdString(drive);
    return QDir(hostFolder).relativeFilePath(hostFile);
}
} // namespace

FilePushManager::~FilePushManager()
{
    StopAll();
}

void FilePushManager::StopAll()
{
    stop_.Set();
    QMutexLocker guard(&mutex_);
    if (downloading_)
        downloading_->Abort();
}

bool FilePushManager::IsHandled(const std::string& pushId)
{
    QMutexLocker guard(&mutex_);
    const auto found = handled_.find(pushId);
    return found != handled_.end() && found->second;
}

void FilePushManager::SetHandled(const std::string& pushId, bool handled)
{
    QMutexLocker guard(&mutex_);
    handled_[pushId] = handled;
}

bool FilePushManager::FirstFailureOf(const std::string& pushId)
{
    QMutexLocker guard(&mutex_);
    return failureTold_.insert(pushId).second;
}

bool FilePushManager::MayContinue()
{
    return !(host_ && host_->IsClosing()) && !cutShort_ && !stop_.Wait(0);
}

HRESULT FilePushManager::StartPush(const Request& request)
{
    {
        QMutexLocker guard(&mutex_);
        if (IsHandled(request.pushId))
        {
            Log(L"FilePushManager::StartPush - push %s was handled already",
                QString::fromStdString(request.pushId));
            return S_FALSE;
        }
        handled_[request.pushId] = true;
    }
    NewProgressDlg dialog(host_ ? host_->GetLanguageManager() : nullptr, nullptr);
    dialog.setObjectName(QStringLiteral("FilePushProgress"));
    dialog.SetSubText(Translate("Receiving file from TRMC Server"));

    FilePushJob job;
    job.request = request;
    job.owner = this;
    std::pair<FilePushJob*, IProgressDlg*> argument{&job, &dialog};
    WorkerThread thread(QStringLiteral("***FilePushThread"));
    thread.RunAsync(&PushThreadEntry, &argument);
    dialog.Exec();
    // The dialog ends with the thread's last report, unless the application
    // left its event loops first: then the download is cut so that the push
    // ends at once. Either way the thread is joined, never cut off.
    if (!job.ended)
    {
        Log(L"FilePushManager::StartPush - the application is ending, push %s is cut short",
            QString::fromStdString(request.pushId));
        QMutexLocker guard(&mutex_);
        cutShort_ = true;
        if (downloading_)
            downloading_->Abort();
    }
    GuiHandOver::WaitForThread(&thread);
    cutShort_ = false;
    return static_cast<HRESULT>(thread.GetReturnCode());
}

HRESULT FilePushManager::PushThreadProc(FilePushJob* job, IProgressDlg* sink)
{
    // The dialog answers its thread only; nothing else reports before this.
    sink->SetOwnerThread(QThread::currentThreadId());
    const Request& request = job->request;
    // A push cut short by the stop or the application's end is not done:
    // it must not count as handled, and nothing after the cut runs.
    HRESULT result = kAborted;
    bool skipped = false;
    QString archive;
    QStringList files;
    if (MayContinue())
        result = DownloadPushedFile(request, archive, sink);
    if (SUCCEEDED(result) && !MayContinue())
    {
        // Stopped between download and unpacking: a later delivery fetches it again.
        QFile::remove(QString::fromStdString(platform::Volumes::instance().hostPath(archive.toStdString())));
        result = kAborted;
    }
    if (SUCCEEDED(result))
        result = UnpackPushedFile(archive, files, sink);
    if (result == kNotEnoughSpace)
    {
        // The unpacker told the user; the archive stays for them to unpack.
        skipped = true;
        result = AcknowledgePush(request);
    }
    else if (SUCCEEDED(result))
        result = MayContinue() ? AcknowledgePush(request) : kAborted;
    // A failed push comes back with every ping: its box is shown once.
    if (!skipped && MayContinue() && (SUCCEEDED(result) || FirstFailureOf(request.pushId)))
        result = ReportPushedFiles(result, request.message, files);
    if (FAILED(result))
        SetHandled(request.pushId, false);
    Log(L"FilePushManager::PushThreadProc - push %s ended with 0x%08X",
        QString::fromStdString(request.pushId), Hex(result));
    job->ended = true;
    sink->JobIoEnd(0);
    return result;
}

QString FilePushManager::PlainFileName(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    QString name = QString::fromUtf8(last.data(), static_cast<int>(last.size()));
    // The name was percent-encoded for the URL; the file gets the plain name.
    name = QString::fromUtf8(QByteArray::fromPercentEncoding(name.toUtf8()));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return QString();
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QString();
    return name;
}

QString FilePushManager::ReserveFreeName(const QString& hostFolder, const QString& name)
{
    const QFileInfo info(name);
    // "report.tar.gz" keeps its double extension: "report (2).tar.gz".
    const QString stem = info.completeBaseName().isEmpty() ? name : name.section(QLatin1Char('.'), 0, 0);
    const QString suffix = name.mid(stem.size());
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt)
    {
        const QString candidate =
            attempt == 1 ? name : QStringLiteral("%1 (%2)%3").arg(stem).arg(attempt).arg(suffix);
        const QByteArray path = QFile::encodeName(hostFolder + QLatin1Char('/') + candidate);
        // A new file only: a file or link of the user's is never written through.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

HRESULT FilePushManager::DownloadPushedFile(const Request& request, QString& archive, IProgressDlg* sink)
{
    if (!host_ || !host_->IsMacroDefined(L"TBL_DEVICE_DOCUMENT_LETTER"))
        return kNoDownloadsFolder;
    const QString name = PlainFileName(request.url);
    if (name.isEmpty())
    {
        Log(L"FilePushManager::DownloadPushedFile - refused %s: the file name is not a plain name",
            QString::fromStdString(request.url));
        return kDownloadFailed;
    }
    const QString drive = QString::fromStdWString(host_->GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER")).left(2);
    const QString driveFolder = drive + QStringLiteral("\\Downloads");
    const QString hostFolder =
        QString::fromStdString(platform::Volumes::instance().hostPath(driveFolder.toStdString()));
    if (hostFolder.isEmpty() || !QDir().mkpath(hostFolder))
    {
        Log(L"FilePushManager::DownloadPushedFile - no Downloads folder on %s", drive);
        return kNoDownloadsFolder;
    }
    // An archive named like a file already there gets a name of its own, so
    // that the user's file is neither replaced nor deleted after unpacking.
    const QString saved = ReserveFreeName(hostFolder, name);
    if (saved.isEmpty())
    {
        Log(L"FilePushManager::DownloadPushedFile - no free name for %s in %s", name, driveFolder);
        return kNoDownloadsFolder;
    }
    archive = driveFolder + QLatin1Char('\\') + saved;
    const QString hostArchive = hostFolder + QLatin1Char('/') + saved;

    HtmlClient client(QString::fromStdString(request.url).toStdWString(), stallSeconds_);
    if (request.setupClient)
        request.setupClient(client);
    {
        QMutexLocker guard(&mutex_);
        downloading_ = &client;
        if (stop_.Wait(0) || cutShort_)
            client.Abort();
    }
    int stall = stallSeconds_;
    const HRESULT downloaded = client.DownloadFile(QString::fromStdString(request.url).toStdWString(), &stall,
                                                   archive.toStdWString(), sink);
    {
        QMutexLocker guard(&mutex_);
        downloading_ = nullptr;
    }
    if (FAILED(downloaded))
    {
        Log(L"FilePushManager::DownloadPushedFile - download of %s failed: 0x%08X",
            QString::fromStdString(request.url), Hex(downloaded));
        QFile::remove(hostArchive);
        return kDownloadFailed;
    }
    return S_OK;
}

HRESULT FilePushManager::UnpackPushedFile(const QString& archive, QStringList& files, IProgressDlg* sink)
{
    if (sink)
        sink->SetTitle(Translate("Extracting files...").toStdWString().c_str());
    const QString folder = archive.left(archive.lastIndexOf(QLatin1Char('\\')));
    QStringList written;
    const HRESULT result = host_ ? host_->InflateZip(archive, folder, &written, sink) : kExtractionFailed;
    const QString hostFolder =
        QString::fromStdString(platform::Volumes::instance().hostPath(folder.toStdString()));
    for (const QString& file : written)
        files.append(ShownName(QDir::fromNativeSeparators(file), hostFolder));
    // An archive too big to unpack stays for the user; any other is gone: a
    // broken one would only be fetched again beside itself.
    if (result != kNotEnoughSpace)
        QFile::remove(QString::fromStdString(platform::Volumes::instance().hostPath(archive.toStdString())));
    return result;
}

HRESULT FilePushManager::AcknowledgePush(const Request& request)
{
    const HRESULT result = request.acknowledge ? request.acknowledge(request.pushId) : E_FAIL;
    Log(L"FilePushManager::AcknowledgePush - push %s acknowledged: 0x%08X",
        QString::fromStdString(request.pushId), Hex(result));
    return result;
}

HRESULT FilePushManager::ReportPushedFiles(HRESULT result, const std::string& message,
                                           const QStringList& files)
{
    if (SUCCEEDED(result))
    {
        QString text = QString::fromUtf8(message.data(), static_cast<int>(message.size()));
        if (!files.isEmpty())
        {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += Translate("You have just received those files:\n");
            for (const QString& file : files)
                text += file + QLatin1Char('\n');
        }
        if (!text.isEmpty())
            AppUtil::ShowMessageBox(nullptr, Translate("Attention!"), text, true, AppUtil::MbOk,
                                    kInformationIcon);
    }
    else if (result == kExtractionFailed)
    {
        AppUtil::ShowMessageBox(
            nullptr, Translate("Attention!"),
            Translate(
                "The file received from TRMC Server could not be unpacked. It may be damaged or not be a "
                "ZIP archive."),
            true, AppUtil::MbOk, kWarningIcon);
    }
    return result;
}
