/*
 * Reads and writes the list of browsers as JSON, and runs one episode per browser that leads from
 * a grace period through a short closing step to closed. setBrowsers brings in the facts, advance
 * moves the episodes on to the time it is given, and entries, extensions and nextWake read what is
 * there afterwards. Facts and episodes sit in two vectors paired by index, so they have to be
 * replaced together. Nothing here ends a process: the ids advance returns are for the caller to
 * act on.
 */
#include "browser_guard.h"

#include <set>

namespace vesko::agent {

namespace {

// An absent key and an explicit null both give the fallback. Any other type is refused instead of
// converted, so "running": 0 throws and isn't read as false.
bool flag(const Json& entry, const char* key, bool fallback, const std::string& where) {
    const auto found = entry.find(key);
    if (found == entry.end() || found->is_null()) {
        return fallback;
    }
    if (!found->is_boolean()) {
        throw BrowserFileError(where + ": \"" + key + "\" must be true or false");
    }
    return found->get<bool>();
}

// Keeps "not said" apart from false. Absent and null have returned before flag is called, so its
// fallback is never used and it serves for the type check alone.
std::optional<bool> optionalFlag(const Json& entry, const char* key, const std::string& where) {
    if (!entry.contains(key) || entry[key].is_null()) {
        return std::nullopt;
    }
    return flag(entry, key, false, where);
}

// An empty string counts as given and is returned as it is; a caller that can't use one has to
// check for it, as browsersFromJson does for the id.
std::optional<std::string> optionalText(const Json& entry, const char* key, const std::string& where) {
    const auto found = entry.find(key);
    if (found == entry.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        throw BrowserFileError(where + ": \"" + key + "\" must be text");
    }
    return found->get<std::string>();
}

BrowserFacts browser(std::string id, std::string name, bool installed) {
    BrowserFacts result;
    result.id = std::move(id);
    result.name = std::move(name);
    result.installed = installed;
    return result;
}

} // namespace

// The first fault throws, so the caller gets the complete list or none of it. hostRegistered isn't
// read from the document and stays unset, which makes entries use its own argument instead.
std::vector<BrowserFacts> browsersFromJson(const Json& document) {
    if (!document.is_object() || !document.contains("browsers") || !document["browsers"].is_array()) {
        throw BrowserFileError("the file must be an object with a \"browsers\" list");
    }
    std::vector<BrowserFacts> browsers;
    std::set<std::string> ids;
    for (const Json& entry : document["browsers"]) {
        // Every earlier entry has been pushed by now, so the size gives a position counted from 1:
        // after two good entries the next one is "browser 3".
        const std::string where = "browser " + std::to_string(browsers.size() + 1);
        if (!entry.is_object()) {
            throw BrowserFileError(where + " is not an object");
        }
        BrowserFacts browser;
        const auto id = optionalText(entry, "id", where);
        // insert reports false for an id seen before. Ids must be unique because setBrowsers
        // matches episodes by id and close stops at the first match.
        if (!id || id->empty() || !ids.insert(*id).second) {
            throw BrowserFileError(where + " needs an \"id\" of its own");
        }
        browser.id = *id;
        browser.name = optionalText(entry, "name", where).value_or(*id);
        // These fallbacks aren't all those of BrowserFacts: an entry with nothing but an id counts
        // as installed here, while a default BrowserFacts does not.
        browser.installed = flag(entry, "installed", true, where);
        browser.running = flag(entry, "running", false, where);
        browser.extension = flag(entry, "extension", false, where);
        browser.extensionVersion = optionalText(entry, "extensionVersion", where);
        browser.supported = flag(entry, "supported", true, where);
        browser.guarded = flag(entry, "guarded", true, where);
        browser.incognito = optionalFlag(entry, "incognito", where);
        browser.configured = optionalFlag(entry, "configured", where);
        browsers.push_back(std::move(browser));
    }
    return browsers;
}

// Unset optional values are left out rather than written as null or false, so browsersFromJson
// reads them back as unset.
Json browsersToJson(const std::vector<BrowserFacts>& browsers) {
    Json list = Json::array();
    for (const BrowserFacts& browser : browsers) {
        Json entry = Json::object();
        entry["id"] = browser.id;
        entry["name"] = browser.name;
        entry["installed"] = browser.installed;
        entry["running"] = browser.running;
        entry["extension"] = browser.extension;
        if (browser.extensionVersion) {
            entry["extensionVersion"] = *browser.extensionVersion;
        }
        entry["supported"] = browser.supported;
        entry["guarded"] = browser.guarded;
        if (browser.incognito) {
            entry["incognito"] = *browser.incognito;
        }
        if (browser.configured) {
            entry["configured"] = *browser.configured;
        }
        list.push_back(std::move(entry));
    }
    return Json{{"browsers", std::move(list)}};
}

// tools/browser writes the same list when it makes a browsers file; change both together.
std::vector<BrowserFacts> defaultBrowsers() {
#ifdef Q_OS_MACOS
    // Q_OS_MACOS comes from Qt's headers, reached here through the QString include of
    // browser_guard.h. Without one the test would quietly take the other branch.
    const bool safariInstalled = true;
#else
    const bool safariInstalled = false;
#endif
    return {
        browser("safari", "Safari", safariInstalled),
        browser("chrome", "Google Chrome", true),
        browser("firefox", "Firefox", true),
        browser("edge", "Microsoft Edge", false),
        browser("brave", "Brave", false),
        browser("arc", "Arc", false),
        browser("vivaldi", "Vivaldi", false),
        browser("chromium", "Chromium", false),
    };
}

BrowserGuard::BrowserGuard(std::int64_t closingMs)
    : m_closingMs(closingMs) {}

// The new episodes are gathered first, while the old browsers and old episodes still match by
// index. A new id starts with a blank episode, and a browser missing from the new list loses its
// own. Statuses are only carried over, so they reflect the new facts after the next advance.
void BrowserGuard::setBrowsers(std::vector<BrowserFacts> browsers) {
    std::vector<Episode> episodes(browsers.size());
    for (std::size_t i = 0; i < browsers.size(); ++i) {
        for (std::size_t j = 0; j < m_browsers.size(); ++j) {
            if (m_browsers[j].id == browsers[i].id) {
                episodes[i] = m_episodes[j];
            }
        }
    }
    m_browsers = std::move(browsers);
    m_episodes = std::move(episodes);
}

// Safari has two sources, its facts and the presence given to setSafari; either one is enough.
bool BrowserGuard::isConnected(const BrowserFacts& browser) const {
    return browser.extension || (browser.id == "safari" && m_safari.connected);
}

bool BrowserGuard::isRunning(const BrowserFacts& browser) const {
    // A fresh heartbeat means Safari's extension is talking to us, so Safari runs.
    return browser.running || (browser.id == "safari" && m_safari.connected);
}

// Each pass first clears what no longer applies, then picks a status. With a grace of 5 minutes
// and a closing step of 3000 ms, a browser first seen at 0 is needsExtension until 300'000,
// closing until 303'000, and then closed and returned. Steps follow the calls, so a late call
// makes a late step.
std::vector<std::string> BrowserGuard::advance(std::int64_t now, const GuardSettings& guard) {
    std::vector<std::string> closed;
    for (std::size_t i = 0; i < m_browsers.size(); ++i) {
        BrowserFacts& browser = m_browsers[i];
        Episode& episode = m_episodes[i];
        const bool running = isRunning(browser);
        const bool watched = browser.supported || guard.blockUnsupported();
        if (!running) {
            // A browser closed without the extension keeps its episode (and its deadline) so that the
            // app still knows which warning this is.
            episode.startedAt.reset();
            episode.closingAt.reset();
            if (!episode.closedWithoutExtension) {
                // A browser that quit by itself during the grace period loses its deadline, so
                // starting it again gives it a full new one.
                episode.deadline.reset();
            }
        }
        if (!browser.installed || (running && isConnected(browser)) ||
            (running && (!watched || !browser.guarded))) {
            // Wipes closedWithoutExtension and the deadline as well. A browser that connects and
            // later loses its extension therefore starts over with the whole grace period.
            episode = Episode{};
        }
        if (!browser.installed) {
            episode.status = BrowserStatus::notInstalled;
        } else if (running && isConnected(browser)) {
            episode.status = BrowserStatus::protected_;
        } else if (!running) {
            episode.status = episode.closedWithoutExtension ? BrowserStatus::closedWithoutExtension
                                                            : BrowserStatus::notRunning;
        } else if (!watched) {
            episode.status = BrowserStatus::unsupported;
        } else if (!browser.guarded) {
            // Not watched by the guard: shown as lacking the extension, never closed.
            episode.status = BrowserStatus::needsExtension;
        } else {
            // No start time means the browser has just been seen without its extension, perhaps
            // reopened after being closed. The blank episode drops the old deadline and the closed
            // mark before the new count begins.
            if (!episode.startedAt) {
                episode = Episode{};
                episode.startedAt = now;
            }
            // A closing step that has begun goes on even when the grace is set to zero. startedAt
            // is kept, so a grace set later counts from when the browser was first seen.
            if (guard.graceMinutes() <= 0 && !episode.closingAt) {
                episode.deadline.reset();
                episode.status = BrowserStatus::needsExtension; // remind only
                continue;
            }
            if (!episode.closingAt) {
                // Worked out again on each pass, so a changed grace setting moves the deadline of
                // a running episode. The multiplication is done in 64 bits.
                episode.deadline = *episode.startedAt + std::int64_t{guard.graceMinutes()} * 60'000;
                if (now < *episode.deadline) {
                    episode.status = BrowserStatus::needsExtension;
                    continue;
                }
                // Counted from now and not from the deadline, so the closing step has its full
                // length even when this call comes long after the deadline.
                episode.closingAt = now;
            }
            if (now < *episode.closingAt + m_closingMs) {
                episode.status = BrowserStatus::closing;
                continue;
            }
            // Marked as not running so that the next pass doesn't return the id again, unless
            // setBrowsers reports it running in between. The deadline stays, to tell which warning
            // led to this.
            browser.running = false;
            closed.push_back(browser.id);
            episode.startedAt.reset();
            episode.closingAt.reset();
            episode.closedWithoutExtension = true;
            episode.status = BrowserStatus::closedWithoutExtension;
        }
    }
    return closed;
}

// Skips the grace and the closing step, but only in the guard's own records. The closed mark is
// set just for a browser that was running unconnected; otherwise an earlier mark stands. A known
// browser that wasn't running also gives true.
bool BrowserGuard::close(const std::string& id) {
    for (std::size_t i = 0; i < m_browsers.size(); ++i) {
        if (m_browsers[i].id != id) {
            continue;
        }
        Episode& episode = m_episodes[i];
        if (m_browsers[i].running && !isConnected(m_browsers[i])) {
            episode.closedWithoutExtension = true;
        }
        m_browsers[i].running = false;
        episode.startedAt.reset();
        episode.closingAt.reset();
        episode.status = episode.closedWithoutExtension ? BrowserStatus::closedWithoutExtension
                                                        : BrowserStatus::notRunning;
        return true;
    }
    return false;
}

// The status is the one advance or close left behind, while running and connected are worked out
// from the facts at the time of the call.
Json BrowserGuard::entries(bool hostRegistered) const {
    Json list = Json::array();
    for (std::size_t i = 0; i < m_browsers.size(); ++i) {
        const BrowserFacts& browser = m_browsers[i];
        const Episode& episode = m_episodes[i];
        const bool connected = isRunning(browser) && isConnected(browser);
        Json entry = Json::object();
        entry["id"] = browser.id;
        entry["name"] = browser.name;
        entry["status"] = std::string(browserStatusName(episode.status));
        entry["installed"] = browser.installed;
        entry["running"] = isRunning(browser);
        entry["connected"] = connected;
        if (browser.configured) {
            entry["configured"] = *browser.configured;
        }
        entry["supported"] = browser.supported;
        entry["guarded"] = browser.guarded;
        if (browser.incognito) {
            entry["incognito"] = *browser.incognito;
        }
        if (browser.supported && browser.id != "safari") {
            // Safari's extension reaches the agent through the shared folder, not a registration file.
            entry["hostRegistered"] = browser.hostRegistered.value_or(hostRegistered);
        }
        // For a connected Safari, the version from setSafari takes precedence over the one in its
        // facts. No version is given for a browser that isn't connected.
        std::optional<std::string> version = browser.extensionVersion;
        if (browser.id == "safari" && m_safari.connected && m_safari.extensionVersion) {
            version = m_safari.extensionVersion;
        }
        if (connected && version) {
            entry["extensionVersion"] = *version;
        }
        if (episode.deadline && episode.status != BrowserStatus::protected_) {
            entry["deadline"] = *episode.deadline;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

Json BrowserGuard::extensions() const {
    Json list = Json::array();
    // The argument only affects "hostRegistered", which isn't read here. A connected extension of
    // unknown version is left out.
    for (const Json& entry : entries(false)) {
        if (entry["connected"].get<bool>() && entry.contains("extensionVersion")) {
            list.push_back(Json{{"browser", entry["id"]}, {"extensionVersion", entry["extensionVersion"]}});
        }
    }
    return list;
}

// Gives the earliest due step, or nothing when no countdown runs. closingAt is looked at first
// because the deadline has passed by then. The deadline counts only with a start time: a closed
// browser keeps its old deadline, which would otherwise ask for a wake in the past.
std::optional<std::int64_t> BrowserGuard::nextWake() const {
    std::optional<std::int64_t> next;
    const auto consider = [&next](std::int64_t moment) {
        if (!next || moment < *next) {
            next = moment;
        }
    };
    for (const Episode& episode : m_episodes) {
        if (episode.closingAt) {
            consider(*episode.closingAt + m_closingMs);
        } else if (episode.deadline && episode.startedAt) {
            consider(*episode.deadline);
        }
    }
    return next;
}

} // namespace vesko::agent
