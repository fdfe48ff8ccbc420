#pragma once

#include "quillfern_filters/rules.h"
#include "vesko_core/browsers.h"
#include "vesko_core/json.h"
#include "vesko_core/parsed_json.h"
#include "vesko_core/profiles.h"
#include "vesko_core/settings.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace vesko {

// Read-only views over the agent's state document. Reads are lenient: a missing value, or a number, flag,
// array or name of an unexpected kind, gives a default. Ids, texts, "incognito", "guard" and the profile
// records are strict: a value of the wrong type makes the read that meets it throw TypeError; nothing is
// kept from a failed read and the next read tries again. Every view shares the one parsed document and
// is cheap to copy; lists, records and rules are built on first use and kept.

namespace detail {
// The entries of one list of the document, shared by its views (defined with the views).
struct NetworkEntries;
struct ProfileEntries;
struct BrowserEntries;
} // namespace detail

// Activity counters; a missing or non-numeric counter is 0.
struct Counts {
    std::int64_t hidden = 0;
    std::int64_t blocked = 0;
    std::int64_t ads = 0;

    // Zeros unless `value` is an object.
    static Counts fromJson(const json::Element& value);
    bool operator==(const Counts&) const = default;
};

// One social network of the filter catalogue.
class NetworkView {
public:
    NetworkView(std::shared_ptr<detail::NetworkEntries> entries, std::size_t slot);
    // A view of a lone entry, for fixtures and screens that show an entry of their own; `index` is its
    // place in errors.
    NetworkView(std::shared_ptr<const Json> entry, std::size_t index);

    QString id() const;
    // The id when the entry has no name.
    QString name() const;
    bool isBeta() const;
    Counts today() const;
    // Built on first use and kept.
    const std::vector<FilterRule>& filters() const;
    // The network's rules with its site address ("https://{id}.com/" when the entry has none); built on
    // first use and kept. An address that does not parse fails the read.
    const PlatformRules& rules() const;

private:
    std::shared_ptr<detail::NetworkEntries> m_entries;
    std::size_t m_slot;
};

// One profile with its live status.
class ProfileView {
public:
    // The entry has been checked as a profile record.
    ProfileView(std::shared_ptr<detail::ProfileEntries> entries, std::size_t slot);
    // A view of a lone entry, as for NetworkView. Throws TypeError when it is not a valid profile record.
    ProfileView(std::shared_ptr<const Json> entry, std::size_t index);

    // Made from the entry on first use and kept.
    const Profile& profile() const;
    // The record's id, name, enabled flag and schedule, read without making the record (the sidebar shows
    // these for every profile).
    QString id() const;
    QString name() const;
    bool enabled() const;
    const std::optional<Schedule>& schedule() const;
    bool active() const;
    bool locked() const;
    // Local times on the agent's clock; none when absent.
    std::optional<QDateTime> lockedUntil() const;
    std::optional<QDateTime> nextStart() const;
    std::optional<QDateTime> runsUntil() const;
    // The same id, name, enabled flag, schedule and status as `other`, compared without making texts.
    bool hasSameSummary(const ProfileView& other) const;
    // The entry as it stands in its document.
    ParsedJson entry() const;

private:
    friend class AgentState;

    std::shared_ptr<detail::ProfileEntries> m_entries;
    std::size_t m_slot;
};

// One browser the agent watches.
class BrowserView {
public:
    BrowserView(std::shared_ptr<const detail::BrowserEntries> entries, std::size_t slot);
    // A view of a lone entry, as for NetworkView.
    BrowserView(std::shared_ptr<const Json> entry, std::size_t index);

    QString id() const;
    // The id when the entry has no name.
    QString name() const;
    BrowserStatus status() const;
    bool installed() const;
    bool running() const;
    bool connected() const;
    bool configured() const;
    bool supported() const;
    bool guarded() const;
    // False only when the agent says the browser's registration file is missing.
    bool hostRegistered() const;
    std::optional<bool> incognito() const;
    std::optional<QString> extensionVersion() const;
    // When the agent will close the browser, as a local time on the agent's clock.
    std::optional<QDateTime> deadline() const;

    // Installed, supported and not connected, with a setup the agent reports as incomplete.
    bool setupPending() const;
    // Guarded and about to be (or already) closed for running without the extension.
    bool needsVesko() const;
    // Names one warning episode: "{id}/{raw deadline}", or "{id}/remind" without a deadline.
    QString episode() const;

private:
    std::shared_ptr<const detail::BrowserEntries> m_entries;
    std::size_t m_slot;
};

// The agent's state document as received. Copies share the document and the lists built from it.
class AgentState {
public:
    // The empty document {}.
    AgentState();
    // `receivedAt` is the app's time when the document arrived, in milliseconds since the epoch; it sets
    // the clock correction.
    AgentState(ParsedJson document, std::int64_t receivedAt);
    // Parses the written form of `document`, for fixtures.
    AgentState(const Json& document, std::int64_t receivedAt);

    const ParsedJson& document() const;
    // The agent's clock minus the app's clock, in milliseconds; 0 when the document has no "now".
    std::int64_t clockOffset() const;
    // The agent's time now.
    QDateTime now() const;

    // Entry views in document order, built on first use and kept.
    const std::vector<NetworkView>& networks() const;
    // Throws TypeError when any profile entry is malformed.
    const std::vector<ProfileView>& profiles() const;
    const std::vector<BrowserView>& browsers() const;
    // Throws TypeError when "guard" is malformed.
    const GuardSettings& guard() const;

    bool strict() const;
    Counts today() const;
    Counts allTime() const;
    QString agentVersion() const;
    std::int64_t rulesRevision() const;
    BlockScreenStyle blockScreenStyle() const;
    // Only in the reply to "createProfile".
    std::optional<std::string> createdProfileId() const;

    std::vector<ProfileView> activeProfiles() const;
    // The first profile with that id: the first few lookups of a state scan the list, later ones use an
    // index of the ids. Throws as profiles() does.
    std::optional<ProfileView> profile(std::string_view id) const;
    bool hasConnectedExtension() const;
    // The browsers whose BrowserView::needsVesko() holds, but for a settled one: closed for running
    // without the extension, not running again, its episode among those this copy was made `settling`.
    std::vector<BrowserView> browsersNeedingVesko() const;
    // A copy sharing the document, for which the browsers closed in these episodes (notices the user put
    // away) no longer need Vesko until they run again.
    AgentState settling(std::set<QString> episodes) const;

private:
    struct Data;
    std::shared_ptr<Data> m_data;
    std::shared_ptr<const std::set<QString>> m_settled;
};

} // namespace vesko
