// The scriptable management server of the tests and of the management_server
// program.
#include "ManagementServer.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <stdexcept>

namespace tbmtest
{

namespace
{
// One pass from left to right, so the result of a replacement is never scanned again: "&amp;lt;"
// gives "&lt;" and not "<". An ampersand that starts none of the five entities is copied as it
// stands, which also means numeric references stay undecoded.
std::string Unescape(const std::string& text)
{
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size();)
    {
        bool replaced = false;
        if (text[i] == '&')
            for (const auto& entity : kEntities)
                if (text.compare(i, std::strlen(entity.first), entity.first) == 0)
                {
                    out += entity.second;
                    i += std::strlen(entity.first);
                    replaced = true;
                    break;
                }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

// A small reader of the request bodies the client writes: elements with or
// without a prefix, text, no attributes on the "m:" elements.
struct Node
{
    std::string name; // without the prefix
    std::string text;
    std::vector<Node> children;
};

// Recursive descent over one element. pos must stand on its "<" and on success is left just behind
// its end tag, which is how the parent's loop carries on with the next sibling. On false, pos and
// node may be half filled and should not be used.
bool ParseNode(const std::string& xml, std::size_t& pos, Node& node)
{
    if (pos >= xml.size() || xml[pos] != '<')
        return false;
    const std::size_t close = xml.find('>', pos);
    if (close == std::string::npos)
        return false;
    std::string tag = xml.substr(pos + 1, close - pos - 1);
    const bool selfClosing = !tag.empty() && tag.back() == '/';
    if (selfClosing)
        tag.pop_back();
    // Cutting at the first space drops attributes; without a space find gives npos and the whole
    // tag is kept.
    const std::string qualified = tag.substr(0, tag.find(' '));
    const std::size_t colon = qualified.find(':');
    node.name = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
    pos = close + 1;
    if (selfClosing)
        return true;
    // The end tag is matched with its prefix although node.name has lost it, so an element opened
    // as "m:Ping" must also be closed as "m:Ping".
    const std::string end = "</" + qualified + ">";
    for (;;)
    {
        if (pos >= xml.size())
            return false;
        // This test has to come before the one for "<": an end tag also starts with "<" and would
        // otherwise be parsed as a child. Near the end of the text compare looks at a shorter
        // piece, which cannot be equal.
        if (xml.compare(pos, end.size(), end) == 0)
        {
            pos += end.size();
            return true;
        }
        if (xml[pos] == '<')
        {
            Node child;
            if (!ParseNode(xml, pos, child))
                return false;
            node.children.push_back(std::move(child));
        }
        else
        {
            const std::size_t next = xml.find('<', pos);
            if (next == std::string::npos)
                return false;
            // Entities are decoded after the text is cut at the next "<", so an escaped "<" in a
            // value is not taken for a tag. Runs of text between children are joined, and white
            // space is kept.
            node.text += Unescape(xml.substr(pos, next - pos));
            pos = next;
        }
    }
}

// The method element inside the envelope's body.
bool ParseMethod(const std::string& body, Node& method)
{
    const std::size_t bodyTag = body.find(":Body>");
    if (bodyTag == std::string::npos)
        return false;
    // Skips the six characters of ":Body>", the first match being the opening tag. The method
    // element must follow at once, since ParseNode refuses anything but "<" at pos.
    std::size_t pos = bodyTag + 6;
    return ParseNode(body, pos, method);
}

std::string Base64(const std::string& bytes)
{
    if (bytes.empty())
        return std::string();
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends. Five bytes need 4 * 2 + 1 = 9; the resize below then drops the NUL
    // and leaves 8.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string BioText(BIO* bio)
{
    char* data = nullptr;
    // data points into the buffer the BIO owns, so the string is copied from it here and callers
    // may free the BIO afterwards.
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

TlsTestServer::Reply SoapReply(const std::string& body)
{
    TlsTestServer::Reply reply;
    reply.contentType = "application/soap+xml; charset=utf-8";
    reply.body = body;
    return reply;
}

TlsTestServer::Reply TextReply(int status, const std::string& text)
{
    TlsTestServer::Reply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    reply.body = text;
    return reply;
}
} // namespace

// The first parameter of that name wins. A missing one and an empty one both give an empty string;
// HasParam tells them apart.
std::string ManagementServer::Call::Param(const std::string& name) const
{
    for (const auto& parameter : parameters)
        if (parameter.first == name)
            return parameter.second;
    return std::string();
}

bool ManagementServer::Call::HasParam(const std::string& name) const
{
    for (const auto& parameter : parameters)
        if (parameter.first == name)
            return true;
    return false;
}

ManagementServer::ManagementServer(const std::string& serverCert, const std::string& serverKey,
                                   const std::string& caCert, const std::string& caKey)
{
    FILE* file = std::fopen(caCert.c_str(), "r");
    if (file)
    {
        caCert_ = PEM_read_X509(file, nullptr, nullptr, nullptr);
        std::fclose(file);
    }
    file = std::fopen(caKey.c_str(), "r");
    if (file)
    {
        caKey_ = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
        std::fclose(file);
    }
    // One check covers a file that could not be opened and one that held no readable PEM. It runs
    // before the TLS server is created, so no request can arrive without a CA to sign with.
    if (!caCert_ || !caKey_)
        throw std::runtime_error("the test CA cannot be read");
    tls_ = std::make_unique<TlsTestServer>(serverCert, serverKey, caCert);
    // The handler keeps a plain this pointer, so the object must stay at its address for as long
    // as tls_ lives.
    tls_->SetHandler([this](const TlsTestServer::Request& request) { return Handle(request); });
}

ManagementServer::~ManagementServer()
{
    // The server goes first because its handler reaches caCert_ and caKey_ through MintPkcs12;
    // freeing those earlier would leave it with dangling pointers.
    tls_.reset();
    X509_free(caCert_);
    EVP_PKEY_free(caKey_);
}

std::string ManagementServer::Address() const
{
    return "127.0.0.1:" + std::to_string(Port());
}

// Makes a client certificate that Secure accepts without any Register call. lastPassword_,
// lastBytes_ and the registration count stay as they were.
std::string ManagementServer::Issue(const std::string& commonName, const std::string& password)
{
    std::string fingerprint;
    // Minted before the guard is taken, as MintPkcs12 locks mutex_ itself and a std::mutex must
    // not be locked twice by one thread.
    std::string bytes = MintPkcs12(commonName, password, fingerprint);
    std::lock_guard<std::mutex> guard(mutex_);
    known_.insert(fingerprint);
    lastFingerprint_ = fingerprint;
    return bytes;
}

// Only "1" lets a Register call succeed. With another code the reply carries just that code, and
// nothing is recorded as registered.
void ManagementServer::SetRegistrationCode(const std::string& code)
{
    std::lock_guard<std::mutex> guard(mutex_);
    registrationCode_ = code;
}

void ManagementServer::SetCertificateForm(CertificateForm form)
{
    std::lock_guard<std::mutex> guard(mutex_);
    form_ = form;
}

// An empty password means that Registration draws four random digits for each call.
void ManagementServer::SetCertificatePassword(const std::string& password)
{
    std::lock_guard<std::mutex> guard(mutex_);
    fixedPassword_ = password;
}

std::string ManagementServer::LastCertificatePassword() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return lastPassword_;
}

std::string ManagementServer::LastCertificateBytes() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return lastBytes_;
}

// Set by Issue and by each accepted Register call. It becomes empty after a registration whose
// certificate form mints nothing.
std::string ManagementServer::LastFingerprint() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return lastFingerprint_;
}

int ManagementServer::Registrations() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return registrations_;
}

void ManagementServer::SetRejectionStatus(int status)
{
    std::lock_guard<std::mutex> guard(mutex_);
    rejectionStatus_ = status;
}

// Revocation outweighs being known: Secure refuses a fingerprint that is in both sets.
void ManagementServer::Revoke(const std::string& fingerprint)
{
    std::lock_guard<std::mutex> guard(mutex_);
    revoked_.insert(fingerprint);
}

// Passing false lifts only this blanket refusal; fingerprints given to Revoke stay refused.
void ManagementServer::RevokeAll(bool revoke)
{
    std::lock_guard<std::mutex> guard(mutex_);
    revokeAll_ = revoke;
}

void ManagementServer::Enqueue(const Action& action)
{
    std::lock_guard<std::mutex> guard(mutex_);
    pending_.push_back(action);
}

std::vector<ManagementServer::Action> ManagementServer::Pending() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return std::vector<Action>(pending_.begin(), pending_.end());
}

// Entries have the form "UniqueId:ErrorCode", for example "u7:0", in order of arrival.
std::vector<std::string> ManagementServer::Acknowledged() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return acknowledged_;
}

void ManagementServer::SetEnrolmentReply(const std::string& body, int status)
{
    std::lock_guard<std::mutex> guard(mutex_);
    enrolmentReply_ = body;
    enrolmentStatus_ = status;
}

// Faults queue up for each operation and are used in the order they were added. The key is
// compared with Call::operation, so "Enroll" and "Reenroll" work too, and an empty string matches
// requests without a readable method element.
void ManagementServer::FailNext(const std::string& operation, const Fault& fault)
{
    std::lock_guard<std::mutex> guard(mutex_);
    faults_[operation].push_back(fault);
}

void ManagementServer::ClearFaults()
{
    std::lock_guard<std::mutex> guard(mutex_);
    faults_.clear();
}

// Handle copies the hook and runs it without holding mutex_, so the hook may call the public
// methods of this server.
void ManagementServer::SetHook(std::function<void(const Call&)> hook)
{
    std::lock_guard<std::mutex> guard(mutex_);
    hook_ = std::move(hook);
}

std::vector<ManagementServer::Call> ManagementServer::Journal() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return journal_;
}

std::vector<ManagementServer::Call> ManagementServer::Calls(const std::string& operation) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<Call> calls;
    for (const Call& call : journal_)
        if (call.operation == operation)
            calls.push_back(call);
    return calls;
}

// Counts the whole journal, so calls made before the wait started count as well; use ClearJournal
// first to wait for new ones. The wait releases mutex_ while it sleeps, which lets Handle append.
// On timeout the result is false unless the count has been reached by then.
bool ManagementServer::WaitForCalls(const std::string& operation, std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&]
                             {
                                 std::size_t n = 0;
                                 for (const Call& call : journal_)
                                     n += call.operation == operation;
                                 return n >= count;
                             });
}

void ManagementServer::ClearJournal()
{
    std::lock_guard<std::mutex> guard(mutex_);
    journal_.clear();
}

// The counterpart of Unescape for the same five characters. Each input character is looked at
// once, so the ampersands it writes are not escaped again.
std::string ManagementServer::Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    return out;
}

// Keys and values in items are escaped here. rawItems goes in unchanged, for values that hold
// nested elements, so its caller must escape the text parts itself.
std::string ManagementServer::Response(const std::string& method,
                                       const std::vector<std::pair<std::string, std::string>>& items,
                                       const std::string& rawItems)
{
    std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
        "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:ns1=\"urn:trmc\"><env:Body>"
        "<ns1:" +
        method + "Response><ns1:status>ok</ns1:status><ns1:items>";
    for (const auto& item : items)
        body +=
            "<item><key>" + Escape(item.first) + "</key><value>" + Escape(item.second) + "</value></item>";
    body += rawItems;
    body += "</ns1:items></ns1:" + method + "Response></env:Body></env:Envelope>";
    return body;
}

// The caller must hold mutex_. The fault is copied before its counter goes down: with times 2 the
// first call leaves 1, the second reaches 0 and removes the entry. With times 0 or less the entry
// is never used up and hides those queued behind it until ClearFaults.
bool ManagementServer::TakeFault(const std::string& operation, Fault& fault)
{
    auto found = faults_.find(operation);
    if (found == faults_.end() || found->second.empty())
        return false;
    fault = found->second.front();
    if (fault.times > 0 && --found->second.front().times == 0)
        found->second.pop_front();
    return true;
}

// Each request takes the same path: work out the operation and parameters, enter it in the
// journal, wake waiters, run the hook, then answer with a scripted fault or by path. Faulted calls
// are thus in the journal but change no other state: a faulted Ping delivers no action and a
// faulted Register is not counted.
TlsTestServer::Reply ManagementServer::Handle(const TlsTestServer::Request& request)
{
    Call call;
    call.path = request.path;
    call.fingerprint = request.fingerprint;
    call.certificate = request.certificate;
    call.body = request.body;
    call.headers = request.headers;
    // rfind with position 0 can only match at the start, which makes it a prefix test.
    const bool enrolment = request.path.rfind("/app.php/device/", 0) == 0;
    if (enrolment)
        call.operation = request.path.rfind("/app.php/device/reenroll/", 0) == 0 ? "Reenroll" : "Enroll";
    else
    {
        // A body that does not parse is no error here. The operation stays empty and the path
        // still decides, which is how requests for served files get through.
        Node method;
        if (ParseMethod(request.body, method))
        {
            call.operation = method.name;
            // Two shapes of parameter are accepted. A child holding a key element gives the pair
            // (key, value), with an empty value if none is sent; another child gives its own name
            // and text, so a UniqueId element with text "u7" becomes ("UniqueId", "u7").
            for (const Node& child : method.children)
            {
                std::string key, value;
                bool pair = false;
                for (const Node& part : child.children)
                {
                    if (part.name == "key")
                        key = part.text, pair = true;
                    else if (part.name == "value")
                        value = part.text;
                }
                if (pair)
                    call.parameters.emplace_back(key, value);
                else
                    call.parameters.emplace_back(child.name, child.text);
            }
        }
    }

    Fault fault;
    bool faulty = false;
    std::function<void(const Call&)> hook;
    {
        // Journal entry and fault are handled under one lock, so two requests at once cannot both
        // take a fault meant for one.
        std::lock_guard<std::mutex> guard(mutex_);
        journal_.push_back(call);
        faulty = TakeFault(call.operation, fault);
        hook = hook_;
    }
    // Waiters wake before the request is answered. A test that returns from WaitForCalls may
    // therefore not yet see its effects, such as a new entry in Acknowledged.
    arrived_.notify_all();
    // Runs before the reply is built, so changes the hook makes to the server's state show in this
    // very reply. A fault queued by the hook only meets a later call, since this one has already
    // taken its own.
    if (hook)
        hook(call);

    if (faulty)
    {
        TlsTestServer::Reply reply;
        switch (fault.kind)
        {
        case FaultKind::SoapFault:
            reply.status = 500;
            reply.body = "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/"
                         "soap-envelope\"><env:Body><env:Fault><env:Code><env:Value>env:Receiver</env:Value>"
                         "</env:Code><env:Reason><env:Text xml:lang=\"en\">scripted fault</env:Text>"
                         "</env:Reason></env:Fault></env:Body></env:Envelope>";
            return reply;
        case FaultKind::Status:
            return TextReply(fault.status, "scripted status");
        case FaultKind::EmptyBody:
            return TextReply(200, "");
        case FaultKind::NotXml:
            return TextReply(200, "this is not XML");
        case FaultKind::Stall:
            // The reply is a complete, well-formed answer; only the stall flag sets it apart.
            reply = SoapReply(Response(call.operation, {}));
            reply.stall = true;
            return reply;
        case FaultKind::Close:
            reply.drop = true;
            return reply;
        }
    }
    if (enrolment)
        return Enrolment(call);
    if (request.path == kSecurePath)
        return Secure(call);
    // The constant is compared as it is and with a slash in front, so both spellings of the path
    // are served.
    if (request.path == kRegistrationPath || request.path == std::string("/") + kRegistrationPath)
        return Registration(call);
    {
        // Files are looked up last, so ServeFile cannot replace the enrolment, secure or
        // registration paths.
        std::lock_guard<std::mutex> guard(mutex_);
        const auto file = files_.find(request.path);
        if (file != files_.end())
        {
            TlsTestServer::Reply reply;
            reply.contentType = "application/octet-stream";
            reply.body = file->second;
            return reply;
        }
    }
    return TextReply(404, "not found");
}

void ManagementServer::ServeFile(const std::string& path, const std::string& body)
{
    std::lock_guard<std::mutex> guard(mutex_);
    files_[path] = body;
}

// The settings are copied under a first lock, the certificate is made without it because
// MintPkcs12 locks mutex_ itself, and a second lock records the outcome. The copied code decides
// throughout, even if SetRegistrationCode is called meanwhile.
TlsTestServer::Reply ManagementServer::Registration(const Call& call)
{
    if (call.operation == "Test")
        return SoapReply(Response("Test", {{"result", "ok"}}));
    if (call.operation != "Register")
        return TextReply(400, "unknown operation");

    std::string code, password;
    CertificateForm form;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        code = registrationCode_;
        form = form_;
        password = fixedPassword_;
        // Moves on for each Register call, refused ones included. It ends up in the certificate's
        // serial number and common name: serialno "A7" with serial_ 3 gives "A7-3".
        ++serial_;
    }
    if (password.empty())
    {
        unsigned char random[2] = {};
        RAND_bytes(random, sizeof random);
        char digits[8];
        // Two random bytes make a number up to 65535, reduced to four digits and padded with
        // zeros: bytes 1 and 2 give 258 and so "0258". With the NUL this takes five of the eight
        // characters.
        std::snprintf(digits, sizeof digits, "%04u", (random[0] << 8 | random[1]) % 10000u);
        password = digits;
    }
    std::string certificate, bytes, fingerprint;
    switch (form)
    {
    case CertificateForm::Minted:
        bytes = MintPkcs12(call.Param("serialno") + "-" + std::to_string(serial_), password, fingerprint);
        certificate = Base64(bytes);
        break;
    // Certificate, bytes and fingerprint all stay empty, yet the reply still has a certificate
    // item and the call counts as a registration.
    case CertificateForm::Empty:
        break;
    case CertificateForm::Oversized:
        // 5000 filler bytes become 6668 Base64 characters: valid encoding, but no certificate
        // inside.
        bytes.assign(5000, '\x5a');
        certificate = Base64(bytes);
        break;
    case CertificateForm::NotBase64:
        certificate = "certificate?*";
        break;
    case CertificateForm::PemText:
    {
        // Going through the PKCS#12 form keeps the fingerprint valid, as the PEM text holds the
        // very certificate that MintPkcs12 hashed.
        std::string p12 =
            MintPkcs12(call.Param("serialno") + "-" + std::to_string(serial_), password, fingerprint);
        // The same certificate and key as PEM text (the key unencrypted).
        BIO* in = BIO_new_mem_buf(p12.data(), static_cast<int>(p12.size()));
        PKCS12* pkcs12 = d2i_PKCS12_bio(in, nullptr);
        EVP_PKEY* key = nullptr;
        X509* cert = nullptr;
        // The parsed key and certificate belong to the caller, which is why they are freed
        // separately from the PKCS12 object below.
        PKCS12_parse(pkcs12, password.c_str(), &key, &cert, nullptr);
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(out, cert);
        PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
        bytes = BioText(out);
        certificate = Base64(bytes);
        BIO_free(out);
        X509_free(cert);
        EVP_PKEY_free(key);
        PKCS12_free(pkcs12);
        BIO_free(in);
        break;
    }
    }
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (code == "1")
        {
            ++registrations_;
            lastPassword_ = password;
            lastBytes_ = bytes;
            lastFingerprint_ = fingerprint;
            // Forms without a minted certificate have no fingerprint, and an empty one is kept out
            // of the known set.
            if (!fingerprint.empty())
                known_.insert(fingerprint);
        }
    }
    // A certificate may have been made by now, but it is neither sent nor known, so it would not
    // open the secure path.
    if (code != "1")
        return SoapReply(Response("Register", {{"registrationCode", code}}));
    return SoapReply(Response(
        "Register", {{"certificate", certificate}, {"password", password}, {"registrationCode", code}}));
}

// Holds mutex_ for the whole call, so delivering or acknowledging an action is atomic towards the
// setters. Nothing called from here may lock it again.
TlsTestServer::Reply ManagementServer::Secure(const Call& call)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A client needs a fingerprint that is known and not revoked, with no blanket refusal in
    // force. This comes before the operation is looked at, so a refused Ping leaves the pending
    // actions alone.
    if (call.fingerprint.empty() || !known_.count(call.fingerprint) || revoked_.count(call.fingerprint) ||
        revokeAll_)
        return TextReply(rejectionStatus_, "client certificate refused");

    if (call.operation == "Ping")
    {
        std::string actions;
        for (auto it = pending_.begin(); it != pending_.end();)
        {
            actions += "<action><id>" + std::to_string(it->id) + "</id>";
            // A bare action is sent without uid and msg; its id and parameters still go out.
            if (!it->bare)
                actions += "<uid>" + Escape(it->uniqueId) + "</uid><msg>" + Escape(it->message) + "</msg>";
            for (const std::string& parameter : it->parameters)
                actions += "<p>" + Escape(parameter) + "</p>";
            actions += "</action>";
            // An action marked once is gone as soon as it is delivered. Others are repeated in
            // every Ping until acknowledged. erase returns the next element, so the loop must not
            // advance again after it.
            it = it->once ? pending_.erase(it) : it + 1;
        }
        // Passed as a raw item because the actions are nested elements; escaping them in Response
        // would turn them into plain text. Their text parts were escaped above.
        return SoapReply(
            Response("Ping", {}, "<item><key>actions</key><value>" + actions + "</value></item>"));
    }
    if (call.operation == "Acknowledge")
    {
        const std::string id = call.Param("UniqueId");
        // Recorded even if no pending action matches, as happens for a once action that Ping has
        // already removed.
        acknowledged_.push_back(id + ":" + call.Param("ErrorCode"));
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
            if (it->uniqueId == id)
            {
                // Only the first action with this id is removed. erase invalidates the iterator,
                // so the loop has to end here.
                pending_.erase(it);
                break;
            }
        return SoapReply(Response("Acknowledge", {{"result", "ok"}}));
    }
    // These operations get a plain ok and change nothing; a test sees them through the journal.
    static const char* const kPlain[] = {
        "Test",          "RegisterComplete",   "UpdateSecParam",   "UpdateDevice",
        "UpdateDevice2", "UpdateDeviceHidden", "UpdateDeviceLogin"};
    for (const char* name : kPlain)
        if (call.operation == name)
            return SoapReply(Response(name, {{"result", "ok"}}));
    return TextReply(400, "unknown operation");
}

// Enroll and Reenroll get the same scripted reply, with no look at the client certificate.
TlsTestServer::Reply ManagementServer::Enrolment(const Call&)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return TextReply(enrolmentStatus_, enrolmentReply_);
}

// Must be called without mutex_ held, as it locks it to read serial_. The bytes are returned and
// the fingerprint is written to the last argument, replacing what it held.
std::string ManagementServer::MintPkcs12(const std::string& commonName, const std::string& password,
                                         std::string& fingerprint)
{
    EVP_PKEY* key = EVP_EC_gen("prime256v1");
    X509* cert = X509_new();
    // X.509 versions count from zero, so 2 means version 3.
    X509_set_version(cert, 2);
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), serial_);
    }
    // Valid from one hour ago until two days ahead, so a client whose clock runs a little behind
    // does not find it not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // The issuer must equal the CA's subject name, or a verifier could not link the certificate to
    // the CA.
    X509_set_issuer_name(cert, X509_get_subject_name(caCert_));
    // The signature covers all the fields set above, so this has to stay the last change to the
    // certificate.
    X509_sign(cert, caKey_, EVP_sha256());

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Hashes the signed certificate, giving 64 lower-case hex digits without separators; byte 0x3f
    // adds "3" and then "f". Secure looks up the fingerprint of the TLS request as a string, so
    // both must be written the same way.
    X509_digest(cert, EVP_sha256(), digest, &length);
    static const char kHex[] = "0123456789abcdef";
    fingerprint.clear();
    for (unsigned int i = 0; i < length; ++i)
    {
        fingerprint += kHex[digest[i] >> 4];
        fingerprint += kHex[digest[i] & 15];
    }

    // The zeros select the library's default encryption and iteration counts. No further
    // certificates are passed, so the bundle holds the client's key and certificate but not the
    // CA's.
    PKCS12* pkcs12 = PKCS12_create(password.c_str(), "drive", key, cert, nullptr, 0, 0, 0, 0, 0);
    BIO* out = BIO_new(BIO_s_mem());
    i2d_PKCS12_bio(out, pkcs12);
    std::string bytes = BioText(out);
    BIO_free(out);
    PKCS12_free(pkcs12);
    // The PKCS12 object holds encoded copies, so key and cert still belong to this function.
    X509_free(cert);
    EVP_PKEY_free(key);
    return bytes;
}

} // namespace tbmtest
