/*
 * Adds up what was filtered, by kind, for the current day, for all time and for each network, and
 * converts the totals to JSON and back. An addition first passes through rollOver, which empties
 * the day's totals when the day string differs, and then reaches its counter through slot. Reading
 * changes nothing: networkToday compares the day itself and answers zeros when it is not the
 * stored one.
 */
#include "activity_counts.h"

#include <stdexcept>

namespace vesko::agent {

namespace {

// The pointer leads into `counts` itself, so callers can write through it; null marks an unknown
// kind.
std::int64_t* slot(Counts& counts, const std::string& kind) {
    if (kind == "hidden") {
        return &counts.hidden;
    }
    if (kind == "blocked") {
        return &counts.blocked;
    }
    if (kind == "ads") {
        return &counts.ads;
    }
    return nullptr;
}

Counts countsFromJson(const Json& object) {
    if (!object.is_object()) {
        throw std::invalid_argument("counts must be an object");
    }
    Counts counts;
    for (const char* kind : {"hidden", "blocked", "ads"}) {
        const auto found = object.find(kind);
        if (found == object.end() || !found->is_number_integer() || found->get<std::int64_t>() < 0) {
            throw std::invalid_argument(std::string("counts need a whole \"") + kind + "\"");
        }
        *slot(counts, kind) = found->get<std::int64_t>();
    }
    return counts;
}

} // namespace

bool ActivityCounts::add(const std::string& day, const std::string& kind, std::int64_t count,
                         const std::optional<std::string>& network) {
    // Tested before rollOver, so an unknown kind leaves the stored day and its totals as they
    // were. The dereferences below rely on this test.
    if (slot(m_today, kind) == nullptr) {
        return false;
    }
    rollOver(day);
    *slot(m_today, kind) += count;
    *slot(m_allTime, kind) += count;
    if (network) {
        *slot(m_networks[*network], kind) += count;
    }
    return true;
}

Counts ActivityCounts::networkToday(const std::string& day, const std::string& network) const {
    if (day != m_day) {
        return {};
    }
    const auto found = m_networks.find(network);
    return found == m_networks.end() ? Counts{} : found->second;
}

bool ActivityCounts::rollOver(const std::string& day) {
    // Days are only compared for equality, so an earlier day resets the totals just as a later one
    // does. The all-time counts stay.
    if (day == m_day) {
        return false;
    }
    m_day = day;
    m_today = {};
    m_networks.clear();
    return true;
}

Json ActivityCounts::toJson() const {
    Json networks = Json::object();
    for (const auto& [id, counts] : m_networks) {
        networks[id] = counts.toJson();
    }
    return Json{
        {"day", m_day}, {"today", m_today.toJson()}, {"allTime", m_allTime.toJson()}, {"networks", networks}};
}

ActivityCounts ActivityCounts::fromJson(const Json& document) {
    if (!document.is_object() || !document.contains("day") || !document["day"].is_string() ||
        !document.contains("networks") || !document["networks"].is_object()) {
        throw std::invalid_argument("counts need a \"day\" and \"networks\"");
    }
    ActivityCounts counts;
    counts.m_day = document["day"].get<std::string>();
    // A missing key becomes a null value, which countsFromJson rejects because it is not an
    // object, so absence and a wrong type end in the same exception.
    counts.m_today = countsFromJson(document.value("today", Json()));
    counts.m_allTime = countsFromJson(document.value("allTime", Json()));
    for (const auto& [id, entry] : document["networks"].items()) {
        counts.m_networks[id] = countsFromJson(entry);
    }
    return counts;
}

} // namespace vesko::agent
