// The call layer of the SOAP service: builds a request, sends it through the
// HTTP client, and parses the reply; and the mappers that turn reply items
// into typed results.
#pragma once

#include "HtmlClient.h"
#include "SoapElement.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CSoapClient : public HtmlClient
{
public:
    static constexpr HRESULT kEmptyXml = static_cast<HRESULT>(0x80040604u);
    static constexpr HRESULT kSoapFault = static_cast<HRESULT>(0x80040605u);

    CSoapClient(const std::wstring& serverUrl, int port, int timeoutSeconds);
    ~CSoapClient() override;

    // A new empty request; the last response is dropped.
    void ResetMessage();
    SoapElement* SetMethod(const std::wstring& name, const std::wstring& text, const std::wstring& prefix);
    SoapElement* AddParameter(const std::wstring& name, const std::wstring& text, SoapElement* parent,
                              const std::wstring& prefix);
    // A parameter whose text the trace must not show.
    SoapElement* AddSecretParameter(const std::wstring& name, const std::wstring& text, SoapElement* parent,
                                    const std::wstring& prefix);
    // On success the parsed response is available to GetResults and IsFault.
    HRESULT Call(long* httpStatus);
    std::vector<SoapElement*> GetResults(const std::wstring& methodName) const;
    bool IsFault() const { return response_ && response_->IsFault(); }
    const SoapRequest& Request() const { return *request_; }

    // Deeper nesting than this is refused before TinyXML, whose parser
    // recurses once per level, sees the reply.
    static constexpr int kMaxDepth = 200;
    // Far above the largest reply the service sends (a ping of thousands of
    // actions stays below a MiB); a larger one is refused unread.
    static constexpr std::size_t kMaxReplyBytes = 8u << 20;
    // Why a reply body must not reach the parser (too large, not UTF-8,
    // markup a reply has no use for, nested too deeply), or null.
    static const wchar_t* RefusalReason(const std::string& body);
    // The reply's parse: null for a body without a root element or one refused above.
    static std::unique_ptr<SoapResponse> ParseResponse(const std::string& body);

protected:
    std::string MaskForTrace(const std::string& text) const override;

private:
    HRESULT SendSoap(std::string& contentType, std::string& reply, long* httpStatus,
                     const std::string& request);

    std::unique_ptr<SoapRequest> request_;
    std::unique_ptr<SoapResponse> response_;
    std::vector<std::string> secrets_;
};

class CSoapTypeMapper
{
public:
    virtual ~CSoapTypeMapper() = default;
};

// Items of key and value into a map of key to value.
class CSoap2Settings : public CSoapTypeMapper
{
public:
    // Items without a key or a value are skipped; an existing key keeps its first value.
    void Map(std::vector<SoapElement*>& results, std::map<std::wstring, std::wstring>& map);
};
