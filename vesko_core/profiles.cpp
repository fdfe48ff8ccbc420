/*
 * Turns profile records and their weekly schedules from JSON into checked values and back, and
 * answers what a profile does with a given network or filter. The readers are templates that serve
 * Json and simdjson elements alike, with a flag that chooses between making the record and only
 * checking it. Blocks from either JSON form or from code end up in the Schedule constructor, where
 * normalise sorts and merges them; later queries rely on that. A profile is read in one pass into
 * its fields and a summary.
 */
#include "profiles.h"

#include "json_fields.h"
#include "quillfern_filters/enum_names.h"
#include "type_error.h"

#include <algorithm>
#include <array>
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

// The range test comes before the casts: a valid block holds nothing above 1440, so narrowing to
// int cannot change a value. Invalid blocks are dropped without an error.
[[gnu::always_inline]] inline void appendIfValid(std::vector<ScheduleBlock>& blocks, const WideBlock& block) {
    if (block.isValid()) {
        blocks.emplace_back(static_cast<int>(block.day), static_cast<int>(block.start),
                            static_cast<int>(block.end));
    }
}

// nextDay in 64 bits: 7 gives 0 + 1 = 1 and 3 gives 3 + 1 = 4. Adding 7 before the second
// remainder keeps the result within 1 to 7 for a negative day too, as -1 % 7 is -1 in C++.
std::int64_t wideNextDay(std::int64_t day) {
    return ((day % 7) + 7) % 7 + 1;
}

// Gives one or two blocks per day, since a block cannot cross midnight. Day 7 with start 1320 and
// end 360 runs overnight and becomes (7, 1320, 1440) and (1, 0, 360).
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

// Sorts and merges in place: a schedule is made for every profile of each state that arrives, and the
// blocks the agent sends are normally sorted already.
std::vector<ScheduleBlock> normalise(std::vector<ScheduleBlock> blocks) {
    // Invalid blocks go first because the merge below relies on start < end, and the constructor
    // accepts blocks from callers that have not checked them.
    std::erase_if(blocks, [](const ScheduleBlock& block) { return !block.isValid(); });
    const auto earlier = [](const ScheduleBlock& a, const ScheduleBlock& b) {
        return a.day() != b.day() ? a.day() < b.day() : a.start() < b.start();
    };
    if (!std::is_sorted(blocks.begin(), blocks.end(), earlier)) {
        std::sort(blocks.begin(), blocks.end(), earlier);
    }
    // The first `kept` blocks are the finished result. As kept never exceeds i, writing there
    // cannot overwrite a block still to be read. (1, 540, 600), (1, 600, 660), (1, 700, 720)
    // become (1, 540, 660), (1, 700, 720).
    std::size_t kept = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const ScheduleBlock& block = blocks[i];
        if (kept == 0 || blocks[kept - 1].day() != block.day() || blocks[kept - 1].end() < block.start()) {
            blocks[kept++] = block;
        } else {
            const ScheduleBlock& last = blocks[kept - 1];
            // The larger end is kept because a block can lie inside the previous one: (1, 0, 600)
            // followed by (1, 60, 120) must still end at 600.
            blocks[kept - 1] = ScheduleBlock(last.day(), last.start(), std::max(last.end(), block.end()));
        }
    }
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(kept), blocks.end());
    return blocks;
}

template <typename Found>
[[gnu::always_inline]] inline std::int64_t requiredIntegerOf(const Found& found, std::string_view key) {
    // The common case first; the strict read names what went wrong.
    if (found) {
        if (const auto n = json::int64Of(*found)) {
            return *n;
        }
    }
    const auto value = optionalIntegerOf(found, key);
    if (!value) {
        throwTypeError(key, "an integer");
    }
    return *value;
}

// The order matters twice: plainBlock compares fields with these keys by position, and
// readScheduleBlocks unpacks the members into day, start and end in the same order.
constexpr std::array<std::string_view, 3> blockKeys{"day", "start", "end"};

// The agent writes every block as {"day": d, "start": s, "end": e} with integers: a block of a parsed
// document in just that form is read in one step, and any other by the general rules, which give the
// same result for it. Flattened, so that simdjson's reads, which the compiler leaves calls in a unit
// this large, are inlined into the step.
template <typename Value>
std::optional<WideBlock> plainBlock(const Value&) {
    return std::nullopt;
}

// Has to stand before the code that instantiates plainBlock for elements. Returning none is not an
// error: the caller then reads the block by the general rules, and those decide whether to throw.
template <>
[[gnu::flatten]] std::optional<WideBlock> plainBlock(const json::Element& element) {
    if (!json::isObject(element)) {
        return std::nullopt;
    }
    // value_unsafe skips simdjson's error check, so it relies on the type test just made; the
    // integer read in the loop relies on its own test in the same way.
    const simdjson::dom::object fields = element.get_object().value_unsafe();
    if (fields.size() != blockKeys.size()) {
        return std::nullopt;
    }
    std::array<std::int64_t, blockKeys.size()> values{};
    auto field = fields.begin();
    for (std::size_t k = 0; k < blockKeys.size(); ++k, ++field) {
        const json::Element value = field.value();
        // Fields in another order, a fraction such as 540.0, or an integer too large for 64 signed
        // bits end the quick read, as an extra or repeated key did at the size test.
        if (!json::sameKey(field.key(), blockKeys[k]) || value.type() != json::ElementType::INT64) {
            return std::nullopt;
        }
        values[k] = value.get_int64().value_unsafe();
    }
    return WideBlock{values[0], values[1], values[2]};
}

// The reading rules of a schedule, once for both JSON representations. With `build` false the object is
// only checked: the same errors are thrown and nothing is made.
template <bool build, typename Value>
std::vector<ScheduleBlock> readScheduleBlocks(const Value& object) {
    requireObject(object);
    std::vector<ScheduleBlock> blocks;
    // A list under "blocks" decides alone, and the older keys are then not looked at. If the key
    // is missing or holds something other than a list, no error is raised and the older form is
    // tried.
    if (const auto list = member(object, "blocks"); list && json::isArray(*list)) {
        if constexpr (build) {
            blocks.reserve(json::sizeOf(*list));
        }
        json::forEachElement(*list, [&](std::size_t i, const Value& element) {
            if (const auto block = plainBlock(element)) {
                if constexpr (build) {
                    appendIfValid(blocks, *block);
                }
                return;
            }
            try {
                requireObject(element);
                const auto [day, start, end] = json::members(element, blockKeys);
                const WideBlock block{requiredIntegerOf(day, "day"), requiredIntegerOf(start, "start"),
                                      requiredIntegerOf(end, "end")};
                if constexpr (build) {
                    appendIfValid(blocks, block);
                }
            } catch (const TypeError& error) {
                throw error.within("blocks[" + std::to_string(i) + "]");
            }
        });
        return blocks;
    }

    // The older form: one daily time on a set of days.
    std::vector<std::int64_t> days;
    if (const auto list = member(object, "days"); list && !json::isNull(*list)) {
        if (!json::isArray(*list)) {
            throw TypeError("days", "a list of integers");
        }
        json::forEachElement(*list, [&](std::size_t i, const Value& element) {
            const std::int64_t day = integerValue(element, "days[" + std::to_string(i) + "]");
            if (build && std::find(days.begin(), days.end(), day) == days.end()) {
                days.push_back(day);
            }
        });
    }
    // Read even when there are no days, so a wrong type is reported either way. Days [1] without
    // times give 0 and 0, and equal times mean the whole day: (1, 0, 1440).
    const std::int64_t start = optionalInteger(object, "start").value_or(0);
    const std::int64_t end = optionalInteger(object, "end").value_or(0);
    return build ? weeklyBlocks(days, start, end) : blocks;
}

} // namespace

// The one way in for blocks, so the other members can count on normal form without testing it.
Schedule::Schedule(std::vector<ScheduleBlock> blocks)
    : m_blocks(normalise(std::move(blocks))) {}

Schedule Schedule::weekly(const std::vector<int>& days, int start, int end) {
    return Schedule(weeklyBlocks(std::vector<std::int64_t>(days.begin(), days.end()), start, end));
}

Schedule Schedule::fromJson(const Json& object) {
    return Schedule(readScheduleBlocks<true>(object));
}

Schedule Schedule::fromElement(const json::Element& object) {
    return Schedule(readScheduleBlocks<true>(object));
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

// The end is exclusive: 540 to 1020 covers 1019 but not 1020. Midnight is therefore asked for as
// minute 0 of the next day, since minute 1440 is in no block.
bool Schedule::covers(int day, int minute) const {
    return std::any_of(m_blocks.begin(), m_blocks.end(), [&](const ScheduleBlock& block) {
        return block.day() == day && block.start() <= minute && minute < block.end();
    });
}

// Merged blocks do not overlap, so no minute counts twice and the sum is at most 7 * 1440 = 10080.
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

// The record's keys, then the live status that entries of the agent's state carry, read for the summary
// in the same pass.
constexpr std::array<std::string_view, 12> profileKeys{"id",    "name",        "enabled", "schedule",
                                                       "level", "networks",    "filters", "blockAds",
                                                       "sites", "lockedUntil", "active",  "locked"};

// The reading rules of a profile record, once for both JSON representations. With `build` false the
// object is only checked: the same errors are thrown and only the summary is made.
template <bool build, typename Value>
ProfileFields readProfile(const Value& object, Profile::Summary& summary) {
    requireObject(object);
    // Unpacked by position, so these names and profileKeys must change together.
    const auto [idMember, nameMember, enabledMember, scheduleMember, levelMember, networksMember,
                filtersMember, blockAdsMember, sitesMember, lockedUntilMember, activeMember, lockedMember] =
        json::members(object, profileKeys);
    ProfileFields fields;
    // The summary holds views of the texts, while the record gets its own copies and so can
    // outlive the document.
    summary.id = requiredTextOf(idMember, "id");
    summary.name = optionalTextOf(nameMember, "name").value_or(defaultProfileName);
    summary.enabled = optionalBoolOf(enabledMember, "enabled").value_or(true);
    summary.active = isTrueOf(activeMember);
    summary.locked = isTrueOf(lockedMember);
    if constexpr (build) {
        fields.id = summary.id;
        fields.name = summary.name;
        fields.enabled = summary.enabled;
    }

    // Anything but an object, such as null or text, counts as no schedule, and the profile then
    // runs all the time. The blocks are built even for a check, because the summary carries them.
    if (const auto& schedule = scheduleMember; schedule && json::isObject(*schedule)) {
        try {
            summary.schedule = Schedule(readScheduleBlocks<true>(*schedule));
        } catch (const TypeError& error) {
            throw error.within("schedule");
        }
    }

    // A level that is not text is passed over and the default, balanced, stays.
    if (const auto& level = levelMember; build && level && json::isString(*level)) {
        fields.level = blockLevelFromName(json::text(*level));
    }

    // Non-text and unknown modes are dropped, so the values cannot be malformed.
    if (const auto& networks = networksMember; networks && !json::isNull(*networks)) {
        if (!json::isObject(*networks)) {
            throwTypeError("networks", "an object");
        }
        // No entry in here is reported as an error, so a check has nothing to do.
        if constexpr (build) {
            json::forEachMember(*networks, [&](std::size_t, std::string_view networkId, const Value& value) {
                const auto mode = json::isString(value) ? parseNetworkMode(json::text(value)) : std::nullopt;
                // A later duplicate of a key decides, as when it replaced the earlier one while parsing.
                if (mode) {
                    fields.networks.insert_or_assign(std::string(networkId), *mode);
                } else if (const auto kept = fields.networks.find(networkId); kept != fields.networks.end()) {
                    // With "blocked" first and an unknown mode later under one key, the network
                    // ends up with no entry, and mode() gives filtered.
                    fields.networks.erase(kept);
                }
            });
        }
    }

    if (const auto& filters = filtersMember; filters && !json::isNull(*filters)) {
        if (!json::isObject(*filters)) {
            throwTypeError("filters", "an object");
        }
        json::forEachMember(*filters, [&](std::size_t position, std::string_view key, const Value& value) {
            // A null entry asks for the filter's default, the same as no entry.
            if (json::isNull(value)) {
                if constexpr (build) {
                    if (const auto kept = fields.filters.find(key); kept != fields.filters.end()) {
                        fields.filters.erase(kept);
                    }
                }
            } else if (json::isBool(value)) {
                if constexpr (build) {
                    fields.filters.insert_or_assign(std::string(key), json::boolean(value));
                }
            } else if (!json::hasLaterDuplicate(*filters, position, key)) {
                // Only the last entry of a key counts, so a bad value is an error only when no
                // later one replaces it: 1 and then true under one key reads as true.
                throwTypeError("filters." + std::string(key), "a boolean");
            }
        });
    }

    // Read outside the build test so that a check reports a wrong type too.
    const auto blockAds = optionalBoolOf(blockAdsMember, "blockAds");
    if constexpr (build) {
        fields.blockAds = blockAds.value_or(true);
    }

    if (const auto& sites = sitesMember; sites && !json::isNull(*sites)) {
        if (!json::isArray(*sites)) {
            throwTypeError("sites", "a list of text");
        }
        if constexpr (build) {
            fields.sites.reserve(json::sizeOf(*sites));
        }
        json::forEachElement(*sites, [&](std::size_t i, const Value& site) {
            if (!json::isString(site)) {
                throwTypeError("sites[" + std::to_string(i) + "]", "text");
            }
            if constexpr (build) {
                fields.sites.emplace_back(json::text(site));
            }
        });
    }

    fields.lockedUntil = optionalIntegerOf(lockedUntilMember, "lockedUntil");
    if constexpr (build) {
        // The callers that build discard their summary, so its schedule can be moved out;
        // checkElement skips this step and keeps it.
        fields.schedule = std::move(summary.schedule);
    }
    return fields;
}

} // namespace

Profile Profile::fromJson(const Json& object) {
    Summary summary;
    return Profile(readProfile<true>(object, summary));
}

Profile Profile::fromElement(const json::Element& object) {
    Summary summary;
    return Profile(readProfile<true>(object, summary));
}

Profile::Summary Profile::checkElement(const json::Element& object) {
    Summary summary;
    readProfile<false>(object, summary);
    return summary;
}

// The live status, active and locked, is not written, as the record does not hold it.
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
    // Null and an empty schedule differ: null runs all the time, while a schedule without blocks
    // never runs.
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
    // Tested before the overrides, so a stored false cannot turn such a filter off.
    if (rule.level() == FilterLevel::always) {
        return true;
    }
    // A page asks this for every filter of every network, so the key is put together on the stack.
    std::array<char, 128> buffer{};
    const std::size_t length = rules.id().size() + 1 + rule.id().size();
    // A key of up to 128 characters is built in the buffer in the form filterKey gives, so the two
    // must stay alike. Ids of 9 and 12 characters need 9 + 1 + 12 = 22. A spilled key is longer
    // than 128, so an empty string here means that the buffer is used.
    const std::string spilled = length > buffer.size() ? filterKey(rules.id(), rule.id()) : std::string();
    std::string_view key = spilled;
    if (spilled.empty()) {
        char* end = std::copy(rules.id().begin(), rules.id().end(), buffer.data());
        *end++ = '/';
        std::copy(rule.id().begin(), rule.id().end(), end);
        key = std::string_view(buffer.data(), length);
    }
    if (const auto it = m_fields.filters.find(key); it != m_fields.filters.end()) {
        return it->second;
    }
    // Without an override the level decides: light leaves balanced and full filters off, balanced
    // turns on the balanced ones, and full turns on both.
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
