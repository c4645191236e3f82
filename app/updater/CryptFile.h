// An open file of the encrypted-file component, with the Windows facts the
// format records (attributes, FILETIMEs) read from and restored to a Linux
// file. Failures are system errors as results (0x8007xxxx).
#pragma once

#include "HResult.h"

#include <cstdint>
#include <string>

class CryptFile
{
public:
    CryptFile() = default;
    ~CryptFile();
    CryptFile(const CryptFile&) = delete;
    CryptFile& operator=(const CryptFile&) = delete;

    // An existing file, for reading; others may read it meanwhile.
    HRESULT OpenForRead(const std::wstring& path);
    // Always a new, empty file, for writing; nobody else may open it meanwhile.
    HRESULT CreateForWrite(const std::wstring& path);
    HRESULT Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Reads until `count` bytes or the end of the file; `done` tells how many.
    HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t& done);
    HRESULT Write(const void* data, std::uint32_t count);
    HRESULT Tell(std::uint64_t& position);
    HRESULT SeekTo(std::uint64_t position);
    HRESULT Size(std::uint64_t& size);
    // Creation (the birth time when the file system keeps one, else the last
    // write), last access and last write, as FILETIMEs.
    HRESULT Times(std::uint64_t& creation, std::uint64_t& lastAccess, std::uint64_t& lastWrite);

    // FILE_ATTRIBUTE_NORMAL, with READONLY when the owner may not write;
    // 0xFFFFFFFF when the file cannot be examined.
    static std::uint32_t Attributes(const std::wstring& path);
    // READONLY takes the owner's write permission away, its absence gives it
    // back; HIDDEN has no place in a Linux file system and is kept in the
    // encrypted file's header only.
    static HRESULT SetAttributes(const std::wstring& path, std::uint32_t attributes);
    // Last access and last write; the creation time cannot be set here.
    static HRESULT SetTimes(const std::wstring& path, std::uint64_t lastAccess, std::uint64_t lastWrite);
    static HRESULT Delete(const std::wstring& path);
    // True when both paths name one file: the same path however spelt, or one
    // existing file reached through two names.
    static bool SameFile(const std::wstring& first, const std::wstring& second);
    // The path as the host's file system knows it ('\' separators accepted).
    static std::string HostPath(const std::wstring& path);

    // Test seam: after `bytes` more bytes every write fails as on a full
    // disk; a negative value lifts the limit.
    static void LimitWritesForTest(long long bytes);

private:
    int fd_ = -1;
};
