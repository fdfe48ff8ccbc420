/*
 * Checks a catalogue document and turns it into two parallel forms: canonical JSON, which digest()
 * and the equality operator look at, and PlatformRules for the filters. fromJson() does this in
 * one pass, and the first error throws, so no half-built catalogue gets out. builtIn() sends the
 * embedded document down the same path. Defaults are filled in during that pass, so later code
 * need not know what the source left out. Both forms keep the document's order.
 */
#include "network_catalogue.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <set>

namespace vesko::agent {

namespace {

// Ids appear in filter keys ("{network}/{filter}") and in addresses, so they stay plain.
bool isPlainId(const std::string& id) {
    // Groups of lower-case letters, digits or underscores, joined by single hyphens: "for_you" and
    // "a-b" match, while "", "Reels", "-a" and "a--b" do not. Being static, the pattern is built
    // once.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_]+(?:-[a-z0-9_]+)*$"));
    return pattern.match(QString::fromStdString(id)).hasMatch();
}

// Reads one text member of an entry. A missing key and an explicit null count the same: an error
// when required, else the fallback. Another type throws even for an optional key, so "name": 5 is
// refused rather than replaced. An empty text counts as present and is returned as it is. `where`
// opens the error text, as in: network 2 has no "id".
std::string textMember(const Json& object, const char* key, const std::string& where, bool required,
                       const std::string& fallback = {}) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        if (required) {
            throw CatalogueError(where + " has no \"" + key + "\"");
        }
        return fallback;
    }
    if (!found->is_string()) {
        throw CatalogueError(where + ": \"" + key + "\" must be text");
    }
    return found->get<std::string>();
}

// Goes through the same checks as any other document, so an edit here must keep ids plain and
// unique and levels known; a slip shows when builtIn() first runs, as an exception. The order of
// entries is the order that networks() and rules() give. An empty description is allowed.
const char* const builtInDocument = R"json({"networks": [
  {"id": "youtube", "name": "YouTube", "url": "https://www.youtube.com/", "filters": [
    {"id": "shorts", "name": "Hide Shorts", "description": "Removes Shorts from the home page, search and the sidebar.", "level": "balanced"},
    {"id": "recommendations", "name": "Hide suggested videos", "description": "Removes the suggestions beside and after a video.", "level": "balanced"},
    {"id": "autoplay", "name": "Stop autoplay", "description": "Keeps the next video from starting on its own.", "level": "balanced"},
    {"id": "home_feed", "name": "Hide the home feed", "description": "Shows an empty home page instead of recommendations.", "level": "full"},
    {"id": "comments", "name": "Hide comments", "description": "", "level": "full"},
    {"id": "app_prompts", "name": "Hide app banners", "description": "Stops prompts asking to switch to the mobile app.", "level": "balanced"},
    {"id": "grayscale", "name": "Grayscale", "description": "Shows the site in black and white.", "level": "full"}]},
  {"id": "instagram", "name": "Instagram", "url": "https://www.instagram.com/", "filters": [
    {"id": "reels", "name": "Hide Reels", "description": "Removes Reels from the feed, the tab bar and profiles.", "level": "balanced"},
    {"id": "explore", "name": "Hide Explore", "description": "Removes the Explore grid of suggested posts.", "level": "balanced"},
    {"id": "suggested", "name": "Hide suggested posts", "description": "Shows only posts of accounts you follow.", "level": "balanced"},
    {"id": "feed", "name": "Hide the feed", "description": "Leaves messages and your profile.", "level": "full"},
    {"id": "stories", "name": "Hide stories", "description": "", "level": "full"},
    {"id": "app_prompts", "name": "Hide app banners", "description": "Stops prompts asking to switch to the mobile app.", "level": "balanced"},
    {"id": "grayscale", "name": "Grayscale", "description": "Shows the site in black and white.", "level": "full"}]},
  {"id": "tiktok", "name": "TikTok", "url": "https://www.tiktok.com/", "filters": [
    {"id": "for_you", "name": "Hide the For You feed", "description": "Opens on the accounts you follow instead.", "level": "balanced"},
    {"id": "live", "name": "Hide LIVE", "description": "Removes live streams and their invitations.", "level": "balanced"},
    {"id": "comments", "name": "Hide comments", "description": "", "level": "full"},
    {"id": "app_prompts", "name": "Hide app banners", "description": "Stops prompts asking to switch to the mobile app.", "level": "balanced"},
    {"id": "grayscale", "name": "Grayscale", "description": "Shows the site in black and white.", "level": "full"}]},
  {"id": "facebook", "name": "Facebook", "url": "https://www.facebook.com/", "filters": [
    {"id": "reels", "name": "Hide Reels", "description": "Removes Reels and short videos from the feed.", "level": "balanced"},
    {"id": "watch", "name": "Hide the video tab", "description": "Removes the endless video feed.", "level": "balanced"},
    {"id": "feed", "name": "Hide the news feed", "description": "Leaves groups, events and messages.", "level": "full"},
    {"id": "stories", "name": "Hide stories", "description": "", "level": "full"},
    {"id": "app_prompts", "name": "Hide app banners", "description": "Stops prompts asking to switch to the mobile app.", "level": "balanced"},
    {"id": "grayscale", "name": "Grayscale", "description": "Shows the site in black and white.", "level": "full"}]},
  {"id": "x", "name": "X", "url": "https://x.com/", "filters": [
    {"id": "for_you", "name": "Hide the For You timeline", "description": "Opens on the accounts you follow.", "level": "balanced"},
    {"id": "trends", "name": "Hide trends", "description": "Removes trending topics and news.", "level": "balanced"},
    {"id": "who_to_follow", "name": "Hide who to follow", "description": "", "level": "full"},
    {"id": "app_prompts", "name": "Hide app banners", "description": "Stops prompts asking to switch to the mobile app.", "level": "balanced"},
    {"id": "grayscale", "name": "Grayscale", "description": "Shows the site in black and white.", "level": "full"}]},
  {"id": "reddit", "name": "Reddit", "url": "https://www.reddit.com/", "filters": [
    {"id": "trending", "name": "Hide trending searches", "description": "Removes the trending list under the search field.", "level": "always"},
    {"id": "popular", "name": "Hide Popular and All", "description": "Keeps to the communities you joined.", "level": "balanced"},
    {"id": "home_feed", "name": "Hide the home feed", "description": "Leaves search and single communities.", "level": "full"},
    {"id": "app_prompts", "name": "Hide app banners", "description": "Stops prompts asking to switch to the mobile app.", "level": "balanced"},
    {"id": "grayscale", "name": "Grayscale", "description": "Shows the site in black and white.", "level": "full"}]},
  {"id": "snapchat", "name": "Snapchat", "url": "https://www.snapchat.com/", "status": "beta", "filters": [
    {"id": "spotlight", "name": "Hide Spotlight", "description": "Removes the feed of short videos.", "level": "balanced"},
    {"id": "discover", "name": "Hide Discover", "description": "", "level": "balanced"},
    {"id": "stories", "name": "Hide stories", "description": "", "level": "full"},
    {"id": "app_prompts", "name": "Hide app banners", "description": "Stops prompts asking to switch to the mobile app.", "level": "balanced"}]}
]})json";

} // namespace

// Takes both forms as given and does not compare them. Equality and digest() look at the JSON
// alone, so the caller must pass rules built from the same entries.
NetworkCatalogue::NetworkCatalogue(Json networks, std::vector<PlatformRules> rules)
    : m_networks(std::move(networks))
    , m_rules(std::move(rules)) {}

NetworkCatalogue NetworkCatalogue::builtIn() {
    // Parsed on the first call and copied out to each caller. Should the parse throw, the static
    // stays uninitialised and the next call tries again.
    static const NetworkCatalogue catalogue = fromJson(Json::parse(builtInDocument));
    return catalogue;
}

NetworkCatalogue NetworkCatalogue::fromJson(const Json& document) {
    if (!document.is_object() || !document.contains("networks") || !document["networks"].is_array()) {
        throw CatalogueError("the catalogue must be an object with a \"networks\" list");
    }
    Json networks = Json::array();
    std::vector<PlatformRules> rules;
    std::set<std::string> networkIds;
    for (const Json& entry : document["networks"]) {
        // Counts from 1. Earlier entries were all added, or the loop would have thrown, so with
        // two networks stored this is "network 3".
        const std::string where = "network " + std::to_string(networks.size() + 1);
        if (!entry.is_object()) {
            throw CatalogueError(where + " is not an object");
        }
        const std::string id = textMember(entry, "id", where, true);
        // A second "reddit" fits the pattern, but insert() reports false for it, so it ends the
        // parse as well.
        if (!isPlainId(id) || !networkIds.insert(id).second) {
            throw CatalogueError(where + ": the id \"" + id + "\" is not a plain, unique id");
        }
        // An entry of just {"id": "abc"} is complete: the name becomes "abc", the address is made
        // from the id, and the filter list is empty.
        const std::string name = textMember(entry, "name", where, false, id);
        const std::string url = textMember(entry, "url", where, false, "https://" + id + ".com/");
        const std::string status = textMember(entry, "status", where, false);
        const auto filterList = entry.find("filters");
        if (filterList != entry.end() && !filterList->is_null() && !filterList->is_array()) {
            throw CatalogueError(where + ": \"filters\" must be a list");
        }
        Json filters = Json::array();
        std::vector<FilterRule> filterRules;
        // Fresh for each network, so ids need to differ only within one: "app_prompts" stands in
        // all seven built-in networks without a clash.
        std::set<std::string> filterIds;
        if (filterList != entry.end() && filterList->is_array()) {
            for (const Json& filter : *filterList) {
                const std::string filterWhere =
                    where + " (" + id + "), filter " + std::to_string(filters.size() + 1);
                if (!filter.is_object()) {
                    throw CatalogueError(filterWhere + " is not an object");
                }
                const std::string filterId = textMember(filter, "id", filterWhere, true);
                if (!isPlainId(filterId) || !filterIds.insert(filterId).second) {
                    throw CatalogueError(filterWhere + ": the id \"" + filterId +
                                         "\" is not a plain, unique id");
                }
                // A missing or null level means "balanced"; a misspelt one is refused below, so a
                // typo does not quietly turn into the default.
                const std::string levelName = textMember(filter, "level", filterWhere, false, "balanced");
                const auto level = parseFilterLevel(levelName);
                if (!level) {
                    throw CatalogueError(filterWhere + ": unknown level \"" + levelName + "\"");
                }
                FilterRule rule(filterId, textMember(filter, "name", filterWhere, false, filterId),
                                textMember(filter, "description", filterWhere, false), *level);
                // Written from the rule's own accessors, not from the input, so both forms carry
                // the same values and unknown keys are dropped. It has to come before the move
                // below, which may leave the rule empty.
                filters.push_back(Json{{"id", rule.id()},
                                       {"name", rule.name()},
                                       {"description", rule.description()},
                                       {"level", filterLevelName(rule.level())}});
                filterRules.push_back(std::move(rule));
            }
        }
        Json network = Json::object();
        network["id"] = id;
        network["name"] = name;
        // Left out when empty, so an absent, null or empty status gives the same canonical entry
        // and the same digest.
        if (!status.empty()) {
            network["status"] = status;
        }
        network["url"] = url;
        network["filters"] = std::move(filters);
        networks.push_back(std::move(network));
        // Just the exact text "beta" sets the flag; another status is kept in the JSON but does
        // not reach the rules.
        rules.emplace_back(id, name, status == "beta", url, std::move(filterRules));
    }
    return NetworkCatalogue(std::move(networks), std::move(rules));
}

// Compares whole ids, case included. No stored id is empty, so an empty one gives false.
bool NetworkCatalogue::hasNetwork(std::string_view id) const {
    for (const PlatformRules& network : m_rules) {
        if (network.id() == id) {
            return true;
        }
    }
    return false;
}

// SHA-256 over the canonical text, as 64 hex digits. A file that leaves out a name and one that
// spells out the same default get the same digest, while putting the networks in another order
// changes it.
std::string NetworkCatalogue::digest() const {
    const std::string text = m_networks.dump();
    // The view only borrows the bytes, so `text` must live until hash() has returned.
    return QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

} // namespace vesko::agent
