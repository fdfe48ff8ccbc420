#include "rules.h"

#include <utility>

namespace vesko {

std::optional<FilterLevel> parseFilterLevel(std::string_view name) {
    if (name == "always") {
        return FilterLevel::always;
    }
    if (name == "balanced") {
        return FilterLevel::balanced;
    }
    if (name == "full") {
        return FilterLevel::full;
    }
    return std::nullopt;
}

FilterLevel filterLevelFromName(std::string_view name) {
    return parseFilterLevel(name).value_or(FilterLevel::balanced);
}

std::string_view filterLevelName(FilterLevel level) {
    switch (level) {
    case FilterLevel::always:
        return "always";
    case FilterLevel::full:
        return "full";
    case FilterLevel::balanced:
        break;
    }
    return "balanced";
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

const FilterRule* PlatformRules::filter(std::string_view filterId) const {
    for (const FilterRule& rule : m_filters) {
        if (rule.id() == filterId) {
            return &rule;
        }
    }
    return nullptr;
}

} // namespace vesko
