// The header in front of every encrypted file: plain size, attributes and
// times of the plain file, the algorithm's crypto header and an optional
// encrypted extra (the plain file's name). Versions 2 and 3 are read, 4 is
// written.
#pragma once

#include "HResult.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CryptFileHeader
{
public:
    static constexpr std::uint16_t kWrittenVersion = 4;
    // Header length of versions 2 and 3, and the smallest a header can be.
    static constexpr std::uint16_t kOldHeaderLength = 41;
    static constexpr std::uint16_t kMaxHeaderLength = 10240;
    static constexpr std::uint32_t kMaxCryptoHeaderLength = 10240;
    static constexpr std::uint32_t kAttributeReadOnly = 0x01;
    static constexpr std::uint32_t kAttributeHidden = 0x02;
    static constexpr std::uint32_t kAttributeNormal = 0x80;
    static constexpr std::size_t kMarkerSize = 5;

    // Length of the serialised header: the bytes from offset 0 to the end of the marker.
    std::uint32_t Length() const;
    // The header as the file holds it; empty when it would not fit its 16-bit length.
    std::vector<std::uint8_t> Serialise() const;
    // Parses the `size` bytes that follow the length field of a header of
    // length `length`. On failure the header's fields are unspecified and
    // the result is 0x8004C05D.
    HRESULT Parse(std::uint16_t length, const std::uint8_t* bytes, std::size_t size);

    std::uint16_t version = kWrittenVersion;
    std::uint64_t plainSize = 0;
    std::uint32_t attributes = kAttributeNormal;
    std::uint64_t creationTime = 0; // FILETIME
    std::uint64_t lastAccessTime = 0;
    std::uint64_t lastWriteTime = 0;
    std::vector<std::uint8_t> cryptoHeader;
    std::uint32_t extraValue = 0;
    std::vector<std::uint8_t> extra;
    std::uint8_t marker[kMarkerSize] = {'-', '-', '-', '-', 0};
    bool valid = true;
};
