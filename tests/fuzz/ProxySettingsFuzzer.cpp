// The device's proxy record (PROXY_SETTINGS) as the drive, or the local
// administrator tool that wrote it, hands it over: "address|type|user|password",
// one character per stored byte, as the settings store reads text slots.
#include "ProxySettings.h"
#include "Quor.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::wstring text;
    for (std::size_t i = 0; i < size && data[i] != 0; ++i)
        text += static_cast<wchar_t>(data[i]);
    ProxySettings record;
    record.address = "kept:1";
    record.type = ProxySettings::kSocks4;
    record.user = "kept-user";
    record.password = "kept-password";

    if (!record.ParseDeviceRecord(text))
    {
        // Refused text changes nothing.
        if (record.set || record.address != "kept:1" || record.type != ProxySettings::kSocks4 ||
            record.user != "kept-user" || record.password != "kept-password")
            std::abort();
        return 0;
    }
    if (text.empty() || !record.set)
        std::abort();
    if (record.type != ProxySettings::kHttp && record.type != ProxySettings::kSocks4 &&
        record.type != ProxySettings::kSocks5)
        std::abort();
    // The address is the text up to the first bar, the password all after the third.
    const std::size_t first = text.find(L'|');
    if (record.address != quor::WStringToString(text.substr(0, first)))
        std::abort();
    std::size_t bar = first;
    for (int i = 0; i < 2 && bar != std::wstring::npos; ++i)
        bar = text.find(L'|', bar + 1);
    const std::string password =
        bar == std::wstring::npos ? std::string() : quor::WStringToString(text.substr(bar + 1));
    if (record.password != password)
        std::abort();
    return 0;
}
