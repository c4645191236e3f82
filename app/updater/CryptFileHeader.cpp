// Serialising and parsing the encrypted file's header; every length inside
// a header read from a file is checked against the bytes actually read.
#include "CryptFileHeader.h"

#include "CryptResults.h"

#include <cstring>

namespace
{

// Turns a CryptFileHeader into the bytes at the front of an encrypted file and back. Serialise
// appends the fields in file order through the Put helpers, low byte first; Parse walks the same
// order with a Cursor and gives up at the first field that does not fit. The version chooses the
// layout on both sides: up to 3 has a 32-bit plain size and no variable parts, 4 has a 64-bit
// size, cryptoHeader and extra. A change of layout therefore has to be made in Length, Serialise
// and Parse together.
const std::uint8_t kMarker[CryptFileHeader::kMarkerSize] = {'-', '-', '-', '-', 0};

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutFileTime(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    Put32(out, static_cast<std::uint32_t>(value));
    Put32(out, static_cast<std::uint32_t>(value >> 32));
}

// Reads fields in order and refuses any that the bytes left cannot hold.
class Cursor
{
public:
    Cursor(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), left_(size) {}

    // All or nothing: when too few bytes are left, neither the output nor the position changes.
    bool Take(void* out, std::size_t count)
    {
        if (count > left_)
            return false;
        // A zero count may come with a null pointer, which memcpy must not be given.
        if (count)
            std::memcpy(out, bytes_, count);
        bytes_ += count;
        left_ -= count;
        return true;
    }
    bool U16(std::uint16_t& value)
    {
        std::uint8_t b[2];
        if (!Take(b, 2))
            return false;
        // Low byte first: the bytes 0x29 0x00 give 41.
        value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(std::uint32_t& value)
    {
        std::uint8_t b[4];
        if (!Take(b, 4))
            return false;
        value = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                std::uint32_t(b[3]) << 24;
        return true;
    }
    bool FileTime(std::uint64_t& value)
    {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        if (!U32(low) || !U32(high))
            return false;
        value = std::uint64_t(high) << 32 | low;
        return true;
    }
    bool Bytes(std::vector<std::uint8_t>& out, std::size_t count)
    {
        // The count may come straight from the file, so it is checked before the vector allocates
        // anything for it.
        if (count > left_)
            return false;
        out.assign(bytes_, bytes_ + count);
        bytes_ += count;
        left_ -= count;
        return true;
    }
    std::size_t Left() const { return left_; }

private:
    const std::uint8_t* bytes_;
    std::size_t left_;
};

} // namespace

std::uint32_t CryptFileHeader::Length() const
{
    if (version <= 3)
        return kOldHeaderLength;
    // The fixed part of version 4: length 2, version 2, plain size 8, attributes 4, three times
    // 24, two length fields 8, extraValue 4 and marker 5 make 57.
    return 57u + static_cast<std::uint32_t>(cryptoHeader.size()) + static_cast<std::uint32_t>(extra.size());
}

std::vector<std::uint8_t> CryptFileHeader::Serialise() const
{
    std::vector<std::uint8_t> out;
    const std::uint32_t length = Length();
    // An empty vector is the only sign of failure, so callers must test for it before writing.
    if (length > kMaxHeaderLength)
        return out;
    out.reserve(length);
    Put16(out, static_cast<std::uint16_t>(length));
    Put16(out, version);
    if (version > 3)
    {
        // The high half goes first here, unlike in PutFileTime, though each half is still low byte
        // first: 0x100000002 becomes 01 00 00 00 02 00 00 00.
        Put32(out, static_cast<std::uint32_t>(plainSize >> 32));
        Put32(out, static_cast<std::uint32_t>(plainSize));
    }
    else
    {
        Put32(out, static_cast<std::uint32_t>(plainSize));
    }
    Put32(out, attributes);
    PutFileTime(out, creationTime);
    PutFileTime(out, lastAccessTime);
    PutFileTime(out, lastWriteTime);
    if (version > 3)
    {
        Put32(out, static_cast<std::uint32_t>(cryptoHeader.size()));
        out.insert(out.end(), cryptoHeader.begin(), cryptoHeader.end());
        Put32(out, static_cast<std::uint32_t>(extra.size()));
        Put32(out, extraValue);
        out.insert(out.end(), extra.begin(), extra.end());
    }
    out.insert(out.end(), marker, marker + kMarkerSize);
    return out;
}

HRESULT CryptFileHeader::Parse(std::uint16_t length, const std::uint8_t* bytes, std::size_t size)
{
    // Cleared first and set again only at the very end, so each early return leaves the object
    // marked invalid.
    valid = false;
    // The length counts its own two bytes, which the caller has already consumed: a 41-byte header
    // arrives here with size 39.
    if (length < kOldHeaderLength || length > kMaxHeaderLength || size + 2 != length)
        return E_ENCRYPTED_FILE_HEADER;
    Cursor in(bytes, size);
    if (!in.U16(version) || version < 2 || version > 4)
        return E_ENCRYPTED_FILE_HEADER;
    bool ok = true;
    if (version == 4)
    {
        std::uint32_t high = 0;
        std::uint32_t low = 0;
        ok = in.U32(high) && in.U32(low);
        plainSize = std::uint64_t(high) << 32 | low;
    }
    else
    {
        std::uint32_t low = 0;
        ok = in.U32(low);
        plainSize = low;
    }
    ok = ok && in.U32(attributes) && in.FileTime(creationTime) && in.FileTime(lastAccessTime) &&
         in.FileTime(lastWriteTime);
    // Checked before the variable parts, whose lengths would otherwise be read from the wrong
    // place.
    if (!ok)
        return E_ENCRYPTED_FILE_HEADER;
    // The object may hold an earlier header; versions 2 and 3 carry none of these fields, so old
    // values would survive.
    cryptoHeader.clear();
    extra.clear();
    extraValue = 0;
    if (version == 4)
    {
        std::uint32_t cryptoLength = 0;
        // The limit itself is refused too: 10239 is the largest length that passes, and Bytes then
        // still needs that many bytes to be left.
        if (!in.U32(cryptoLength) || cryptoLength >= kMaxCryptoHeaderLength ||
            !in.Bytes(cryptoHeader, cryptoLength))
            return E_ENCRYPTED_FILE_HEADER;
        std::uint32_t extraLength = 0;
        if (!in.U32(extraLength) || !in.U32(extraValue) || !in.Bytes(extra, extraLength))
            return E_ENCRYPTED_FILE_HEADER;
    }
    if (in.Left() < kMarkerSize || !in.Take(marker, kMarkerSize) ||
        std::memcmp(marker, kMarker, kMarkerSize) != 0)
        return E_ENCRYPTED_FILE_HEADER;
    // The marker ends the header: the data starts right after it, where the
    // length says, and nothing unaccounted-for sits in between.
    if (in.Left() != 0)
        return E_ENCRYPTED_FILE_HEADER;
    valid = true;
    return S_OK;
}
