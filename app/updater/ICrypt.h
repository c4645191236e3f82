// The reference-counted interface of the encrypted-file component, in its
// slot order, and the function that creates its one implementation.
#pragma once

#include "HResult.h"

#include <cstdint>

class CryptFile;
class CryptFileHeader;

// Progress of a file-to-file operation: total bytes, bytes written so far,
// true while nothing has been written yet. 0 goes on; 1 or 2 stop.
using CryptProgressCallback = int (*)(std::uint64_t total, std::uint64_t written, bool nothingYet,
                                      void* context);

class ICrypt
{
public:
    ICrypt() = default;
    ICrypt(const ICrypt&) = delete;
    ICrypt& operator=(const ICrypt&) = delete;

    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual HRESULT SetAlgorithm(std::uint32_t selector) = 0;
    virtual std::uint32_t GetAlgorithm() = 0;
    virtual HRESULT SetPassword(const std::uint8_t* password, std::uint16_t length) = 0;
    virtual HRESULT EncryptFile(const wchar_t* source, const wchar_t* destination,
                                CryptProgressCallback progress, void* context) = 0;
    virtual HRESULT DecryptFile(const wchar_t* source, const wchar_t* destination,
                                CryptProgressCallback progress, void* context) = 0;
    virtual HRESULT EncryptFileInPlace(const wchar_t* path, const wchar_t* folder,
                                       CryptProgressCallback progress, void* context) = 0;
    virtual HRESULT DecryptFileInPlace(const wchar_t* path, const wchar_t* folder,
                                       CryptProgressCallback progress, void* context) = 0;
    virtual HRESULT IsEncryptedFile(const wchar_t* path, bool* encrypted) = 0;
    // `size` counts characters of `buffer`, terminator included.
    virtual bool GetPlainFileName(const wchar_t* path, wchar_t* buffer, unsigned size) = 0;
    virtual HRESULT EncryptBufferToFile(const void* data, std::uint32_t size, const wchar_t* path) = 0;
    // `buffer` is allocated with new[] and handed out in every case (null
    // when nothing was allocated); the caller frees it with delete[].
    virtual HRESULT DecryptFileToBuffer(const wchar_t* path, std::uint8_t** buffer, std::uint32_t* size) = 0;
    virtual bool IsHeaderValid(const CryptFileHeader& header) = 0;
    virtual HRESULT ReadHeader(CryptFile& file, CryptFileHeader& header) = 0;
    virtual HRESULT WriteHeader(CryptFile& file, const CryptFileHeader& header) = 0;
    virtual HRESULT GetFileAlgorithm(const wchar_t* path, std::uint32_t* selector) = 0;
    virtual ~ICrypt() = default;
};

// reserved must be 0. The caller owns one reference and ends with Release.
HRESULT CreateCrypt(std::uint32_t reserved, ICrypt** out);
