// The loopback HTTPS server of the HTTP client's tests.
#include "TlsTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tbmtest
{

namespace
{
// Takes loopback TCP connections on one thread and gives each one it does not refuse a worker of
// its own, which does the TLS handshake, reads one request, journals it, picks a reply and closes.
// The handshake goes through with whatever certificate the client shows, or none; the verdict
// comes afterwards from a second check against trust_. Tests change replies from their own threads
// while workers run, so scripts, handler, journal, peers and open sockets are shared under mutex_.
// Shutdown depends on its order: set the stop flag, wake what blocks, join the acceptor, then the
// workers.
int AcceptAny(int, X509_STORE_CTX*)
{
    // Trust is judged per request, so that a missing or foreign certificate
    // gets its status code instead of a failed handshake.
    return 1;
}

// The unsigned char matters: std::tolower is undefined for the negative values a signed char gives
// for bytes above 127. The length stays the same, so positions found in the result also fit the
// original text.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Sends at most 1 MiB per call, which keeps the size within SSL_write's int: 2.5 MiB goes out as
// 1, 1 and 0.5 MiB. On false, part of the data may already be sent. Empty data succeeds without a
// write.
bool WriteAll(SSL* ssl, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size())
    {
        const int n = SSL_write(ssl, data.data() + done,
                                static_cast<int>(std::min<std::size_t>(data.size() - done, 1 << 20)));
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

const char* Reason(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 495:
        return "SSL Certificate Error";
    case 496:
        return "SSL Certificate Required";
    case 500:
        return "Internal Server Error";
    // A scripted 503 goes out as "HTTP/1.1 503 Status".
    default:
        return "Status";
    }
}
} // namespace

TlsTestServer::TlsTestServer(const std::string& certFile, const std::string& keyFile,
                             const std::string& caFile)
{
    // A client that leaves in the middle of a reply must not end the test process.
    ::signal(SIGPIPE, SIG_IGN);
    context_ = SSL_CTX_new(TLS_server_method());
    // The certificate is loaded before the key, so that OpenSSL also rejects a key that does not
    // belong to it.
    if (!context_ || SSL_CTX_use_certificate_file(context_, certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("server certificate not usable");
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, &AcceptAny);
    // Clients resume their sessions; with certificates asked for, OpenSSL
    // wants to know whose sessions these are.
    static const unsigned char kSessionContext[] = "tbm-test";
    SSL_CTX_set_session_id_context(context_, kSessionContext, sizeof kSessionContext - 1);
    SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr);
    // A store apart from the context's own: Serve verifies each client certificate against it,
    // since the handshake's result says nothing about trust.
    trust_ = X509_STORE_new();
    X509_STORE_load_file(trust_, caFile.c_str());

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname reads the chosen one back below.
    address.sin_port = 0;
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, when the socket already listens and port_ is set, so a client can connect as
    // soon as the constructor returns.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

TlsTestServer::~TlsTestServer()
{
    // Set before the wake-ups below: the accept loop and a stalled worker both look at it when
    // they wake.
    stop_ = true;
    ReleaseStalls();
    ::shutdown(listener_, SHUT_RDWR);
    // Once the acceptor has ended, workers_ and openSockets_ gain no more entries, so the loops
    // below reach every worker.
    acceptor_.join();
    {
        // Shutting the sockets down wakes workers blocked in a read or write. The lock must be
        // gone before the joins, because each worker takes it to remove its socket.
        std::lock_guard<std::mutex> guard(mutex_);
        for (int socket : openSockets_)
            ::shutdown(socket, SHUT_RDWR);
    }
    for (std::thread& worker : workers_)
        worker.join();
    ::close(listener_);
    X509_STORE_free(trust_);
    SSL_CTX_free(context_);
}

std::string TlsTestServer::Url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void TlsTestServer::Script(const std::string& path, const Reply& reply)
{
    std::lock_guard<std::mutex> guard(mutex_);
    replies_[path] = reply;
}

void TlsTestServer::SetHandler(Handler handler)
{
    std::lock_guard<std::mutex> guard(mutex_);
    handler_ = std::move(handler);
}

void TlsTestServer::RefusePeer(const std::string& address)
{
    std::lock_guard<std::mutex> guard(mutex_);
    refusedPeers_.insert(address);
}

void TlsTestServer::ReleaseStalls()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Stays set for the server's lifetime, so replies scripted to stall after this call are no
    // longer held back.
    stallsReleased_ = true;
    released_.notify_all();
}

std::vector<TlsTestServer::Request> TlsTestServer::Journal() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return journal_;
}

std::vector<std::string> TlsTestServer::Peers() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return peers_;
}

void TlsTestServer::ClearJournal()
{
    std::lock_guard<std::mutex> guard(mutex_);
    journal_.clear();
    peers_.clear();
}

void TlsTestServer::AcceptLoop()
{
    while (!stop_)
    {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int socket = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (socket < 0)
        {
            // The destructor's shutdown of the listener makes accept4 fail; other failures just
            // try again.
            if (stop_)
                return;
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        std::lock_guard<std::mutex> guard(mutex_);
        // Noted before the refusal check, so a test can see an attempt that was turned away.
        peers_.push_back(text);
        if (refusedPeers_.count(text) || refuseHandshakes_)
        {
            ::close(socket);
            continue;
        }
        openSockets_.push_back(socket);
        workers_.emplace_back([this, socket, address = std::string(text)] { Serve(socket, address); });
    }
}

// Reads until the blank line, then until the body has its announced length. False means the
// connection ended or failed first; such a request is neither journaled nor answered.
bool TlsTestServer::ReadRequest(SSL* ssl, Request& request)
{
    std::string data;
    char buffer[16384];
    std::size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
    {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    request.headers = data.substr(0, headerEnd + 4);
    const std::size_t space = request.headers.find(' ');
    const std::size_t space2 = request.headers.find(' ', space + 1);
    request.method = request.headers.substr(0, space);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 6 - 3 - 1 = 2 characters
    // from 4: "/a".
    request.path = request.headers.substr(space + 1, space2 - space - 1);
    std::size_t length = 0;
    const std::string lower = Lower(request.headers);
    // The leading line break keeps longer header names that end in "content-length" from matching.
    // The pattern has 17 characters, hence the offset of the number.
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at != std::string::npos)
        length = std::strtoul(lower.c_str() + at + 17, nullptr, 10);
    // The reads above may already have brought in part or all of the body.
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < length)
    {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        request.body.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

void TlsTestServer::Serve(int socket, std::string peer)
{
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, socket);
    if (SSL_accept(ssl) == 1)
    {
        std::string certificate;
        std::string fingerprint;
        bool trusted = false;
        if (X509* client = SSL_get1_peer_certificate(ssl))
        {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int digestLength = 0;
            X509_digest(client, EVP_sha256(), digest, &digestLength);
            static const char kHex[] = "0123456789abcdef";
            for (unsigned int i = 0; i < digestLength; ++i)
            {
                fingerprint += kHex[digest[i] >> 4];
                fingerprint += kHex[digest[i] & 15];
            }
            char name[256] = {};
            X509_NAME_get_text_by_NID(X509_get_subject_name(client), NID_commonName, name, sizeof name);
            certificate = name;
            X509_STORE_CTX* check = X509_STORE_CTX_new();
            // No intermediate certificates are passed on, so the chain has to be built from trust_
            // alone.
            X509_STORE_CTX_init(check, trust_, client, nullptr);
            trusted = X509_verify_cert(check) == 1;
            X509_STORE_CTX_free(check);
            X509_free(client);
        }
        // One request per connection: the reply closes it.
        Request request;
        if (ReadRequest(ssl, request))
        {
            request.peer = peer;
            request.certificate = certificate;
            request.certificateTrusted = trusted;
            request.fingerprint = fingerprint;
            Reply reply;
            Handler handler;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                // Journaled before the reply goes out, so a client that has its answer finds the
                // request there.
                journal_.push_back(request);
                // Copied so that it runs without the lock; a handler may then call Script or
                // Journal without a deadlock.
                handler = handler_;
                const auto found = replies_.find(request.path);
                if (found != replies_.end())
                    reply = found->second;
                else
                {
                    reply.status = 404;
                    reply.contentType = "text/plain";
                    reply.body = "not found";
                }
            }
            if (handler)
                reply = handler(request);
            else if (request.path == "/ws/webservice.php" && (certificate.empty() || !trusted))
            {
                reply = Reply();
                reply.status = certificate.empty() ? 496 : 495;
                reply.contentType = "text/html";
                reply.body = "client certificate refused";
            }
            // Checked after the handler, whose reply can ask for a drop too.
            if (reply.drop)
            {
                SSL_free(ssl);
                std::lock_guard<std::mutex> guard(mutex_);
                openSockets_.erase(std::remove(openSockets_.begin(), openSockets_.end(), socket),
                                   openSockets_.end());
                ::close(socket);
                return;
            }
            std::string head =
                "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
            if (!reply.contentType.empty())
                head += "Content-Type: " + reply.contentType + "\r\n";
            head += reply.headers;
            // A 100-byte body with cutBytes 20 announces 120, so the client waits for bytes that
            // do not come.
            if (!reply.unannounced)
                head += "Content-Length: " + std::to_string(reply.body.size() + reply.cutBytes) + "\r\n";
            head += "Connection: close\r\n\r\n";
            if (WriteAll(ssl, head))
            {
                if (reply.stall)
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    // The wait gives up mutex_, so other connections are served meanwhile. The
                    // headers are already with the client.
                    released_.wait(lock, [this] { return stallsReleased_ || stop_; });
                }
                if (request.method != "HEAD")
                    WriteAll(ssl, reply.body);
                // A cut reply also ends without TLS's closing alert, like a broken connection.
                if (reply.cutBytes == 0)
                    SSL_shutdown(ssl);
            }
        }
    }
    SSL_free(ssl);
    {
        // Removed from the list before the close: the kernel may reuse the number at once, and the
        // destructor would then shut down a stranger's socket.
        std::lock_guard<std::mutex> guard(mutex_);
        openSockets_.erase(std::remove(openSockets_.begin(), openSockets_.end(), socket), openSockets_.end());
    }
    ::close(socket);
}

} // namespace tbmtest
