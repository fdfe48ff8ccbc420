#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesko {

// A filter's level: always on, on from a balanced profile, or on only in a full profile.
enum class FilterLevel { always, balanced, full };

// The level for a JSON name; balanced for an unknown name.
FilterLevel filterLevelFromName(std::string_view name);
// The level for a JSON name, or none for an unknown name.
std::optional<FilterLevel> parseFilterLevel(std::string_view name);
std::string_view filterLevelName(FilterLevel level);

// One distraction filter that a network offers.
class FilterRule {
public:
    FilterRule(std::string id, std::string name, std::string description = {},
               FilterLevel level = FilterLevel::balanced);

    const std::string& id() const { return m_id; } // within its network
    const std::string& name() const { return m_name; }
    const std::string& description() const { return m_description; } // may be empty
    FilterLevel level() const { return m_level; }

    bool operator==(const FilterRule&) const = default;

private:
    std::string m_id;
    std::string m_name;
    std::string m_description;
    FilterLevel m_level;
};

// The rule set of one network.
class PlatformRules {
public:
    PlatformRules(std::string id, std::string name, bool beta, std::string site,
                  std::vector<FilterRule> filters);

    const std::string& id() const { return m_id; } // the network id
    const std::string& name() const { return m_name; }
    bool isBeta() const { return m_beta; }
    const std::string& site() const { return m_site; } // the network's site address
    const std::vector<FilterRule>& filters() const { return m_filters; }

    // The filter with this id, or null.
    const FilterRule* filter(std::string_view filterId) const;

    bool operator==(const PlatformRules&) const = default;

private:
    std::string m_id;
    std::string m_name;
    bool m_beta;
    std::string m_site;
    std::vector<FilterRule> m_filters;
};

} // namespace vesko
