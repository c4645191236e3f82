// The loopback update and storage server of the antivirus update's tests.
#include "UpdateTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace tbmtest
{

namespace
{

// Runs an HTTPS server on the loopback address that serves update lists, signature files, storage
// logins and updater programs, and spoils chosen replies on request. One thread accepts
// connections and gives each its own worker, which reads a request, has Route build the reply,
// applies a matching fault, logs the request and sends the result. Tests change the content and
// read the records from their own threads, so that state is guarded by one mutex. The builders at
// the top make the file sets that SetFiles publishes.
const char* const kHarmlessHashed = "This harmless text is listed by its hash in the test signatures.\n";
const char* const kBodyMarker = "TBM-TEST-BODY-MARKER-5f3a91c2";
const char* const kPushPrefix = "/online.php/filepush/get/";

// Writes two lower-case digits a byte, high half first: 0x2f gives "2f". The unsigned loop
// variable keeps bytes from 0x80 up from indexing below the table.
std::string Hex(const std::string& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : data)
    {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Finds a header whatever its case and answers its value as sent, or an empty string when it is
// missing. The line break in the search keeps the name from matching inside another header's
// value.
std::string HeaderValue(const std::string& headers, const std::string& name)
{
    const std::string lower = Lower(headers);
    const std::size_t at = lower.find("\r\n" + Lower(name) + ":");
    if (at == std::string::npos)
        return std::string();
    // The 3 covers CR, LF and the colon: in "\r\nHost: a" the match is at 0, begin is 7, and
    // skipping the space makes it 8.
    std::size_t begin = at + 3 + name.size();
    while (begin < headers.size() && headers[begin] == ' ')
        ++begin;
    return headers.substr(begin, headers.find("\r\n", begin) - begin);
}

bool WriteAll(SSL* ssl, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size)
    {
        // SSL_write takes an int, so large data goes in pieces of at most 1 MiB.
        const int n =
            SSL_write(ssl, data + done, static_cast<int>(std::min<std::size_t>(size - done, 1 << 20)));
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// SetRoute accepts any status, so codes without a phrase here get a neutral word.
const char* Reason(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// "Plugins%7Cmain.hdb.upd" -> "Plugins/main.hdb".
std::string FileName(const std::string& last)
{
    std::string name = last;
    // A name that is nothing but ".upd" is kept whole, since cutting it would leave an empty name.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".upd") == 0)
        name.resize(name.size() - 4);
    for (std::size_t at; (at = name.find("%7C")) != std::string::npos;)
        name.replace(at, 3, "/");
    return name;
}

} // namespace

std::string Md5Hex(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
    return Hex(std::string(reinterpret_cast<char*>(digest), size));
}

// Builds a set that can be made again exactly from the same arguments. With id 7 and one changed
// file, extra0 is seeded "7-0" and extra1 just "1", so a set with id 8 differs in extra0 and
// versions.id alone.
UpdateFileSet SignatureSet(int id, int files, int changed, std::size_t padding)
{
    UpdateFileSet set;
    const std::string hashed = kHarmlessHashed;
    set["Plugins/main.hdb"] = Md5Hex(hashed) + ":" + std::to_string(hashed.size()) + ":Tbm.Test.Hash\n";
    set["Plugins/main.ndb"] = "Tbm.Test.Body:0:*:" + Hex(kBodyMarker) + "\n";
    for (int i = 0; i < files; ++i)
    {
        // The first `changed` files carry the set's id, the others do not change between sets.
        const std::string seed =
            i < changed ? std::to_string(id) + "-" + std::to_string(i) : std::to_string(i);
        std::string body = "Tbm.Test.Extra" + std::to_string(i) + ":0:*:" + Hex("TBM-EXTRA-" + seed) + "\n";
        // Adds whole lines until the padding size is reached, so a file may end slightly above it;
        // a padding of 0 adds none.
        for (std::size_t line = 0; body.size() < padding; ++line)
            body += "Tbm.Test.Pad" + std::to_string(i) + "x" + std::to_string(line) +
                    ":0:*:" + Hex("TBM-PAD-" + seed + "-" + std::to_string(line)) + "\n";
        set["Plugins/extra" + std::to_string(i) + ".ndb"] = body;
    }
    // The day stays a single digit from 1 to 9, which keeps the date well formed: id 8 gives 09,
    // id 9 gives 01.
    set["versions.id"] = "<versions>\n<id value=\"" + std::to_string(id) + "\"/>\n<time value=\"" +
                         std::to_string(1700000000 + id) + "\">2026-12-0" + std::to_string(id % 9 + 1) +
                         " 10:00:00</time>\n<md5 value=\"" + Md5Hex(std::to_string(id)) +
                         "\"/>\n</versions>\n";
    return set;
}

// An ordinary set plus one file whose signature body is not hexadecimal, so just that file sets it
// apart from SignatureSet of the same id.
UpdateFileSet RefusedSet(int id)
{
    UpdateFileSet set = SignatureSet(id);
    set["Plugins/broken.ndb"] = "Tbm.Test.Broken:0:*:not-hex-at-all\n";
    return set;
}

// Throws when the certificate, key or listening socket cannot be used. SIGPIPE is ignored for the
// whole process, because writing to a connection the client has closed would otherwise end the
// test program.
UpdateTestServer::UpdateTestServer(const std::string& certFile, const std::string& keyFile)
{
    ::signal(SIGPIPE, SIG_IGN);
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_ || SSL_CTX_use_certificate_file(context_, certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("server certificate not usable");
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at zero, so the system picks a free one and servers in parallel test runs
    // do not collide.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0)
        throw std::runtime_error("cannot listen on loopback");
    // Reads back the port the system picked; BaseUrl needs it.
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, since the thread uses the context and the listener at once.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

// Stops the threads before freeing what they use: first the stalled workers and the acceptor, then
// the open connections, then the workers, and the TLS context at the end.
UpdateTestServer::~UpdateTestServer()
{
    stop_ = true;
    // A worker held by a stall fault would never finish, and the join below would hang.
    ReleaseStalls();
    ::shutdown(listener_, SHUT_RDWR);
    // Once the acceptor has ended, no socket or worker can be added, so the loops below see
    // complete lists.
    acceptor_.join();
    {
        // Shutting the sockets down wakes workers blocked in a read. The lock must be gone before
        // the joins, because each worker takes it to remove its socket.
        std::lock_guard<std::mutex> guard(mutex_);
        for (int socket : openSockets_)
            ::shutdown(socket, SHUT_RDWR);
    }
    for (std::thread& worker : workers_)
        worker.join();
    ::close(listener_);
    SSL_CTX_free(context_);
}

std::string UpdateTestServer::BaseUrl() const
{
    return "https://127.0.0.1:" + std::to_string(port_);
}

// Replaces the whole set. Files and hashes change under one lock, so a list never pairs new
// content with old hashes.
void UpdateTestServer::SetFiles(const UpdateFileSet& files)
{
    // The list's hashes are made here, before a client asks for the list.
    std::map<std::string, std::string> hashes;
    for (const auto& [name, content] : files)
        hashes[name] = Md5Hex(content);
    std::lock_guard<std::mutex> guard(mutex_);
    files_ = files;
    hashes_ = std::move(hashes);
}

// The path is what follows the push prefix in the request, without the query part.
void UpdateTestServer::SetPushedFile(const std::string& path, const std::string& content)
{
    std::lock_guard<std::mutex> guard(mutex_);
    pushed_[path] = content;
}

// Until this is called, both upgrade paths answer 404.
void UpdateTestServer::SetUpdater(const std::string& program, const std::string& signature)
{
    std::lock_guard<std::mutex> guard(mutex_);
    updater_ = program;
    updaterSignature_ = signature;
    hasUpdater_ = true;
}

void UpdateTestServer::SetStorage(Storage storage)
{
    std::lock_guard<std::mutex> guard(mutex_);
    storage_ = storage;
}

// The fault hits paths that contain pathPart, or file names in the list for WrongHash. A positive
// count is the number of hits before it lapses; zero or less keeps it until LiftFaults.
void UpdateTestServer::SetFault(const std::string& pathPart, Fault fault, int count)
{
    std::lock_guard<std::mutex> guard(mutex_);
    faults_.push_back({pathPart, fault, count});
}

// Affects requests still to come; a reply that is already stalled waits on for ReleaseStalls.
void UpdateTestServer::LiftFaults()
{
    std::lock_guard<std::mutex> guard(mutex_);
    faults_.clear();
}

// Sets a lasting flag rather than just waking the waiters, so a worker that reaches its stall
// later passes straight through.
void UpdateTestServer::ReleaseStalls()
{
    std::lock_guard<std::mutex> guard(mutex_);
    stallsReleased_ = true;
    released_.notify_all();
}

// Takes the address in dotted form, as the accept loop compares text. Connections already open are
// not touched.
void UpdateTestServer::RefusePeer(const std::string& address)
{
    std::lock_guard<std::mutex> guard(mutex_);
    refused_.push_back(address);
}

// Holds one entry for each accepted connection, repeats and refused peers included.
std::vector<std::string> UpdateTestServer::Peers() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return peers_;
}

std::vector<UpdateTestServer::Logged> UpdateTestServer::Log() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return log_;
}

// Clears the requests, fetched files and peers together; files, routes and faults stay as set.
void UpdateTestServer::ClearLog()
{
    std::lock_guard<std::mutex> guard(mutex_);
    log_.clear();
    fetched_.clear();
    peers_.clear();
}

// Lists what was answered with status 200 and not spoiled by a fault. An entry is made before its
// body is sent, so it does not prove that the client received it.
std::vector<std::string> UpdateTestServer::FetchedFiles() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return fetched_;
}

void UpdateTestServer::AcceptLoop()
{
    while (!stop_)
    {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int socket = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        // The destructor's shutdown of the listener makes accept fail, which ends the loop; other
        // failures are tried again.
        if (socket < 0)
        {
            if (stop_)
                return;
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        // Held to the end of the pass, so the socket and its worker are registered before the
        // worker can take the lock to remove the socket.
        std::lock_guard<std::mutex> guard(mutex_);
        peers_.push_back(text);
        // Closed before the TLS handshake, so a refused client gets no HTTP reply at all.
        if (std::find(refused_.begin(), refused_.end(), text) != refused_.end())
        {
            ::close(socket);
            continue;
        }
        // The head and a small body go out as two writes: without this the
        // body waits for the client's delayed acknowledgement of the head.
        const int noDelay = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        openSockets_.push_back(socket);
        workers_.emplace_back([this, socket] { Serve(socket); });
    }
}

// Reads one whole request. Bytes beyond it stay in pending for the next call, so requests sent
// back to back are not lost. Answers false when the connection ends before the request is
// complete.
bool UpdateTestServer::ReadRequest(SSL* ssl, std::string& pending, Request& request)
{
    char buffer[16384];
    std::size_t headerEnd;
    while ((headerEnd = pending.find("\r\n\r\n")) == std::string::npos)
    {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    request.headers = pending.substr(0, headerEnd + 4);
    const std::size_t space = request.headers.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the method "GET" and a path of
    // 6 - 3 - 1 = 2 characters, "/a".
    const std::size_t space2 = request.headers.find(' ', space + 1);
    request.method = request.headers.substr(0, space);
    request.path = request.headers.substr(space + 1, space2 - space - 1);
    // Without the header the text is empty and converts to 0, so no body is waited for.
    const std::size_t length =
        std::strtoul(HeaderValue(request.headers, "Content-Length").c_str(), nullptr, 10);
    pending.erase(0, headerEnd + 4);
    while (pending.size() < length)
    {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    request.body = pending.substr(0, length);
    pending.erase(0, length);
    return true;
}

// Finds the first fault that fits the path and uses up one of its hits. The caller must hold the
// mutex.
bool UpdateTestServer::TakeFault(const std::string& path, Fault& fault)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it)
    {
        // WrongHash alters the list's text and is spent in ListText, so it must not be used up by
        // a request here.
        if (it->fault == Fault::WrongHash || path.find(it->pathPart) == std::string::npos)
            continue;
        fault = it->fault;
        // With a count of 2 the first hit leaves 1 and the second removes the entry. The fault was
        // copied out above because erasing ends the iterator.
        if (it->remaining > 0 && --it->remaining == 0)
            faults_.erase(it);
        return true;
    }
    return false;
}

// Builds the list from the current files and spends WrongHash faults as it goes, one hit for each
// file name that matches.
std::string UpdateTestServer::ListText()
{
    // Called under the mutex.
    std::vector<std::string> lines;
    for (const auto& [name, content] : files_)
    {
        std::string hash = hashes_[name];
        for (auto it = faults_.begin(); it != faults_.end(); ++it)
        {
            if (it->fault != Fault::WrongHash || name.find(it->pathPart) == std::string::npos)
                continue;
            // Still a well-formed digest, but not that of the content served, so a client finds
            // out only by comparing.
            hash = Md5Hex(content + "wrong");
            if (it->remaining > 0 && --it->remaining == 0)
                faults_.erase(it);
            // The loop must end here, as the iterator may just have been erased; one fault a file
            // is enough.
            break;
        }
        lines.push_back(name + " " + hash);
    }
    // Two files give a first line of "2", a title, "2 files" and then two lines of name and hash.
    return std::to_string(lines.size()) + "\r\nTBM test update list\r\n" + std::to_string(files_.size()) +
           " files\r\n" +
           [&]
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        return text;
    }();
}

// A second call with the same method and prefix replaces the answer in place, so the route keeps
// its turn in the search order.
void UpdateTestServer::SetRoute(const std::string& method, const std::string& pathPrefix, int status,
                                const std::string& body)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (FixedRoute& route : routes_)
        if (route.method == method && route.prefix == pathPrefix)
        {
            route.status = status;
            route.body = body;
            return;
        }
    routes_.push_back({method, pathPrefix, body, status});
}

// Chooses the reply under the mutex and names in fetched what was served. Fixed routes come first
// and can override the built-in paths.
UpdateTestServer::Reply UpdateTestServer::Route(const Request& request, std::string& fetched)
{
    std::lock_guard<std::mutex> guard(mutex_);
    Reply reply;
    const std::string& path = request.path;
    // The first route whose prefix fits wins, so a narrow prefix has to be set before a wider one
    // that covers it.
    for (const FixedRoute& route : routes_)
        if (route.method == request.method && path.rfind(route.prefix, 0) == 0)
        {
            reply.status = route.status;
            reply.body = route.body;
            fetched = path;
            return reply;
        }
    const std::string last = path.substr(path.rfind('/') + 1);
    // Looks for the name as given and then under Plugins/, so "main.hdb" also finds
    // "Plugins/main.hdb". The full name is what gets recorded.
    auto file = [&](const std::string& name)
    {
        auto found = files_.find(name);
        if (found == files_.end())
            found = files_.find("Plugins/" + name);
        if (found == files_.end())
        {
            reply.status = 404;
            reply.body = "no such file";
            return;
        }
        reply.body = found->second;
        fetched = found->first;
    };
    if (path.find("/online.php/antiv/update/") != std::string::npos && request.method == "POST")
    {
        reply.headers = "Content-Type: text/plain\r\n";
        // The leading "0" line is the list's status, which the ListStatus1 fault turns into "1".
        reply.body = "0\r\n" + ListText();
    }
    else if (path.find("/online.php/antiv/file/") != std::string::npos && request.method == "GET")
        file(FileName(last));
    else if (path == "/v1.0")
    {
        switch (storage_)
        {
        case Storage::Down:
            reply.close = true;
            // Status 0 means no reply: Serve closes the connection without sending a byte.
            reply.status = 0;
            break;
        case Storage::Ok:
            reply.status = 204;
            reply.headers =
                "X-Storage-Url: " + BaseUrl() + "/v1/AUTH_tbm\r\nX-Auth-Token: " + kToken + "\r\n";
            break;
        case Storage::Unauthorized:
            reply.status = 401;
            break;
        case Storage::CdnOnly:
            // The login fails but still names the CDN address. From there /cdnmanage/av gives the
            // download base, and the files under it need no token.
            reply.status = 500;
            reply.headers =
                "X-CDN-Management-Url: " + BaseUrl() + "/cdnmanage\r\nX-Auth-Token: " + kToken + "\r\n";
            break;
        }
    }
    else if (path == "/cdnmanage/av" && request.method == "HEAD")
        reply.headers = "X-Cdn-Uri: " + BaseUrl() + "/cdn/av\r\n";
    else if (path.rfind("/v1/AUTH_tbm/av/", 0) == 0 && request.method == "GET")
    {
        // The token must be the one the login handed out.
        if (HeaderValue(request.headers, "X-Auth-Token") != kToken)
        {
            reply.status = 401;
            reply.body = "token required";
        }
        else
            file(FileName(last));
    }
    else if (path.rfind("/cdn/av/", 0) == 0 && request.method == "GET")
        file(FileName(last));
    else if (path.rfind(kPushPrefix, 0) == 0 && request.method == "GET")
    {
        // Without a "?" the length comes out far too large, and substr then simply stops at the
        // end of the path.
        const std::string name =
            path.substr(std::strlen(kPushPrefix), path.find('?') - std::strlen(kPushPrefix));
        const auto found = pushed_.find(name);
        if (found == pushed_.end())
        {
            reply.status = 404;
            reply.body = "no such push";
        }
        else
            reply.body = found->second;
    }
    else if ((path == "/upgrade/TbmUpdater" || path == "/upgrade/TbmUpdater.sig") &&
             request.method == "GET" && hasUpdater_)
        reply.body = path == "/upgrade/TbmUpdater" ? updater_ : updaterSignature_;
    else
    {
        reply.status = 404;
        reply.body = "not found";
    }
    // A fixed route may have set fetched and still answer with an error, which must not count as a
    // fetch.
    if (reply.status != 200)
        fetched.clear();
    return reply;
}

// Call it without the mutex, which it takes itself. The counter covers the whole time a worker is
// held.
void UpdateTestServer::WaitForRelease()
{
    ++stalled_;
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is checked before sleeping, so a release that came earlier is not missed.
    released_.wait(lock, [this] { return stallsReleased_ || stop_; });
    --stalled_;
}

bool UpdateTestServer::SendBody(SSL* ssl, const std::string& data)
{
    // Read once, so a changed rate applies from the next call on; 0 sends at full speed.
    const std::size_t rate = throttle_;
    if (rate == 0)
        return WriteAll(ssl, data.data(), data.size());
    // Slices of a tenth of the rate, a tenth of a second apart.
    const std::size_t slice = std::max<std::size_t>(rate / 10, 1);
    // At a rate of 50000 a slice is 5000 bytes, so 12000 bytes go as 5000, 5000 and 2000 in about
    // 0.3 seconds. Checking stop_ at each slice keeps a slow body from delaying the destructor.
    for (std::size_t done = 0; done < data.size(); done += slice)
    {
        if (stop_ || !WriteAll(ssl, data.data() + done, std::min(slice, data.size() - done)))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Serves one connection from handshake to close on its own thread. A failed handshake goes
// straight to the cleanup.
void UpdateTestServer::Serve(int socket)
{
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, socket);
    if (SSL_accept(ssl) == 1)
    {
        std::string pending;
        Request request;
        // Requests on one connection until the peer or a fault closes it.
        while (!stop_ && ReadRequest(ssl, pending, request))
        {
            std::string fetched;
            Reply reply = Route(request, fetched);
            Fault fault{};
            bool faulty = false;
            {
                // Route has let go of the mutex by now; it is not recursive, so the two steps lock
                // it in turn.
                std::lock_guard<std::mutex> guard(mutex_);
                faulty = TakeFault(request.path, fault);
            }
            std::string body = reply.body;
            // Kept apart from the body's real size so that a fault can announce a length it does
            // not send.
            std::size_t announced = body.size();
            bool close = reply.close;
            bool stallAfterHead = false, stallInBody = false;
            if (faulty)
            {
                fetched.clear();
                switch (fault)
                {
                case Fault::CutBody:
                    // A body of 100 bytes goes out as 50 with a length of 50: a complete reply in
                    // HTTP terms, wrong only in content.
                    body.resize(body.size() / 2);
                    announced = body.size();
                    break;
                case Fault::DropInsideLength:
                    // The announced length stays at 100 while 50 bytes are sent, so the client
                    // sees the connection end too early.
                    body.resize(body.size() / 2);
                    close = true;
                    break;
                case Fault::HugeLength:
                    // Announces 1 GiB more than is sent, then closes after the real body.
                    announced = body.size() + (std::size_t(1) << 30);
                    close = true;
                    break;
                case Fault::StallBeforeBody:
                    stallAfterHead = true;
                    break;
                case Fault::StallInsideBody:
                    stallInBody = true;
                    break;
                case Fault::Status404:
                case Fault::Status500:
                case Fault::Status503:
                    reply.status = fault == Fault::Status404 ? 404 : fault == Fault::Status500 ? 500 : 503;
                    // Drops headers of the good reply, such as a storage address or token, which
                    // would contradict the error.
                    reply.headers.clear();
                    body = "fault";
                    announced = body.size();
                    break;
                case Fault::EmptyReply:
                    reply.status = 0;
                    close = true;
                    break;
                case Fault::ListStatus1:
                    body = "1\r\n" + body.substr(body.find("\r\n") + 2);
                    announced = body.size();
                    break;
                case Fault::ListCut:
                {
                    // Starting 3 from the end skips the final line break. In "a\r\nb\r\n" the
                    // search starts at 3 and finds 1, so "a\r\n" is left: the last line is gone
                    // while the counts at the top still include it.
                    const std::size_t end = body.rfind("\r\n", body.size() - 3);
                    body.resize(end + 2);
                    announced = body.size();
                    break;
                }
                // Already applied in ListText; TakeFault does not hand it out.
                case Fault::WrongHash:
                    break;
                }
            }
            {
                std::lock_guard<std::mutex> guard(mutex_);
                // Logged before anything is sent, so a test that has its answer also finds the
                // request in the log.
                log_.push_back({request.method, request.path, request.headers,
                                request.method == "HEAD" || reply.status == 0 ? 0 : body.size()});
                if (!fetched.empty())
                    fetched_.push_back(fetched);
            }
            if (reply.status == 0)
                break;
            std::string head =
                "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
            head += reply.headers;
            // A 204 reply has no body, so it announces no length.
            if (reply.status != 204)
                head += "Content-Length: " + std::to_string(announced) + "\r\n";
            head += close ? "Connection: close\r\n\r\n" : "\r\n";
            if (!WriteAll(ssl, head.data(), head.size()))
                break;
            if (stallAfterHead)
                WaitForRelease();
            // A HEAD reply announces the length but must not send the body, or the client would
            // read it as the start of the next reply.
            if (request.method != "HEAD" && reply.status != 204)
            {
                if (stallInBody)
                {
                    // Sends the first half, waits, then sends the rest: 5 bytes split into 2 and
                    // 3.
                    if (!SendBody(ssl, body.substr(0, body.size() / 2)))
                        break;
                    WaitForRelease();
                    if (!SendBody(ssl, body.substr(body.size() / 2)))
                        break;
                }
                else if (!SendBody(ssl, body))
                    break;
            }
            if (close)
                break;
        }
    }
    SSL_free(ssl);
    {
        // Removed before the close: afterwards the system may give the same number to a new
        // connection, and the destructor could shut down the wrong one.
        std::lock_guard<std::mutex> guard(mutex_);
        openSockets_.erase(std::remove(openSockets_.begin(), openSockets_.end(), socket), openSockets_.end());
    }
    ::close(socket);
}

} // namespace tbmtest
