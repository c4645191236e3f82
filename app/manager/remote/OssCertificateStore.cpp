// The client certificate's two settings.
#include "OssCertificateStore.h"

#include "PropertyBagHddV2.h"
#include "PropertyIndex.h"

#include <vector>

// Reads, tests for and deletes the client certificate through a property bag that may be null, in
// which case every method reports failure.
bool OssCertificateStore::HasCertificate()
{
    std::vector<std::uint8_t> buffer(kReadBuffer);
    std::uint32_t size = kReadBuffer;
    return bag_ && SUCCEEDED(bag_->GetProperty(OSS_CERT, size, buffer.data()));
}

HRESULT OssCertificateStore::ReadCertificate(void* buffer, std::uint32_t& size)
{
    if (!bag_)
        return E_FAIL;
    return bag_->GetProperty(OSS_CERT, size, buffer);
}

HRESULT OssCertificateStore::ClearCertificate()
{
    if (!bag_)
        return E_FAIL;
    // The caller's auto-flush state is kept here and put back after both deletions. Their results
    // are judged only at the end, so a failed first deletion neither skips the second nor leaves
    // auto-flush off.
    const bool autoFlush = bag_->IsAutoFlush();
    bag_->SetAutoFlush(false);
    const bool certificate = bag_->DeleteProperty(OSS_CERT);
    const bool password = bag_->DeleteProperty(OSS_CERT_PASS);
    const HRESULT flushed = bag_->SetAutoFlush(autoFlush);
    return certificate && password && SUCCEEDED(flushed) ? S_OK : E_FAIL;
}
