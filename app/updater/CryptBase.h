// The algorithm-independent half of the encrypted-file component: reference
// count, headers, files, chunking and the file operations. An algorithm
// completes it with its block hooks.
#pragma once

#include "CryptFileHeader.h"
#include "ICrypt.h"

#include <map>
#include <string>

class CryptBase : public ICrypt
{
public:
    // Pieces are this size, less what keeps them a whole number of blocks.
    static constexpr std::uint32_t kChunkBase = 0x80000;
    // The file name kept in the extra field of EncryptFile, in bytes.
    static constexpr std::uint32_t kMaxExtraSize = 1024;
    // Room the crypto header is begun into.
    static constexpr std::uint32_t kCryptoHeaderCapacity = 1024;

    unsigned long AddRef() override;
    unsigned long Release() override;
    HRESULT EncryptFile(const wchar_t* source, const wchar_t* destination, CryptProgressCallback progress,
                        void* context) override;
    HRESULT DecryptFile(const wchar_t* source, const wchar_t* destination, CryptProgressCallback progress,
                        void* context) override;
    HRESULT EncryptFileInPlace(const wchar_t* path, const wchar_t* folder, CryptProgressCallback progress,
                               void* context) override;
    HRESULT DecryptFileInPlace(const wchar_t* path, const wchar_t* folder, CryptProgressCallback progress,
                               void* context) override;
    HRESULT IsEncryptedFile(const wchar_t* path, bool* encrypted) override;
    bool GetPlainFileName(const wchar_t* path, wchar_t* buffer, unsigned size) override;
    HRESULT EncryptBufferToFile(const void* data, std::uint32_t size, const wchar_t* path) override;
    HRESULT DecryptFileToBuffer(const wchar_t* path, std::uint8_t** buffer, std::uint32_t* size) override;
    bool IsHeaderValid(const CryptFileHeader& header) override;
    HRESULT ReadHeader(CryptFile& file, CryptFileHeader& header) override;
    HRESULT WriteHeader(CryptFile& file, const CryptFileHeader& header) override;
    HRESULT GetFileAlgorithm(const wchar_t* path, std::uint32_t* selector) override;
    ~CryptBase() override;

    virtual HRESULT EncryptBlock(std::uint8_t* buffer, std::uint32_t& length, std::uint32_t capacity,
                                 bool final) = 0;
    virtual HRESULT DecryptBlock(std::uint8_t* buffer, std::uint32_t& length, bool final) = 0;
    virtual HRESULT BeginEncrypt(std::uint8_t* cryptoHeader, std::uint32_t& length, std::uint32_t capacity);
    virtual HRESULT BeginDecrypt(const std::uint8_t* cryptoHeader, std::uint32_t length);
    virtual HRESULT EndEncrypt();
    virtual HRESULT EndDecrypt();

    std::uint32_t BlockSize() const { return blockSize_; }
    std::uint32_t ChunkSize() const { return kChunkBase - kChunkBase % blockSize_; }
    // The format version of an algorithm selector; 0 for one not in the table.
    std::uint16_t VersionOf(std::uint32_t selector) const;

protected:
    explicit CryptBase(std::uint32_t blockSize);

private:
    // Creates `path` anew; a file that refuses access loses its read-only
    // attribute first, and `remembered` keeps what it had.
    HRESULT CreateDestination(CryptFile& file, const std::wstring& path, std::uint32_t& remembered);
    // What a hidden file keeps of its attributes here.
    static void MarkHidden(const std::wstring& path, std::uint32_t remembered);
    // Starts the encryption, then creates `target`; either failing ends the encryption.
    HRESULT BeginEncryptTo(CryptFile& file, const std::wstring& target, std::uint32_t& remembered,
                           std::uint8_t (&cryptoHeader)[kCryptoHeaderCapacity], std::uint32_t& cryptoLength);
    // Refuses an empty source or destination, then opens the source to read.
    static HRESULT OpenSource(const wchar_t* source, const wchar_t* destination, CryptFile& in);
    // Closes both files; a failure, earlier (`hr`) or in closing, deletes `target`.
    static HRESULT CloseDestination(CryptFile& in, CryptFile& out, const std::wstring& target, HRESULT hr);
    // Refuses data that is not exactly the plain size rounded up to blocks.
    HRESULT CheckDataLength(CryptFile& file, const CryptFileHeader& header);
    // Runs the CBC chain through the extra field so that it reaches the data.
    HRESULT SkipExtra(const CryptFileHeader& header);
    HRESULT InPlace(bool encrypt, const wchar_t* path, const wchar_t* folder, CryptProgressCallback progress,
                    void* context);

    unsigned long refCount_ = 0;
    std::uint32_t blockSize_;
    std::map<std::uint32_t, std::uint16_t> algorithms_;
};
