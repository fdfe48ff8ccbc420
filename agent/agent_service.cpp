/*
 * Holds the agent's saved state and carries out the calls that read or change it, then renders the
 * result as one JSON text. Each request goes through call, which first brings time-dependent state
 * up to date with advance and then runs one handler. Handlers check their parameters and any lock
 * before they touch m_saved, and make their edits through change, which saves or rolls back. Facts
 * about browsers come from m_world, are overlaid with what connected extensions report, and are
 * handed to m_browserGuard, whose decisions to close a browser go back to m_world. load has to run
 * before calls are served, since it reads the state, the rules and the browsers from disk.
 */
#include "agent_service.h"

#include "agent_files.h"
#include "extension_policy.h"
#include "schedule_status.h"
#include "vesko_core/agent_protocol.h"
#include "vesko_core/type_error.h"

#include <QFile>
#include <QUuid>
#include <algorithm>
#include <cctype>

namespace vesko::agent {

namespace {

// Comes to 527,040 minutes, the longest lock lockProfile accepts for a number of minutes. A lock
// until the schedule ends is not measured against it.
constexpr std::int64_t maximumLockMinutes = 366LL * 24 * 60;
// Comes to 1,440 minutes, the upper end of the range setGuard accepts.
constexpr int maximumGraceMinutes = 24 * 60;
// A heartbeat from further ahead than this is from a wrong clock, not from now.
constexpr std::int64_t heartbeatSkewMs = 5'000;

std::string quoted(const std::string& text) {
    return "\u201c" + text + "\u201d";
}

MethodError invalidParams(const std::string& message) {
    return MethodError(ErrorCode::invalidParams, message);
}

// Missing, non-text and empty values all give the same error. Text made of spaces passes here, so
// a caller that minds must use isBlank.
std::string requiredText(const Json& params, const char* key) {
    const auto found = params.find(key);
    if (found == params.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
        throw invalidParams(quoted(key) + " must be text.");
    }
    return found->get<std::string>();
}

// Empty text counts as blank, because all_of is true for an empty range. The lambda takes unsigned
// char because std::isspace is undefined for negative values, which the bytes of non-ASCII UTF-8
// text would be where char is signed.
bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string typeErrorMessage(const TypeError& error) {
    return quoted(error.key()) + " must be " + error.expected() + ".";
}

// A patch applied to a profile record: top-level keys replace, "networks" and "filters" merge key by
// key with null deleting the key. Each value is checked against the record's types; the result is then
// read as a profile, so the record stays well formed.
Profile patched(const Profile& current, const Json& patch) {
    if (!patch.is_object()) {
        throw invalidParams(quoted("patch") + " must be an object.");
    }
    // All edits go to this copy, so an error at a later key leaves the profile as it was even when
    // earlier keys were already applied.
    Json record = current.toJson();
    for (const auto& [key, value] : patch.items()) {
        if (key == "id") {
            // An unchanged id is accepted, and so is an unchanged "lockedUntil" below, so a client
            // may send back a whole record it has read with a few fields edited.
            if (value != record["id"]) {
                throw invalidParams("A profile's id can't be changed.");
            }
        } else if (key == "lockedUntil") {
            if (value != record["lockedUntil"]) {
                throw invalidParams("A lock is set with lockProfile, not with a change of the profile.");
            }
        } else if (key == "name") {
            if (!value.is_string() || isBlank(value.get_ref<const std::string&>())) {
                throw invalidParams("A profile needs a name.");
            }
            record[key] = value;
        } else if (key == "enabled" || key == "blockAds") {
            if (!value.is_boolean()) {
                throw invalidParams(quoted(key) + " must be true or false.");
            }
            record[key] = value;
        } else if (key == "level") {
            if (!value.is_string() || !parseBlockLevel(value.get_ref<const std::string&>())) {
                throw invalidParams(quoted("level") + " must be light, balanced or full.");
            }
            record[key] = value;
        } else if (key == "schedule") {
            if (!value.is_null() && !value.is_object()) {
                throw invalidParams(quoted("schedule") + " must be a schedule or null.");
            }
            record[key] = value;
        } else if (key == "sites") {
            if (!value.is_array()) {
                throw invalidParams(quoted("sites") + " must be a list of websites.");
            }
            for (const Json& site : value) {
                if (!site.is_string() || isBlank(site.get_ref<const std::string&>())) {
                    throw invalidParams(quoted("sites") + " must be a list of websites.");
                }
            }
            record[key] = value;
        } else if (key == "networks") {
            if (!value.is_object()) {
                throw invalidParams(quoted("networks") + " must be an object.");
            }
            Json& networks = record["networks"];
            // A network the patch doesn't mention keeps its mode. With modes for a and b stored, a
            // patch of {"a": null} leaves just b.
            for (const auto& [network, mode] : value.items()) {
                if (mode.is_null()) {
                    networks.erase(network);
                } else if (mode.is_string() && parseNetworkMode(mode.get_ref<const std::string&>())) {
                    networks[network] = mode;
                } else {
                    throw invalidParams("The mode of " + quoted(network) +
                                        " must be feeds, filtered or blocked.");
                }
            }
        } else if (key == "filters") {
            if (!value.is_object()) {
                throw invalidParams(quoted("filters") + " must be an object.");
            }
            Json& filters = record["filters"];
            for (const auto& [filter, on] : value.items()) {
                // The first slash needs text on both sides: "/ads" gives position 0 and "feed/"
                // has nothing after it, so both are refused. Further slashes are not looked at, so
                // "a/b/c" passes. The form is checked before the value, so even a null for
                // deletion needs a well-formed key.
                const auto slash = filter.find('/');
                if (slash == std::string::npos || slash == 0 || slash + 1 == filter.size()) {
                    throw invalidParams(quoted(filter) + " is not a filter key of the form network/filter.");
                }
                if (on.is_null()) {
                    filters.erase(filter);
                } else if (on.is_boolean()) {
                    filters[filter] = on;
                } else {
                    throw invalidParams("The filter " + quoted(filter) + " must be true, false or null.");
                }
            }
        } else {
            throw invalidParams(quoted(key) + " is not a field of a profile.");
        }
    }
    // The loop checks a schedule no deeper than object or null; what is inside it is checked by
    // this read. Its TypeError is turned into invalidParams so that the client gets a message
    // about its own input.
    try {
        return Profile::fromJson(record);
    } catch (const TypeError& error) {
        throw invalidParams(typeErrorMessage(error));
    }
}

} // namespace

// browsersPath and the guard's closing time both read m_options, so m_options must be declared
// before m_world and m_browserGuard in the class. Without a world in the options, a simulated one
// that is given the browsers file takes its place. The saved state is not read here but in load.
AgentService::AgentService(AgentServiceOptions options)
    : m_options(std::move(options))
    , m_catalogue(NetworkCatalogue::builtIn())
    , m_browserGuard(m_options.browserClosingMs)
    , m_world(m_options.world ? m_options.world : std::make_shared<SimulatedBrowserWorld>(browsersPath())) {
    setCatalogue(NetworkCatalogue::builtIn());
}

// The only place that should replace m_catalogue, because m_networkTexts has to match it index by
// index: stateText pairs text i with rule i.
void AgentService::setCatalogue(NetworkCatalogue catalogue) {
    m_catalogue = std::move(catalogue);
    m_networkTexts.clear();
    for (const Json& network : m_catalogue.networks()) {
        std::string text = network.dump();
        // Drops the closing brace, so that stateText can add the "today" counts to the object and
        // close it itself. The networks are dumped once per catalogue and not again for each state
        // text.
        text.pop_back();
        m_networkTexts.push_back(std::move(text));
    }
}

QString AgentService::statePath() const {
    return m_options.dataDir + QStringLiteral("/agent-data/state.json");
}

QString AgentService::browsersPath() const {
    return m_options.dataDir + QStringLiteral("/browsers.json");
}

QString AgentService::cataloguePath() const {
    return m_options.dataDir + QStringLiteral("/rules.json");
}

// The order matters. The saved state comes first, because the rules digest is compared with it and
// the guard works with its settings. The browsers follow, and advance then ends locks that ran out
// and rolls the counts over if the day changed while the agent was not running.
void AgentService::load() {
    ensurePrivateDirectory(m_options.dataDir + QStringLiteral("/agent-data"));
    // The instance lock keeps any other writer away, so what a save left behind is from a kill.
    removeInterruptedSaves(statePath());
    m_saved = readSavedState(statePath());

    try {
        // Rules that can't be used must not keep the agent from starting, so a bad file leads to a
        // warning and the built-in rules. refreshRules differs: there the error goes to the caller
        // and the current rules stay.
        setCatalogue(loadCatalogue());
    } catch (const MethodError& error) {
        qWarning("%s The built-in rules are used.", error.what());
        setCatalogue(NetworkCatalogue::builtIn());
    }
    // The revision counts changes of content across restarts: starting again with the same digest
    // keeps the number, while a new digest moves it from, say, 4 to 5.
    if (m_catalogue.digest() != m_saved.rulesDigest) {
        m_saved.rulesDigest = m_catalogue.digest();
        ++m_saved.rulesRevision;
    }
    reloadBrowsers();
    const std::int64_t moment = now();
    advance(moment);
    saveQuietly();
}

MethodOutcome AgentService::call(std::string_view method, const Json& params) {
    namespace name = protocol::method;
    // Runs before every method, even getState and unknown ones, so that a lock that has just run
    // out can't refuse a change and the state shown afterwards is current.
    advance(now());
    if (method == name::getState) {
        return {};
    }
    if (method == name::createProfile) {
        return createProfile(params);
    }
    if (method == name::updateProfile) {
        updateProfile(params);
    } else if (method == name::deleteProfile) {
        deleteProfile(params);
    } else if (method == name::lockProfile) {
        lockProfile(params);
    } else if (method == name::setGuard) {
        setGuard(params);
    } else if (method == name::setBlockScreenStyle) {
        setBlockScreenStyle(params);
    } else if (method == name::closeBrowser) {
        closeBrowser(params);
    } else if (method == name::registerBrowsers) {
        registerBrowsers();
    } else if (method == name::refreshRules) {
        refreshRules();
    } else {
        throw MethodError(ErrorCode::methodNotFound, "Unknown method " + quoted(std::string(method)) + ".");
    }
    return {};
}

// Runs an edit of m_saved and saves it, or restores the whole earlier state and rethrows, so
// memory never keeps a requested change the client was told had failed. A rollback replaces the
// profile list, so references from stored are dead after a throw. Use it for changes a client
// asked for; upkeep such as ended locks and counts goes through saveQuietly, where a failed save
// doesn't undo the change.
template <typename Change>
void AgentService::change(Change&& change) {
    SavedState before = m_saved;
    try {
        change();
        save();
    } catch (...) {
        m_saved = std::move(before);
        throw;
    }
}

void AgentService::save() {
    if (const auto error = writeSavedState(statePath(), m_saved)) {
        qWarning("Could not save %s: %s", qUtf8Printable(statePath()), error->c_str());
        throw MethodError(ErrorCode::failed, "Vesko couldn't save the change: " + *error);
    }
}

void AgentService::saveQuietly() {
    try {
        save();
    } catch (const MethodError&) {
        // Logged by save; the change is kept in memory and saved with the next one.
    }
}

// The reference points into m_saved.profiles and holds until that list grows, shrinks or is rolled
// back. Callers must copy what they need beyond that.
StoredProfile& AgentService::stored(const Json& params) {
    const std::string id = requiredText(params, "id");
    for (StoredProfile& entry : m_saved.profiles) {
        if (entry.profile().id() == id) {
            return entry;
        }
    }
    throw MethodError(ErrorCode::notFound, "There is no profile with the id " + quoted(id) + ".");
}

// The lock is over at the very millisecond of lockedUntil. advance uses the exact opposite test,
// so no moment exists where a lock is neither in force nor ready to be removed.
bool AgentService::isLocked(const Profile& profile, std::int64_t now) const {
    return profile.lockedUntil() && *profile.lockedUntil() > now;
}

// Needs a single profile that is both locked and running. One locked profile outside its schedule
// and another running without a lock don't make the agent strict.
bool AgentService::isStrict(std::int64_t now) const {
    return std::any_of(m_saved.profiles.begin(), m_saved.profiles.end(), [&](const StoredProfile& entry) {
        return isLocked(entry.profile(), now) && entry.statusAt(now, zone()).active;
    });
}

std::string AgentService::quotedName(const Profile& profile) const {
    return quoted(profile.name());
}

// The lock alone decides, whether or not the profile is running now. `what` completes the sentence
// shown to the user, as in "can't be deleted".
void AgentService::refuseWhileLocked(const Profile& profile, const std::string& what) const {
    const std::int64_t moment = now();
    if (isLocked(profile, moment)) {
        throw MethodError(ErrorCode::refused, quotedName(profile) + " is locked until " +
                                                  momentText(*profile.lockedUntil(), moment, zone()) +
                                                  " and can't be " + what + ".");
    }
}

MethodOutcome AgentService::createProfile(const Json& params) {
    const auto name = params.find("name");
    if (name == params.end() || !name->is_string() || isBlank(name->get_ref<const std::string&>())) {
        throw invalidParams("A profile needs a name.");
    }
    ProfileFields fields;
    if (const auto copyOf = params.find("copyOf"); copyOf != params.end() && !copyOf->is_null()) {
        if (!copyOf->is_string()) {
            throw invalidParams(quoted("copyOf") + " must be a profile id.");
        }
        fields = stored(Json{{"id", *copyOf}}).profile().fields();
        // A copy of a locked profile is allowed but starts unlocked; otherwise the new profile
        // could not be changed or deleted until a lock nobody set on it had ended.
        fields.lockedUntil.reset();
    }
    fields.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    fields.name = name->get<std::string>();
    // The fields are copied into the profile, not moved, because their id is still needed for the
    // outcome below.
    change([&] { m_saved.profiles.emplace_back(Profile(fields)); });
    return {.createdProfileId = fields.id};
}

void AgentService::updateProfile(const Json& params) {
    StoredProfile& entry = stored(params);
    const Profile& current = entry.profile();
    const auto patch = params.find("patch");
    if (patch == params.end()) {
        throw invalidParams(quoted("patch") + " must be an object.");
    }
    // This affects just the wording of the refusal: a locked profile can't be changed in either
    // case. A patch that is not an object counts as no switch-off here and is rejected later by
    // patched.
    const bool turnsOff =
        patch->is_object() && patch->contains("enabled") && (*patch)["enabled"] == false && current.enabled();
    // The lock is checked before the patch is read, so a locked profile answers with the refusal
    // even when the patch is faulty or would change nothing.
    refuseWhileLocked(current, turnsOff ? "turned off" : "changed");
    Profile next = patched(current, *patch);
    if (next == current) {
        return;
    }
    change([&] { entry = StoredProfile(std::move(next)); });
}

void AgentService::deleteProfile(const Json& params) {
    const Profile& target = stored(params).profile();
    refuseWhileLocked(target, "deleted");
    // The id must be a copy: target refers into the list, and erase_if moves entries within it
    // while the comparison is still running.
    const std::string id = target.id();
    change([&] {
        std::erase_if(m_saved.profiles,
                      [&](const StoredProfile& entry) { return entry.profile().id() == id; });
    });
}

void AgentService::lockProfile(const Json& params) {
    StoredProfile& entry = stored(params);
    const Profile& target = entry.profile();
    const std::int64_t moment = now();
    const auto minutes = params.find("minutes");
    const auto untilEnd = params.find("untilScheduleEnds");
    const bool hasMinutes = minutes != params.end() && !minutes->is_null();
    const bool byEnd = untilEnd != params.end() && *untilEnd == true;
    // Equal flags mean that both ways or neither were given, and both cases are refused.
    // "untilScheduleEnds": false counts as not given, so it may stand beside "minutes".
    if (hasMinutes == byEnd) {
        throw invalidParams("Lock a profile either for a number of " + quoted("minutes") + " or " +
                            quoted("untilScheduleEnds") + ".");
    }
    std::int64_t until = 0;
    if (hasMinutes) {
        // The type is tested first, so that 1.5 is refused and not cut down to 1.
        if (!minutes->is_number_integer() || minutes->get<std::int64_t>() < 1 ||
            minutes->get<std::int64_t>() > maximumLockMinutes) {
            throw invalidParams("A lock lasts a whole number of minutes, from 1 to " +
                                std::to_string(maximumLockMinutes) + ".");
        }
        // Minutes become milliseconds: 30 adds 1,800,000. The longest lock adds 31,622,400,000,
        // which needs the 64-bit type.
        until = moment + minutes->get<std::int64_t>() * 60'000;
    } else {
        const ScheduleStatus status = scheduleStatus(target, moment, zone());
        if (!status.active) {
            throw MethodError(ErrorCode::refused,
                              quotedName(target) +
                                  " isn't running now, so there is no schedule end to lock it until.");
        }
        // An active profile without an end runs all the time. Locking it "until the end" would
        // have no moment to store, so the caller must give minutes.
        if (!status.runsUntil) {
            throw MethodError(ErrorCode::refused, quotedName(target) +
                                                      " runs all the time, so its schedule has no end. "
                                                      "Lock it for a number of minutes instead.");
        }
        until = *status.runsUntil;
    }
    // With a lock until 12:00, asking at 11:00 for 30 minutes gives 11:30 and is refused, while 90
    // minutes gives 12:30 and is accepted. This holds for both ways of locking.
    if (isLocked(target, moment) && until < *target.lockedUntil()) {
        throw MethodError(ErrorCode::refused, quotedName(target) + " is locked until " +
                                                  momentText(*target.lockedUntil(), moment, zone()) +
                                                  ". A lock can be made longer, never shorter.");
    }
    // The same end again succeeds without writing the file.
    if (target.lockedUntil() == until) {
        return;
    }
    // The lock is set on a copy of the fields, because target is a part of the entry that the
    // change replaces.
    ProfileFields fields = target.fields();
    fields.lockedUntil = until;
    change([&] { entry = StoredProfile(Profile(std::move(fields))); });
}

void AgentService::setGuard(const Json& params) {
    const GuardSettings& current = m_saved.guard;
    int grace = current.graceMinutes();
    bool blockUnsupported = current.blockUnsupported();
    const auto graceValue = params.find("graceMinutes");
    const auto blockValue = params.find("blockUnsupported");
    // null means the same as a missing key: that setting keeps its present value, and at least one
    // of the two must be given.
    const bool hasGrace = graceValue != params.end() && !graceValue->is_null();
    const bool hasBlock = blockValue != params.end() && !blockValue->is_null();
    if (!hasGrace && !hasBlock) {
        throw invalidParams("Give " + quoted("graceMinutes") + " or " + quoted("blockUnsupported") + ".");
    }
    if (hasGrace) {
        if (!graceValue->is_number_integer() || graceValue->get<std::int64_t>() < 0 ||
            graceValue->get<std::int64_t>() > maximumGraceMinutes) {
            throw invalidParams("The grace period is a whole number of minutes, from 0 to " +
                                std::to_string(maximumGraceMinutes) + ".");
        }
        grace = static_cast<int>(graceValue->get<std::int64_t>());
    }
    if (hasBlock) {
        if (!blockValue->is_boolean()) {
            throw invalidParams(quoted("blockUnsupported") + " must be true or false.");
        }
        blockUnsupported = blockValue->get<bool>();
    }
    if (isStrict(now())) {
        // Only stricter: a shorter grace that still closes (0 only reminds), and unsupported browsers
        // stay blocked once they are.
        const int before = current.graceMinutes();
        // With a grace of 10 minutes, 5 and 10 pass, while 15 and 0 are refused. From 0, every
        // other value passes, because closing after any delay is stricter than reminding. A
        // request that leaves the grace out compares it with itself and passes.
        const bool graceStricter = grace == before || (grace != 0 && (before == 0 || grace < before));
        if (!graceStricter) {
            throw MethodError(ErrorCode::refused,
                              "A locked profile is running, so the grace period can only get shorter.");
        }
        if (current.blockUnsupported() && !blockUnsupported) {
            throw MethodError(ErrorCode::refused,
                              "A locked profile is running, so unsupported browsers stay blocked.");
        }
    }
    const GuardSettings next(grace, blockUnsupported);
    if (next == current) {
        return;
    }
    change([&] { m_saved.guard = next; });
    // Runs the guard under the new settings at once, without waiting for the next call or wake-up.
    advanceGuard(now());
}

void AgentService::setBlockScreenStyle(const Json& params) {
    const auto style = params.find("style");
    // Missing, non-text and unknown styles all end as nullopt and share one error.
    const auto parsed = style != params.end() && style->is_string()
                            ? parseBlockScreenStyle(style->get_ref<const std::string&>())
                            : std::nullopt;
    if (!parsed) {
        throw invalidParams(quoted("style") + " must be staticScreen or animatedMascot.");
    }
    if (*parsed == m_saved.blockScreenStyle) {
        return;
    }
    change([&] { m_saved.blockScreenStyle = *parsed; });
}

void AgentService::closeBrowser(const Json& params) {
    const std::string id = requiredText(params, "id");
    // The guard is asked first: an id it doesn't know ends the call before the world is told to
    // close anything.
    if (!m_browserGuard.close(id)) {
        throw MethodError(ErrorCode::notFound, "There is no browser with the id " + quoted(id) + ".");
    }
    m_world->close(id);
    takeWorldBrowsers();
    advanceGuard(now());
}

// Registering and reading the browsers again happen on every call, so it can be repeated. The
// saved flag only ever goes from false to true, and the file is written just that once.
void AgentService::registerBrowsers() {
    m_world->registerHosts();
    reloadBrowsers();
    if (m_saved.hostRegistered) {
        return;
    }
    change([&] { m_saved.hostRegistered = true; });
}

void AgentService::refreshRules() {
    // Throws on a bad file before anything has changed, so the rules in use stay in force.
    NetworkCatalogue catalogue = loadCatalogue();
    if (catalogue.digest() == m_saved.rulesDigest) {
        return;
    }
    // The digest and revision are saved before the catalogue is swapped. If the save fails, the
    // rollback keeps the old digest together with the old rules, and a later refresh will see the
    // difference again.
    change([&] {
        m_saved.rulesDigest = catalogue.digest();
        ++m_saved.rulesRevision;
    });
    setCatalogue(std::move(catalogue));
}

// A missing file is normal and means the built-in rules. A file that is there but can't be read,
// parsed or accepted ends in the one throw at the bottom, with `problem` holding the reason.
NetworkCatalogue AgentService::loadCatalogue() const {
    const QString path = cataloguePath();
    if (!QFile::exists(path)) {
        return NetworkCatalogue::builtIn();
    }
    const auto bytes = readFileBytes(path);
    QString problem = QStringLiteral("it can't be read");
    const auto document = bytes ? parseJson(*bytes, &problem) : std::nullopt;
    try {
        if (document) {
            return NetworkCatalogue::fromJson(*document);
        }
    } catch (const CatalogueError& error) {
        problem = QString::fromUtf8(error.what());
    }
    throw MethodError(ErrorCode::failed, "The filter rules in " + path.toStdString() +
                                             " can't be used: " + problem.toStdString() + ".");
}

// False means either that the world had no list to give or that the list changed nothing for the
// guard.
bool AgentService::reloadBrowsers() {
    return takeWorldBrowsers() && applyBrowsers();
}

// Only stores the list; the guard sees it once applyBrowsers runs. When the world returns nothing,
// the last known list stays.
bool AgentService::takeWorldBrowsers() {
    auto browsers = m_world->browsers();
    if (!browsers) {
        return false;
    }
    m_worldBrowsers = std::move(*browsers);
    return true;
}

bool AgentService::applyBrowsers() {
    // Starts from the world's own list each time instead of editing the guard's. That is how the
    // marks of a disconnected extension go away: its link is no longer in m_extensions, so nothing
    // sets them again.
    std::vector<BrowserFacts> browsers = m_worldBrowsers;
    for (const auto& [link, extension] : m_extensions) {
        for (BrowserFacts& browser : browsers) {
            if (browser.id != extension.browserId) {
                continue;
            }
            // A host can only be started by a running browser.
            browser.running = true;
            browser.extension = true;
            // A version or incognito answer not yet reported leaves what the world said, or what
            // another link to the same browser said, in place.
            if (extension.version) {
                browser.extensionVersion = extension.version;
            }
            if (extension.incognito) {
                browser.incognito = extension.incognito;
            }
        }
    }
    // An unchanged list must return false, because the result tells callers whether the state
    // document changed.
    if (m_browserGuard.browsers() == browsers) {
        return false;
    }
    m_browserGuard.setBrowsers(std::move(browsers));
    advanceGuard(now());
    return true;
}

// The guard decides which browsers are due and the world closes them. The world's list is read
// again only after a closing, and it is not applied from here: applyBrowsers calls this method, so
// calling it back would make the two recurse.
void AgentService::advanceGuard(std::int64_t now) {
    const std::vector<std::string> closed = m_browserGuard.advance(now, m_saved.guard);
    if (closed.empty()) {
        return;
    }
    for (const std::string& id : closed) {
        m_world->close(id);
    }
    takeWorldBrowsers();
}

void AgentService::connectExtension(std::uint64_t link, const std::string& browserId) {
    // A link starts with its version and incognito access unknown, and connecting the same link
    // again forgets what it had reported. answerExtensionMessage fills them in.
    m_extensions[link] = ExtensionLink{browserId, std::nullopt, std::nullopt};
    applyBrowsers();
}

void AgentService::disconnectExtension(std::uint64_t link) {
    if (m_extensions.erase(link) > 0) {
        applyBrowsers();
    }
}

// Takes in what the message reports about the extension, then does what it asks, then replies with
// the current policy. A message over an unknown link is still answered, but its report about the
// extension is ignored.
ExtensionAnswer AgentService::answerExtensionMessage(std::uint64_t link, const Json& message) {
    bool stateChanged = false;
    if (const auto found = m_extensions.find(link); found != m_extensions.end()) {
        ExtensionReport report = extensionReport(message);
        ExtensionLink& extension = found->second;
        // A message without a version or incognito value leaves the earlier one standing, so not
        // every message has to repeat them.
        if (report.version) {
            extension.version = std::move(report.version);
        }
        if (report.incognito) {
            extension.incognito = report.incognito;
        }
        stateChanged = applyBrowsers();
    }
    std::optional<Json> answer;
    switch (extensionAsk(message)) {
    case ExtensionAsk::events:
        // recordEvents must stay on the left of ||. The other way round, events would go uncounted
        // whenever the report had already changed the state.
        stateChanged = recordEvents(message) > 0 || stateChanged;
        break;
    case ExtensionAsk::request:
        answer = answerSafariRequest(message);
        break;
    case ExtensionAsk::sync:
        break;
    }
    // The policy's version is not part of the state document.
    return ExtensionAnswer{extensionReply(message, std::move(answer), policy()), stateChanged};
}

// An empty heartbeat withdraws the last one. advance runs at once so that the guard's view of
// Safari follows without waiting for the next call.
void AgentService::setSafariHeartbeat(std::optional<SafariHeartbeat> heartbeat) {
    m_safari = std::move(heartbeat);
    advance(now());
}

// Applies everything that depends on the time: ended locks, the change of day, whether Safari
// counts as connected, and browsers that are due to close. Repeating it for the same moment does
// no harm, which is why call, load and setSafariHeartbeat can all run it freely.
void AgentService::advance(std::int64_t now) {
    bool dirty = false;
    for (StoredProfile& entry : m_saved.profiles) {
        if (entry.profile().lockedUntil() && *entry.profile().lockedUntil() <= now) {
            ProfileFields fields = entry.profile().fields();
            fields.lockedUntil.reset();
            entry = StoredProfile(Profile(std::move(fields)));
            dirty = true;
        }
    }
    // rollOver comes first in the expression, because after an ended lock `dirty || ...` would
    // skip it and the counts would stay on the old day.
    dirty = m_saved.counts.rollOver(localDay(now, zone()).toStdString()) || dirty;

    SafariPresence safari;
    // A heartbeat counts from 5 seconds ahead of now until its age reaches safariFreshMs. Outside
    // that range the guard gets the default presence, without a version.
    if (m_safari && m_safari->at <= now + heartbeatSkewMs && now - m_safari->at < safariFreshMs) {
        safari.connected = true;
        safari.extensionVersion = m_safari->extensionVersion;
    }
    m_browserGuard.setSafari(std::move(safari));
    advanceGuard(now);
    if (dirty) {
        saveQuietly();
    }
}

// Finds the next moment at which the state can change by itself. Midnight is the starting value,
// because the daily counts roll over then, so there is always an answer. With midnight at 9000 and
// now at 1000, the candidates 800, 5000 and 7000 give 5000: past moments are skipped and the
// earliest wins.
std::int64_t AgentService::nextWake(std::int64_t now) const {
    std::int64_t next = nextMidnight(now, zone());
    const auto consider = [&](const std::optional<std::int64_t>& moment) {
        if (moment && *moment > now && *moment < next) {
            next = *moment;
        }
    };
    for (const StoredProfile& entry : m_saved.profiles) {
        const ScheduleStatus status = entry.statusAt(now, zone());
        consider(status.nextStart);
        consider(status.runsUntil);
        consider(entry.profile().lockedUntil());
    }
    consider(m_browserGuard.nextWake());
    if (m_safari) {
        // At exactly this moment the age test in advance fails for the first time, so the wake-up
        // comes just when Safari stops counting as connected.
        consider(m_safari->at + safariFreshMs);
    }
    return next;
}

// Builds the document by joining stored texts of networks and profiles and dumping only the parts
// that change more often. It changes nothing and doesn't run advance, so the caller has to have
// done that. The moment itself is not written as a key.
std::string AgentService::stateText(std::int64_t now) const {
    const std::string day = localDay(now, zone()).toStdString();
    std::string text = "{\"networks\":[";
    for (std::size_t i = 0; i < m_networkTexts.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += m_networkTexts[i];
        text += ",\"today\":";
        text += m_saved.counts.networkToday(day, m_catalogue.rules()[i].id()).toJson().dump();
        text += '}';
    }
    text += "],\"profiles\":[";
    bool strict = false;
    bool first = true;
    const auto moment = [](const std::optional<std::int64_t>& value) {
        return value ? std::to_string(*value) : std::string("null");
    };
    for (const StoredProfile& entry : m_saved.profiles) {
        const ScheduleStatus status = entry.statusAt(now, zone());
        const bool locked = isLocked(entry.profile(), now);
        // The same rule as isStrict, worked out along the way because lock and status are already
        // known for each profile.
        strict = strict || (locked && status.active);
        if (!first) {
            text += ',';
        }
        first = false;
        // The record's text with the live status added before its closing brace.
        text.append(entry.text(), 0, entry.text().size() - 1);
        text += status.active ? ",\"active\":true" : ",\"active\":false";
        text += locked ? ",\"locked\":true" : ",\"locked\":false";
        text += ",\"nextStart\":" + moment(status.nextStart);
        text += ",\"runsUntil\":" + moment(status.runsUntil) + "}";
    }
    Json rest = Json::object();
    rest["browsers"] = m_browserGuard.entries(m_saved.hostRegistered);
    rest["extensions"] = m_browserGuard.extensions();
    rest["guard"] = m_saved.guard.toJson();
    rest["strict"] = strict;
    rest["today"] = m_saved.counts.today(day).toJson();
    rest["allTime"] = m_saved.counts.allTime().toJson();
    rest["agentVersion"] = m_options.agentVersion;
    rest["rulesRevision"] = m_saved.rulesRevision;
    rest["blockScreenStyle"] = blockScreenStyleName(m_saved.blockScreenStyle);
    text += "],";
    const std::string restText = rest.dump();
    // Skips the opening brace of the dumped object, so that its keys continue the outer object and
    // its closing brace ends the whole text.
    text.append(restText, 1);
    return text;
}

// Parses the text instead of building the document a second way, so the two forms can't drift
// apart.
Json AgentService::stateDocument(std::int64_t now) const {
    return Json::parse(stateText(now));
}

int AgentService::recordEvents(const Json& message) {
    // The events are counted on a copy, which is taken over only if at least one counted. A
    // message without usable events therefore changes nothing and writes no file.
    ActivityCounts counts = m_saved.counts;
    const int counted = countEvents(message, m_catalogue, localDay(now(), zone()).toStdString(), counts);
    if (counted > 0) {
        m_saved.counts = std::move(counts);
        saveQuietly();
    }
    return counted;
}

Json AgentService::answerSafariRequest(const Json& message) {
    // The policy is passed as a function, because working it out can raise the version and write
    // the state. It runs only if answering the request calls for it.
    return answerRequest(message, m_options.agentVersion, now(), [this] { return policy(); });
}

// Gives the current policy a version that rises exactly when its content differs from the last one
// handed out. An unchanged digest at version 7 gives 7 again, and a changed one gives 8. The
// version is left out of the digested body, or each rise would itself look like a change. Digest
// and version are saved so that numbering goes on after a restart.
Json AgentService::policy() {
    const Json body = policyBody(m_saved, m_catalogue, now(), zone());
    const std::string digest = policyDigest(body);
    if (digest != m_saved.policyDigest) {
        m_saved.policyDigest = digest;
        ++m_saved.policyVersion;
        saveQuietly();
    }
    return policyDocument(m_saved.policyVersion, body);
}

} // namespace vesko::agent
