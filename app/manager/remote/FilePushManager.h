// Receives the files the management server pushes to the drive: each push is
// downloaded from the updates host into the Downloads folder of the unlocked
// secure partition, unpacked there, acknowledged and announced, on a worker
// behind a progress dialog that the GUI thread runs until the worker ends.
#pragma once

#include "HResult.h"
#include "WaitEvent.h"

#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>

class HtmlClient;
class IProgressDlg;
class LanguageManager;

class FilePushManager
{
public:
    static constexpr HRESULT kNoDownloadsFolder = static_cast<HRESULT>(0x80040319u);
    static constexpr HRESULT kDownloadFailed = static_cast<HRESULT>(0x8004031Au);
    static constexpr HRESULT kExtractionFailed = static_cast<HRESULT>(0x8004031Bu);
    static constexpr HRESULT kNotEnoughSpace = static_cast<HRESULT>(0x80040302u);
    // The push was stopped, or the application began to close, before it ended.
    static constexpr HRESULT kAborted = static_cast<HRESULT>(0x80004004u);
    // Seconds a download may go without a byte before it is given up.
    static constexpr int kDefaultStallSeconds = 30;

    // What a push needs of the application.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual bool IsClosing() = 0;
        virtual bool IsMacroDefined(const std::wstring& name) = 0;
        virtual std::wstring GetMacro(const std::wstring& name) = 0;
        // Unpacks every member inside `folder`; 0, kNotEnoughSpace (the user
        // was told) or kExtractionFailed.
        virtual HRESULT InflateZip(const QString& archive, const QString& folder, QStringList* files,
                                   IProgressDlg* sink) = 0;
        virtual LanguageManager* GetLanguageManager() = 0;
    };

    // Tells the server that the push is in place; the push id as it came.
    using Acknowledge = std::function<HRESULT(const std::string& pushId)>;
    // Sets up the download's client (its certificate) before the transfer.
    using ClientSetup = std::function<void(HtmlClient& client)>;

    // One push as the server's action gives it.
    struct Request
    {
        std::string pushId; // kept as the server's text: "0077" and "77" are two pushes
        std::string url;
        std::string message; // UTF-8
        Acknowledge acknowledge;
        ClientSetup setupClient;
    };

    // The record handed to a push thread.
    struct FilePushJob
    {
        Request request;
        FilePushManager* owner = nullptr;
        // Set just before the thread ends the dialog's progress job.
        std::atomic<bool> ended{false};
    };

    FilePushManager() = default;
    ~FilePushManager();
    FilePushManager(const FilePushManager&) = delete;
    FilePushManager& operator=(const FilePushManager&) = delete;

    void SetHost(Host* host) { host_ = host; }
    void SetStallSeconds(int seconds) { stallSeconds_ = seconds; }

    // Runs one push to its end behind the progress dialog; GUI thread. S_FALSE
    // when the push id was handled already in this run (nothing is done),
    // else the push's result.
    HRESULT StartPush(const Request& request);
    // For good: a running push stops at once (its download is cut) and later
    // pushes do nothing. Any thread.
    void StopAll();
    bool IsHandled(const std::string& pushId);

    HRESULT PushThreadProc(FilePushJob* job, IProgressDlg* sink);
    // `archive` is the drive's form of the saved file ("E:\\Downloads\\a.zip").
    HRESULT DownloadPushedFile(const Request& request, QString& archive, IProgressDlg* sink);
    HRESULT UnpackPushedFile(const QString& archive, QStringList& files, IProgressDlg* sink);
    HRESULT AcknowledgePush(const Request& request);
    HRESULT ReportPushedFiles(HRESULT result, const std::string& message, const QStringList& files);

    // The file name a download URL names: the last element of its path, its
    // query left out. Empty unless that is a plain name: no folder parts of
    // either separator, no drive letter, not "." or "..", no control character.
    static QString PlainFileName(const std::string& url);
    // Makes a new empty file in `hostFolder` under `name`, or when that is
    // taken under "stem (2).ext", "stem (3).ext" and so on; answers the name
    // made, empty when none could be.
    static QString ReserveFreeName(const QString& hostFolder, const QString& name);

private:
    bool MayContinue();
    void SetHandled(const std::string& pushId, bool handled);
    // True the first time a failure of this push is to be told.
    bool FirstFailureOf(const std::string& pushId);

    Host* host_ = nullptr;
    int stallSeconds_ = kDefaultStallSeconds;
    WaitEvent stop_{false, true};
    // Guards the handled map and the client of the download in flight.
    QRecursiveMutex mutex_;
    std::map<std::string, bool> handled_;
    std::set<std::string> failureTold_;
    HtmlClient* downloading_ = nullptr;
    // The running push's dialog ended before its thread: the application is ending.
    std::atomic<bool> cutShort_{false};
};
