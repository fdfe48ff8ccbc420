#pragma once

#include "activity_counts.h"
#include "agent_clock.h"
#include "browser_guard.h"
#include "browser_world.h"
#include "network_catalogue.h"
#include "saved_state.h"
#include "vesko_core/json.h"
#include "vesko_core/profiles.h"
#include "vesko_core/settings.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vesko::agent {

// JSON-RPC error codes of the agent's replies.
enum class ErrorCode : int {
    invalidRequest = -32600,
    methodNotFound = -32601,
    invalidParams = -32602,
    internalError = -32603,
    refused = 1,  // a lock or the strict guard forbids it
    notFound = 2, // no profile or browser with that id
    failed = 3,   // an outside file or the disk let the agent down
};

// A request the agent answers with an error reply; the message is shown to the user as it stands.
class MethodError : public std::runtime_error {
public:
    MethodError(ErrorCode code, const std::string& message)
        : std::runtime_error(message)
        , m_code(code) {}
    ErrorCode code() const { return m_code; }

private:
    ErrorCode m_code;
};

struct AgentServiceOptions {
    QString dataDir;
    AgentClock clock;
    std::string agentVersion;
    std::int64_t browserClosingMs = BrowserGuard::defaultClosingMs;
    // The browsers the guard watches; without one, the simulated world of `browsers.json`.
    std::shared_ptr<BrowserWorld> world;
};

// What a method gives besides the new state.
struct MethodOutcome {
    std::optional<std::string> createdProfileId;
};

// The reply to a web extension's message, and whether handling it changed the state document.
struct ExtensionAnswer {
    Json reply;
    bool stateChanged = false;
};

// Heartbeat of Safari's extension, as read from the shared folder.
struct SafariHeartbeat {
    std::int64_t at = 0;
    std::optional<std::string> extensionVersion;
    bool operator==(const SafariHeartbeat&) const = default;
};

// The agent's state and the rules of its methods, without sockets or timers: every change is checked,
// applied, and saved before it counts. Time comes from the injected clock.
class AgentService {
public:
    // A heartbeat this recent means Safari's extension is connected.
    static constexpr std::int64_t safariFreshMs = 90'000;

    explicit AgentService(AgentServiceOptions options);

    // Reads the saved state (a damaged file is set aside and the agent starts clean), the catalogue file
    // and the browsers file.
    void load();

    std::int64_t now() const { return m_options.clock.now(); }
    const QTimeZone& zone() const { return m_options.clock.zone; }

    // One method of the protocol other than "shutdown"; every one answers with the new state. Throws
    // MethodError.
    MethodOutcome call(std::string_view method, const Json& params);

    // The state document as of `now`, without "now" itself, as JSON text and parsed.
    std::string stateText(std::int64_t now) const;
    Json stateDocument(std::int64_t now) const;

    // Time moves on: locks run out, the day's counts start over, the browser guard takes its next step.
    void advance(std::int64_t now);
    // The next moment at which the state changes by itself.
    std::int64_t nextWake(std::int64_t now) const;

    // Asks the browser world again; true when the browsers changed.
    bool reloadBrowsers();
    BrowserWorld& world() { return *m_world; }
    // The browsers' entries of the state document.
    Json browserEntries() const { return m_browserGuard.entries(m_saved.hostRegistered); }

    // A native-messaging host connection `link` of the browser `browserId` opened or closed: while one is
    // open, that browser's extension counts as connected.
    void connectExtension(std::uint64_t link, const std::string& browserId);
    void disconnectExtension(std::uint64_t link);
    // The reply to a web extension's message over the host connection `link`, in the Safari bridge's
    // shapes: "ok", "reply" to a request, and "policy" when the extension applies another version.
    ExtensionAnswer answerExtensionMessage(std::uint64_t link, const Json& message);
    void setSafariHeartbeat(std::optional<SafariHeartbeat> heartbeat);

    // An "events" message of the Safari folder; returns how many events counted.
    int recordEvents(const Json& message);
    // The answer to a "request" message of the Safari folder.
    Json answerSafariRequest(const Json& message);
    // The Safari extension's policy: what the active profiles filter, with a "policyVersion" that rises
    // whenever the rest changes.
    Json policy();

    QString statePath() const;
    QString browsersPath() const;
    QString cataloguePath() const;

private:
    MethodOutcome createProfile(const Json& params);
    void updateProfile(const Json& params);
    void deleteProfile(const Json& params);
    void lockProfile(const Json& params);
    void setGuard(const Json& params);
    void setBlockScreenStyle(const Json& params);
    void closeBrowser(const Json& params);
    void registerBrowsers();
    void refreshRules();

    // Runs `change` on the saved state and saves it; on any failure nothing changes.
    template <typename Change>
    void change(Change&& change);
    void save();
    void saveQuietly();

    StoredProfile& stored(const Json& params);
    bool isLocked(const Profile& profile, std::int64_t now) const;
    bool isStrict(std::int64_t now) const;
    void refuseWhileLocked(const Profile& profile, const std::string& what) const;
    std::string quotedName(const Profile& profile) const;

    NetworkCatalogue loadCatalogue() const;
    // Keeps what the world gives now, where it says anything; whether it did.
    bool takeWorldBrowsers();
    // Hands the world's browsers, with the connected extensions, to the guard; true when they changed.
    bool applyBrowsers();
    // The guard's next step; the browsers whose time ran out are closed in the world.
    void advanceGuard(std::int64_t now);

    AgentServiceOptions m_options;
    SavedState m_saved;
    NetworkCatalogue m_catalogue;
    // Each network entry of the catalogue as JSON text without its closing brace.
    std::vector<std::string> m_networkTexts;
    void setCatalogue(NetworkCatalogue catalogue);
    BrowserGuard m_browserGuard;
    std::shared_ptr<BrowserWorld> m_world;
    std::vector<BrowserFacts> m_worldBrowsers; // as the world last gave them
    struct ExtensionLink {
        std::string browserId;
        std::optional<std::string> version;
        std::optional<bool> incognito;
    };
    std::map<std::uint64_t, ExtensionLink> m_extensions;
    std::optional<SafariHeartbeat> m_safari;
};

} // namespace vesko::agent
