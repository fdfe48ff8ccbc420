#pragma once

#include "vesko_core/json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vesko::agent {

// What the filters did: short videos hidden, feeds and sites blocked, ads blocked.
struct Counts {
    std::int64_t hidden = 0;
    std::int64_t blocked = 0;
    std::int64_t ads = 0;

    Json toJson() const { return Json{{"hidden", hidden}, {"blocked", blocked}, {"ads", ads}}; }
    bool operator==(const Counts&) const = default;
};

// The day's and the all-time counts, the day's also per network. "Today" belongs to one local day and
// reads as zero on any other.
class ActivityCounts {
public:
    // Adds `count` of one kind ("hidden", "blocked", "ads") on `day`; false for an unknown kind.
    bool add(const std::string& day, const std::string& kind, std::int64_t count,
             const std::optional<std::string>& network);

    Counts today(const std::string& day) const { return day == m_day ? m_today : Counts{}; }
    Counts networkToday(const std::string& day, const std::string& network) const;
    const Counts& allTime() const { return m_allTime; }

    // Forgets the day's counts once `day` has begun; true when it did.
    bool rollOver(const std::string& day);

    Json toJson() const;
    // Throws std::invalid_argument for a document of the wrong shape.
    static ActivityCounts fromJson(const Json& document);

    bool operator==(const ActivityCounts&) const = default;

private:
    std::string m_day;
    Counts m_today;
    Counts m_allTime;
    std::map<std::string, Counts> m_networks;
};

} // namespace vesko::agent
