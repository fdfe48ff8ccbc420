#include "profiles.h"

#include "enum_names.h"
#include "json_fields.h"
#include "type_error.h"

#include <algorithm>
#include <utility>

namespace vesko {

namespace {

constexpr EnumNames networkModeNames(NetworkMode::filtered, {{NetworkMode::feeds, "feeds"},
                                                             {NetworkMode::filtered, "filtered"},
                                                             {NetworkMode::blocked, "blocked"}});
constexpr EnumNames blockLevelNames(BlockLevel::balanced, {{BlockLevel::light, "light"},
                                                           {BlockLevel::balanced, "balanced"},
                                                           {BlockLevel::full, "full"}});

} // namespace

std::optional<NetworkMode> parseNetworkMode(std::string_view name) {
    return networkModeNames.parse(name);
}

NetworkMode networkModeFromName(std::string_view name) {
    return networkModeNames.fromName(name);
}

std::string_view networkModeName(NetworkMode mode) {
    return networkModeNames.name(mode);
}

std::optional<BlockLevel> parseBlockLevel(std::string_view name) {
    return blockLevelNames.parse(name);
}

BlockLevel blockLevelFromName(std::string_view name) {
    return blockLevelNames.fromName(name);
}

std::string_view blockLevelName(BlockLevel level) {
    return blockLevelNames.name(level);
}

std::string ScheduleBlock::toString() const {
    return "ScheduleBlock(" + std::to_string(m_day) + ", " + std::to_string(m_start) + "\u2013" +
           std::to_string(m_end) + ")";
}

Json ScheduleBlock::toJson() const {
    return Json{{"day", m_day}, {"start", m_start}, {"end", m_end}};
}

std::ostream& operator<<(std::ostream& out, const ScheduleBlock& block) {
    return out << block.toString();
}

namespace {

// Blocks are read in 64 bits so that values far out of range stay invalid instead of wrapping into range.
struct WideBlock {
    std::int64_t day;
    std::int64_t start;
    std::int64_t end;

    bool isValid() const { return day >= 1 && day <= 7 && start >= 0 && start < end && end <= minutesPerDay; }
};

void appendIfValid(std::vector<ScheduleBlock>& blocks, const WideBlock& block) {
    if (block.isValid()) {
        blocks.emplace_back(static_cast<int>(block.day), static_cast<int>(block.start),
                            static_cast<int>(block.end));
    }
}

std::int64_t wideNextDay(std::int64_t day) {
    return ((day % 7) + 7) % 7 + 1;
}

std::vector<ScheduleBlock> weeklyBlocks(const std::vector<std::int64_t>& days, std::int64_t start,
                                        std::int64_t end) {
    std::vector<ScheduleBlock> blocks;
    for (const std::int64_t day : days) {
        if (start == end) {
            appendIfValid(blocks, {day, 0, minutesPerDay});
        } else if (start < end) {
            appendIfValid(blocks, {day, start, end});
        } else {
            appendIfValid(blocks, {day, start, minutesPerDay});
            if (end > 0) {
                appendIfValid(blocks, {wideNextDay(day), 0, end});
            }
        }
    }
    return blocks;
}

std::vector<ScheduleBlock> normalise(std::vector<ScheduleBlock> blocks) {
    std::erase_if(blocks, [](const ScheduleBlock& block) { return !block.isValid(); });
    std::sort(blocks.begin(), blocks.end(), [](const ScheduleBlock& a, const ScheduleBlock& b) {
        return a.day() != b.day() ? a.day() < b.day() : a.start() < b.start();
    });
    std::vector<ScheduleBlock> result;
    result.reserve(blocks.size());
    for (const ScheduleBlock& block : blocks) {
        if (result.empty() || result.back().day() != block.day() || result.back().end() < block.start()) {
            result.push_back(block);
        } else {
            const ScheduleBlock& last = result.back();
            result.back() = ScheduleBlock(last.day(), last.start(), std::max(last.end(), block.end()));
        }
    }
    return result;
}

std::int64_t requiredInteger(const Json& object, std::string_view key) {
    const auto value = optionalInteger(object, key);
    if (!value) {
        throw TypeError(std::string(key), "an integer");
    }
    return *value;
}

} // namespace

Schedule::Schedule(std::vector<ScheduleBlock> blocks)
    : m_blocks(normalise(std::move(blocks))) {}

Schedule Schedule::weekly(const std::vector<int>& days, int start, int end) {
    return Schedule(weeklyBlocks(std::vector<std::int64_t>(days.begin(), days.end()), start, end));
}

Schedule Schedule::fromJson(const Json& object) {
    requireObject(object);
    if (const Json* list = member(object, "blocks"); list != nullptr && list->is_array()) {
        std::vector<ScheduleBlock> blocks;
        blocks.reserve(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& element = (*list)[i];
            try {
                requireObject(element);
                appendIfValid(blocks, {requiredInteger(element, "day"), requiredInteger(element, "start"),
                                       requiredInteger(element, "end")});
            } catch (const TypeError& error) {
                throw error.within("blocks[" + std::to_string(i) + "]");
            }
        }
        return Schedule(std::move(blocks));
    }

    // The older form: one daily time on a set of days.
    std::vector<std::int64_t> days;
    if (const Json* list = member(object, "days"); list != nullptr && !list->is_null()) {
        if (!list->is_array()) {
            throw TypeError("days", "a list of integers");
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::int64_t day = integerValue((*list)[i], "days[" + std::to_string(i) + "]");
            if (std::find(days.begin(), days.end(), day) == days.end()) {
                days.push_back(day);
            }
        }
    }
    const std::int64_t start = optionalInteger(object, "start").value_or(0);
    const std::int64_t end = optionalInteger(object, "end").value_or(0);
    return Schedule(weeklyBlocks(days, start, end));
}

Json Schedule::toJson() const {
    Json blocks = Json::array();
    for (const ScheduleBlock& block : m_blocks) {
        blocks.push_back(block.toJson());
    }
    return Json{{"blocks", std::move(blocks)}};
}

std::vector<ScheduleBlock> Schedule::on(int day) const {
    std::vector<ScheduleBlock> result;
    for (const ScheduleBlock& block : m_blocks) {
        if (block.day() == day) {
            result.push_back(block);
        }
    }
    return result;
}

bool Schedule::covers(int day, int minute) const {
    return std::any_of(m_blocks.begin(), m_blocks.end(), [&](const ScheduleBlock& block) {
        return block.day() == day && block.start() <= minute && minute < block.end();
    });
}

int Schedule::totalMinutes() const {
    int total = 0;
    for (const ScheduleBlock& block : m_blocks) {
        total += block.minutes();
    }
    return total;
}

std::string filterKey(std::string_view networkId, std::string_view filterId) {
    std::string key;
    key.reserve(networkId.size() + 1 + filterId.size());
    key.append(networkId).append("/").append(filterId);
    return key;
}

Profile::Profile(ProfileFields fields)
    : m_fields(std::move(fields)) {}

namespace {

ProfileFields readProfile(const Json& object) {
    requireObject(object);
    ProfileFields fields;
    fields.id = requiredText(object, "id");
    if (auto name = optionalText(object, "name")) {
        fields.name = std::move(*name);
    }
    fields.enabled = optionalBool(object, "enabled").value_or(true);

    if (const Json* schedule = member(object, "schedule"); schedule != nullptr && schedule->is_object()) {
        try {
            fields.schedule = Schedule::fromJson(*schedule);
        } catch (const TypeError& error) {
            throw error.within("schedule");
        }
    }

    if (const Json* level = member(object, "level"); level != nullptr && level->is_string()) {
        fields.level = blockLevelFromName(level->get_ref<const std::string&>());
    }

    if (const Json* networks = member(object, "networks"); networks != nullptr && !networks->is_null()) {
        if (!networks->is_object()) {
            throw TypeError("networks", "an object");
        }
        for (const auto& [networkId, value] : networks->items()) {
            if (!value.is_string()) {
                continue;
            }
            if (const auto mode = parseNetworkMode(value.get_ref<const std::string&>())) {
                fields.networks.insert_or_assign(networkId, *mode);
            }
        }
    }

    if (const Json* filters = member(object, "filters"); filters != nullptr && !filters->is_null()) {
        if (!filters->is_object()) {
            throw TypeError("filters", "an object");
        }
        for (const auto& [key, value] : filters->items()) {
            // A null entry asks for the filter's default, the same as no entry.
            if (value.is_null()) {
                continue;
            }
            if (!value.is_boolean()) {
                throw TypeError("filters." + key, "a boolean");
            }
            fields.filters.insert_or_assign(key, value.get<bool>());
        }
    }

    fields.blockAds = optionalBool(object, "blockAds").value_or(true);

    if (const Json* sites = member(object, "sites"); sites != nullptr && !sites->is_null()) {
        if (!sites->is_array()) {
            throw TypeError("sites", "a list of text");
        }
        fields.sites.reserve(sites->size());
        for (std::size_t i = 0; i < sites->size(); ++i) {
            const Json& site = (*sites)[i];
            if (!site.is_string()) {
                throw TypeError("sites[" + std::to_string(i) + "]", "text");
            }
            fields.sites.push_back(site.get<std::string>());
        }
    }

    fields.lockedUntil = optionalInteger(object, "lockedUntil");
    return fields;
}

} // namespace

Profile Profile::fromJson(const Json& object) {
    return Profile(readProfile(object));
}

Json Profile::toJson() const {
    Json networks = Json::object();
    for (const auto& [networkId, mode] : m_fields.networks) {
        networks[networkId] = networkModeName(mode);
    }
    Json filters = Json::object();
    for (const auto& [key, on] : m_fields.filters) {
        filters[key] = on;
    }
    Json sites = Json::array();
    for (const std::string& site : m_fields.sites) {
        sites.push_back(site);
    }
    Json json = Json::object();
    json["id"] = m_fields.id;
    json["name"] = m_fields.name;
    json["enabled"] = m_fields.enabled;
    json["schedule"] = m_fields.schedule ? m_fields.schedule->toJson() : Json(nullptr);
    json["level"] = blockLevelName(m_fields.level);
    json["networks"] = std::move(networks);
    json["filters"] = std::move(filters);
    json["blockAds"] = m_fields.blockAds;
    json["sites"] = std::move(sites);
    json["lockedUntil"] = m_fields.lockedUntil ? Json(*m_fields.lockedUntil) : Json(nullptr);
    return json;
}

NetworkMode Profile::mode(std::string_view networkId) const {
    const auto it = m_fields.networks.find(networkId);
    return it == m_fields.networks.end() ? NetworkMode::filtered : it->second;
}

bool Profile::isFilterEnabled(const PlatformRules& rules, const FilterRule& rule) const {
    if (rule.level() == FilterLevel::always) {
        return true;
    }
    if (const auto it = m_fields.filters.find(filterKey(rules.id(), rule.id()));
        it != m_fields.filters.end()) {
        return it->second;
    }
    switch (rule.level()) {
    case FilterLevel::balanced:
        return m_fields.level != BlockLevel::light;
    case FilterLevel::full:
        return m_fields.level == BlockLevel::full;
    case FilterLevel::always:
        break;
    }
    return true;
}

} // namespace vesko
