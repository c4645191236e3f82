// A loopback HTTPS server in the part of the antivirus update service and of
// the cloud storage: the update list, the database files on the file URL, a
// storage service with its container, faults per path, a throttle and a log
// of every request. Each test gives it its own file set. It also serves the
// files the management server pushes and the live update's updater with its
// signature, under the same faults.
#pragma once

#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tbmtest
{

// Database files by their name in a database folder ("Plugins/main.hdb").
using UpdateFileSet = std::map<std::string, std::string>;

// Sets in the engine's signature format. Every set holds versions.id with
// the given id, Plugins/main.hdb (the hash of kHarmlessHashed) and
// Plugins/main.ndb (the body marker); `variant` changes `changed` more files
// (Plugins/extraN.ndb) so two sets differ in just those.
UpdateFileSet SignatureSet(int id, int files = 4, int changed = 0, std::size_t padding = 0);
// A set the engine refuses: the hashes are right, one .ndb line is malformed.
UpdateFileSet RefusedSet(int id);
std::string Md5Hex(const std::string& data);

class UpdateTestServer
{
public:
    enum class Fault
    {
        CutBody,          // half the body, announced as such: a wrong file
        WrongHash,        // the list names a wrong hash for this file
        DropInsideLength, // half the announced body, then the connection closes
        StallBeforeBody,  // headers, then nothing until released
        StallInsideBody,  // headers and half the body, then nothing until released
        Status404,
        Status500,
        Status503,
        EmptyReply,  // the connection closes without a reply
        ListStatus1, // the list's status line is "1"
        ListCut,     // the list lost its last line at a line end
        HugeLength,  // a gibibyte more announced than sent, then the connection closes
    };

    enum class Storage
    {
        Down,         // the authentication URL answers nothing
        Ok,           // 204 with the storage URL and the token
        Unauthorized, // 401
        CdnOnly,      // 500 with the CDN management URL; the HEAD gives the CDN URI
    };

    struct Logged
    {
        std::string method;
        std::string path;
        std::string headers;
        std::size_t bytes = 0; // body bytes sent
    };

    UpdateTestServer(const std::string& certFile, const std::string& keyFile);
    ~UpdateTestServer();
    UpdateTestServer(const UpdateTestServer&) = delete;
    UpdateTestServer& operator=(const UpdateTestServer&) = delete;

    int Port() const { return port_; }
    // "https://127.0.0.1:<port>": the updates base URL.
    std::string BaseUrl() const;
    // The storage service's authentication URL.
    std::string StorageAuthUrl() const { return BaseUrl() + "/v1.0"; }
    static constexpr const char* kToken = "tbm-test-token-7c1e";

    void SetFiles(const UpdateFileSet& files);
    // A fixed answer for every request of `method` whose path starts with
    // `pathPrefix`; asked before the built-in routes, the first match wins.
    void SetRoute(const std::string& method, const std::string& pathPrefix, int status,
                  const std::string& body);
    // A pushed file at "/online.php/filepush/get/" + `path` (as the request
    // names it, query left out), of whatever size `content` has.
    void SetPushedFile(const std::string& path, const std::string& content);
    // The updater at "/upgrade/TbmUpdater" and its signature beside it.
    void SetUpdater(const std::string& program, const std::string& signature);
    void SetStorage(Storage storage);
    // A fault for requests whose path contains `pathPart` (for WrongHash: the
    // file's name), for `count` requests, or until lifted with -1.
    void SetFault(const std::string& pathPart, Fault fault, int count = -1);
    void LiftFaults();
    // Body bytes per second of every reply; 0 for no limit.
    void SetThrottle(std::size_t bytesPerSecond) { throttle_ = bytesPerSecond; }
    void ReleaseStalls();
    // Connections from this address are closed at once.
    void RefusePeer(const std::string& address);
    // The address of every connection, refused ones too, in order.
    std::vector<std::string> Peers() const;
    // Requests that reached a stall and wait.
    int StalledCount() const { return stalled_; }

    std::vector<Logged> Log() const;
    void ClearLog();
    // The file names of the database GETs answered with 200, in order.
    std::vector<std::string> FetchedFiles() const;

private:
    struct Request
    {
        std::string method, path, headers, body;
    };
    struct Reply
    {
        int status = 200;
        std::string headers;
        std::string body;
        bool close = false;
    };
    struct FaultRule
    {
        std::string pathPart;
        Fault fault;
        int remaining;
    };

    void AcceptLoop();
    void Serve(int socket);
    bool ReadRequest(SSL* ssl, std::string& pending, Request& request);
    bool TakeFault(const std::string& path, Fault& fault);
    bool HasFault(const std::string& path, Fault fault);
    Reply Route(const Request& request, std::string& fetched);
    std::string ListText();
    bool SendBody(SSL* ssl, const std::string& data);
    void WaitForRelease();

    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> throttle_{0};
    std::atomic<int> stalled_{0};
    std::thread acceptor_;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stallsReleased_ = false;
    UpdateFileSet files_;
    std::map<std::string, std::string> hashes_; // of files_, by name
    struct FixedRoute
    {
        std::string method, prefix, body;
        int status = 200;
    };
    std::vector<FixedRoute> routes_;
    std::map<std::string, std::string> pushed_;
    std::string updater_;
    std::string updaterSignature_;
    bool hasUpdater_ = false;
    Storage storage_ = Storage::Down;
    std::vector<FaultRule> faults_;
    std::vector<Logged> log_;
    std::vector<std::string> fetched_;
    std::vector<std::string> refused_;
    std::vector<std::string> peers_;
    std::vector<std::thread> workers_;
    std::vector<int> openSockets_;
};

} // namespace tbmtest
