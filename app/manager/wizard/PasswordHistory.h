// Salted fingerprints of the passwords last set on the drive, kept in the
// settings store as NR_ITERATIONS_SEQUANCE: a little-endian 32-bit count,
// then 32-byte entries, oldest first. An entry is a 4-byte salt followed by
// bytes 4 to 31 of SHA-256(salt, password as UTF-16LE).
#pragma once

#include "HResult.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class PropertyBagHddV2;

namespace PasswordHistory
{
constexpr int kEntrySize = 32;
constexpr int kSaltSize = 4;
// The store keeps at most 320 bytes for the history: nine entries fit, a
// tenth does not, so the history never grows beyond nine.
constexpr int kMaxBlockSize = 320;
constexpr int kMaxEntries = (kMaxBlockSize - 4) / kEntrySize;

using Entry = std::array<std::uint8_t, kEntrySize>;
using List = std::vector<Entry>;

// The entry of `password` with the given salt.
Entry ComputeHistoryEntry(const QString& password, const std::uint8_t salt[kSaltSize]);
// The entry of `password` with a new random salt.
Entry MakeHistoryEntry(const QString& password);

// The entries a stored block holds, oldest first, keeping the newest `limit`
// (and never more than kMaxEntries). A count above the entries the block
// holds takes those it holds; a count of 0 or less takes none.
void ParseBlock(const std::uint8_t* data, std::size_t size, int limit, List& list);
// The block of a list: its exact length is 4 + 32 x entries.
std::vector<std::uint8_t> BuildBlock(const List& list);

// Fills `list` from the store; a failed read is passed on, the list empty.
HRESULT ReadPasswordHistory(PropertyBagHddV2& bag, List& list, int limit);
bool IsInPasswordHistory(const List& list, const QString& password);
// Appends, keeps the newest `limit` entries and stores the list.
HRESULT AppendToPasswordHistory(PropertyBagHddV2& bag, List& list, const Entry& entry, int limit);
HRESULT WritePasswordHistory(PropertyBagHddV2& bag, const List& list);
// A history holding only this entry.
HRESULT StoreFirstHistoryEntry(PropertyBagHddV2& bag, const Entry& entry);
} // namespace PasswordHistory
