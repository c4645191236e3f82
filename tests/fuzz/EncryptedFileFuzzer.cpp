// The encrypted-file reader on a file anybody could have put beside the
// updater: the header parsed alone, then the file read by every operation
// that takes one (to memory, to a file, the check, the algorithm, the plain
// name), with the configuration password the updater reads with.
//
// Input: the file's bytes.
#include "CryptFile.h"
#include "CryptFileHeader.h"
#include "ICrypt.h"
#include "UpdaterConfigPassword.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 2)
    {
        CryptFileHeader header;
        const std::uint16_t length = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
        if (size - 2 == length - 2u && SUCCEEDED(header.Parse(length, data + 2, size - 2)) &&
            header.Length() != length)
            std::abort(); // a header accepted must be exactly as long as it says
    }

    static QTemporaryDir folder;
    // Named by number, as the files that keep their plain name are.
    const std::string path = folder.path().toStdString() + "/12345";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const std::wstring wide(path.begin(), path.end());
    const std::wstring out = wide + L".plain";

    ICrypt* crypt = nullptr;
    if (FAILED(CreateCrypt(0, &crypt)))
        return 0;
    crypt->SetPassword(kUpdaterConfigPassword, static_cast<std::uint16_t>(kUpdaterConfigPasswordLength));
    std::uint8_t* buffer = nullptr;
    std::uint32_t plainSize = 0;
    if (SUCCEEDED(crypt->DecryptFileToBuffer(wide.c_str(), &buffer, &plainSize)) && plainSize > size)
        std::abort(); // the plain data never outgrows the file that carries it
    delete[] buffer;
    bool encrypted = false;
    crypt->IsEncryptedFile(wide.c_str(), &encrypted);
    std::uint32_t selector = 0;
    crypt->GetFileAlgorithm(wide.c_str(), &selector);
    wchar_t name[64];
    crypt->GetPlainFileName(wide.c_str(), name, 64);
    crypt->DecryptFile(wide.c_str(), out.c_str(), nullptr, nullptr);
    CryptFile::Delete(out);
    crypt->Release();
    return 0;
}
