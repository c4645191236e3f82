// The password history as the drive hands it over (NR_ITERATIONS_SEQUANCE):
// a count and 32-byte entries. The first byte chooses the history's limit.
#include "PasswordHistory.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int limit = static_cast<int>(static_cast<std::int8_t>(data[0]));
    const std::uint8_t* block = data + 1;
    const std::size_t length = size - 1;
    PasswordHistory::List list;
    PasswordHistory::ParseBlock(block, length, limit, list);

    const std::size_t held = length < 4 ? 0 : (length - 4) / PasswordHistory::kEntrySize;
    if (list.size() > static_cast<std::size_t>(PasswordHistory::kMaxEntries) ||
        (limit <= 0 && !list.empty()) || (limit > 0 && list.size() > static_cast<std::size_t>(limit)) ||
        list.size() > held)
        std::abort();
    // The entries kept are the newest of those taken, in their order.
    if (!list.empty())
    {
        std::int32_t count = 0;
        std::memcpy(&count, block, 4);
        const std::size_t taken = std::min<std::size_t>(std::min<std::size_t>(count, held), 10);
        const std::size_t first = taken - list.size();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (std::memcmp(list[i].data(), block + 4 + (first + i) * PasswordHistory::kEntrySize,
                            PasswordHistory::kEntrySize) != 0)
                std::abort();
    }
    // What is written back reads back the same.
    const std::vector<std::uint8_t> rebuilt = PasswordHistory::BuildBlock(list);
    if (rebuilt.size() != 4 + list.size() * PasswordHistory::kEntrySize)
        std::abort();
    PasswordHistory::List again;
    PasswordHistory::ParseBlock(rebuilt.data(), rebuilt.size(), PasswordHistory::kMaxEntries, again);
    if (again != list)
        std::abort();
    return 0;
}
