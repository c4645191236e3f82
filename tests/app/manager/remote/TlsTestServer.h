// A loopback HTTPS server for the HTTP client's tests, on OpenSSL, on its own
// threads and a free port. It asks every peer for a client certificate:
// "/ws/webservice.php" answers 496 without one and 495 for one the CA did not
// sign; other paths take none. Replies are scripted per path (status, type,
// body, an announced length beyond the body, a stall); every connection and
// request goes into a journal with the peer's address and certificate.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tbmtest
{

class TlsTestServer
{
public:
    struct Reply
    {
        int status = 200;
        std::string contentType = "application/soap+xml; charset=utf-8";
        std::string body;
        // Extra header lines, each ending in "\r\n".
        std::string headers;
        // Announce this many bytes more than the body holds, then close.
        std::size_t cutBytes = 0;
        // Send the headers, then hold the body back until released or stopped.
        bool stall = false;
        // Close the connection without sending anything.
        bool drop = false;
        // No length announced: the body ends where the connection does.
        bool unannounced = false;
    };

    struct Request
    {
        std::string peer;        // the connecting address
        std::string certificate; // the client certificate's subject CN, empty without one
        bool certificateTrusted = false;
        std::string fingerprint; // SHA-256 of the certificate's DER form, lower-case hex
        std::string method;
        std::string path;
        std::string headers;
        std::string body;
    };

    TlsTestServer(const std::string& certFile, const std::string& keyFile, const std::string& caFile);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const;

    // Answers every request in place of the scripted replies and of the
    // built-in certificate check; runs on the connection's thread.
    using Handler = std::function<Reply(const Request&)>;

    // The reply of a path (exact match); unscripted paths get 404.
    void Script(const std::string& path, const Reply& reply);
    // Set before the first request; null gives the scripted replies back.
    void SetHandler(Handler handler);
    // Connections from this address are closed at once.
    void RefusePeer(const std::string& address);
    // Every handshake is refused.
    void RefuseHandshakes(bool refuse) { refuseHandshakes_ = refuse; }
    // Lets stalled replies go on.
    void ReleaseStalls();

    std::vector<Request> Journal() const;
    // Addresses of every accepted connection, in order, refused ones too.
    std::vector<std::string> Peers() const;
    void ClearJournal();

private:
    void AcceptLoop();
    void Serve(int socket, std::string peer);
    bool ReadRequest(SSL* ssl, Request& request);

    SSL_CTX* context_ = nullptr;
    X509_STORE* trust_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> refuseHandshakes_{false};
    std::thread acceptor_;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stallsReleased_ = false;
    std::map<std::string, Reply> replies_;
    Handler handler_;
    std::set<std::string> refusedPeers_;
    std::vector<Request> journal_;
    std::vector<std::string> peers_;
    std::vector<std::thread> workers_;
    std::vector<int> openSockets_;
};

} // namespace tbmtest
