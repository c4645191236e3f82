// Sending SOAP requests and reading their replies.
#include "CSoapClient.h"

#include "ErrorLogging.h"
#include "PropertyIndex.h"
#include "Quor.h"

#include <tinyxml.h>

#include <cctype>

namespace
{
// Element and key names whose text the trace stars.
bool IsSecretName(const std::string& name)
{
    // Names are compared exactly, case included, which is why both spellings of a name are listed.
    // An element under another spelling is starred only if the property table below marks that
    // name secret.
    if (name == "password" || name == "Password" || name == "certificate" || name == "Certificate" ||
        name == "OldPassword" || name == "NewPassword")
        return true;
    // Name can return null for an index, so the pointer is tested before it is compared with the
    // string.
    for (int index = 0; index < TOTAL_PROPERTIES; ++index)
        if (PropertyIndexTable::IsSecret(index))
            if (const char* secret = PropertyIndexTable::Name(index))
                if (name == secret)
                    return true;
    return false;
}

// Overwrites in place and keeps the length, so positions a caller has already found in the text
// stay valid. Starting at or past the end changes nothing.
void StarUntilTag(std::string& text, std::size_t from)
{
    for (std::size_t i = from; i < text.size() && text[i] != '<'; ++i)
        text[i] = '*';
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF, no
// sequence cut short and no NUL (which would end the parser's text early).
bool IsValidUtf8(const std::string& text)
{
    // Plain char may be signed; read that way, bytes from 0x80 up would be negative and the range
    // tests below would fail.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;)
    {
        const unsigned char lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of characters
        // below 0x80. They fall through to the final else and are refused.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            // The second byte's range is narrowed for two leads: after 0xE0 a byte below 0xA0
            // would encode something under U+0800, which is overlong, and after 0xED a byte above
            // 0x9F would give a surrogate, U+D800 to U+DFFF.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            // After 0xF0 a second byte below 0x90 would be an overlong form of something under
            // U+10000; after 0xF4 one above 0x8F would pass U+10FFFF.
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        else
            return false;
        // The length test comes first and keeps the reads inside the text. With E2 82 at the very
        // end, size - i is 2 and length is 3, so the text is refused before a third byte is
        // touched.
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (std::size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
                return false;
        i += length;
    }
    return true;
}

bool IsNameStart(unsigned char c)
{
    // The parser takes every byte from 127 up for a letter.
    return std::isalpha(c) || c == '_' || c >= 127;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The end of a leading XML declaration that the parser is sure to end at its
// first ">": attributes with quoted values holding no quote, "<" or ">".
// npos when the declaration has another form.
std::size_t DeclarationEnd(const std::string& text, std::size_t at)
{
    // Skips the five characters of the "<?xml" that the caller has already matched at this
    // position.
    std::size_t i = at + 5;
    for (;;)
    {
        // Remembered to tell whether any blank came before the next attribute: if the name starts
        // right here, none did, and version="1.0"encoding="UTF-8" is refused.
        const std::size_t blanks = i;
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (text.compare(i, 2, "?>") == 0)
            return i + 1;
        const std::size_t name = i;
        while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
            ++i;
        if (name == blanks || i == name)
            return std::string::npos;
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i >= text.size() || text[i] != '=')
            return std::string::npos;
        ++i;
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            return std::string::npos;
        const char quote = text[i];
        // Stops at the first quote of either kind or angle bracket. Anything but the matching
        // quote refuses the declaration, so "it's" fails at the apostrophe even though its double
        // quotes match.
        const std::size_t close = text.find_first_of("\"'<>", i + 1);
        if (close == std::string::npos || text[close] != quote)
            return std::string::npos;
        i = close + 1;
    }
}
} // namespace

// The reply is read on the tokens the parser will see, so that no comment,
// attribute value or section can hide an element from the depth count; the
// constructs that a reply has no use for, and whose ends the parser finds by
// rules of their own, are refused instead of being followed.
const wchar_t* CSoapClient::RefusalReason(const std::string& body)
{
    // The size is tested before the passes that walk the whole body.
    if (body.size() > kMaxReplyBytes)
        return L"the reply is larger than the limit";
    if (!IsValidUtf8(body))
        return L"the reply is not valid UTF-8";
    std::size_t i = 0;
    // A byte order mark is stepped over, so that a declaration behind it is still recognised as
    // leading.
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    while (i < body.size() && IsBlank(body[i]))
        ++i;
    // A declaration is accepted here and nowhere else: a "<?" further on fails the name test in
    // the loop below. The size test guards the four reads after it.
    if (body.size() - i >= 5 && body[i] == '<' && body[i + 1] == '?' &&
        std::tolower(static_cast<unsigned char>(body[i + 2])) == 'x' &&
        std::tolower(static_cast<unsigned char>(body[i + 3])) == 'm' &&
        std::tolower(static_cast<unsigned char>(body[i + 4])) == 'l')
    {
        const std::size_t end = DeclarationEnd(body, i);
        if (end == std::string::npos)
            return L"the reply's XML declaration has an unexpected form";
        i = end + 1;
    }
    int depth = 0;
    for (i = body.find('<', i); i != std::string::npos; i = body.find('<', i))
    {
        // A "<" that is the last byte gives 0, which starts no name, so the body is refused.
        const unsigned char next = i + 1 < body.size() ? static_cast<unsigned char>(body[i + 1]) : 0;
        if (next == '/')
        {
            // An end tag holds a name and blanks only.
            const std::size_t close = body.find('>', i);
            // An end tag at depth 0 closes nothing. Names are not compared with their start tags;
            // just the depth is counted.
            if (close == std::string::npos || depth == 0)
                return L"the reply's elements are not nested";
            --depth;
            i = close + 1;
            continue;
        }
        // Comments, CDATA sections, document types and processing instructions all begin with "!"
        // or "?" and are refused here.
        if (!IsNameStart(next))
            return L"the reply holds markup other than elements and text";
        // A start tag: a ">" or "/" inside a quoted value is part of the value.
        char quote = 0, last = 0;
        // The scan keeps the last non-blank character seen outside a quoted value. For <a b="x/">
        // that is the quote, so the element counts as open; for <a b="x"/> it is the slash, so it
        // counts as empty.
        std::size_t j = i + 1;
        for (; j < body.size(); ++j)
        {
            const char c = body[j];
            if (quote)
            {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
            if (!IsBlank(c))
                last = c;
        }
        if (j >= body.size())
            return L"the reply ends inside a tag";
        // An empty element leaves the depth alone because the increment is not reached. Otherwise
        // level 200 still passes and level 201 is refused.
        if (last != '/' && ++depth > kMaxDepth)
            return L"the reply is nested too deeply";
        i = j + 1;
    }
    return nullptr;
}

CSoapClient::CSoapClient(const std::wstring& serverUrl, int port, int timeoutSeconds)
    : HtmlClient(serverUrl, port, timeoutSeconds), request_(new SoapRequest)
{
    // The same number RefusalReason tests, so the two limits must change together.
    SetReplyLimit(kMaxReplyBytes);
}

CSoapClient::~CSoapClient() = default;

// Call this before building each request. Element pointers obtained for the old request must not
// be used afterwards, and results of the old response are gone too.
void CSoapClient::ResetMessage()
{
    request_ = std::make_unique<SoapRequest>();
    response_.reset();
    // The characters are overwritten while the strings still exist; after clear they could no
    // longer be reached.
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

// The returned element can be passed as the parent of further parameters, which is how nested
// items are built.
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
    // A secret a&b travels as a&amp;b, and the trace shows the text as sent. Storing the plain
    // form would leave MaskForTrace searching for something that is not there.
    TiXmlBase::EncodeString(element->GetText(), &escaped);
    secrets_.push_back(escaped);
    return element;
}

// Works in two passes: first the exact values registered by AddSecretParameter, wherever they
// stand, then the text of elements and items with secret names. The second pass is what covers
// replies, whose secrets were never registered.
std::string CSoapClient::MaskForTrace(const std::string& input) const
{
    std::string text = HtmlClient::MaskForTrace(input);
    for (const std::string& secret : secrets_)
    {
        // An empty string is found at every position and the search would not advance, so the loop
        // below would never end.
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
        // End tags, declarations and empty elements have no text of their own to star. The empty
        // test comes first because tag[0] and back() need a character.
        if (tag.empty() || tag[0] == '/' || tag[0] == '?' || tag.back() == '/')
            continue;
        // Attributes are cut off before the prefix is. In password xsi:type="..." the first colon
        // belongs to the attribute, and cutting there first would lose the element's name.
        tag = tag.substr(0, tag.find(' '));
        const std::string local = tag.substr(tag.find(':') == std::string::npos ? 0 : tag.find(':') + 1);
        if (IsSecretName(local))
            StarUntilTag(text, close + 1);
        else if (local == "key")
        {
            const std::size_t keyEnd = text.find('<', close + 1);
            if (keyEnd == std::string::npos || !IsSecretName(text.substr(close + 1, keyEnd - close - 1)))
                continue;
            // Searching without the "<" lets the element carry a prefix, as in <m:value>.
            const std::size_t value = text.find("value>", keyEnd + 1);
            // The search starts behind the name in the key's own end tag, which would otherwise
            // match at once. For </m:key> the offset is 2 plus 5, landing on its ">". If another
            // key comes before a value, this item has none and the next item's value is not taken
            // for it.
            const std::size_t nextKey = text.find("key>", keyEnd + 2 + tag.size());
            if (value != std::string::npos && (nextKey == std::string::npos || value < nextKey))
                StarUntilTag(text, value + 6);
        }
    }
    return text;
}

// The first 20 characters of the content type are compared, so a charset after them does not
// matter. An error status with another type, such as an HTML page, keeps kHttpError, and other
// failures pass through unchanged.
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
    // Checked here as well as in Call, because this function is public and can be given a body
    // directly.
    if (RefusalReason(body))
        return nullptr;
    TiXmlDocument document;
    document.Parse(body.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (!document.RootElement())
        return nullptr;
    return std::make_unique<SoapResponse>(document);
}

// S_OK means that an envelope arrived, not that the operation worked: a SOAP fault also ends in
// S_OK, so callers must ask IsFault next.
HRESULT CSoapClient::Call(long* httpStatus)
{
    // Dropped before anything can fail, so that after an error IsFault and GetResults do not
    // answer from an earlier reply.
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
    // ParseResponse would refuse the same body but return just null; testing first gives the log a
    // reason. The log gets the size and not the text.
    if (const wchar_t* reason = RefusalReason(reply))
    {
        ErrorLogging::Log(ErrorLogging::GetInstance(), L"CSoapClient::Call - %s, %d bytes, refused", reason,
                          static_cast<long long>(reply.size()));
        return E_FAIL;
    }
    response_ = ParseResponse(reply);
    if (!response_)
    {
        ErrorLogging::Write(ErrorLogging::GetInstance(), L"CSoapClient::Call - the reply is no XML document",
                            2);
        return E_FAIL;
    }
    // A document of another shape is no answer of the service either: a
    // portal's page or a cut reply must not pass for an empty one.
    if (!response_->IsEnvelope())
    {
        ErrorLogging::Write(ErrorLogging::GetInstance(),
                            L"CSoapClient::Call - the reply is no SOAP envelope with a body", 2);
        // Without this, GetResults and IsFault would go on reading a document that was just
        // rejected.
        response_.reset();
        return E_FAIL;
    }
    return S_OK;
}

// Gives an empty list when no response is held. Use the pointers before the next Call or
// ResetMessage, which both drop the response they came from.
std::vector<SoapElement*> CSoapClient::GetResults(const std::wstring& methodName) const
{
    if (!response_)
        return {};
    return response_->GetResults(quor::WStringToUtf8(methodName));
}

// The list is emptied at the end, but the elements are not deleted. The map is not cleared first,
// so entries the caller already has win over the reply's.
void CSoap2Settings::Map(std::vector<SoapElement*>& results, std::map<std::wstring, std::wstring>& map)
{
    for (SoapElement* item : results)
    {
        // Key and value may come in either order; if an item repeats one of them, the last is
        // used.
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
