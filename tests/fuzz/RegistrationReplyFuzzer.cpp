// The registration reply: the parse, the certificate, password and code
// taken from its items, and the certificate's strict Base64 under the store's
// limit.
#include "CTBMSoapClient.h"
#include "OnlineSecurityServices.h"
#include "OssCertificateStore.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    // The certificate's text on its own.
    std::string bytes;
    if (OnlineSecurityServices::DecodeCertificate(body, OssCertificateStore::kMaxCertificate, bytes))
    {
        if (bytes.size() > OssCertificateStore::kMaxCertificate)
            std::abort();
        // Strict: encoding the bytes again gives the text without its white space.
        std::string compact;
        for (char c : body)
            if (c != ' ' && c != '\r' && c != '\n' && c != '\t')
                compact += c;
        std::string again(4 * ((bytes.size() + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(again.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
        again.resize(static_cast<std::size_t>(n));
        if (again != compact)
            std::abort();
    }

    std::unique_ptr<SoapResponse> response = CSoapClient::ParseResponse(body);
    if (!response)
        return 0;
    if (response->IsFault())
        return 0;
    std::vector<SoapElement*> results = response->GetResults("Register");
    std::map<std::wstring, std::wstring> items;
    CSoap2Settings().Map(results, items);
    const auto certificate = items.find(L"certificate");
    if (certificate != items.end())
    {
        std::string text(certificate->second.begin(), certificate->second.end());
        std::string decoded;
        if (OnlineSecurityServices::DecodeCertificate(text, OssCertificateStore::kMaxCertificate, decoded) &&
            decoded.size() > OssCertificateStore::kMaxCertificate)
            std::abort();
    }
    return 0;
}
