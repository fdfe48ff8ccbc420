#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesko {

// A filter's level: always on, on from a balanced profile, or on only in a full profile.
enum class FilterLevel { always, balanced, full };

// The level for a JSON name; balanced for a missing or unknown name.
FilterLevel filterLevelFromName(std::string_view name);
std::string_view filterLevelName(FilterLevel level);

// One distraction filter that a network offers.
struct FilterRule {
    std::string id; // within its network
    std::string name;
    std::string description; // may be empty
    FilterLevel level = FilterLevel::balanced;

    bool operator==(const FilterRule&) const = default;
};

// The rule set of one network.
struct PlatformRules {
    std::string id; // the network id
    std::string name;
    bool beta = false;
    std::string site;
    std::vector<FilterRule> filters;

    bool operator==(const PlatformRules&) const = default;
};

} // namespace vesko
