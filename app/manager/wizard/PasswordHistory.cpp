/*
 * Keeps salted hashes of earlier passwords so that a reused one can be recognised. The store holds
 * one block: a 4-byte little-endian count, then fixed-size entries with the oldest first.
 * ReadPasswordHistory parses it into a list, IsInPasswordHistory searches that list, and
 * AppendToPasswordHistory adds an entry, trims the list and writes the whole block back. Each
 * entry begins with its own salt, which is what makes a later comparison possible.
 */
#include "PasswordHistory.h"

#include "device/PropertyBagHddV2.h"
#include "device/PropertyIndex.h"

#include <cryptopp/des.h>
#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <cstring>

namespace PasswordHistory
{
namespace
{
int EffectiveLimit(int limit)
{
    return std::min(limit, kMaxEntries);
}

// Drops entries from the front, so the newest remain: 6 entries with an effective limit of 5 lose
// the first. A zero or negative limit empties the list.
void TrimToLimit(List& list, int limit)
{
    const int keep = std::max(0, EffectiveLimit(limit));
    if (static_cast<int>(list.size()) > keep)
        list.erase(list.begin(), list.end() - keep);
}
} // namespace

Entry ComputeHistoryEntry(const QString& password, const std::uint8_t salt[kSaltSize])
{
    // Salt and UTF-16LE units in one buffer that wipes itself when released.
    CryptoPP::SecByteBlock input(kSaltSize + 2 * static_cast<std::size_t>(password.size()));
    std::memcpy(input.data(), salt, kSaltSize);
    std::uint8_t* out = input.data() + kSaltSize;
    for (const QChar unit : password)
    {
        *out++ = static_cast<std::uint8_t>(unit.unicode() & 0xFF);
        *out++ = static_cast<std::uint8_t>(unit.unicode() >> 8);
    }
    CryptoPP::SecByteBlock digest(CryptoPP::SHA256::DIGESTSIZE);
    CryptoPP::SHA256().CalculateDigest(digest.data(), input.data(), input.size());
    Entry entry;
    // The order of the two copies matters: the salt replaces the first kSaltSize bytes of the
    // digest, and the digest bytes after them remain. kEntrySize must not exceed the 32 bytes of a
    // SHA-256 digest, or this copy would read past its end.
    std::memcpy(entry.data(), digest.data(), kEntrySize);
    std::memcpy(entry.data(), salt, kSaltSize);
    return entry;
}

// Draws a new salt on each call, so the same password gives different entries and two entries
// cannot be compared directly to detect reuse.
Entry MakeHistoryEntry(const QString& password)
{
    CryptoPP::AutoSeededX917RNG<CryptoPP::DES_EDE3> random(false, true);
    CryptoPP::SecByteBlock salt(kSaltSize);
    random.GenerateBlock(salt.data(), salt.size());
    return ComputeHistoryEntry(password, salt.data());
}

// Missing data, fewer than 4 bytes or a count of zero or less leaves the list empty.
void ParseBlock(const std::uint8_t* data, std::size_t size, int limit, List& list)
{
    list.clear();
    if (!data || size < 4)
        return;
    const std::int32_t count =
        static_cast<std::int32_t>(std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                                  std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24);
    if (count <= 0)
        return;
    // The stored count is not relied on alone: if it says 10 but the bytes hold 3 whole entries, 3
    // are read. A partial entry at the end is ignored.
    const std::size_t held = std::min<std::size_t>((size - 4) / kEntrySize, kMaxBlockSize / kEntrySize);
    const std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(count), held);
    for (std::size_t i = 0; i < taken; ++i)
    {
        Entry entry;
        std::memcpy(entry.data(), data + 4 + i * kEntrySize, kEntrySize);
        list.push_back(entry);
    }
    TrimToLimit(list, limit);
}

std::vector<std::uint8_t> BuildBlock(const List& list)
{
    std::vector<std::uint8_t> block(4 + list.size() * kEntrySize);
    const std::uint32_t count = static_cast<std::uint32_t>(list.size());
    // Writes the lowest byte first, as ParseBlock reads it: a count of 5 becomes 05 00 00 00.
    for (int i = 0; i < 4; ++i)
        block[i] = static_cast<std::uint8_t>(count >> (8 * i));
    for (std::size_t i = 0; i < list.size(); ++i)
        std::memcpy(block.data() + 4 + i * kEntrySize, list[i].data(), kEntrySize);
    return block;
}

// The list is cleared first, so it is empty after a failed read.
HRESULT ReadPasswordHistory(PropertyBagHddV2& bag, List& list, int limit)
{
    list.clear();
    std::vector<std::uint8_t> block(kMaxBlockSize, 0);
    std::uint32_t size = kMaxBlockSize;
    const HRESULT result = bag.GetProperty(NR_ITERATIONS_SEQUANCE, size, block.data());
    if (FAILED(result))
        return result;
    // The size may have been changed by the call, so it is capped at the buffer that was really
    // allocated.
    ParseBlock(block.data(), std::min<std::size_t>(size, block.size()), limit, list);
    return result;
}

bool IsInPasswordHistory(const List& list, const QString& password)
{
    for (const Entry& stored : list)
    {
        // The stored entry doubles as the salt argument because its first kSaltSize bytes are the
        // salt; the same password then reproduces the whole entry.
        Entry candidate = ComputeHistoryEntry(password, stored.data());
        const bool equal = std::memcmp(candidate.data(), stored.data(), kEntrySize) == 0;
        CryptoPP::SecureWipeBuffer(candidate.data(), candidate.size());
        if (equal)
            return true;
    }
    return false;
}

HRESULT AppendToPasswordHistory(PropertyBagHddV2& bag, List& list, const Entry& entry, int limit)
{
    list.push_back(entry);
    // Trimming after the insertion makes room by dropping the oldest entry, and with a positive
    // limit the new one stays. The caller's list is changed even if the write then fails.
    TrimToLimit(list, limit);
    return WritePasswordHistory(bag, list);
}

HRESULT WritePasswordHistory(PropertyBagHddV2& bag, const List& list)
{
    const std::vector<std::uint8_t> block = BuildBlock(list);
    return bag.SetProperty(NR_ITERATIONS_SEQUANCE, static_cast<std::uint32_t>(block.size()), block.data());
}

// Replaces any stored history with this single entry.
HRESULT StoreFirstHistoryEntry(PropertyBagHddV2& bag, const Entry& entry)
{
    return WritePasswordHistory(bag, List{entry});
}
} // namespace PasswordHistory
