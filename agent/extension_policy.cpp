/*
 * Turns the saved profiles into the policy the extensions apply, and reads and answers their
 * messages. policyBody() merges the active profiles, policyDigest() gives the result a fingerprint
 * by which a change shows, and policyDocument() puts the version in front. On the message side,
 * extensionAsk() tells events and requests from plain syncs, countEvents() and answerRequest()
 * deal with the first two, and extensionReply() wraps the outcome. No state is kept here: time,
 * zone, version and counters come from the caller.
 */
#include "extension_policy.h"

#include "safari_folder.h"
#include "vesko_core/safari_requests.h"

#include <QCryptographicHash>
#include <algorithm>
#include <set>
#include <vector>

namespace vesko::agent {

namespace {

// An event may carry a count from 1 to this value. One above it, 1,000,001, drops the whole event;
// it is not cut down to the limit.
constexpr std::int64_t maximumEventCount = 1'000'000;

} // namespace

// Merges towards the stricter side: one active profile is enough to block ads, a site or a
// network. If one profile blocks a network and another filters it, the mode is "blocked". With no
// active profile the lists and "networks" stay empty, though the block screen style and the rules
// revision are still given.
Json policyBody(const SavedState& saved, const NetworkCatalogue& catalogue, std::int64_t now,
                const QTimeZone& zone) {
    std::vector<const Profile*> active;
    for (const StoredProfile& entry : saved.profiles) {
        if (entry.statusAt(now, zone).active) {
            active.push_back(&entry.profile());
        }
    }
    Json ids = Json::array();
    bool blockAds = false;
    // The set drops duplicates and sorts. Profiles with the sites b, a and a give a, b, so the
    // order in which sites were entered does not change the digest.
    std::set<std::string> sites;
    for (const Profile* profile : active) {
        ids.push_back(profile->id());
        blockAds = blockAds || profile->blockAds();
        sites.insert(profile->sites().begin(), profile->sites().end());
    }
    Json networks = Json::object();
    if (!active.empty()) {
        for (const PlatformRules& rules : catalogue.rules()) {
            const bool blocked = std::any_of(active.begin(), active.end(), [&](const Profile* profile) {
                return profile->mode(rules.id()) == NetworkMode::blocked;
            });
            Json entry = Json::object();
            entry["mode"] = blocked ? "blocked" : "filtered";
            Json filters = Json::array();
            // A blocked network lists no filters, so switching a filter on or off there leaves the
            // body, and with it the digest, unchanged.
            if (!blocked) {
                for (const FilterRule& rule : rules.filters()) {
                    if (std::any_of(active.begin(), active.end(), [&](const Profile* profile) {
                            return profile->isFilterEnabled(rules, rule);
                        })) {
                        filters.push_back(rule.id());
                    }
                }
            }
            entry["filters"] = std::move(filters);
            networks[rules.id()] = std::move(entry);
        }
    }
    Json body = Json::object();
    body["activeProfiles"] = std::move(ids);
    body["blockAds"] = blockAds;
    body["networks"] = std::move(networks);
    body["sites"] = Json(std::vector<std::string>(sites.begin(), sites.end()));
    body["blockScreenStyle"] = blockScreenStyleName(saved.blockScreenStyle);
    body["rulesRevision"] = saved.rulesRevision;
    return body;
}

// Hashes the compact text of the body into 64 hex digits. Array order counts: the same active
// profiles saved in another order give another digest.
std::string policyDigest(const Json& body) {
    const std::string text = body.dump();
    return QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

Json policyDocument(std::int64_t version, const Json& body) {
    Json policy = Json::object();
    // The version is added here and not in policyBody(), because it would otherwise feed the
    // digest that decides when it rises.
    policy["policyVersion"] = version;
    policy.update(body);
    return policy;
}

// The result is the number of entries taken, not the sum of their counts: one event with a count
// of 5 passes 5 to counts.add() and raises the result by 1.
int countEvents(const Json& message, const NetworkCatalogue& catalogue, const std::string& day,
                ActivityCounts& counts) {
    const auto events = message.find("events");
    if (events == message.end() || !events->is_array()) {
        qWarning("An events message without an \"events\" list was skipped.");
        return 0;
    }
    int counted = 0;
    for (const Json& event : *events) {
        if (!event.is_object() || !event.contains("kind") || !event["kind"].is_string()) {
            qWarning("An event without a \"kind\" was skipped.");
            continue;
        }
        std::int64_t count = 1;
        if (event.contains("count")) {
            const Json& value = event["count"];
            // The type is tested first, since get() would throw on a string and cut 2.5 down to 2.
            if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
                value.get<std::int64_t>() > maximumEventCount) {
                qWarning("An event with an unusable \"count\" was skipped.");
                continue;
            }
            count = value.get<std::int64_t>();
        }
        std::optional<std::string> network;
        // A missing, malformed or unknown network does not drop the event; it is counted without a
        // network.
        if (event.contains("network") && event["network"].is_string() &&
            catalogue.hasNetwork(event["network"].get_ref<const std::string&>())) {
            network = event["network"].get<std::string>();
        }
        if (!counts.add(day, event["kind"].get<std::string>(), count, network)) {
            qWarning("An event of the unknown kind \"%s\" was skipped.",
                     event["kind"].get<std::string>().c_str());
            continue;
        }
        ++counted;
    }
    return counted;
}

Json answerRequest(const Json& message, const std::string& agentVersion, std::int64_t now,
                   const std::function<Json()>& policy) {
    Json answer = Json::object();
    // The id goes back unchanged, whatever its type, so that the asker can match the answer to its
    // request.
    answer["id"] = message.contains("id") ? message["id"] : Json(nullptr);
    const auto method = message.find("method");
    // A method that is not a string is treated like a missing one and gets the same error.
    const std::string name = method != message.end() && method->is_string() ? method->get<std::string>() : "";
    if (name == "ping") {
        answer["ok"] = true;
        answer["method"] = "ping";
        answer["agentVersion"] = agentVersion;
        answer["now"] = now;
    } else if (name == "policy") {
        answer["ok"] = true;
        answer["method"] = "policy";
        answer["policy"] = policy();
    } else {
        answer["ok"] = false;
        answer["error"] =
            name.empty() ? "The request has no \"method\"." : "Unknown request \"" + name + "\".";
    }
    return answer;
}

ExtensionReport extensionReport(const Json& message) {
    ExtensionReport report;
    if (const auto version = message.find("extensionVersion");
        version != message.end() && version->is_string()) {
        report.version = version->get<std::string>();
    }
    if (const auto incognito = message.find("incognito");
        incognito != message.end() && incognito->is_boolean()) {
        report.incognito = incognito->get<bool>();
    }
    return report;
}

ExtensionAsk extensionAsk(const Json& message) {
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string()) {
        return ExtensionAsk::sync;
    }
    if (*type == "events") {
        return ExtensionAsk::events;
    }
    if (*type == "request") {
        const auto id = message.find("id");
        return id != message.end() && answerFileName(*id) ? ExtensionAsk::request : ExtensionAsk::sync;
    }
    return ExtensionAsk::sync;
}

Json extensionReply(const Json& message, std::optional<Json> answer, Json policy) {
    Json reply = Json::object();
    reply["ok"] = true;
    if (answer) {
        reply["reply"] = std::move(*answer);
    }
    // The test is for difference, not for order: an extension at 7 gets policy 8, and so does one
    // at 9, while one already at 8 gets no policy.
    if (integerPart(policy, "policyVersion") != integerPart(message, "appliedPolicyVersion")) {
        reply["policy"] = std::move(policy);
    }
    return reply;
}

} // namespace vesko::agent
