// The client certificate's conversion from PKCS#12 to PEM, and the test for
// a certificate that came as PEM text, over what the server handed out.
#include "CertificateConverter.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte gives the password's length (at most 7 bytes), then the
    // password, then the file.
    if (size == 0)
        return 0;
    const std::size_t length = std::min<std::size_t>(data[0] % 8, size - 1);
    const std::string password(reinterpret_cast<const char*>(data) + 1, length);
    const std::string file(reinterpret_cast<const char*>(data) + 1 + length, size - 1 - length);

    CertificateConverter::IsPemCertificateText(file);
    std::string pem;
    std::string report;
    const int result = CertificateConverter::ConvertBytes(file, password, pem, &report);
    if (result != 0 && result != 1)
        std::abort();
    if (result == 1 && !pem.empty())
        std::abort();
    // Whatever came out is PEM blocks and nothing else.
    if (result == 0 && !pem.empty() && pem.rfind("-----BEGIN ", 0) != 0)
        std::abort();
    return 0;
}
