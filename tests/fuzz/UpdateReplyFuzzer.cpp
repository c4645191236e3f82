// The update service's reply as the update check reads it: its values by key,
// the versions it names against the program's and against the postponed
// list.
#include "LiveUpdate.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string reply(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"version", "file", "message", "forceupdate"})
    {
        const std::string value = LiveUpdate::GetReplyValue(key, reply);
        // A value is one line's part, without its line end.
        if (value.size() > reply.size() || value.find('\n') != std::string::npos ||
            (!value.empty() && value.back() == '\r'))
            std::abort();
    }
    const std::string version = LiveUpdate::GetReplyValue("version", reply);
    // The order is an order: one text against another and back.
    const int forward = LiveUpdate::CompareVersions(version, "1.1.1.7");
    if (LiveUpdate::CompareVersions("1.1.1.7", version) != -forward ||
        LiveUpdate::CompareVersions(version, version) != 0)
        std::abort();
    const std::wstring list = std::wstring(reply.begin(), reply.end());
    LiveUpdate::IsVersionListed(list, version);
    std::string replaced = reply;
    LiveUpdate::ReplaceAll(replaced, ",", ".");
    if (replaced.size() != reply.size())
        std::abort();
    return 0;
}
