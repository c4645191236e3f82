// The passwords a factory-new or reset drive carries and the administrator
// suffix, read from the environment when set there, else the built-in
// defaults. Held in wiping buffers.
#pragma once

#include <cryptopp/secblock.h>

class WrapperSettings
{
public:
    static constexpr const char* kAdminPasswordVariable = "TBM_DEFAULT_ADMIN_PASSWORD";
    static constexpr const char* kUserPasswordVariable = "TBM_DEFAULT_USER_PASSWORD";
    static constexpr const char* kAdminSuffixVariable = "TBM_ADMIN_SUFFIX";

    // Reads the settings now; a value that breaks its form (passwords of 1 to
    // 127 bytes, one ASCII letter as suffix) falls back to its default.
    static WrapperSettings Load();

    CryptoPP::SecByteBlock defaultAdminPassword;
    CryptoPP::SecByteBlock defaultUserPassword;
    CryptoPP::SecByteBlock adminSuffix;
};
