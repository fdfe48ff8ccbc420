#pragma once

#include "json.h"
#include "quillfern_filters/rules.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vesko {

// How a profile treats one network. feeds is kept as the agent sent it; screens show it as filtered.
enum class NetworkMode { feeds, filtered, blocked };
// A profile's strictness, which decides the default state of its filters.
enum class BlockLevel { light, balanced, full };

// Names as written in JSON. The ...FromName forms give the default for an unknown name (filtered,
// balanced); the parse forms give none.
std::optional<NetworkMode> parseNetworkMode(std::string_view name);
NetworkMode networkModeFromName(std::string_view name);
std::string_view networkModeName(NetworkMode mode);
std::optional<BlockLevel> parseBlockLevel(std::string_view name);
BlockLevel blockLevelFromName(std::string_view name);
std::string_view blockLevelName(BlockLevel level);

// Days are 1 = Monday ... 7 = Sunday; minutes run 0-1440, 1440 being the midnight that ends the day.
inline constexpr int minutesPerDay = 1440;

// One stretch of blocking time within a day. Any values may be held; `Schedule` keeps only valid ones.
class ScheduleBlock {
public:
    constexpr ScheduleBlock(int day, int start, int end)
        : m_day(day)
        , m_start(start)
        , m_end(end) {}

    constexpr int day() const { return m_day; }
    constexpr int start() const { return m_start; }
    constexpr int end() const { return m_end; }
    constexpr int minutes() const { return m_end - m_start; }

    // 1 <= day <= 7 and 0 <= start < end <= 1440.
    constexpr bool isValid() const {
        return m_day >= 1 && m_day <= 7 && m_start >= 0 && m_start < m_end && m_end <= minutesPerDay;
    }

    // "ScheduleBlock(1, 540–1020)"
    std::string toString() const;
    Json toJson() const;

    bool operator==(const ScheduleBlock&) const = default;

private:
    int m_day;
    int m_start;
    int m_end;
};

std::ostream& operator<<(std::ostream& out, const ScheduleBlock& block);

// The day after `day` in the week, Sunday (7) continuing on Monday (1).
constexpr int nextDay(int day) {
    return ((day % 7) + 7) % 7 + 1;
}

// A profile's weekly schedule. Its blocks are always in normal form: valid, sorted by day then start, and
// with overlapping or touching blocks of one day merged.
class Schedule {
public:
    // No blocks: a profile with this schedule never runs.
    Schedule() = default;
    explicit Schedule(std::vector<ScheduleBlock> blocks);

    // The same daily time on each of `days`; start == end is the whole day, start > end runs overnight
    // into the next day.
    static Schedule weekly(const std::vector<int>& days, int start, int end);
    // {"blocks": [...]}, or the older {"days": [...], "start": s, "end": e}. Throws TypeError for a
    // value of the wrong type; invalid blocks are dropped.
    static Schedule fromJson(const Json& object);
    // The same rules for an element of a document parsed by simdjson.
    static Schedule fromElement(const json::Element& object);
    Json toJson() const;

    const std::vector<ScheduleBlock>& blocks() const { return m_blocks; }
    bool isEmpty() const { return m_blocks.empty(); }
    // The blocks of that day, in order.
    std::vector<ScheduleBlock> on(int day) const;
    // Whether a block of `day` holds `minute` (start <= minute < end).
    bool covers(int day, int minute) const;
    int totalMinutes() const;

    bool operator==(const Schedule&) const = default;

private:
    std::vector<ScheduleBlock> m_blocks;
};

// The key of a filter in a profile's "filters": "{network id}/{filter id}".
std::string filterKey(std::string_view networkId, std::string_view filterId);

// The name of a profile that has none.
inline constexpr std::string_view defaultProfileName = "Profile";

// The fields of a profile with their defaults; build one, then make the `Profile` from it.
struct ProfileFields {
    std::string id;
    std::string name = std::string(defaultProfileName);
    bool enabled = true;
    // None: the profile runs all the time while enabled.
    std::optional<Schedule> schedule = {};
    BlockLevel level = BlockLevel::balanced;
    std::map<std::string, NetworkMode, std::less<>> networks = {};
    // Filter key to on/off, overriding the filter's default.
    std::map<std::string, bool, std::less<>> filters = {};
    bool blockAds = true;
    // Blocked website domains, as normalised for display.
    std::vector<std::string> sites = {};
    // Milliseconds since the epoch on the agent's clock.
    std::optional<std::int64_t> lockedUntil = {};

    bool operator==(const ProfileFields&) const = default;
};

// A blocking profile as exchanged with the agent. Immutable: copy `fields()`, change them and make a new
// profile.
class Profile {
public:
    explicit Profile(ProfileFields fields);

    // Throws TypeError for a missing "id" or a value of the wrong type.
    static Profile fromJson(const Json& object);
    // The same rules for an element of a document parsed by simdjson.
    static Profile fromElement(const json::Element& object);
    // What a list of profiles shows of each: read while an entry is checked, without making the record.
    // The texts stay valid as long as the document does.
    struct Summary {
        std::string_view id;
        std::string_view name;
        bool enabled = true;
        std::optional<Schedule> schedule;
        // The live status of an entry of the agent's state: true only for the JSON literal true.
        bool active = false;
        bool locked = false;

        bool operator==(const Summary&) const = default;
    };
    // Throws what fromElement would, making only the summary instead of the record.
    static Summary checkElement(const json::Element& object);
    // Every key, in the record's order; "schedule" and "lockedUntil" are null when absent.
    Json toJson() const;

    const ProfileFields& fields() const { return m_fields; }
    const std::string& id() const { return m_fields.id; }
    const std::string& name() const { return m_fields.name; }
    bool enabled() const { return m_fields.enabled; }
    const std::optional<Schedule>& schedule() const { return m_fields.schedule; }
    BlockLevel level() const { return m_fields.level; }
    const std::map<std::string, NetworkMode, std::less<>>& networks() const { return m_fields.networks; }
    const std::map<std::string, bool, std::less<>>& filters() const { return m_fields.filters; }
    bool blockAds() const { return m_fields.blockAds; }
    const std::vector<std::string>& sites() const { return m_fields.sites; }
    const std::optional<std::int64_t>& lockedUntil() const { return m_fields.lockedUntil; }

    // The profile's mode for a network; filtered when it names none.
    NetworkMode mode(std::string_view networkId) const;
    // Whether `rule` of `rules` is on for this profile: always-on filters are, then the profile's own
    // choice, then the default of the profile's level.
    bool isFilterEnabled(const PlatformRules& rules, const FilterRule& rule) const;

    bool operator==(const Profile&) const = default;

private:
    ProfileFields m_fields;
};

} // namespace vesko

template <>
struct std::hash<vesko::ScheduleBlock> {
    std::size_t operator()(const vesko::ScheduleBlock& block) const noexcept {
        std::size_t h = std::hash<int>{}(block.day());
        h = h * 31 + std::hash<int>{}(block.start());
        h = h * 31 + std::hash<int>{}(block.end());
        return h;
    }
};
