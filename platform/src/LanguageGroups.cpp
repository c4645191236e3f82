// The host's language groups, answered from a table.
#include "platform/LanguageGroups.h"

#include "ServiceSlot.h"

namespace platform
{

// Answers language group queries from a map guarded by one mutex, so that setGroups can replace
// the whole table while other threads query it; the results are copies and stay valid after the
// swap.
TBM_DEFINE_PLATFORM_SERVICE(LanguageGroups, TableLanguageGroups)

LanguageGroups::~LanguageGroups() = default;

// Without a table from the caller there is one group, number 1, marked installed and holding five
// locales.
TableLanguageGroups::TableLanguageGroups()
    : TableLanguageGroups(
          {{1u,
            {{makeLangId(9, 1), makeLangId(7, 1), makeLangId(12, 1), makeLangId(10, 1), makeLangId(10, 3)},
             true}}})
{
}

TableLanguageGroups::TableLanguageGroups(std::map<std::uint32_t, Group> groups) : groups_(std::move(groups))
{
}

std::vector<std::uint32_t> TableLanguageGroups::supportedGroups()
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<std::uint32_t> ids;
    // The map iterates in key order, so the ids come out ascending, and groups that are not
    // installed are listed too.
    for (const auto& entry : groups_)
        ids.push_back(entry.first);
    return ids;
}

std::vector<std::uint16_t> TableLanguageGroups::groupLocales(std::uint32_t group)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = groups_.find(group);
    // An unknown group gives an empty list, the same answer as a known group without locales.
    return it == groups_.end() ? std::vector<std::uint16_t>{} : it->second.locales;
}

bool TableLanguageGroups::isInstalled(std::uint32_t group)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = groups_.find(group);
    return it != groups_.end() && it->second.installed;
}

void TableLanguageGroups::setGroups(std::map<std::uint32_t, Group> groups)
{
    std::lock_guard<std::mutex> guard(mutex_);
    groups_ = std::move(groups);
}

} // namespace platform
