// Sending SOAP requests and reading their replies.
#include "CSoapClient.h"

#include "ErrorLogging.h"
#include "PropertyIndex.h"
#include "Quor.h"

#include <tinyxml.h>

namespace
{
// Element and key names whose text the trace stars.
bool IsSecretName(const std::string& name)
{
    if (name == "password" || name == "Password" || name == "certificate" || name == "Certificate" ||
        name == "OldPassword" || name == "NewPassword")
        return true;
    for (int index = 0; index < TOTAL_PROPERTIES; ++index)
        if (PropertyIndexTable::IsSecret(index))
            if (const char* secret = PropertyIndexTable::Name(index))
                if (name == secret)
                    return true;
    return false;
}

void StarUntilTag(std::string& text, std::size_t from)
{
    for (std::size_t i = from; i < text.size() && text[i] != '<'; ++i)
        text[i] = '*';
}

// The deepest nesting of elements in the text, stopping once it passes `limit`.
int NestingDepth(const std::string& text, int limit)
{
    int depth = 0, deepest = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != '<')
            continue;
        const char next = text[i + 1];
        if (next == '/')
            --depth;
        else if (next != '?' && next != '!')
        {
            const std::size_t end = text.find('>', i);
            if (end == std::string::npos || text[end - 1] != '/')
                deepest = std::max(deepest, ++depth);
        }
        if (deepest > limit)
            break;
    }
    return deepest;
}
} // namespace

CSoapClient::CSoapClient(const std::wstring& serverUrl, int port, int timeoutSeconds)
    : HtmlClient(serverUrl, port, timeoutSeconds), request_(new SoapRequest)
{
}

CSoapClient::~CSoapClient() = default;

void CSoapClient::ResetMessage()
{
    request_ = std::make_unique<SoapRequest>();
    response_.reset();
    for (std::string& secret : secrets_)
        std::fill(secret.begin(), secret.end(), '\0');
    secrets_.clear();
}

SoapElement* CSoapClient::SetMethod(const std::wstring& name, const std::wstring& text,
                                    const std::wstring& prefix)
{
    return request_->SetMethod(quor::WStringToUtf8(name), quor::WStringToUtf8(text),
                               quor::WStringToUtf8(prefix));
}

SoapElement* CSoapClient::AddParameter(const std::wstring& name, const std::wstring& text,
                                       SoapElement* parent, const std::wstring& prefix)
{
    return request_->AddParameter(quor::WStringToUtf8(name), quor::WStringToUtf8(text), parent,
                                  quor::WStringToUtf8(prefix));
}

SoapElement* CSoapClient::AddSecretParameter(const std::wstring& name, const std::wstring& text,
                                             SoapElement* parent, const std::wstring& prefix)
{
    SoapElement* element = AddParameter(name, text, parent, prefix);
    // As it goes on the wire: escaped.
    std::string escaped;
    TiXmlBase::EncodeString(element->GetText(), &escaped);
    secrets_.push_back(escaped);
    return element;
}

std::string CSoapClient::MaskForTrace(const std::string& input) const
{
    std::string text = HtmlClient::MaskForTrace(input);
    for (const std::string& secret : secrets_)
    {
        if (secret.empty())
            continue;
        for (std::size_t at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + secret.size()))
            text.replace(at, secret.size(), std::string(secret.size(), '*'));
    }
    // Secret elements (<x:password>...) and items (<key>password</key><value>...).
    for (std::size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1))
    {
        const std::size_t close = text.find('>', open);
        if (close == std::string::npos)
            break;
        std::string tag = text.substr(open + 1, close - open - 1);
        if (tag.empty() || tag[0] == '/' || tag[0] == '?' || tag.back() == '/')
            continue;
        tag = tag.substr(0, tag.find(' '));
        const std::string local = tag.substr(tag.find(':') == std::string::npos ? 0 : tag.find(':') + 1);
        if (IsSecretName(local))
            StarUntilTag(text, close + 1);
        else if (local == "key")
        {
            const std::size_t keyEnd = text.find('<', close + 1);
            if (keyEnd == std::string::npos || !IsSecretName(text.substr(close + 1, keyEnd - close - 1)))
                continue;
            const std::size_t value = text.find("value>", keyEnd + 1);
            const std::size_t nextKey = text.find("key>", keyEnd + 2 + tag.size());
            if (value != std::string::npos && (nextKey == std::string::npos || value < nextKey))
                StarUntilTag(text, value + 6);
        }
    }
    return text;
}

HRESULT CSoapClient::SendSoap(std::string& contentType, std::string& reply, long* httpStatus,
                              const std::string& request)
{
    HRESULT result = Send(contentType, reply, httpStatus, request);
    // A fault may come with an error status; it is read from the body.
    if (result == kHttpError && contentType.compare(0, 20, "application/soap+xml") == 0)
        result = S_OK;
    return result;
}

std::unique_ptr<SoapResponse> CSoapClient::ParseResponse(const std::string& body)
{
    if (NestingDepth(body, kMaxDepth) > kMaxDepth)
        return nullptr;
    TiXmlDocument document;
    document.Parse(body.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (!document.RootElement())
        return nullptr;
    return std::make_unique<SoapResponse>(document);
}

HRESULT CSoapClient::Call(long* httpStatus)
{
    response_.reset();
    const std::string request = request_->Serialize();
    if (request.empty())
        return kEmptyXml;
    std::string contentType, reply;
    const HRESULT result = SendSoap(contentType, reply, httpStatus, request);
    if (FAILED(result))
        return result;
    if (reply.empty())
        return kEmptyXml;
    response_ = ParseResponse(reply);
    if (!response_)
    {
        ErrorLogging::Write(ErrorLogging::GetInstance(), L"CSoapClient::Call - the reply is no XML document",
                            2);
        return E_FAIL;
    }
    return S_OK;
}

std::vector<SoapElement*> CSoapClient::GetResults(const std::wstring& methodName) const
{
    if (!response_)
        return {};
    return response_->GetResults(quor::WStringToUtf8(methodName));
}

void CSoap2Settings::Map(std::vector<SoapElement*>& results, std::map<std::wstring, std::wstring>& map)
{
    for (SoapElement* item : results)
    {
        std::string key, value;
        for (SoapElement* child : item->Children())
        {
            if (child->GetName() == "key")
                key = child->GetText();
            else if (child->GetName() == "value")
                value = child->GetText();
        }
        if (key.empty() || value.empty())
            continue;
        // Text the conversion cannot carry is no key or value either.
        std::wstring wideKey = quor::StringToWStringOrUtf8(key),
                     wideValue = quor::StringToWStringOrUtf8(value);
        if (!wideKey.empty() && !wideValue.empty())
            map.emplace(std::move(wideKey), std::move(wideValue));
    }
    results.clear();
}
