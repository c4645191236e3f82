// A scriptable management server on loopback HTTPS for tests and for driving
// the manager by hand: registration with certificates minted from the test
// CA, the secure service that judges the client certificate, pings that hand
// out queued actions until they are acknowledged, the setting reports, cloud
// enrolment, scripted faults, and a journal of every request.
#pragma once

#include "TlsTestServer.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tbmtest
{

class ManagementServer
{
public:
    static constexpr const char* kSecurePath = "/ws/webservice.php";
    static constexpr const char* kRegistrationPath = "/wsf/webservice.php";

    struct Action
    {
        int id = 0;
        std::string uniqueId;
        std::string message;
        std::vector<std::string> parameters; // after the message
        // Handed out by one ping only, acknowledged or not.
        bool once = false;
        // Only the id: an action of one parameter.
        bool bare = false;
    };

    // One request as the server understood it.
    struct Call
    {
        std::string path;
        std::string operation; // the SOAP method, "Enroll"/"Reenroll", or empty
        // Method parameters in order; an item of key and value gives (key, value).
        std::vector<std::pair<std::string, std::string>> parameters;
        std::string fingerprint; // of the client certificate; empty without one
        std::string certificate; // its subject CN
        std::string body;
        std::string headers;

        // The first parameter of that name; empty when absent.
        std::string Param(const std::string& name) const;
        bool HasParam(const std::string& name) const;
    };

    enum class FaultKind
    {
        SoapFault, // 500 with a SOAP fault, application/soap+xml
        Status,    // the given status with a short text body
        EmptyBody, // 200 without a body
        NotXml,    // 200 with text that is no XML
        Stall,     // headers, then nothing until the server stops or ReleaseStalls
        Close,     // the connection closed without a reply
    };

    struct Fault
    {
        FaultKind kind = FaultKind::SoapFault;
        int status = 500;
        int times = 1; // -1: until cleared
    };

    // What Register hands out.
    enum class CertificateForm
    {
        Minted,    // a fresh PKCS#12 from the test CA
        Empty,     // an empty certificate text
        Oversized, // Base64 of more than 4,096 bytes
        NotBase64, // text outside the Base64 alphabet
        PemText,   // certificate and key as PEM text, encoded in Base64
    };

    // caCert/caKey sign the minted client certificates; the server presents
    // serverCert/serverKey.
    ManagementServer(const std::string& serverCert, const std::string& serverKey, const std::string& caCert,
                     const std::string& caKey);
    ~ManagementServer();
    ManagementServer(const ManagementServer&) = delete;
    ManagementServer& operator=(const ManagementServer&) = delete;

    int Port() const { return tls_->Port(); }
    // "127.0.0.1:<port>", the form TRMC_URL takes.
    std::string Address() const;

    // A PKCS#12 certificate of the test CA that the secure path accepts, as
    // a registration would hand it out (DER bytes).
    std::string Issue(const std::string& commonName, const std::string& password);

    // Registration.
    void SetRegistrationCode(const std::string& code);
    void SetCertificateForm(CertificateForm form);
    // Empty: a fresh password of four digits per registration.
    void SetCertificatePassword(const std::string& password);
    // What the last registration handed out.
    std::string LastCertificatePassword() const;
    std::string LastCertificateBytes() const; // the decoded certificate
    std::string LastFingerprint() const;
    int Registrations() const;

    // The secure path's judgement of client certificates: a missing, unknown
    // or revoked one gets `status` (403 unless set).
    void SetRejectionStatus(int status);
    void Revoke(const std::string& fingerprint);
    // Every certificate, minted later ones too, is refused.
    void RevokeAll(bool revoke);

    // Actions for the pings.
    void Enqueue(const Action& action);
    std::vector<Action> Pending() const;
    std::vector<std::string> Acknowledged() const; // "uniqueId:errorCode" in order

    // Files of the management and updates hosts (the live update's updater,
    // pushed archives): a request of `path` answers `body` whatever its method.
    void ServeFile(const std::string& path, const std::string& body);

    // Enrolment's reply body (default "Code accepted").
    void SetEnrolmentReply(const std::string& body, int status = 200);

    // The next requests of `operation` ("Ping", "Test", "Enroll", ...) fail so.
    void FailNext(const std::string& operation, const Fault& fault);
    void ClearFaults();
    void ReleaseStalls() { tls_->ReleaseStalls(); }

    // Runs for every request before its reply is made, on the server's thread.
    void SetHook(std::function<void(const Call&)> hook);

    std::vector<Call> Journal() const;
    std::vector<Call> Calls(const std::string& operation) const;
    // Waits (serving nothing) until `count` requests of `operation` have
    // arrived or `timeoutMs` passed. Answers whether they arrived.
    bool WaitForCalls(const std::string& operation, std::size_t count, int timeoutMs = 20000) const;
    void ClearJournal();

    // The reply shape of the management service, texts escaped.
    static std::string Response(const std::string& method,
                                const std::vector<std::pair<std::string, std::string>>& items,
                                const std::string& rawItems = std::string());
    static std::string Escape(const std::string& text);

private:
    TlsTestServer::Reply Handle(const TlsTestServer::Request& request);
    TlsTestServer::Reply Secure(const Call& call);
    TlsTestServer::Reply Registration(const Call& call);
    TlsTestServer::Reply Enrolment(const Call& call);
    bool TakeFault(const std::string& operation, Fault& fault);
    std::string MintPkcs12(const std::string& commonName, const std::string& password,
                           std::string& fingerprint);

    std::unique_ptr<TlsTestServer> tls_;
    X509* caCert_ = nullptr;
    EVP_PKEY* caKey_ = nullptr;

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Call> journal_;
    std::string registrationCode_ = "1";
    CertificateForm form_ = CertificateForm::Minted;
    std::string fixedPassword_;
    std::string lastPassword_;
    std::string lastBytes_;
    std::string lastFingerprint_;
    int registrations_ = 0;
    long serial_ = 1000;
    std::set<std::string> known_;
    std::set<std::string> revoked_;
    bool revokeAll_ = false;
    int rejectionStatus_ = 403;
    std::deque<Action> pending_;
    std::vector<std::string> acknowledged_;
    std::string enrolmentReply_ = "Code accepted";
    int enrolmentStatus_ = 200;
    std::map<std::string, std::deque<Fault>> faults_;
    std::function<void(const Call&)> hook_;
    std::map<std::string, std::string> files_;
};

} // namespace tbmtest
