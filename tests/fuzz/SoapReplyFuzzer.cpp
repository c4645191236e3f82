// Replies of the management server: the parse into the element tree, the
// fault test, the results of a method, their mapping into actions and
// settings, the trace's starring of secrets (the passwords of ping actions
// among them), and the header lookup of the storage service's replies, all
// over the same bytes.
#include "CTBMSoapClient.h"

#include <cstdlib>
#include <map>
#include <string>

namespace
{
class TraceProbe : public CTBMSoapClient
{
public:
    TraceProbe() : CTBMSoapClient(L"https://127.0.0.1/", 443, 1) {}
    using CTBMSoapClient::MaskForTrace;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    static TraceProbe probe;
    // Starring changes characters, never the length.
    if (probe.MaskForTrace(body).size() != body.size())
        std::abort();
    // The same bytes as a reply's header block.
    const std::string token = HtmlClient::GetHeaderValue(body, "X-Auth-Token: ");
    if (token.size() > body.size() || token.find("\r\n") != std::string::npos)
        std::abort();
    std::unique_ptr<SoapResponse> response = CSoapClient::ParseResponse(body);
    if (!response)
        return 0;
    response->IsFault();
    std::vector<SoapElement*> results = response->GetResults("Ping");
    std::vector<PingAction> actions;
    CSoap2Ping().Map(results, actions);
    for (const PingAction& action : actions)
        if (action.GetActionId() == 0 || action.GetParamCount() == 0)
            std::abort();
    results = response->GetResults("Register");
    std::map<std::wstring, std::wstring> settings;
    CSoap2Settings().Map(results, settings);
    for (const auto& setting : settings)
        if (setting.first.empty() || setting.second.empty())
            std::abort();
    return 0;
}
