// The library's password settings: environment first, built-in defaults after.
#include "wrapper/WrapperSettings.h"

#include "log/TraceLog.h"

#include "DeviceDefaults.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr std::size_t kMaxPasswordBytes = 127;

bool validPassword(const char* value)
{
    const std::size_t length = std::strlen(value);
    return length >= 1 && length <= kMaxPasswordBytes;
}

bool validSuffix(const char* value)
{
    // The length test comes first, so value[0] is a real character. The cast keeps isalpha defined
    // for bytes above 0x7F, and the 0x80 bound refuses letters that a locale adds beyond ASCII.
    return std::strlen(value) == 1 && std::isalpha(static_cast<unsigned char>(value[0])) &&
           static_cast<unsigned char>(value[0]) < 0x80;
}

// Only the environment's value goes through the valid check; the fallback is used as it stands.
CryptoPP::SecByteBlock setting(const char* variable, const char* fallback, bool (*valid)(const char*))
{
    const char* value = std::getenv(variable);
    // An unset variable falls back silently, while one set to an empty string has length 0, fails
    // either check and is logged.
    if (value && !valid(value))
    {
        // The value itself may be a password: only its name is logged.
        tracelog::TraceCall(0, "WrapperSettings: ignoring a malformed setting",
                            {tracelog::TraceString("name", variable)});
        value = nullptr;
    }
    if (!value)
        value = fallback;
    // Copies the bytes without the terminating null, so the block's size is the text's length and
    // later environment changes cannot reach it.
    return CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte*>(value), std::strlen(value));
}

} // namespace

WrapperSettings WrapperSettings::Load()
{
    WrapperSettings settings;
    settings.defaultAdminPassword =
        setting(kAdminPasswordVariable, DeviceDefaults::kDefaultAdminPassword, validPassword);
    settings.defaultUserPassword =
        setting(kUserPasswordVariable, DeviceDefaults::kDefaultUserPassword, validPassword);
    settings.adminSuffix = setting(kAdminSuffixVariable, DeviceDefaults::kAdminSuffix, validSuffix);
    return settings;
}
