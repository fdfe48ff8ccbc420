/*
 * Gathers changes to a profile in one JSON object. Each setter writes its value under its own key
 * and returns the patch, so calls can be chained. Clearing a filter or the schedule writes null,
 * which keeps "remove this" apart from a key that was never set.
 */
#include "profile_patch.h"

namespace vesko {

ProfilePatch& ProfilePatch::name(std::string name) {
    m_json["name"] = std::move(name);
    return *this;
}

ProfilePatch& ProfilePatch::networkMode(std::string_view networkId, NetworkMode mode) {
    Json& networks = m_json["networks"];
    // Only a key not yet set gets a new object; replacing it on later calls would lose the modes
    // already set for other networks.
    if (!networks.is_object()) {
        networks = Json::object();
    }
    networks[std::string(networkId)] = std::string(networkModeName(mode));
    return *this;
}

ProfilePatch& ProfilePatch::filters() {
    if (!m_json["filters"].is_object()) {
        m_json["filters"] = Json::object();
    }
    return *this;
}

ProfilePatch& ProfilePatch::filter(std::string_view networkId, std::string_view filterId,
                                   std::optional<bool> value) {
    filters();
    m_json["filters"][filterKey(networkId, filterId)] = value ? Json(*value) : Json(nullptr);
    return *this;
}

ProfilePatch& ProfilePatch::blockAds(bool blockAds) {
    m_json["blockAds"] = blockAds;
    return *this;
}

ProfilePatch& ProfilePatch::sites(const std::vector<std::string>& sites) {
    m_json["sites"] = sites;
    return *this;
}

ProfilePatch& ProfilePatch::schedule(const std::optional<Schedule>& schedule) {
    m_json["schedule"] = schedule ? schedule->toJson() : Json(nullptr);
    return *this;
}

} // namespace vesko
