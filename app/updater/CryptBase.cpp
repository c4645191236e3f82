// File operations of the encrypted-file component over the algorithm hooks.
#include "CryptBase.h"

#include "CryptFile.h"
#include "CryptResults.h"
#include "ErrorLogging.h"

#include <QString>

#include <cryptopp/secblock.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);

// Ends the running encryption or decryption when the operation that began it returns.
class EndOnExit
{
public:
    EndOnExit(CryptBase& crypt, bool encrypt) : crypt_(crypt), encrypt_(encrypt) {}
    ~EndOnExit()
    {
        if (encrypt_)
            crypt_.EndEncrypt();
        else
            crypt_.EndDecrypt();
    }
    EndOnExit(const EndOnExit&) = delete;
    EndOnExit& operator=(const EndOnExit&) = delete;

private:
    CryptBase& crypt_;
    bool encrypt_;
};

std::uint64_t RoundUp(std::uint64_t value, std::uint32_t block)
{
    return (value + block - 1) / block * block;
}

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The text after the last separator of a path.
std::wstring FileNameOf(const std::wstring& path)
{
    const auto it = std::find_if(path.rbegin(), path.rend(), IsSeparator);
    return std::wstring(it.base(), path.end());
}

bool Stopped(CryptProgressCallback progress, std::uint64_t total, std::uint64_t written, void* context)
{
    if (!progress)
        return false;
    const int answer = progress(total, written, written == 0, context);
    return answer == 1 || answer == 2;
}

void LogLine(const wchar_t* format, const std::wstring& text, HRESULT hr)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, text, static_cast<std::uint32_t>(hr));
}

} // namespace

CryptBase::CryptBase(std::uint32_t blockSize) : blockSize_(blockSize ? blockSize : 1)
{
    algorithms_[0] = CryptFileHeader::kWrittenVersion;
}

CryptBase::~CryptBase() = default;

unsigned long CryptBase::AddRef()
{
    return ++refCount_;
}

unsigned long CryptBase::Release()
{
    const unsigned long count = refCount_ ? --refCount_ : 0;
    if (count == 0)
        delete this;
    return count;
}

std::uint16_t CryptBase::VersionOf(std::uint32_t selector) const
{
    const auto it = algorithms_.find(selector);
    return it == algorithms_.end() ? 0 : it->second;
}

HRESULT CryptBase::BeginEncrypt(std::uint8_t*, std::uint32_t& length, std::uint32_t)
{
    length = 0;
    return S_OK;
}

HRESULT CryptBase::BeginDecrypt(const std::uint8_t*, std::uint32_t)
{
    return S_OK;
}

HRESULT CryptBase::EndEncrypt()
{
    return S_OK;
}

HRESULT CryptBase::EndDecrypt()
{
    return S_OK;
}

bool CryptBase::IsHeaderValid(const CryptFileHeader& header)
{
    return header.valid;
}

// ---- Headers ----

HRESULT CryptBase::ReadHeader(CryptFile& file, CryptFileHeader& header)
{
    header.valid = false;
    std::uint64_t position = 0;
    HRESULT hr = file.Tell(position);
    if (FAILED(hr))
        return hr;
    if (position != 0 && FAILED(hr = file.SeekTo(0)))
        return hr;
    std::uint8_t lengthBytes[2];
    std::uint32_t got = 0;
    hr = file.Read(lengthBytes, 2, got);
    if (SUCCEEDED(hr) && got < 2)
        hr = E_FILE_READ;
    std::vector<std::uint8_t> rest;
    std::uint16_t length = 0;
    if (SUCCEEDED(hr))
    {
        length = static_cast<std::uint16_t>(lengthBytes[0] | (lengthBytes[1] << 8));
        // Below the smallest header there is no room for its own fields.
        if (length < CryptFileHeader::kOldHeaderLength || length > CryptFileHeader::kMaxHeaderLength)
            hr = E_ENCRYPTED_FILE_HEADER;
    }
    if (SUCCEEDED(hr))
    {
        rest.resize(length - 2u);
        hr = file.Read(rest.data(), static_cast<std::uint32_t>(rest.size()), got);
        if (SUCCEEDED(hr) && got < rest.size())
            hr = E_FILE_READ;
    }
    if (SUCCEEDED(hr))
        hr = header.Parse(length, rest.data(), rest.size());
    if (position != 0)
    {
        const HRESULT restored = file.SeekTo(position);
        if (SUCCEEDED(hr) && FAILED(restored))
            hr = restored;
    }
    header.valid = SUCCEEDED(hr);
    return hr;
}

HRESULT CryptBase::WriteHeader(CryptFile& file, const CryptFileHeader& header)
{
    const std::vector<std::uint8_t> bytes = header.Serialise();
    if (bytes.empty())
        return E_INVALIDARG;
    std::uint64_t position = 0;
    HRESULT hr = file.Tell(position);
    if (FAILED(hr))
        return hr;
    if (position != 0 && FAILED(hr = file.SeekTo(0)))
        return hr;
    hr = file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (position != 0)
    {
        const HRESULT restored = file.SeekTo(position);
        if (SUCCEEDED(hr) && FAILED(restored))
            hr = restored;
    }
    return hr;
}

// ---- Helpers of the file operations ----

HRESULT CryptBase::CreateDestination(CryptFile& file, const std::wstring& path, std::uint32_t& remembered)
{
    remembered = 0;
    HRESULT hr = file.CreateForWrite(path);
    if (hr == E_ACCESSDENIED)
    {
        remembered = CryptFile::Attributes(path);
        if (remembered == 0xFFFFFFFFu)
            remembered = CryptFileHeader::kAttributeNormal;
        CryptFile::SetAttributes(path, CryptFileHeader::kAttributeNormal);
        hr = file.CreateForWrite(path);
    }
    return hr;
}

void CryptBase::MarkHidden(const std::wstring& path, std::uint32_t remembered)
{
    // HIDDEN itself cannot be kept by the file system here; a read-only
    // attribute the file had before it was written over comes back.
    if (remembered & CryptFileHeader::kAttributeReadOnly)
        CryptFile::SetAttributes(path, remembered | CryptFileHeader::kAttributeHidden);
}

HRESULT CryptBase::CheckDataLength(CryptFile& file, const CryptFileHeader& header)
{
    std::uint64_t fileSize = 0;
    const HRESULT hr = file.Size(fileSize);
    if (FAILED(hr))
        return hr;
    const std::uint64_t headerLength = header.Length();
    if (fileSize < headerLength)
        return E_FILE_READ;
    const std::uint64_t data = fileSize - headerLength;
    if (data % blockSize_ != 0)
        return E_BUF_TO_SMALL;
    const std::uint64_t expected = RoundUp(header.plainSize, blockSize_);
    if (data < expected)
        return E_FILE_READ;
    if (data > expected)
        return E_ENCRYPTED_FILE_HEADER;
    return S_OK;
}

HRESULT CryptBase::SkipExtra(const CryptFileHeader& header)
{
    if (header.extra.empty())
        return S_OK;
    if (header.extra.size() > kMaxExtraSize)
        return E_ENCRYPTED_FILE_HEADER;
    CryptoPP::SecByteBlock extra(header.extra.data(), header.extra.size());
    std::uint32_t length = static_cast<std::uint32_t>(extra.size());
    return DecryptBlock(extra.data(), length, true);
}

// ---- Memory to file and back ----

HRESULT CryptBase::BeginEncryptTo(CryptFile& file, const std::wstring& target, std::uint32_t& remembered,
                                  std::uint8_t (&cryptoHeader)[kCryptoHeaderCapacity],
                                  std::uint32_t& cryptoLength)
{
    // A password that cannot serve is refused before the destination is touched.
    HRESULT hr = BeginEncrypt(cryptoHeader, cryptoLength, sizeof(cryptoHeader));
    if (SUCCEEDED(hr))
        hr = CreateDestination(file, target, remembered);
    if (FAILED(hr))
        EndEncrypt();
    return hr;
}

HRESULT CryptBase::EncryptBufferToFile(const void* data, std::uint32_t size, const wchar_t* path)
{
    if (!path || !*path || (!data && size))
        return E_INVALIDARG;
    const std::wstring target(path);
    const std::uint32_t chunk = ChunkSize();
    CryptoPP::SecByteBlock buffer(chunk + blockSize_);
    std::uint8_t cryptoHeader[kCryptoHeaderCapacity];
    std::uint32_t cryptoLength = 0;
    CryptFile file;
    std::uint32_t remembered = 0;
    HRESULT hr = BeginEncryptTo(file, target, remembered, cryptoHeader, cryptoLength);
    if (FAILED(hr))
        return hr;
    {
        EndOnExit end(*this, true);
        CryptFileHeader header;
        if (SUCCEEDED(hr))
        {
            header.version = VersionOf(GetAlgorithm());
            header.plainSize = size;
            header.attributes = CryptFileHeader::kAttributeNormal;
            hr = file.Times(header.creationTime, header.lastAccessTime, header.lastWriteTime);
            header.cryptoHeader.assign(cryptoHeader, cryptoHeader + cryptoLength);
        }
        if (SUCCEEDED(hr))
            hr = WriteHeader(file, header);
        const auto* in = static_cast<const std::uint8_t*>(data);
        std::uint32_t done = 0;
        while (SUCCEEDED(hr))
        {
            const std::uint32_t piece = std::min(chunk, size - done);
            const bool last = piece < chunk || done + piece == size;
            if (piece == 0)
                break;
            std::memcpy(buffer.data(), in + done, piece);
            std::uint32_t length = piece;
            hr = EncryptBlock(buffer.data(), length, static_cast<std::uint32_t>(buffer.size()), last);
            if (SUCCEEDED(hr))
                hr = file.Write(buffer.data(), length);
            done += piece;
            if (last)
                break;
        }
    }
    const HRESULT closed = file.Close();
    if (SUCCEEDED(hr))
        hr = closed;
    MarkHidden(target, remembered);
    return hr;
}

HRESULT CryptBase::DecryptFileToBuffer(const wchar_t* path, std::uint8_t** buffer, std::uint32_t* size)
{
    if (buffer)
        *buffer = nullptr;
    if (size)
        *size = 0;
    if (!path || !buffer || !size)
        return E_INVALIDARG;
    CryptFile file;
    HRESULT hr = file.OpenForRead(path);
    if (FAILED(hr))
        return hr;
    const std::uint32_t chunk = ChunkSize();
    CryptoPP::SecByteBlock work(chunk);
    CryptFileHeader header;
    hr = ReadHeader(file, header);
    if (FAILED(hr))
        return hr;
    if (header.version != VersionOf(GetAlgorithm()))
        return E_OTHER_CRYPT_ALGORITHM;
    hr = BeginDecrypt(header.cryptoHeader.data(), static_cast<std::uint32_t>(header.cryptoHeader.size()));
    if (FAILED(hr))
        return hr;
    EndOnExit end(*this, false);
    // The plain size is outside the authenticated header: trust it only as
    // far as the data bears it out, and before any memory is taken for it.
    if (FAILED(hr = CheckDataLength(file, header)))
        return hr;
    if (header.plainSize > 0xFFFFFFFFull)
        return E_OUTOFMEMORY;
    if (FAILED(hr = SkipExtra(header)))
        return hr;
    const std::uint32_t plain = static_cast<std::uint32_t>(header.plainSize);
    auto* out = new (std::nothrow) std::uint8_t[plain ? plain : 1];
    if (!out)
        return E_OUTOFMEMORY;
    std::uint64_t total = 0;
    while (SUCCEEDED(hr))
    {
        std::uint32_t got = 0;
        hr = file.Read(work.data(), chunk, got);
        if (FAILED(hr))
            break;
        bool last = got < chunk;
        if (got)
        {
            std::uint32_t length = got;
            hr = DecryptBlock(work.data(), length, last);
            if (FAILED(hr))
                break;
            std::uint32_t keep = length;
            if (total + length >= header.plainSize)
            {
                keep = static_cast<std::uint32_t>(header.plainSize - total);
                last = true;
            }
            std::memcpy(out + total, work.data(), keep);
            total += keep;
        }
        if (last)
            break;
    }
    if (FAILED(hr))
    {
        CryptoPP::SecureWipeBuffer(out, plain ? plain : 1);
        delete[] out;
        return hr;
    }
    *buffer = out;
    *size = plain;
    return S_OK;
}

// ---- File to file ----

HRESULT CryptBase::OpenSource(const wchar_t* source, const wchar_t* destination, CryptFile& in)
{
    if (!source || !*source || !destination || !*destination)
        return E_INVALIDARG;
    return in.OpenForRead(source);
}

HRESULT CryptBase::CloseDestination(CryptFile& in, CryptFile& out, const std::wstring& target, HRESULT hr)
{
    in.Close();
    const HRESULT closed = out.Close();
    if (SUCCEEDED(hr))
        hr = closed;
    // A half-written destination would pass for the real thing.
    if (FAILED(hr))
        CryptFile::Delete(target);
    return hr;
}

HRESULT CryptBase::EncryptFile(const wchar_t* source, const wchar_t* destination,
                               CryptProgressCallback progress, void* context)
{
    CryptFile in;
    HRESULT hr = OpenSource(source, destination, in);
    if (FAILED(hr))
        return hr;
    const std::wstring target(destination);
    std::uint64_t size = 0;
    if (FAILED(hr = in.Size(size)))
        return hr;
    const std::uint32_t chunk = ChunkSize();
    CryptoPP::SecByteBlock buffer(chunk + blockSize_);
    std::uint8_t cryptoHeader[kCryptoHeaderCapacity];
    std::uint32_t cryptoLength = 0;
    CryptFile out;
    std::uint32_t remembered = 0;
    if (FAILED(hr = BeginEncryptTo(out, target, remembered, cryptoHeader, cryptoLength)))
        return hr;
    {
        EndOnExit end(*this, true);
        CryptFileHeader header;
        if (SUCCEEDED(hr))
        {
            // The name goes as UTF-16 without terminator, in the chain before the data.
            const QString name = QString::fromStdWString(FileNameOf(source));
            const std::uint32_t nameBytes =
                std::min<std::uint32_t>(static_cast<std::uint32_t>(name.size()) * 2u, kMaxExtraSize);
            std::uint8_t extra[kMaxExtraSize] = {};
            std::memcpy(extra, name.utf16(), nameBytes);
            std::uint32_t extraLength = nameBytes;
            if (nameBytes)
                hr = EncryptBlock(extra, extraLength, sizeof(extra), true);
            header.extra.assign(extra, extra + (nameBytes ? extraLength : 0));
            header.extraValue = nameBytes / 2u;
            header.version = VersionOf(GetAlgorithm());
            header.plainSize = size;
            header.attributes = CryptFile::Attributes(source);
            if (header.attributes == 0xFFFFFFFFu)
                header.attributes = CryptFileHeader::kAttributeNormal;
            header.cryptoHeader.assign(cryptoHeader, cryptoHeader + cryptoLength);
        }
        if (SUCCEEDED(hr))
            hr = in.Times(header.creationTime, header.lastAccessTime, header.lastWriteTime);
        if (SUCCEEDED(hr))
            hr = WriteHeader(out, header);
        std::uint64_t done = 0;
        std::uint64_t written = 0;
        while (SUCCEEDED(hr))
        {
            if (Stopped(progress, size, written, context))
            {
                hr = E_CRYPT_CANCELLED;
                break;
            }
            // Never more than the size recorded in the header, so a file
            // that grows meanwhile still decrypts to what the header says.
            const std::uint32_t want =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk, size - done));
            std::uint32_t got = 0;
            if (want && FAILED(hr = in.Read(buffer.data(), want, got)))
                break;
            if (got < want)
            {
                hr = E_FILE_READ; // the file shrank under us
                break;
            }
            done += got;
            const bool last = got < chunk || done == size;
            if (got)
            {
                std::uint32_t length = got;
                hr = EncryptBlock(buffer.data(), length, static_cast<std::uint32_t>(buffer.size()), last);
                if (SUCCEEDED(hr))
                    hr = out.Write(buffer.data(), length);
                if (SUCCEEDED(hr))
                    written += length;
            }
            if (last)
                break;
        }
    }
    hr = CloseDestination(in, out, target, hr);
    if (SUCCEEDED(hr))
        MarkHidden(target, remembered);
    return hr;
}

HRESULT CryptBase::DecryptFile(const wchar_t* source, const wchar_t* destination,
                               CryptProgressCallback progress, void* context)
{
    CryptFile in;
    HRESULT hr = OpenSource(source, destination, in);
    if (FAILED(hr))
        return hr;
    const std::wstring target(destination);
    const std::uint32_t chunk = ChunkSize();
    CryptoPP::SecByteBlock buffer(chunk);
    CryptFileHeader header;
    if (FAILED(hr = ReadHeader(in, header)))
        return hr;
    if (header.version != VersionOf(GetAlgorithm()))
        return E_OTHER_CRYPT_ALGORITHM;
    if (FAILED(hr = BeginDecrypt(header.cryptoHeader.data(),
                                 static_cast<std::uint32_t>(header.cryptoHeader.size()))))
        return hr;
    // The destination is touched only once the password and the header are
    // proven: a wrong password must not cost a file that was already there.
    CryptFile out;
    std::uint32_t remembered = 0;
    hr = CheckDataLength(in, header);
    if (SUCCEEDED(hr))
        hr = CreateDestination(out, target, remembered);
    if (FAILED(hr))
    {
        EndDecrypt();
        return hr;
    }
    {
        EndOnExit end(*this, false);
        hr = SkipExtra(header);
        std::uint64_t total = 0;
        while (SUCCEEDED(hr))
        {
            if (Stopped(progress, header.plainSize, total, context))
            {
                hr = E_CRYPT_CANCELLED;
                break;
            }
            std::uint32_t got = 0;
            if (FAILED(hr = in.Read(buffer.data(), chunk, got)))
                break;
            bool last = got < chunk;
            if (got)
            {
                std::uint32_t length = got;
                if (FAILED(hr = DecryptBlock(buffer.data(), length, last)))
                    break;
                std::uint64_t keep = length;
                if (total + length >= header.plainSize)
                {
                    keep = header.plainSize - total;
                    last = true;
                }
                if (FAILED(hr = out.Write(buffer.data(), static_cast<std::uint32_t>(keep))))
                    break;
                total += keep;
            }
            if (last)
                break;
        }
    }
    if (FAILED(hr = CloseDestination(in, out, target, hr)))
        return hr;
    CryptFile::SetTimes(target, header.lastAccessTime, header.lastWriteTime);
    CryptFile::SetAttributes(target, header.attributes);
    return S_OK;
}

// ---- In place ----

HRESULT CryptBase::EncryptFileInPlace(const wchar_t* path, const wchar_t* folder,
                                      CryptProgressCallback progress, void* context)
{
    return InPlace(true, path, folder, progress, context);
}

HRESULT CryptBase::DecryptFileInPlace(const wchar_t* path, const wchar_t* folder,
                                      CryptProgressCallback progress, void* context)
{
    return InPlace(false, path, folder, progress, context);
}

HRESULT CryptBase::InPlace(bool encrypt, const wchar_t* path, const wchar_t* folder,
                           CryptProgressCallback progress, void* context)
{
    if (!path || !*path || !folder || !*folder)
        return E_INVALIDARG;
    const std::wstring original(path);
    std::wstring temporary(folder);
    const auto separator = std::find_if(original.rbegin(), original.rend(), IsSeparator);
    if (separator == original.rend())
        temporary += L'\\';
    temporary.append(separator == original.rend() ? original.begin() : std::prev(separator.base()),
                     original.end());
    // A temporary copy in the file's own folder would be the file itself.
    if (CryptFile::SameFile(temporary, original))
        return E_INVALIDARG;
    HRESULT hr = encrypt ? EncryptFile(path, temporary.c_str(), progress, context)
                         : DecryptFile(path, temporary.c_str(), progress, context);
    if (FAILED(hr))
        return hr;
    CryptFile::SetAttributes(original, CryptFileHeader::kAttributeNormal);
    CryptFile from;
    CryptFile to;
    hr = from.OpenForRead(temporary);
    if (SUCCEEDED(hr))
        hr = to.CreateForWrite(original);
    if (SUCCEEDED(hr))
    {
        CryptoPP::SecByteBlock buffer(ChunkSize());
        for (;;)
        {
            std::uint32_t got = 0;
            if (FAILED(hr = from.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), got)) ||
                got == 0)
                break;
            if (FAILED(hr = to.Write(buffer.data(), got)))
                break;
        }
    }
    from.Close();
    const HRESULT closed = to.Close();
    if (SUCCEEDED(hr))
        hr = closed;
    if (FAILED(hr))
    {
        // The original may be cut short by now: the temporary file is the one
        // whole copy, so it stays where it is.
        LogLine(L"CryptBase::InPlace - copying back failed, the whole file is kept at %s, returning: 0x%08X",
                temporary, hr);
        return hr;
    }
    CryptFile::Delete(temporary);
    return S_OK;
}

// ---- Inspection ----

HRESULT CryptBase::IsEncryptedFile(const wchar_t* path, bool* encrypted)
{
    if (!encrypted || !path)
        return E_INVALIDARG;
    *encrypted = false;
    CryptFile file;
    HRESULT hr = file.OpenForRead(path);
    if (FAILED(hr))
        return hr;
    CryptFileHeader header;
    hr = ReadHeader(file, header);
    if (SUCCEEDED(hr))
        *encrypted = IsHeaderValid(header);
    return hr;
}

HRESULT CryptBase::GetFileAlgorithm(const wchar_t* path, std::uint32_t* selector)
{
    if (!path || !*path || !selector)
        return E_INVALIDARG;
    CryptFile file;
    HRESULT hr = file.OpenForRead(path);
    if (FAILED(hr))
        return hr;
    CryptFileHeader header;
    if (FAILED(hr = ReadHeader(file, header)))
        return hr;
    for (const auto& entry : algorithms_)
    {
        if (entry.second == header.version)
        {
            *selector = entry.first;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

bool CryptBase::GetPlainFileName(const wchar_t* path, wchar_t* buffer, unsigned size)
{
    if (!path || !buffer || size == 0)
        return false;
    std::fill(buffer, buffer + size, L'\0');
    // Files of this kind are named by number and keep their plain name inside.
    const std::wstring name = FileNameOf(path);
    unsigned long long number = 0;
    for (wchar_t c : name)
    {
        if (c < L'0' || c > L'9')
            break;
        number = std::min<unsigned long long>(number * 10 + static_cast<unsigned>(c - L'0'), 0xFFFFFFFFull);
    }
    if (number == 0)
        return false;
    CryptFile file;
    CryptFileHeader header;
    if (FAILED(file.OpenForRead(path)) || FAILED(ReadHeader(file, header)) || !IsHeaderValid(header))
        return false;
    if (FAILED(
            BeginDecrypt(header.cryptoHeader.data(), static_cast<std::uint32_t>(header.cryptoHeader.size()))))
        return false;
    EndOnExit end(*this, false);
    if (header.extra.empty())
        return false;
    CryptoPP::SecByteBlock extra(header.extra.data(),
                                 std::min<std::size_t>(header.extra.size(), kMaxExtraSize));
    std::uint32_t length = static_cast<std::uint32_t>(extra.size());
    if (FAILED(DecryptBlock(extra.data(), length, true)))
        return false;
    std::u16string text;
    for (std::uint32_t i = 0; i + 1 < length; i += 2)
    {
        const char16_t c = static_cast<char16_t>(extra[i] | (extra[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    const std::wstring wide = QString::fromUtf16(text.data(), static_cast<int>(text.size())).toStdWString();
    const std::size_t count = std::min<std::size_t>(wide.size(), size - 1u);
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(count), buffer);
    buffer[count] = L'\0';
    return true;
}
