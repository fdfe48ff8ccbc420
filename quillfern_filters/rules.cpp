/*
 * Gives filter levels their names and finds a network's filters by id. The three free functions
 * read one table, so parsing and naming cannot drift apart; the two that parse differ only in what
 * an unknown name yields, none or balanced.
 */
#include "rules.h"

#include "enum_names.h"

#include <utility>

namespace vesko {

namespace {

constexpr EnumNames filterLevelNames(FilterLevel::balanced, {{FilterLevel::always, "always"},
                                                             {FilterLevel::balanced, "balanced"},
                                                             {FilterLevel::full, "full"}});

} // namespace

std::optional<FilterLevel> parseFilterLevel(std::string_view name) {
    return filterLevelNames.parse(name);
}

FilterLevel filterLevelFromName(std::string_view name) {
    return filterLevelNames.fromName(name);
}

std::string_view filterLevelName(FilterLevel level) {
    return filterLevelNames.name(level);
}

FilterRule::FilterRule(std::string id, std::string name, std::string description, FilterLevel level)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_description(std::move(description))
    , m_level(level) {}

PlatformRules::PlatformRules(std::string id, std::string name, bool beta, std::string site,
                             std::vector<FilterRule> filters)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_beta(beta)
    , m_site(std::move(site))
    , m_filters(std::move(filters)) {}

// Returns the first match, so of two filters with the same id the later one is never found. The
// pointer leads into m_filters and must not outlive this object.
const FilterRule* PlatformRules::filter(std::string_view filterId) const {
    for (const FilterRule& rule : m_filters) {
        if (rule.id() == filterId) {
            return &rule;
        }
    }
    return nullptr;
}

} // namespace vesko
