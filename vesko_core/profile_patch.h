#pragma once

#include "json.h"
#include "profiles.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesko {

// The changes an `updateProfile` request carries, built field by field: only the fields set are in
// the patch, and a later call for the same field (or the same filter) replaces the earlier one.
class ProfilePatch {
public:
    ProfilePatch& name(std::string name);
    ProfilePatch& networkMode(std::string_view networkId, NetworkMode mode);
    // A filter's override; none removes it, so the filter falls back to what the profile's level gives.
    ProfilePatch& filter(std::string_view networkId, std::string_view filterId, std::optional<bool> value);
    // Sends "filters" even when no filter is set (an empty map changes nothing, which the agent accepts).
    ProfilePatch& filters();
    ProfilePatch& blockAds(bool blockAds);
    // The whole list of blocked websites, in order.
    ProfilePatch& sites(const std::vector<std::string>& sites);
    // None: the profile runs all the time.
    ProfilePatch& schedule(const std::optional<Schedule>& schedule);

    bool empty() const { return m_json.empty(); }
    const Json& json() const { return m_json; }

private:
    Json m_json = Json::object();
};

} // namespace vesko
