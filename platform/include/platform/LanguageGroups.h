// The host's language groups: which groups it supports, the locales (language
// ids) of each, and whether a group is installed. Decides which languages the
// program offers.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform
{

// A language id as the drive tools know it: sub-language << 10 | primary language.
inline constexpr std::uint16_t makeLangId(std::uint16_t primary, std::uint16_t sub)
{
    return static_cast<std::uint16_t>((sub << 10) | primary);
}

class TBM_PLATFORM_API LanguageGroups
{
    TBM_PLATFORM_SERVICE(LanguageGroups)

public:
    virtual ~LanguageGroups();

    // The supported groups, in the system's order.
    virtual std::vector<std::uint32_t> supportedGroups() = 0;
    // Language ids of the locales of a group.
    virtual std::vector<std::uint16_t> groupLocales(std::uint32_t group) = 0;
    virtual bool isInstalled(std::uint32_t group) = 0;
};

// Groups given as a table; the machine's default and what tests install.
class TBM_PLATFORM_API TableLanguageGroups : public LanguageGroups
{
public:
    struct Group
    {
        std::vector<std::uint16_t> locales;
        bool installed = true;
    };

    // Group 1 (Western Europe and United States), installed, with English,
    // German, French and Spanish.
    TableLanguageGroups();
    explicit TableLanguageGroups(std::map<std::uint32_t, Group> groups);

    std::vector<std::uint32_t> supportedGroups() override;
    std::vector<std::uint16_t> groupLocales(std::uint32_t group) override;
    bool isInstalled(std::uint32_t group) override;

    void setGroups(std::map<std::uint32_t, Group> groups);

private:
    std::mutex mutex_;
    std::map<std::uint32_t, Group> groups_;
};

} // namespace platform
