// The drive's client certificate in its settings store: the PKCS#12 bytes and
// their password, kept and dropped together.
#pragma once

#include "HResult.h"

#include <cstdint>

class PropertyBagHddV2;

class OssCertificateStore
{
public:
    // The store's certificate slot holds at most this many bytes.
    static constexpr std::uint32_t kMaxCertificate = 4096;
    // Reads are made into a buffer of this size.
    static constexpr std::uint32_t kReadBuffer = 5000;

    explicit OssCertificateStore(PropertyBagHddV2* bag) : bag_(bag) {}

    // OSS_CERT can be read.
    bool HasCertificate();
    HRESULT ReadCertificate(void* buffer, std::uint32_t& size);
    // Deletes OSS_CERT and OSS_CERT_PASS in one flush: 0 when both went.
    HRESULT ClearCertificate();

private:
    PropertyBagHddV2* bag_;
};
