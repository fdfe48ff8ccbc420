/*
 * Gives typed access to one parsed JSON state document, building most results on first use.
 * AgentState keeps its document and lists in a shared Data; a list getter runs entryViews once,
 * which gathers an array's object entries into one shared list and returns views made of a pointer
 * to that list and a slot number. Views read plain members from the parsed entry at each call,
 * while filters, rules, profile records and summaries are stored in the slot for the other copies
 * to reuse. Const getters thus write to shared data without locks, so one thread must use a state
 * and its copies.
 */
#include "agent_state.h"

#include "vesko_core/json_fields.h"
#include "vesko_core/type_error.h"

#include <QUrl>
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

namespace vesko {

using json::Element;

namespace detail {

// The object entries of one array of the document, in order, each with what its view builds on first
// use. Views share the list (one event loop, no locks) and keep the document alive.
struct NetworkEntries {
    struct Slot {
        Element entry;
        // Place in the document's array, used for error keys. It can differ from the place in
        // `items`, since elements that are not objects are left out.
        std::size_t index;
        // Stays empty when rules() was called first; the list inside `rules` then serves filters()
        // too.
        std::optional<std::vector<FilterRule>> filters = {};
        std::optional<PlatformRules> rules = {};
    };
    ParsedJson document;
    std::vector<Slot> items;
};

struct ProfileEntries {
    struct Slot {
        Element entry;
        // Used to name the entry in errors; lookups go by the place in `items` instead.
        std::size_t index;
        // Made for the few profiles whose record is read; held apart, so that the list stays small.
        std::unique_ptr<Profile> profile = {};
        // Made when the entry is checked, with the live status.
        Profile::Summary summary = {};
    };
    ParsedJson document;
    std::vector<Slot> items;
};

// Unlike the other two lists, a slot here caches nothing, so BrowserView can hold the list as
// const and reads the entry anew at each call.
struct BrowserEntries {
    struct Slot {
        Element entry;
        std::size_t index;
    };
    ParsedJson document;
    std::vector<Slot> items;
};

} // namespace detail

namespace {

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// A sum can overflow just when both numbers have the same sign, so the sign of `b` tells which
// limit was passed: int64Max + 1 gives int64Max, int64Min + -1 gives int64Min.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? int64Max : int64Min;
    }
    return sum;
}

// Subtracting a negative number can overflow only upwards, hence the test is the reverse of the
// one in saturatingAdd: 0 - int64Min gives int64Max.
std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b < 0 ? int64Max : int64Min;
    }
    return difference;
}

// The clock offset is not applied here. Times made from the document stay on the agent's clock and
// must be compared with AgentState::now(), not with the system time.
std::optional<QDateTime> localTime(std::optional<std::int64_t> msecs) {
    if (!msecs) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(*msecs);
}

// For example, "profiles" and 2 give "profiles[2]".
std::string entryKey(std::string_view list, std::size_t index) {
    return std::string(list) + "[" + std::to_string(index) + "]";
}

// Runs `read`, naming the entry in the key of any type error it throws.
template <typename Read>
auto withinEntry(std::string_view list, std::size_t index, Read&& read) {
    // Other exceptions pass through unchanged. When calls are nested, as in readFilters, the inner
    // entry is added to the error first and the outer one after it.
    try {
        return read();
    } catch (const TypeError& error) {
        throw error.within(entryKey(list, index));
    }
}

std::string_view entryId(const Element& entry, std::string_view list, std::size_t index) {
    return withinEntry(list, index, [&] { return requiredText(entry, "id"); });
}

// The id is required here just when there is no name, so an entry with a name but no id still
// gives its name although entryId throws for it.
std::string_view entryName(const Element& entry, std::string_view list, std::size_t index) {
    return withinEntry(list, index, [&] {
        const auto name = optionalText(entry, "name");
        return name ? *name : requiredText(entry, "id");
    });
}

// The size is passed because a string_view need not end in a null character. The QString holds its
// own converted copy and may outlive the document.
QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The object elements of an array member of the document, each as a view sharing one list.
template <typename View, typename Entries>
std::vector<View> entryViews(const ParsedJson& document, std::string_view key) {
    std::vector<View> views;
    // A missing member and one that is not an array both give an empty list, not an error.
    const auto list = member(document.value(), key);
    if (!list || !json::isArray(*list)) {
        return views;
    }
    auto entries = std::make_shared<Entries>();
    entries->document = document;
    entries->items.reserve(json::sizeOf(*list));
    json::forEachElement(*list, [&](std::size_t i, const Element& element) {
        if (json::isObject(element)) {
            // Keeps the array place `i` beside the entry. From [7, {"id":"a"}] the object lands in
            // items[0] with index 1, so its errors still name element 1.
            entries->items.push_back({element, i});
        }
    });
    views.reserve(entries->items.size());
    for (std::size_t slot = 0; slot < entries->items.size(); ++slot) {
        // The view gets the place in `items`, not the place in the document's array.
        views.emplace_back(entries, slot);
    }
    return views;
}

// The entries of a list that holds only `entry`, parsed from its written form.
template <typename Entries>
std::shared_ptr<Entries> loneEntry(const Json& entry, std::size_t index) {
    auto entries = std::make_shared<Entries>();
    // The entry is written out and parsed again so that its element belongs to a document the list
    // owns; the caller's Json is not needed afterwards. The element must be taken from the stored
    // document, after this assignment.
    entries->document = ParsedJson::parse(entry.dump());
    entries->items.push_back({entries->document.value(), index});
    return entries;
}

Counts countsOf(const Element& object, std::string_view key) {
    const auto counts = member(object, key);
    return counts ? Counts::fromJson(*counts) : Counts{};
}

} // namespace

Counts Counts::fromJson(const Element& value) {
    if (!json::isObject(value)) {
        return {};
    }
    // The values fill the fields by position, so their order must follow the declaration of
    // Counts. All three have the same type, and a swap would compile unnoticed.
    return {lenientNumber(value, "hidden").value_or(0), lenientNumber(value, "blocked").value_or(0),
            lenientNumber(value, "ads").value_or(0)};
}

// NetworkView

NetworkView::NetworkView(std::shared_ptr<detail::NetworkEntries> entries, std::size_t slot)
    : m_entries(std::move(entries))
    , m_slot(slot) {}

// `entry` is dereferenced at once and must not be null. The lone entry sits in slot 0 whatever
// `index` is.
NetworkView::NetworkView(std::shared_ptr<const Json> entry, std::size_t index)
    : NetworkView(loneEntry<detail::NetworkEntries>(*entry, index), 0) {}

QString NetworkView::id() const {
    const auto& slot = m_entries->items[m_slot];
    return qText(entryId(slot.entry, "networks", slot.index));
}

QString NetworkView::name() const {
    const auto& slot = m_entries->items[m_slot];
    return qText(entryName(slot.entry, "networks", slot.index));
}

bool NetworkView::isBeta() const {
    const auto status = lenientText(m_entries->items[m_slot].entry, "status");
    return status && *status == "beta";
}

Counts NetworkView::today() const {
    return countsOf(m_entries->items[m_slot].entry, "today");
}

namespace {

// A filter's keys, read in one pass over each filter.
constexpr std::array<std::string_view, 4> filterKeys{"id", "name", "description", "level"};

// Filters that are not objects are skipped, but an object with a missing id or a text of the wrong
// type throws and fails the whole list. The caller stores the result after this returns, so no
// partial list is kept.
std::vector<FilterRule> readFilters(const detail::NetworkEntries::Slot& slot) {
    std::vector<FilterRule> filters;
    if (const auto list = member(slot.entry, "filters"); list && json::isArray(*list)) {
        filters.reserve(json::sizeOf(*list));
        json::forEachElement(*list, [&](std::size_t i, const Element& filter) {
            if (!json::isObject(filter)) {
                return;
            }
            withinEntry("networks", slot.index, [&] {
                withinEntry("filters", i, [&] {
                    // The bindings take the members in the order of filterKeys; change both
                    // together.
                    const auto [idMember, nameMember, descriptionMember, levelMember] =
                        json::members(filter, filterKeys);
                    const std::string_view id = requiredTextOf(idMember, "id");
                    const std::string_view name = optionalTextOf(nameMember, "name").value_or(id);
                    const std::string_view description =
                        optionalTextOf(descriptionMember, "description").value_or("");
                    // A missing level, or one that is not text, means balanced. A text is left to
                    // filterLevelFromName.
                    const bool levelNamed = levelMember && json::isString(*levelMember);
                    // The texts are copied into strings, so a rule does not depend on the document
                    // staying alive.
                    filters.emplace_back(std::string(id), std::string(name), std::string(description),
                                         levelNamed ? filterLevelFromName(json::text(*levelMember))
                                                    : FilterLevel::balanced);
                });
            });
        });
    }
    return filters;
}

// The address in its written normal form, or none when it does not parse. Every state names the same
// few sites, so the results of the last few dozen addresses are kept for the thread.
std::optional<std::string> siteAddress(const std::string& address) {
    constexpr std::size_t keptAddresses = 64;
    // One map per thread needs no lock. Addresses that failed to parse are kept as well, as an
    // empty optional, and are not parsed again while they stay in the map.
    thread_local std::unordered_map<std::string, std::optional<std::string>> known;
    if (const auto found = known.find(address); found != known.end()) {
        return found->second;
    }
    // Strict mode refuses a malformed address where QUrl's default mode would try to correct it.
    const QUrl site(QString::fromStdString(address), QUrl::StrictMode);
    std::optional<std::string> written =
        site.isValid() ? std::optional<std::string>(site.toString().toStdString()) : std::nullopt;
    // The map is emptied as a whole instead of dropping single entries: the 65th distinct address
    // clears the 64 kept ones and is then stored alone.
    if (known.size() >= keptAddresses) {
        known.clear();
    }
    known.emplace(address, written);
    return written;
}

} // namespace

// Looks first for a list read earlier, then for the one inside the rules, and reads the document
// last. The reference points into the shared slot and holds as long as some view or state keeps
// that list alive.
const std::vector<FilterRule>& NetworkView::filters() const {
    auto& slot = m_entries->items[m_slot];
    if (slot.filters) {
        return *slot.filters;
    }
    if (slot.rules) {
        return slot.rules->filters();
    }
    slot.filters = readFilters(slot);
    return *slot.filters;
}

// Each part is worked out before the slot is filled, so a throw on the way leaves `rules` empty
// and the next call starts over.
const PlatformRules& NetworkView::rules() const {
    auto& slot = m_entries->items[m_slot];
    if (slot.rules) {
        return *slot.rules;
    }
    const std::string id(entryId(slot.entry, "networks", slot.index));
    std::string name(entryName(slot.entry, "networks", slot.index));
    const auto url = withinEntry("networks", slot.index, [&] { return optionalText(slot.entry, "url"); });
    std::optional<std::string> site = siteAddress(url ? std::string(*url) : "https://" + id + ".com/");
    if (!site) {
        // The error names the url member, as in "networks[1].url", even when the address was made
        // from the id.
        throw TypeError(entryKey("networks", slot.index) + ".url", "a web address");
    }
    // When no one has read the filters yet, the rules hold the only list, which filters() then gives.
    std::vector<FilterRule> filters = slot.filters ? *slot.filters : readFilters(slot);
    // Filters read earlier were copied above, not moved out, because callers may still hold the
    // reference filters() gave them.
    slot.rules.emplace(id, std::move(name), isBeta(), std::move(*site), std::move(filters));
    return *slot.rules;
}

// ProfileView

ProfileView::ProfileView(std::shared_ptr<detail::ProfileEntries> entries, std::size_t slot)
    : m_entries(std::move(entries))
    , m_slot(slot) {}

ProfileView::ProfileView(std::shared_ptr<const Json> entry, std::size_t index)
    : ProfileView(loneEntry<detail::ProfileEntries>(*entry, index), 0) {
    // The other constructor expects slots whose summary is already filled, so a lone entry must be
    // checked here before any getter reads it.
    auto& slot = m_entries->items.front();
    slot.summary = withinEntry("profiles", index, [&] { return Profile::checkElement(slot.entry); });
}

const Profile& ProfileView::profile() const {
    auto& slot = m_entries->items[m_slot];
    // The record is assigned after fromElement succeeds. It lives behind a pointer in the shared
    // slot, so the returned reference serves copies of this view too.
    if (!slot.profile) {
        slot.profile = std::make_unique<Profile>(
            withinEntry("profiles", slot.index, [&] { return Profile::fromElement(slot.entry); }));
    }
    return *slot.profile;
}

// This getter and those down to locked() read the stored summary, not the entry. They rely on
// AgentState::profiles() or the lone-entry constructor having filled it.
QString ProfileView::id() const {
    return qText(m_entries->items[m_slot].summary.id);
}

QString ProfileView::name() const {
    return qText(m_entries->items[m_slot].summary.name);
}

bool ProfileView::enabled() const {
    return m_entries->items[m_slot].summary.enabled;
}

const std::optional<Schedule>& ProfileView::schedule() const {
    return m_entries->items[m_slot].summary.schedule;
}

bool ProfileView::active() const {
    return m_entries->items[m_slot].summary.active;
}

bool ProfileView::locked() const {
    return m_entries->items[m_slot].summary.locked;
}

std::optional<QDateTime> ProfileView::lockedUntil() const {
    // The record's own rule, which the entry passed when the list was made.
    return localTime(optionalInteger(m_entries->items[m_slot].entry, "lockedUntil"));
}

// Read leniently: a value that is not a number gives none, where lockedUntil() goes by the
// record's strict rule.
std::optional<QDateTime> ProfileView::nextStart() const {
    return localTime(lenientNumber(m_entries->items[m_slot].entry, "nextStart"));
}

std::optional<QDateTime> ProfileView::runsUntil() const {
    return localTime(lenientNumber(m_entries->items[m_slot].entry, "runsUntil"));
}

// Each side uses its own list and slot, so views from two documents can be compared even when the
// profile has moved to another place.
bool ProfileView::hasSameSummary(const ProfileView& other) const {
    return m_entries->items[m_slot].summary == other.m_entries->items[other.m_slot].summary;
}

ParsedJson ProfileView::entry() const {
    return m_entries->document.sharing(m_entries->items[m_slot].entry);
}

// BrowserView

BrowserView::BrowserView(std::shared_ptr<const detail::BrowserEntries> entries, std::size_t slot)
    : m_entries(std::move(entries))
    , m_slot(slot) {}

BrowserView::BrowserView(std::shared_ptr<const Json> entry, std::size_t index)
    : BrowserView(loneEntry<detail::BrowserEntries>(*entry, index), 0) {}

namespace {

const Element& browserEntry(const std::shared_ptr<const detail::BrowserEntries>& entries, std::size_t slot) {
    return entries->items[slot].entry;
}

} // namespace

QString BrowserView::id() const {
    const auto& slot = m_entries->items[m_slot];
    return qText(entryId(slot.entry, "browsers", slot.index));
}

QString BrowserView::name() const {
    const auto& slot = m_entries->items[m_slot];
    return qText(entryName(slot.entry, "browsers", slot.index));
}

namespace {

// A status that is missing or not text counts as notRunning.
BrowserStatus statusOf(std::optional<std::string_view> name) {
    return name ? browserStatusFromName(*name) : BrowserStatus::notRunning;
}

// What needsVesko() reads, found in one pass: it is asked of every browser of every state, and again
// while the browsers page sorts them.
constexpr std::array<std::string_view, 3> warningKeys{"status", "running", "guarded"};

} // namespace

BrowserStatus BrowserView::status() const {
    return statusOf(lenientText(browserEntry(m_entries, m_slot), "status"));
}

// This flag and the next three hold just when the entry says true; a missing value reads as false.
bool BrowserView::installed() const {
    return isTrue(browserEntry(m_entries, m_slot), "installed");
}

bool BrowserView::running() const {
    return isTrue(browserEntry(m_entries, m_slot), "running");
}

bool BrowserView::connected() const {
    return isTrue(browserEntry(m_entries, m_slot), "connected");
}

bool BrowserView::configured() const {
    return isTrue(browserEntry(m_entries, m_slot), "configured");
}

// This flag and the next two are the other way round: they hold unless the entry says false, so an
// entry that leaves them out counts as supported, guarded and registered.
bool BrowserView::supported() const {
    return !isFalse(browserEntry(m_entries, m_slot), "supported");
}

bool BrowserView::guarded() const {
    return !isFalse(browserEntry(m_entries, m_slot), "guarded");
}

bool BrowserView::hostRegistered() const {
    return !isFalse(browserEntry(m_entries, m_slot), "hostRegistered");
}

// Three results are possible: true, false, or none when the entry does not say. A value of another
// type throws with the browser's place in the key.
std::optional<bool> BrowserView::incognito() const {
    const auto& slot = m_entries->items[m_slot];
    return withinEntry("browsers", slot.index, [&] { return optionalBool(slot.entry, "incognito"); });
}

std::optional<QString> BrowserView::extensionVersion() const {
    const auto& slot = m_entries->items[m_slot];
    const auto version =
        withinEntry("browsers", slot.index, [&] { return optionalText(slot.entry, "extensionVersion"); });
    return version ? std::optional<QString>(qText(*version)) : std::nullopt;
}

std::optional<QDateTime> BrowserView::deadline() const {
    return localTime(lenientNumber(browserEntry(m_entries, m_slot), "deadline"));
}

bool BrowserView::setupPending() const {
    // Tests for an explicit false instead of using !configured(). When "configured" is missing,
    // configured() is false, yet the setup does not count as pending.
    return installed() && supported() && !connected() &&
           isFalse(browserEntry(m_entries, m_slot), "configured");
}

bool BrowserView::needsVesko() const {
    // The bindings follow the order of warningKeys.
    const auto [statusMember, runningMember, guardedMember] =
        json::members(browserEntry(m_entries, m_slot), warningKeys);
    if (isFalseOf(guardedMember)) {
        return false;
    }
    const BrowserStatus s = statusOf(lenientTextOf(statusMember));
    // closedWithoutExtension counts whether or not the browser runs, since it describes one
    // already closed. The other two need "running" to be true: closing with "running" missing
    // gives false.
    return s == BrowserStatus::closedWithoutExtension ||
           (isTrueOf(runningMember) && (s == BrowserStatus::needsExtension || s == BrowserStatus::closing));
}

// The deadline goes in as the raw number, so a new deadline makes a new episode. Id "b1" with
// deadline 1500 gives "b1/1500"; without a number there it gives "b1/remind".
QString BrowserView::episode() const {
    const auto deadline = member(browserEntry(m_entries, m_slot), "deadline");
    QString raw = QStringLiteral("remind");
    if (deadline && json::isNumber(*deadline)) {
        // Written as nlohmann writes numbers, so an episode reads the same whichever way it was parsed.
        const Json number = deadline->type() == json::ElementType::UINT64
                                ? Json(deadline->get_uint64().value_unsafe())
                            : json::isInteger(*deadline) ? Json(deadline->get_int64().value_unsafe())
                                                         : Json(json::fractionOf(*deadline));
        raw = QString::fromStdString(number.dump());
    }
    return id() + QLatin1Char('/') + raw;
}

// AgentState

struct AgentState::Data {
    ParsedJson document;
    std::int64_t clockOffset = 0;
    // An empty optional means not built yet, while one holding an empty vector means the document
    // has no such entries. The difference keeps an empty list from being built again at each call.
    std::optional<std::vector<NetworkView>> networks;
    std::optional<std::vector<ProfileView>> profiles;
    std::optional<std::vector<BrowserView>> browsers;
    std::optional<GuardSettings> guard;
    // Profile ids with their places in `profiles`, sorted by id then place, so that the first profile of
    // an id is found first. Made once the list has been scanned scansBeforeIndex times.
    std::optional<std::vector<std::pair<std::string_view, std::size_t>>> profileIndex;
    // Shared by the copies of a state, so their lookups count together.
    int profileScans = 0;
};

namespace {

// With 4, the first four lookups scan and the fifth builds the index.
constexpr int scansBeforeIndex = 4;

const ParsedJson& emptyDocument() {
    // Parsed once, on the first call, and then shared by the default-made states.
    static const ParsedJson empty = ParsedJson::parse("{}");
    return empty;
}

} // namespace

// The time passed here has no effect, because {} has no "now" and the offset stays 0.
AgentState::AgentState()
    : AgentState(emptyDocument(), QDateTime::currentMSecsSinceEpoch()) {}

AgentState::AgentState(const Json& document, std::int64_t receivedAt)
    : AgentState(ParsedJson::parse(document.dump()), receivedAt) {}

AgentState::AgentState(ParsedJson document, std::int64_t receivedAt)
    : m_data(std::make_shared<Data>()) {
    // Must come before the read of "now", which looks in the stored document.
    m_data->document = std::move(document);
    if (const auto now = lenientNumber(m_data->document.value(), "now")) {
        // With "now" 5000 and `receivedAt` 4200 the offset is 800, and now() adds it to the app's
        // time. Both steps saturate because "now" comes from the document and may be extreme.
        m_data->clockOffset = saturatingSub(*now, receivedAt);
    }
}

const ParsedJson& AgentState::document() const {
    return m_data->document;
}

std::int64_t AgentState::clockOffset() const {
    return m_data->clockOffset;
}

QDateTime AgentState::now() const {
    return QDateTime::fromMSecsSinceEpoch(
        saturatingAdd(QDateTime::currentMSecsSinceEpoch(), m_data->clockOffset));
}

const std::vector<NetworkView>& AgentState::networks() const {
    if (!m_data->networks) {
        // Entries are not checked here; a missing id shows up when the view's id() is called.
        m_data->networks = entryViews<NetworkView, detail::NetworkEntries>(m_data->document, "networks");
    }
    return *m_data->networks;
}

const std::vector<ProfileView>& AgentState::profiles() const {
    if (!m_data->profiles) {
        auto views = entryViews<ProfileView, detail::ProfileEntries>(m_data->document, "profiles");
        // Every entry is checked now, so that a malformed one fails the list; records are made later,
        // for the profiles that are read.
        if (!views.empty()) {
            // The views share one list, so the first one reaches all the slots; front() needs the
            // check for an empty vector. Elements that are not objects were left out by entryViews
            // and do not fail the list.
            for (auto& slot : views.front().m_entries->items) {
                slot.summary =
                    withinEntry("profiles", slot.index, [&] { return Profile::checkElement(slot.entry); });
            }
        }
        // Stored after the last check, so a malformed entry leaves the optional empty and the next
        // call checks again.
        m_data->profiles = std::move(views);
    }
    return *m_data->profiles;
}

const std::vector<BrowserView>& AgentState::browsers() const {
    if (!m_data->browsers) {
        m_data->browsers = entryViews<BrowserView, detail::BrowserEntries>(m_data->document, "browsers");
    }
    return *m_data->browsers;
}

const GuardSettings& AgentState::guard() const {
    if (!m_data->guard) {
        const auto guard = member(m_data->document.value(), "guard");
        // A null "guard" means default settings, just like a missing one. Anything else goes to
        // fromElement, and if that throws nothing is stored.
        if (!guard || json::isNull(*guard)) {
            m_data->guard.emplace();
        } else {
            try {
                m_data->guard = GuardSettings::fromElement(*guard);
            } catch (const TypeError& error) {
                throw error.within("guard");
            }
        }
    }
    return *m_data->guard;
}

bool AgentState::strict() const {
    return isTrue(m_data->document.value(), "strict");
}

Counts AgentState::today() const {
    return countsOf(m_data->document.value(), "today");
}

Counts AgentState::allTime() const {
    return countsOf(m_data->document.value(), "allTime");
}

QString AgentState::agentVersion() const {
    return qText(optionalText(m_data->document.value(), "agentVersion").value_or(""));
}

std::int64_t AgentState::rulesRevision() const {
    return lenientNumber(m_data->document.value(), "rulesRevision").value_or(0);
}

BlockScreenStyle AgentState::blockScreenStyle() const {
    const auto style = lenientText(m_data->document.value(), "blockScreenStyle");
    return style ? blockScreenStyleFromName(*style) : BlockScreenStyle::staticScreen;
}

// The id is copied into its own string, so it may outlive the state.
std::optional<std::string> AgentState::createdProfileId() const {
    const auto id = lenientText(m_data->document.value(), "createdProfileId");
    return id ? std::optional<std::string>(*id) : std::nullopt;
}

std::vector<ProfileView> AgentState::activeProfiles() const {
    std::vector<ProfileView> active;
    for (const ProfileView& view : profiles()) {
        if (view.active()) {
            active.push_back(view);
        }
    }
    return active;
}

std::optional<ProfileView> AgentState::profile(std::string_view id) const {
    const auto& all = profiles();
    const auto idOf = [&](std::size_t i) -> std::string_view {
        // Checked with the list: every entry has a text id.
        return all[i].m_entries->items[all[i].m_slot].summary.id;
    };
    // The count goes up before the scan, so lookups that find nothing count too.
    if (!m_data->profileIndex && m_data->profileScans < scansBeforeIndex) {
        // A refresh looks up one or two profiles; scanning costs less than sorting for that.
        ++m_data->profileScans;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (idOf(i) == id) {
                return all[i];
            }
        }
        return std::nullopt;
    }
    if (!m_data->profileIndex) {
        std::vector<std::pair<std::string_view, std::size_t>> index;
        index.reserve(all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            // The index holds views of the ids, not copies. They stay valid because the profile
            // list, once stored, is not rebuilt.
            index.emplace_back(idOf(i), i);
        }
        std::sort(index.begin(), index.end());
        m_data->profileIndex = std::move(index);
    }
    const auto& index = *m_data->profileIndex;
    // Finds the first pair whose id is not less than the wanted one. If "a" stands at places 3 and
    // 1, the sorted pairs are ("a",1), ("a",3) and place 1 is returned, the same answer as the
    // scan gives.
    const auto found =
        std::lower_bound(index.begin(), index.end(), id,
                         [](const auto& entry, std::string_view wanted) { return entry.first < wanted; });
    // For an unknown id the search stops at the next larger id or at the end, so the end test must
    // come before the id is compared.
    if (found == index.end() || found->first != id) {
        return std::nullopt;
    }
    return all[found->second];
}

bool AgentState::hasConnectedExtension() const {
    const auto& all = browsers();
    if (std::any_of(all.begin(), all.end(), [](const BrowserView& browser) { return browser.connected(); })) {
        return true;
    }
    // When no browser entry is connected, the "extensions" list can still tell: one object in it
    // with a text "extensionVersion" is enough.
    const auto extensions = member(m_data->document.value(), "extensions");
    if (!extensions || !json::isArray(*extensions)) {
        return false;
    }
    bool connected = false;
    json::forEachElement(*extensions, [&](std::size_t, const Element& extension) {
        // The walk runs over the whole array, but once one is found the test in brackets is
        // skipped for the rest.
        connected = connected || (json::isObject(extension) && lenientText(extension, "extensionVersion"));
    });
    return connected;
}

std::vector<BrowserView> AgentState::browsersNeedingVesko() const {
    std::vector<BrowserView> needing;
    for (const BrowserView& browser : browsers()) {
        if (!browser.needsVesko()) {
            continue;
        }
        // Without a call to settling() `m_settled` is null and nothing is held back. With
        // "b1/1500" settled, a closed "b1" is left out, but it is listed again once it runs and
        // needs the extension, or when its deadline changes. The warnings before closing are not
        // held back at all.
        const bool settled = m_settled && browser.status() == BrowserStatus::closedWithoutExtension &&
                             !browser.running() && m_settled->contains(browser.episode());
        if (!settled) {
            needing.push_back(browser);
        }
    }
    return needing;
}

AgentState AgentState::settling(std::set<QString> episodes) const {
    AgentState copy = *this;
    // Replaces the earlier set instead of adding to it, so the caller must pass the full set each
    // time. The original state keeps its own set, while lists built through either copy are seen
    // by both.
    copy.m_settled = std::make_shared<const std::set<QString>>(std::move(episodes));
    return copy;
}

} // namespace vesko
