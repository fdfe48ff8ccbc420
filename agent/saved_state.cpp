/*
 * Turns the agent's state into one line of JSON and back, and keeps each profile's schedule status
 * until it can change. Saving joins the texts already held by the StoredProfiles with the other
 * fields; reading checks the document and builds new StoredProfiles from it. A check that fails
 * throws, and readSavedState() treats that like unreadable bytes or bad JSON: the file is set
 * aside and a default state returned.
 */
#include "saved_state.h"

#include "agent_files.h"
#include "vesko_core/plain_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>

namespace vesko::agent {

namespace {

// Written as "format" and compared on reading, so a file with another number counts as damaged.
constexpr int stateFormat = 1;

std::string savedStateText(const SavedState& saved) {
    Json document = Json::object();
    document["format"] = stateFormat;
    document["guard"] = saved.guard.toJson();
    document["blockScreenStyle"] = blockScreenStyleName(saved.blockScreenStyle);
    document["hostRegistered"] = saved.hostRegistered;
    document["rulesRevision"] = saved.rulesRevision;
    document["rulesDigest"] = saved.rulesDigest;
    document["policyVersion"] = saved.policyVersion;
    document["policyDigest"] = saved.policyDigest;
    document["counts"] = saved.counts.toJson();
    std::string text = document.dump();
    // Dropping the closing brace leaves the object open for the profile list: {"format":1} would
    // become {"format":1,"profiles":[a,b]}. The comma is valid because other fields stand before
    // it.
    text.pop_back();
    text += ",\"profiles\":[";
    for (std::size_t i = 0; i < saved.profiles.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += saved.profiles[i].text();
    }
    text += "]}\n";
    return text;
}

SavedState savedStateFromJson(const Json& document) {
    // A missing "format" reads as 0 and is refused like a wrong one.
    if (!document.is_object() || document.value("format", 0) != stateFormat) {
        throw std::invalid_argument("not a state file of format " + std::to_string(stateFormat));
    }
    const auto integer = [&](const char* key) {
        const Json& value = document.at(key);
        // The type is tested before the conversion, since get() would quietly turn 2.7 into 2.
        if (!value.is_number_integer() || value.get<std::int64_t>() < 0) {
            throw std::invalid_argument(std::string("\"") + key + "\" must be a whole number");
        }
        return value.get<std::int64_t>();
    };
    SavedState saved;
    std::set<std::string> ids;
    if (!document.at("profiles").is_array()) {
        throw std::invalid_argument("\"profiles\" must be a list");
    }
    for (const Json& entry : document.at("profiles")) {
        Profile profile = Profile::fromJson(entry);
        // insert() returns false in `second` for an id already seen, so one duplicate or empty id
        // refuses the whole document.
        if (profile.id().empty() || !ids.insert(profile.id()).second) {
            throw std::invalid_argument("profile ids must be unique");
        }
        saved.profiles.emplace_back(std::move(profile));
    }
    saved.guard = GuardSettings::fromJson(document.at("guard"));
    const auto style = parseBlockScreenStyle(document.at("blockScreenStyle").get<std::string>());
    if (!style) {
        throw std::invalid_argument("unknown block screen style");
    }
    saved.blockScreenStyle = *style;
    saved.hostRegistered = document.at("hostRegistered").get<bool>();
    saved.rulesRevision = integer("rulesRevision");
    saved.rulesDigest = document.at("rulesDigest").get<std::string>();
    saved.policyVersion = integer("policyVersion");
    saved.policyDigest = document.at("policyDigest").get<std::string>();
    saved.counts = ActivityCounts::fromJson(document.at("counts"));
    return saved;
}

} // namespace

// The profile is copied, not moved, because the same initializer still needs it for the text.
// `validity` starts empty, so the first statusAt() works the status out.
StoredProfile::StoredProfile(Profile profile)
    : m_data(std::make_shared<const Data>(Data{profile, profile.toJson().dump(), std::nullopt, {}})) {}

ScheduleStatus StoredProfile::statusAt(std::int64_t now, const QTimeZone& zone) const {
    const auto& validity = m_data->validity;
    // A clock set back to before the last calculation misses this range too.
    if (validity && now >= validity->first && now < validity->second) {
        return m_data->status;
    }
    const ScheduleStatus status = scheduleStatus(m_data->profile, now, zone);
    // Without a later moment the limit stays at the maximum. At 10:00, with a run until 12:00 and
    // the next start at 18:00, 12:00 wins: a call at 11:59 gets the stored status, one at 12:00 a
    // new one.
    std::int64_t until = std::numeric_limits<std::int64_t>::max();
    for (const auto& moment : {status.nextStart, status.runsUntil}) {
        if (moment && *moment > now) {
            until = std::min(until, *moment);
        }
    }
    m_data->validity = std::pair(now, until);
    m_data->status = status;
    return status;
}

SavedState readSavedState(const QString& path) {
    if (!QFile::exists(path)) {
        return SavedState();
    }
    QString problem;
    const auto bytes = readFileBytes(path);
    std::optional<Json> document = bytes ? parseJson(*bytes, &problem) : std::nullopt;
    if (!bytes) {
        problem = QStringLiteral("it can't be read");
    }
    // Only a fully converted document returns from here. Without a document, or after a throw for
    // a missing key or a wrong type, control goes on to setting the file aside.
    try {
        if (document) {
            return savedStateFromJson(*document);
        }
    } catch (const std::exception& error) {
        problem = QString::fromUtf8(error.what());
    }
    const QString aside = setAside(path);
    qWarning("The saved state %s is damaged (%s); it was kept as %s and the agent starts clean.",
             qUtf8Printable(path), qUtf8Printable(problem), qUtf8Printable(aside));
    return SavedState();
}

std::optional<std::string> writeSavedState(const QString& path, const SavedState& saved) {
    return writeOwnFile(path, savedStateText(saved));
}

void removeInterruptedSaves(const QString& path) {
    int removed = removeWriteLeftovers(QFile::encodeName(path).toStdString());
    // Agents before this one named their temporary files "*.tmp".
    QDir directory = QFileInfo(path).dir();
    for (const QString& name : directory.entryList({QStringLiteral(".*.tmp"), QStringLiteral("*.tmp")},
                                                   QDir::Files | QDir::Hidden)) {
        // entryList() gives bare names, which remove() resolves against the same directory; a
        // failed removal isn't counted.
        removed += directory.remove(name) ? 1 : 0;
    }
    if (removed > 0) {
        qInfo("Removed %d file(s) beside %s, left by interrupted saves.", removed, qUtf8Printable(path));
    }
}

} // namespace vesko::agent
