#include "agent_state.h"

#include "vesko_core/json_fields.h"
#include "vesko_core/type_error.h"

#include <QUrl>
#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace vesko {

namespace {

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? int64Max : int64Min;
    }
    return sum;
}

std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b < 0 ? int64Max : int64Min;
    }
    return difference;
}

std::optional<QDateTime> localTime(std::optional<std::int64_t> msecs) {
    if (!msecs) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(*msecs);
}

std::string entryKey(std::string_view list, std::size_t index) {
    return std::string(list) + "[" + std::to_string(index) + "]";
}

// Runs `read`, naming the entry in the key of any type error it throws.
template <typename Read>
auto withinEntry(std::string_view list, std::size_t index, Read&& read) {
    try {
        return read();
    } catch (const TypeError& error) {
        throw error.within(entryKey(list, index));
    }
}

std::string entryId(const Json& entry, std::string_view list, std::size_t index) {
    return withinEntry(list, index, [&] { return requiredText(entry, "id"); });
}

std::string entryName(const Json& entry, std::string_view list, std::size_t index) {
    return withinEntry(list, index, [&] {
        auto name = optionalText(entry, "name");
        return name ? std::move(*name) : requiredText(entry, "id");
    });
}

// The object elements of an array member, each as a view sharing the document.
template <typename View>
std::vector<View> entryViews(const std::shared_ptr<const Json>& document, std::string_view key) {
    std::vector<View> views;
    const Json* list = member(*document, key);
    if (list == nullptr || !list->is_array()) {
        return views;
    }
    views.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& element = (*list)[i];
        if (element.is_object()) {
            views.emplace_back(std::shared_ptr<const Json>(document, &element), i);
        }
    }
    return views;
}

} // namespace

Counts Counts::fromJson(const Json& value) {
    if (!value.is_object()) {
        return {};
    }
    return {lenientNumber(value, "hidden").value_or(0), lenientNumber(value, "blocked").value_or(0),
            lenientNumber(value, "ads").value_or(0)};
}

// NetworkView

struct NetworkView::Cache {
    std::optional<std::vector<FilterRule>> filters;
    std::optional<PlatformRules> rules;
};

NetworkView::NetworkView(std::shared_ptr<const Json> entry, std::size_t index)
    : m_entry(std::move(entry))
    , m_index(index)
    , m_cache(std::make_shared<Cache>()) {}

QString NetworkView::id() const {
    return QString::fromStdString(entryId(*m_entry, "networks", m_index));
}

QString NetworkView::name() const {
    return QString::fromStdString(entryName(*m_entry, "networks", m_index));
}

bool NetworkView::isBeta() const {
    const std::string* status = lenientText(*m_entry, "status");
    return status != nullptr && *status == "beta";
}

Counts NetworkView::today() const {
    const Json* today = member(*m_entry, "today");
    return today == nullptr ? Counts{} : Counts::fromJson(*today);
}

const std::vector<FilterRule>& NetworkView::filters() const {
    if (m_cache->filters) {
        return *m_cache->filters;
    }
    std::vector<FilterRule> filters;
    if (const Json* list = member(*m_entry, "filters"); list != nullptr && list->is_array()) {
        filters.reserve(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& filter = (*list)[i];
            if (!filter.is_object()) {
                continue;
            }
            withinEntry("networks", m_index, [&] {
                withinEntry("filters", i, [&] {
                    std::string id = requiredText(filter, "id");
                    std::string name = optionalText(filter, "name").value_or(id);
                    std::string description = optionalText(filter, "description").value_or(std::string());
                    const std::string* level = lenientText(filter, "level");
                    filters.emplace_back(std::move(id), std::move(name), std::move(description),
                                         level != nullptr ? filterLevelFromName(*level)
                                                          : FilterLevel::balanced);
                });
            });
        }
    }
    m_cache->filters = std::move(filters);
    return *m_cache->filters;
}

const PlatformRules& NetworkView::rules() const {
    if (m_cache->rules) {
        return *m_cache->rules;
    }
    std::string id = entryId(*m_entry, "networks", m_index);
    std::string name = entryName(*m_entry, "networks", m_index);
    const std::string url = withinEntry("networks", m_index, [&] {
        return optionalText(*m_entry, "url").value_or("https://" + id + ".com/");
    });
    const QUrl site(QString::fromStdString(url), QUrl::StrictMode);
    if (!site.isValid()) {
        throw TypeError(entryKey("networks", m_index) + ".url", "a web address");
    }
    m_cache->rules.emplace(std::move(id), std::move(name), isBeta(), site.toString().toStdString(),
                           filters());
    return *m_cache->rules;
}

// ProfileView

ProfileView::ProfileView(std::shared_ptr<const Json> entry, std::size_t index)
    : m_entry(std::move(entry))
    , m_profile(withinEntry("profiles", index,
                            [&] { return std::make_shared<const Profile>(Profile::fromJson(*m_entry)); })) {}

bool ProfileView::active() const {
    return isTrue(*m_entry, "active");
}

bool ProfileView::locked() const {
    return isTrue(*m_entry, "locked");
}

std::optional<QDateTime> ProfileView::lockedUntil() const {
    return localTime(m_profile->lockedUntil());
}

std::optional<QDateTime> ProfileView::nextStart() const {
    return localTime(lenientNumber(*m_entry, "nextStart"));
}

std::optional<QDateTime> ProfileView::runsUntil() const {
    return localTime(lenientNumber(*m_entry, "runsUntil"));
}

// BrowserView

BrowserView::BrowserView(std::shared_ptr<const Json> entry, std::size_t index)
    : m_entry(std::move(entry))
    , m_index(index) {}

QString BrowserView::id() const {
    return QString::fromStdString(entryId(*m_entry, "browsers", m_index));
}

QString BrowserView::name() const {
    return QString::fromStdString(entryName(*m_entry, "browsers", m_index));
}

BrowserStatus BrowserView::status() const {
    const std::string* status = lenientText(*m_entry, "status");
    return status != nullptr ? browserStatusFromName(*status) : BrowserStatus::notRunning;
}

bool BrowserView::installed() const {
    return isTrue(*m_entry, "installed");
}

bool BrowserView::running() const {
    return isTrue(*m_entry, "running");
}

bool BrowserView::connected() const {
    return isTrue(*m_entry, "connected");
}

bool BrowserView::configured() const {
    return isTrue(*m_entry, "configured");
}

bool BrowserView::supported() const {
    return !isFalse(*m_entry, "supported");
}

bool BrowserView::guarded() const {
    return !isFalse(*m_entry, "guarded");
}

bool BrowserView::hostRegistered() const {
    return !isFalse(*m_entry, "hostRegistered");
}

std::optional<bool> BrowserView::incognito() const {
    return withinEntry("browsers", m_index, [&] { return optionalBool(*m_entry, "incognito"); });
}

std::optional<QString> BrowserView::extensionVersion() const {
    const auto version =
        withinEntry("browsers", m_index, [&] { return optionalText(*m_entry, "extensionVersion"); });
    return version ? std::optional<QString>(QString::fromStdString(*version)) : std::nullopt;
}

std::optional<QDateTime> BrowserView::deadline() const {
    return localTime(lenientNumber(*m_entry, "deadline"));
}

bool BrowserView::setupPending() const {
    return installed() && supported() && !connected() && isFalse(*m_entry, "configured");
}

bool BrowserView::needsVesko() const {
    if (!guarded()) {
        return false;
    }
    const BrowserStatus s = status();
    return s == BrowserStatus::closedWithoutExtension ||
           (running() && (s == BrowserStatus::needsExtension || s == BrowserStatus::closing));
}

QString BrowserView::episode() const {
    const Json* deadline = member(*m_entry, "deadline");
    const bool hasDeadline = deadline != nullptr && deadline->is_number();
    return id() + QLatin1Char('/') +
           (hasDeadline ? QString::fromStdString(deadline->dump()) : QStringLiteral("remind"));
}

// AgentState

struct AgentState::Data {
    std::shared_ptr<const Json> json;
    std::int64_t clockOffset = 0;
    std::optional<std::vector<NetworkView>> networks;
    std::optional<std::vector<ProfileView>> profiles;
    std::optional<std::vector<BrowserView>> browsers;
    std::optional<GuardSettings> guard;
};

AgentState::AgentState()
    : AgentState(Json::object(), QDateTime::currentDateTime()) {}

AgentState::AgentState(Json json, const QDateTime& receivedAt)
    : AgentState(std::make_shared<const Json>(std::move(json)), receivedAt) {}

AgentState::AgentState(std::shared_ptr<const Json> json, const QDateTime& receivedAt)
    : m_data(std::make_shared<Data>()) {
    m_data->json = json ? std::move(json) : std::make_shared<const Json>(Json::object());
    if (const auto now = lenientNumber(*m_data->json, "now")) {
        m_data->clockOffset = saturatingSub(*now, receivedAt.toMSecsSinceEpoch());
    }
}

const Json& AgentState::json() const {
    return *m_data->json;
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
        m_data->networks = entryViews<NetworkView>(m_data->json, "networks");
    }
    return *m_data->networks;
}

const std::vector<ProfileView>& AgentState::profiles() const {
    if (!m_data->profiles) {
        m_data->profiles = entryViews<ProfileView>(m_data->json, "profiles");
    }
    return *m_data->profiles;
}

const std::vector<BrowserView>& AgentState::browsers() const {
    if (!m_data->browsers) {
        m_data->browsers = entryViews<BrowserView>(m_data->json, "browsers");
    }
    return *m_data->browsers;
}

const GuardSettings& AgentState::guard() const {
    if (!m_data->guard) {
        const Json* guard = member(*m_data->json, "guard");
        if (guard == nullptr || guard->is_null()) {
            m_data->guard.emplace();
        } else {
            try {
                m_data->guard = GuardSettings::fromJson(*guard);
            } catch (const TypeError& error) {
                throw error.within("guard");
            }
        }
    }
    return *m_data->guard;
}

bool AgentState::strict() const {
    return isTrue(*m_data->json, "strict");
}

Counts AgentState::today() const {
    const Json* today = member(*m_data->json, "today");
    return today == nullptr ? Counts{} : Counts::fromJson(*today);
}

Counts AgentState::allTime() const {
    const Json* allTime = member(*m_data->json, "allTime");
    return allTime == nullptr ? Counts{} : Counts::fromJson(*allTime);
}

QString AgentState::agentVersion() const {
    return QString::fromStdString(optionalText(*m_data->json, "agentVersion").value_or(std::string()));
}

std::int64_t AgentState::rulesRevision() const {
    return lenientNumber(*m_data->json, "rulesRevision").value_or(0);
}

BlockScreenStyle AgentState::blockScreenStyle() const {
    const std::string* style = lenientText(*m_data->json, "blockScreenStyle");
    return style != nullptr ? blockScreenStyleFromName(*style) : BlockScreenStyle::staticScreen;
}

std::optional<std::string> AgentState::createdProfileId() const {
    const std::string* id = lenientText(*m_data->json, "createdProfileId");
    return id != nullptr ? std::optional<std::string>(*id) : std::nullopt;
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
    for (const ProfileView& view : profiles()) {
        if (view.profile().id() == id) {
            return view;
        }
    }
    return std::nullopt;
}

bool AgentState::hasConnectedExtension() const {
    const auto& all = browsers();
    if (std::any_of(all.begin(), all.end(), [](const BrowserView& browser) { return browser.connected(); })) {
        return true;
    }
    const Json* extensions = member(*m_data->json, "extensions");
    if (extensions == nullptr || !extensions->is_array()) {
        return false;
    }
    return std::any_of(extensions->begin(), extensions->end(), [](const Json& extension) {
        return extension.is_object() && lenientText(extension, "extensionVersion") != nullptr;
    });
}

std::vector<BrowserView> AgentState::browsersNeedingVesko() const {
    std::vector<BrowserView> needing;
    for (const BrowserView& browser : browsers()) {
        if (browser.needsVesko()) {
            needing.push_back(browser);
        }
    }
    return needing;
}

} // namespace vesko
