#pragma once

#include "vesko_core/browsers.h"
#include "vesko_core/json.h"
#include "vesko_core/settings.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesko::agent {

// One browser as its world reports it: what the guard watches.
struct BrowserFacts {
    std::string id;
    std::string name;
    bool installed = false;
    bool running = false;
    bool extension = false; // its extension is connected
    std::optional<std::string> extensionVersion;
    bool supported = true;
    bool guarded = true;
    std::optional<bool> incognito;
    std::optional<bool> configured;
    // Whether its native-messaging host is registered, where the world knows; else the saved answer.
    std::optional<bool> hostRegistered;

    bool operator==(const BrowserFacts&) const = default;
};

class BrowserFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// {"browsers": [...]} <-> the list. Reading throws BrowserFileError naming the fault.
std::vector<BrowserFacts> browsersFromJson(const Json& document);
Json browsersToJson(const std::vector<BrowserFacts>& browsers);
// The list used while no file exists.
std::vector<BrowserFacts> defaultBrowsers();

// What the Safari folder says about Safari's extension.
struct SafariPresence {
    bool connected = false;
    std::optional<std::string> extensionVersion;
};

// The browser guard: a guarded browser running without its extension gets the grace period, then is
// closed. It touches no process itself: it marks the browser not running and names it for its world to end.
class BrowserGuard {
public:
    static constexpr std::int64_t defaultClosingMs = 3000;

    explicit BrowserGuard(std::int64_t closingMs = defaultClosingMs);

    // Replaces the world. Browsers that keep their id keep their episode.
    void setBrowsers(std::vector<BrowserFacts> browsers);
    const std::vector<BrowserFacts>& browsers() const { return m_browsers; }
    void setSafari(SafariPresence safari) { m_safari = std::move(safari); }

    // Moves every browser's episode on to `now`. Returns the ids of the browsers whose closing step
    // ended, which the world is to close.
    std::vector<std::string> advance(std::int64_t now, const GuardSettings& guard);
    // Closes the browser at once; false when there is no such browser.
    bool close(const std::string& id);

    // The browsers' entries of the state document, as of the last advance. `hostRegistered` stands for
    // the browsers whose world does not say.
    Json entries(bool hostRegistered) const;
    // The connected extensions' entries.
    Json extensions() const;
    // When the next episode step is due, if any.
    std::optional<std::int64_t> nextWake() const;

private:
    struct Episode {
        std::optional<std::int64_t> startedAt; // running without the extension since
        std::optional<std::int64_t> closingAt; // the grace ran out
        bool closedWithoutExtension = false;
        BrowserStatus status = BrowserStatus::notRunning;
        std::optional<std::int64_t> deadline;
    };

    bool isConnected(const BrowserFacts& browser) const;
    bool isRunning(const BrowserFacts& browser) const;

    std::int64_t m_closingMs;
    std::vector<BrowserFacts> m_browsers;
    std::vector<Episode> m_episodes; // by index of m_browsers
    SafariPresence m_safari;
};

} // namespace vesko::agent
