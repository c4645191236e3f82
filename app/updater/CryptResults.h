// The result codes of the encrypted-file component; their user texts live in
// the common library's error table.
#pragma once

#include "HResult.h"

constexpr HRESULT E_OTHER_CRYPT_ALGORITHM = static_cast<HRESULT>(0x8004C054u);
constexpr HRESULT E_BUF_TO_SMALL = static_cast<HRESULT>(0x8004C055u);
constexpr HRESULT E_ENCRYPTION_NOT_INITIALIZED = static_cast<HRESULT>(0x8004C056u);
constexpr HRESULT E_DECRYPTION_NOT_INITIALIZED = static_cast<HRESULT>(0x8004C057u);
constexpr HRESULT E_CORRUPTED_MSG = static_cast<HRESULT>(0x8004C058u);
constexpr HRESULT E_PASSWORD_TO_SHORT = static_cast<HRESULT>(0x8004C059u);
constexpr HRESULT E_PASSWORD_TO_LONG = static_cast<HRESULT>(0x8004C05Au);
constexpr HRESULT E_INIT_ENCRYPTION = static_cast<HRESULT>(0x8004C05Bu);
constexpr HRESULT E_ENCRYPTED_FILE_HEADER = static_cast<HRESULT>(0x8004C05Du);
constexpr HRESULT E_FILE_READ = static_cast<HRESULT>(0x8004C05Eu);

constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
// The progress callback asked to stop (the system's "cancelled" error).
constexpr HRESULT E_CRYPT_CANCELLED = static_cast<HRESULT>(0x800704D3u);
