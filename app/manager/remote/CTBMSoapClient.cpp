// The management server's operations.
#include "CTBMSoapClient.h"

#include "ErrorLogging.h"
#include "PropertyIndex.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

namespace
{
// The prefix argument of every method and parameter built in this file.
const wchar_t* const kPrefix = L"m";

ErrorLogging* Log()
{
    return ErrorLogging::GetInstance();
}

std::wstring Number(int value)
{
    std::wostringstream text;
    text << value;
    return text.str();
}

// Decides whether a setting goes through AddSecretParameter. The table's narrow names are widened
// one character at a time, which suits plain ASCII names. The fixed names in the base class, such
// as "password", are not consulted here.
bool IsSecretSetting(const std::wstring& name)
{
    for (int index = 0; index < TOTAL_PROPERTIES; ++index)
        if (PropertyIndexTable::IsSecret(index))
            if (const char* secret = PropertyIndexTable::Name(index))
                if (name == std::wstring(secret, secret + std::char_traits<char>::length(secret)))
                    return true;
    return false;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement is not itself searched again.
    // An empty search text would match everywhere and must not be passed.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}
} // namespace

// The XML parser has already decoded entities once, so this serves parameters that were escaped
// twice: &amp;lt; on the wire is &lt; after parsing and "<" after this.
std::string CSoap2Ping::DecodeEntities(std::string text)
{
    ReplaceAll(text, "&amp;", "&");
    ReplaceAll(text, "&lt;", "<");
    ReplaceAll(text, "&gt;", ">");
    ReplaceAll(text, "&quot;", "\"");
    ReplaceAll(text, "&apos;", "'");
    return text;
}

// Expects an item with the key "actions" whose value holds one element per action. An action's
// first child is its id and the rest are its parameters. Items with other keys are passed over.
void CSoap2Ping::Map(std::vector<SoapElement*>& results, std::vector<PingAction>& actions)
{
    // Cleared up front, so a reply without actions leaves an empty list instead of the previous
    // ping's.
    actions.clear();
    for (SoapElement* item : results)
    {
        std::string key;
        SoapElement* value = nullptr;
        for (SoapElement* child : item->Children())
        {
            if (child->GetName() == "key")
                key = child->GetText();
            else if (child->GetName() == "value")
                value = child;
        }
        if (key != "actions" || !value)
            continue;
        for (SoapElement* actionElement : value->Children())
        {
            const std::vector<SoapElement*> parts = actionElement->Children();
            if (parts.empty())
                continue;
            // atoi gives 0 for text that does not start with a number, so a missing or unreadable
            // id drops the action along with its parameters.
            const int id = std::atoi(parts[0]->GetText().c_str());
            if (id == 0)
                continue;
            PingAction action(id);
            // The id is also added as the first parameter, which keeps parameter numbers equal to
            // the element positions that IsSecretParameter uses.
            action.AddParam(parts[0]->GetText());
            for (std::size_t i = 1; i < parts.size(); ++i)
                action.AddParam(DecodeEntities(parts[i]->GetText()));
            actions.push_back(std::move(action));
        }
    }
}

CTBMSoapClient::CTBMSoapClient(const std::wstring& serverUrl, int port, int timeoutSeconds)
    : CSoapClient(serverUrl, port, timeoutSeconds)
{
}

// On false the caller's list is left as it was, because Map has not run. True with an empty list
// means that the server answered and had no actions.
bool CTBMSoapClient::GetPing(std::vector<PingAction>& actions)
{
    ResetMessage();
    SetMethod(L"Ping", L"", kPrefix);
    if (FAILED(Call(nullptr)))
    {
        ErrorLogging::Write(Log(), L"SoapClient.GetPing - error in sending request", 2);
        return false;
    }
    if (IsFault())
    {
        ErrorLogging::Write(Log(), L"SoapClient.GetPing - server fault.", 2);
        return false;
    }
    std::vector<SoapElement*> results = GetResults(L"Ping");
    CSoap2Ping().Map(results, actions);
    return true;
}

// Each setting becomes an element named after it, and empty values are sent too. An empty list
// succeeds without contacting the server and leaves the previous request and response in place.
HRESULT CTBMSoapClient::SendUpdatesToServer(const std::wstring& methodName, const SettingList& settings)
{
    if (settings.empty())
        return S_OK;
    ResetMessage();
    SoapElement* method = SetMethod(methodName, L"", kPrefix);
    for (const auto& setting : settings)
    {
        if (IsSecretSetting(setting.first))
            AddSecretParameter(setting.first, setting.second, method, kPrefix);
        else
            AddParameter(setting.first, setting.second, method, kPrefix);
    }
    const HRESULT result = Call(nullptr);
    if (FAILED(result))
        return result;
    // The call itself went through, so a fault gets its own code to keep it apart from transport
    // failures.
    return IsFault() ? kSoapFault : S_OK;
}

// Unlike SendUpdatesToServer, sends each setting as an item holding a key and a value. Settings
// with an empty value are left out; if all are empty, the method is still sent without items.
HRESULT CTBMSoapClient::UpdateDeviceHidden(const SettingList& settings)
{
    if (settings.empty())
        return S_OK;
    ResetMessage();
    SoapElement* method = SetMethod(L"UpdateDeviceHidden", L"", kPrefix);
    for (const auto& setting : settings)
    {
        if (setting.second.empty())
            continue;
        SoapElement* item = AddParameter(L"item", L"", method, kPrefix);
        AddParameter(L"key", setting.first, item, kPrefix);
        // The element is always called "value", so the setting's name has to decide whether its
        // text is registered as secret.
        if (IsSecretSetting(setting.first))
            AddSecretParameter(L"value", setting.second, item, kPrefix);
        else
            AddParameter(L"value", setting.second, item, kPrefix);
    }
    const HRESULT result = Call(nullptr);
    if (FAILED(result))
        return result;
    return IsFault() ? kSoapFault : S_OK;
}

// Tests whether the server can be reached and answers with an envelope. IsFault is not asked, so a
// fault still returns S_OK.
HRESULT CTBMSoapClient::Noop(long* httpStatus)
{
    ResetMessage();
    SetMethod(L"Test", L"", kPrefix);
    ErrorLogging::Write(Log(), L"SoapClient.Noop - about to send request", 2);
    const HRESULT result = Call(httpStatus);
    // Transfer and HTTP errors have messages of their own; what remains, such as an empty or
    // refused reply, is logged as a bad response. The status is logged as 0 when the caller passed
    // no pointer for it.
    if (result == kTransferFailed)
        ErrorLogging::Write(Log(), L"SoapClient.Noop - CURL error in sending request", 2);
    else if (result == kHttpError)
        ErrorLogging::Log(Log(), L"SoapClient.Noop - HTTP error=%d", httpStatus ? *httpStatus : 0L);
    else if (FAILED(result))
        ErrorLogging::Write(Log(), L"SoapClient.Noop - bad response", 2);
    return result;
}

// True needs both a successful call and a reply that is not a fault; IsFault is not evaluated
// after a failed call.
bool CTBMSoapClient::AcknowledgeRegistration(int value)
{
    ResetMessage();
    SoapElement* method = SetMethod(L"RegisterComplete", L"", kPrefix);
    AddParameter(L"regresult", Number(value), method, kPrefix);
    return SUCCEEDED(Call(nullptr)) && !IsFault();
}

bool CTBMSoapClient::Acknowledge(const std::wstring& uniqueId, int errorCode)
{
    // Without an id there is nothing to acknowledge: false is returned and no request is sent.
    if (uniqueId.empty())
        return false;
    ResetMessage();
    SoapElement* method = SetMethod(L"Acknowledge", L"", kPrefix);
    AddParameter(L"UniqueId", uniqueId, method, kPrefix);
    AddParameter(L"ErrorCode", Number(errorCode), method, kPrefix);
    return SUCCEEDED(Call(nullptr)) && !IsFault();
}

// The two flags travel as words: a failed offline login with a count of 3 sends status "failed",
// offline "true" and count "3".
HRESULT CTBMSoapClient::UpdateDeviceLogin(bool succeeded, bool offline, int count)
{
    ResetMessage();
    SoapElement* method = SetMethod(L"UpdateDeviceLogin", L"", kPrefix);
    AddParameter(L"status", succeeded ? L"succeeded" : L"failed", method, kPrefix);
    AddParameter(L"offline", offline ? L"true" : L"false", method, kPrefix);
    AddParameter(L"count", Number(count), method, kPrefix);
    const HRESULT result = Call(nullptr);
    if (FAILED(result))
        return result;
    return IsFault() ? kSoapFault : S_OK;
}

// The three output strings are written only after a reply without a fault. A key missing from the
// reply still gives true with an empty string, so callers must check the values they need.
bool CTBMSoapClient::Register(const std::wstring& vid, const std::wstring& pid, const std::wstring& serial,
                              std::wstring& certificate, std::wstring& password,
                              std::wstring& registrationCode)
{
    ResetMessage();
    SoapElement* method = SetMethod(L"Register", L"", kPrefix);
    AddParameter(L"vid", vid, method, kPrefix);
    AddParameter(L"pid", pid, method, kPrefix);
    AddParameter(L"serialno", serial, method, kPrefix);
    AddParameter(L"version", L"1,1,1,7", method, kPrefix);
    if (FAILED(Call(nullptr)) || IsFault())
        return false;
    std::vector<SoapElement*> results = GetResults(L"Register");
    std::map<std::wstring, std::wstring> values;
    CSoap2Settings().Map(results, values);
    // Uses find because a lookup with operator[] would insert the missing key; an absent key gives
    // an empty string.
    auto take = [&values](const wchar_t* key)
    {
        const auto found = values.find(key);
        return found == values.end() ? std::wstring() : found->second;
    };
    certificate = take(L"certificate");
    password = take(L"password");
    registrationCode = take(L"registrationCode");
    return true;
}

namespace
{
// Positions of the parameters that hold passwords, by action id: the user
// password actions, the master password actions and the state actions' new
// master password.
bool IsSecretParameter(int actionId, int position)
{
    // Position 0 is the action's id, so the first real parameter is 1. Action 2 has positions 3, 4
    // and 5 starred, action 102 has 3, 5 and 6. An action not listed has nothing starred, so a new
    // one that carries a password needs a case here.
    switch (actionId)
    {
    case 2:
    case 3:
        return position >= 3 && position <= 5;
    case 102:
        return position == 3 || position == 5 || position == 6;
    case 1:
    case 7:
    case 8:
    case 11:
        return position == 3;
    default:
        return false;
    }
}
} // namespace

// Works on the raw text by counting tags, because the trace may hold a reply that is cut short or
// does not parse. Secrets are replaced by stars of equal length, which keeps the positions already
// found valid.
std::string CTBMSoapClient::MaskPingSecrets(std::string text)
{
    // Matching the key's text between its tags works with any element prefix. Text without it is
    // returned unchanged.
    const std::size_t key = text.find(">actions<");
    if (key == std::string::npos)
        return text;
    // Depth 1 is the value of the actions item, 2 an action, 3 its parameters.
    int depth = 0;
    bool inValue = false;
    int position = -1;
    int actionId = 0;
    std::size_t contentStart = 0;
    // The next tag found from here is the key's own end tag. It is met at depth 0 and changes
    // nothing.
    std::size_t at = key + 1;
    for (;;)
    {
        const std::size_t open = text.find('<', at);
        if (open == std::string::npos)
            break;
        const std::size_t close = text.find('>', open);
        // The text stops inside a tag. Leaving the loop, not the function, lets the check behind
        // it still star a parameter that was open.
        if (close == std::string::npos)
        {
            at = text.size();
            break;
        }
        at = close + 1;
        const std::string tag = text.substr(open + 1, close - open - 1);
        if (tag.empty() || tag[0] == '?' || tag[0] == '!')
            continue;
        if (tag[0] == '/')
        {
            // An end tag at depth 3 closes a parameter. The id is read when position 0 closes,
            // before the parameters that depend on it: in an action with the texts 2, a, b, c, the
            // id becomes 2 and c, at position 3, is starred.
            if (depth == 3)
            {
                if (position == 0)
                    actionId = std::atoi(text.substr(contentStart, open - contentStart).c_str());
                else if (IsSecretParameter(actionId, position))
                    std::fill(text.begin() + static_cast<std::ptrdiff_t>(contentStart),
                              text.begin() + static_cast<std::ptrdiff_t>(open), '*');
            }
            if (depth > 0)
                --depth;
            // Back at depth 0 the value of the actions item has ended, and the rest of the text is
            // left alone.
            if (inValue && depth == 0)
                return text;
            continue;
        }
        const bool empty = tag.back() == '/';
        // The element opening the value sets depth 1 directly; from then on start and end tags
        // move the depth up and down.
        if (!inValue)
        {
            // The first element after the key is its value.
            if (empty)
                return text;
            inValue = true;
            depth = 1;
            continue;
        }
        if (empty)
        {
            // An empty parameter has no text to star but still takes up a position. Without
            // counting it, every later parameter of the action would be judged one place too
            // early.
            if (depth == 2)
                ++position;
            continue;
        }
        ++depth;
        // A new action starts at -1 so that its first parameter becomes 0. The id is reset too, or
        // an action without a readable id would be judged by the previous one's.
        if (depth == 2)
        {
            position = -1;
            actionId = 0;
        }
        else if (depth == 3)
        {
            ++position;
            contentStart = close + 1;
        }
    }
    // The text ends inside a parameter: what there is of it may be a secret.
    if (inValue && depth == 3 && position > 0 && IsSecretParameter(actionId, position))
        std::fill(text.begin() + static_cast<std::ptrdiff_t>(contentStart), text.end(), '*');
    return text;
}

// The base class stars by registered value and by element name. Ping parameters are recognised by
// neither, just by action id and position, so they need this further pass.
std::string CTBMSoapClient::MaskForTrace(const std::string& text) const
{
    return MaskPingSecrets(CSoapClient::MaskForTrace(text));
}
