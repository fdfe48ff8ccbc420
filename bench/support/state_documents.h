/*
 * Builds synthetic agent states from loop indices alone, so equal arguments give equal documents
 * and both sides of a comparison parse the same text. stateDocument fills the network, profile and
 * browser lists and moves them into one object, which stateNotification wraps as the message the
 * agent would push. Networks and browsers are fixed in number, so the profile count sets the size.
 */
#pragma once

// State documents shaped like the reference agent's, with a chosen number of profiles: about 13 KB for
// 10 profiles, 69 KB for 100 and 610 KB for 1000.

#include "vesko_core/json.h"

#include <string>

namespace vesko::bench {

// The revision shifts only "now"; "rulesRevision" stays 42 unless the caller overwrites it.
// Documents that differ in revision alone thus have the same shape.
inline Json stateDocument(int profileCount, std::int64_t revision = 0) {
    Json networks = Json::array();
    for (int n = 0; n < 6; ++n) {
        Json filters = Json::array();
        for (int f = 0; f < 6; ++f) {
            // The level cycles with f: filters 0 and 3 are "always", 1 and 4 "balanced", 2 and 5
            // "full".
            filters.push_back(Json{{"id", "filter-" + std::to_string(f)},
                                   {"name", "Hide section " + std::to_string(f)},
                                   {"description", "Hides one distracting section of the site"},
                                   {"level", f % 3 == 0   ? "always"
                                             : f % 3 == 1 ? "balanced"
                                                          : "full"}});
        }
        // Only network 5 is beta. The counts grow with n: network 2 has 6 hidden, 2 blocked and 14
        // ads.
        networks.push_back(Json{{"id", "network-" + std::to_string(n)},
                                {"name", "Network " + std::to_string(n)},
                                {"status", n == 5 ? "beta" : "stable"},
                                {"url", "https://network-" + std::to_string(n) + ".example.com/"},
                                {"filters", std::move(filters)},
                                {"today", {{"hidden", n * 3}, {"blocked", n}, {"ads", n * 7}}}});
    }

    // Starts as an array, so a count of 0 gives an empty list and not null.
    Json profiles = Json::array();
    for (int p = 0; p < profileCount; ++p) {
        Json blocks = Json::array();
        for (int day = 1; day <= 5; ++day) {
            // The end varies from 1020 to 1079 with the profile: profile 75 ends at 1035. The five
            // blocks of one profile differ only in the day.
            blocks.push_back(Json{{"day", day}, {"start", 540}, {"end", 1020 + p % 60}});
        }
        Json modes = Json::object();
        Json filters = Json::object();
        // Four of the six networks get entries, so networks 4 and 5 exercise lookups that find
        // nothing in the profile.
        for (int n = 0; n < 4; ++n) {
            const std::string network = "network-" + std::to_string(n);
            // For profile 1, network 2 is blocked and networks 0, 1 and 3 are filtered.
            modes[network] = (n + p) % 3 == 0 ? "blocked" : "filtered";
            // One filter per network gets an explicit setting, under a "network/filter" key.
            // Profile 1 sets filter-1 in each: true for networks 1 and 3, false for 0 and 2.
            filters[network + "/filter-" + std::to_string(p % 6)] = (n + p) % 2 == 0;
        }
        Json sites = Json::array();
        for (int s = 0; s < 3; ++s) {
            sites.push_back("site-" + std::to_string(s) + ".example.org");
        }
        // "locked" and "lockedUntil" share the test p % 10, so a time is present exactly when the
        // profile is locked. The other flags cycle independently: profile 0 is disabled, yet
        // active and locked. The product p * 60000 is computed in int, which holds up to p =
        // 35791.
        profiles.push_back(Json{{"id", "profile-" + std::to_string(p)},
                                {"name", "Focus " + std::to_string(p)},
                                {"enabled", p % 5 != 0},
                                {"schedule", {{"blocks", std::move(blocks)}}},
                                {"level", p % 3 == 0   ? "light"
                                          : p % 3 == 1 ? "balanced"
                                                       : "full"},
                                {"networks", std::move(modes)},
                                {"filters", std::move(filters)},
                                {"blockAds", p % 2 == 0},
                                {"sites", std::move(sites)},
                                {"lockedUntil", p % 10 == 0 ? Json(1767225600000 + p) : Json(nullptr)},
                                {"active", p % 4 == 0},
                                {"locked", p % 10 == 0},
                                {"nextStart", 1767225600000 + p * 60000},
                                {"runsUntil", 1767229200000 + p * 60000}});
    }

    // "status" and "connected" share the test b % 3, so browsers 0, 3 and 6 need the extension and
    // are not connected, while the other five are protected and connected.
    Json browsers = Json::array();
    for (int b = 0; b < 8; ++b) {
        browsers.push_back(Json{{"id", "browser-" + std::to_string(b)},
                                {"name", "Browser " + std::to_string(b)},
                                {"status", b % 3 == 0 ? "needsExtension" : "protected"},
                                {"installed", true},
                                {"running", b % 2 == 0},
                                {"connected", b % 3 != 0},
                                {"configured", b % 5 != 0},
                                {"supported", true},
                                {"guarded", true},
                                {"incognito", false},
                                {"hostRegistered", true},
                                {"extensionVersion", "2.4.1"},
                                {"deadline", 1767225720000 + b}});
    }

    // At revision 0, browser b's deadline lies 120000 + b after "now", and a locked profile's
    // "lockedUntil" lies p after it.
    return Json{{"now", 1767225600000 + revision},
                {"networks", std::move(networks)},
                {"profiles", std::move(profiles)},
                {"browsers", std::move(browsers)},
                {"extensions", Json::array({Json{{"extensionVersion", "2.4.1"}}})},
                {"guard", {{"graceMinutes", 2}, {"blockUnsupported", false}}},
                {"strict", false},
                {"today", {{"hidden", 12}, {"blocked", 4}, {"ads", 40}}},
                {"allTime", {{"hidden", 1200}, {"blocked", 400}, {"ads", 4000}}},
                {"agentVersion", "1.0.0"},
                {"rulesRevision", 42},
                {"blockScreenStyle", "staticScreen"}};
}

// The agent's notification of a new state.
inline Json stateNotification(const Json& state) {
    // There is no "id", which is what makes a JSON-RPC message a notification. The state is copied
    // under "params", so the caller's document stays usable.
    return Json{{"jsonrpc", "2.0"}, {"method", "stateChanged"}, {"params", state}};
}

} // namespace vesko::bench
