// One check of the update service, the download of the updater and its
// start: the service is asked on the management server's host over HTTPS,
// the updater comes from the live-update container with a detached signature
// that is checked against the maker's key before anything starts.
#pragma once

#include "HResult.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class HtmlClient;

class LiveUpdate
{
public:
    static constexpr const char* kUpdaterName = "TBMHUpdater";
    // The largest updater taken: a larger body ends the download.
    static constexpr std::uint64_t kMaxDownloadBytes = 256ull * 1024 * 1024;
    static constexpr std::uint64_t kMaxSignatureBytes = 64 * 1024;
    // A download that receives nothing for this long is given up.
    static constexpr int kStallSeconds = 60;

    // The service's port: 443, tests choose their server's.
    static int ServerPort();
    static void SetServerPort(int port);

    // Asks the service; fills the download address inside the object.
    HRESULT QueryUpdate(bool* available, std::string* version, std::string* message, bool* force,
                        std::string* errorText);
    // The updater and its signature; the updater is kept under a temporary
    // name beside `path` until it is verified.
    HRESULT Download(const std::wstring& path);
    // Verifies the download, puts it at `path`, starts it, flushes and locks
    // the drive and ends the event loop.
    HRESULT LaunchUpdater(const std::wstring& path);
    // Any thread: ends the transfer under way and every later one.
    void Abort();
    bool IsAborted() const { return aborted_.load(); }
    // The updater was started (whatever the lock after it did).
    bool WasStarted() const { return started_; }

    const std::string& GetDownloadUrl() const { return downloadUrl_; }
    // Where Download fetches from, as a query would have set it.
    void SetDownloadUrl(const std::string& url) { downloadUrl_ = url; }
    static std::wstring TemporaryPath(const std::wstring& path);

    static std::string GetClientVersion();
    // The value of the line that starts with `key` and one separator, up to
    // the line's end, blanks and carriage returns trimmed; empty when no line
    // has the key.
    static std::string GetReplyValue(const std::string& key, const std::string& reply);
    static void ReplaceAll(std::string& text, const std::string& from, const std::string& to);
    // Dotted versions compared number by number ("1.1.1.10" > "1.1.1.7");
    // a missing part counts as 0, a part that is no number as -1.
    static int CompareVersions(const std::string& left, const std::string& right);
    // Whether the "|"-joined list holds the version as a whole item.
    static bool IsVersionListed(const std::wstring& list, const std::string& version);
    // The maker's detached signature of the updater, against the key the
    // application trusts for its updates.
    static bool VerifySignature(const std::string& data, const std::string& signature);

private:
    HRESULT Fetch(HtmlClient& client, const std::string& url, const std::wstring& target, bool* tooLarge);
    HRESULT FetchSignature(HtmlClient& client, const std::string& url);
    bool Track(HtmlClient* client);
    void Untrack();
    static std::string PortSuffix();

    std::string version_;
    std::string downloadUrl_;
    std::string file_;
    std::string message_;
    std::string forceupdate_;
    std::string containerBase_;
    // The download comes from the storage container: only there does the
    // storage token go with it.
    bool fromContainer_ = false;
    std::string host_;
    std::string signature_;
    std::mutex clientMutex_;
    HtmlClient* activeClient_ = nullptr;
    std::atomic<bool> aborted_{false};
    bool started_ = false;
};
