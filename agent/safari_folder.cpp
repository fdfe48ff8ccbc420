/*
 * Exchanges JSON files with the Safari extension through watched folders: takes messages from the
 * inbox, puts answers in the outbox and keeps policy.json current. look() does one full pass, run
 * at the start, soon after a folder change, or when a file's time is due. A pass reads the
 * heartbeat, works through the inbox while collecting answers, runs the callback if something
 * changed, then writes the policy and the answers and clears old ones. After stop() a pass returns
 * at once.
 */
#include "safari_folder.h"

#include "agent_files.h"
#include "vesko_core/safari_requests.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace vesko::agent {

namespace {

// An inbox file that does not parse may still be on its way in; it is set aside only after this long.
constexpr qint64 unreadableGraceMs = 2000;

} // namespace

// Makes the id one file name: 7 and "7" both give "7.json", while 1.5, null and "a/b" give
// nothing. A slash is refused because the name is appended to the outbox path and would lead into
// another folder. The byte limit is on the id alone, without the ending.
std::optional<QString> answerFileName(const Json& id) {
    std::string text;
    if (id.is_string()) {
        text = id.get<std::string>();
    } else if (id.is_number_integer()) {
        text = id.dump();
    } else {
        return std::nullopt;
    }
    if (text.empty() || text.size() > maxSafariRequestIdBytes || text == "." || text == ".." ||
        text.find('/') != std::string::npos || text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return QString::fromStdString(text) + QStringLiteral(".json");
}

SafariFolder::SafariFolder(AgentService& service, QString folder, std::function<void()> changed,
                           QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_folder(std::move(folder))
    , m_changed(std::move(changed)) {
    // An interval of 0 fires once the event loop is free, so a burst of directory changes ends in
    // one look.
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    connect(&m_soon, &QTimer::timeout, this, &SafariFolder::look);
    m_later.setSingleShot(true);
    connect(&m_later, &QTimer::timeout, this, &SafariFolder::look);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &SafariFolder::scheduleLook);
}

void SafariFolder::start() {
    syncPolicy();
    // Called directly, since messages that came before the watch began raise no change signal.
    look();
}

void SafariFolder::stop() {
    m_stopped = true;
    m_soon.stop();
    m_later.stop();
    m_watcher.disconnect(this);
}

void SafariFolder::scheduleLook() {
    if (!m_soon.isActive()) {
        m_soon.start();
    }
}

// Makes sure the folder is a real directory and is watched. An empty name means the top folder,
// which is prepared before any subfolder. As each pass comes through here, a folder deleted and
// made again is watched again.
bool SafariFolder::prepare(const QString& name) {
    if (!name.isEmpty() && !prepare(QString())) {
        return false;
    }
    const QString directory = path(name);
    DirectoryCheck check = checkDirectory(directory);
    if (check == DirectoryCheck::missing) {
        // Only a folder the agent creates itself is made private; one that exists is left as it is.
        if (name.isEmpty()) {
            QDir().mkpath(QFileInfo(directory).absolutePath());
        }
        // mkdir() also fails if something has appeared at the path since the check, so the
        // permissions of that are not touched.
        if (QDir().mkdir(directory) &&
            QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            check = DirectoryCheck::real;
        } else {
            qWarning("Could not create the Safari folder %s.", qUtf8Printable(directory));
            return false;
        }
    }
    if (check != DirectoryCheck::real) {
        // Warns once per path; the entry goes when the folder is real again, so a later refusal is
        // reported anew.
        if (!m_refused.contains(directory)) {
            m_refused.append(directory);
            qWarning("The Safari folder %s is %s; the agent leaves it alone.", qUtf8Printable(directory),
                     check == DirectoryCheck::link ? "a symbolic link" : "not a folder");
        }
        m_watcher.removePath(directory);
        return false;
    }
    m_refused.removeAll(directory);
    if (!m_watcher.directories().contains(directory)) {
        m_watcher.addPath(directory);
    }
    return true;
}

void SafariFolder::syncPolicy() {
    if (m_stopped || !prepare(QString())) {
        return;
    }
    Json policy = m_service.policy();
    // A write changes the watched folder and so brings another look; without this comparison each
    // look would write and cause the next. A deleted file is written again, and after a failed
    // write m_writtenPolicy keeps its old value, so the next call tries again.
    if (m_writtenPolicy && *m_writtenPolicy == policy && QFile::exists(path(QStringLiteral("policy.json")))) {
        return;
    }
    if (const auto error = writeJsonAtomically(path(QStringLiteral("policy.json")), policy)) {
        qWarning("Could not write the Safari policy: %s", error->c_str());
    } else {
        m_writtenPolicy = std::move(policy);
    }
}

// Gives nothing for a missing, unreadable or malformed file, which look() passes on like any other
// change of the heartbeat.
std::optional<SafariHeartbeat> SafariFolder::readHeartbeat() const {
    const auto bytes = readPlainFile(path(QStringLiteral("heartbeat.json")), maximumFileBytes);
    const auto document = bytes ? parseJson(*bytes) : std::nullopt;
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    const auto at = document->find("at");
    if (at == document->end() || !at->is_number()) {
        return std::nullopt;
    }
    // Checked as a double first, so that a time far out of range is ignored rather than overflowing.
    const double moment = at->get<double>();
    if (!(moment >= 0 && moment <= static_cast<double>(latestMomentMs))) {
        return std::nullopt;
    }
    SafariHeartbeat heartbeat;
    heartbeat.at = at->is_number_integer() ? at->get<std::int64_t>() : static_cast<std::int64_t>(moment);
    const auto version = document->find("extensionVersion");
    if (version != document->end() && version->is_string()) {
        heartbeat.extensionVersion = version->get<std::string>();
    }
    return heartbeat;
}

void SafariFolder::look() {
    if (m_stopped) {
        return;
    }
    bool changed = false;
    const auto heartbeat = readHeartbeat();
    if (heartbeat != m_heartbeat) {
        m_heartbeat = heartbeat;
        m_service.setSafariHeartbeat(heartbeat);
        changed = true;
    }

    std::vector<std::pair<QString, Json>> answers;
    std::optional<qint64> retryAt;
    if (prepare(QStringLiteral("inbox"))) {
        // The call stands left of || so that it runs even if the heartbeat has already set
        // `changed`.
        changed = consumeInbox(answers, retryAt) || changed;
    }
    if (changed && m_changed) {
        m_changed();
    }
    // The extension reads the policy again after an answer, so the policy goes first.
    syncPolicy();
    if (prepare(QStringLiteral("outbox"))) {
        for (const auto& [fileName, answer] : answers) {
            if (const auto error = writeJsonAtomically(path(QStringLiteral("outbox/")) + fileName, answer)) {
                qWarning("Could not answer the Safari request %s: %s", qUtf8Printable(fileName),
                         error->c_str());
            }
        }
        const auto staleAt = removeStaleAnswers();
        // One timer serves two deadlines, an unfinished inbox file and the next stale answer, so
        // the earlier one wins.
        if (staleAt && (!retryAt || *staleAt < *retryAt)) {
            retryAt = staleAt;
        }
    }
    if (retryAt) {
        const qint64 delay = *retryAt - QDateTime::currentMSecsSinceEpoch();
        // A moment already past gives 1 ms, and one far ahead, as after a clock change, is capped;
        // the next look works the delay out anew.
        m_later.start(static_cast<int>(std::clamp<qint64>(delay, 1, staleAnswerMs)));
    } else {
        m_later.stop();
    }
}

bool SafariFolder::consumeInbox(std::vector<std::pair<QString, Json>>& answers,
                                std::optional<qint64>& retryAt) {
    bool changed = false;
    QDir inbox(path(QStringLiteral("inbox")));
    // System brings in links whose target is missing, which Files alone would leave out. Messages
    // are handled in the order of their names.
    const QStringList names =
        inbox.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString file = inbox.filePath(name);
        if (QFileInfo(file).isSymLink()) {
            qWarning("The Safari message %s is a symbolic link; it was removed unread.",
                     qUtf8Printable(file));
            QFile::remove(file);
            continue;
        }
        const auto bytes = readPlainFile(file, maximumFileBytes);
        const auto message = bytes ? parseJson(*bytes) : std::nullopt;
        if (!message || !message->is_object()) {
            const qint64 modified = QFileInfo(file).lastModified().toMSecsSinceEpoch();
            // A file modified at 10000 is left alone until 12000; a look at 11500 notes 12000 as
            // the time to return, unless another file is due earlier.
            if (modified + unreadableGraceMs > QDateTime::currentMSecsSinceEpoch()) {
                retryAt =
                    std::min(retryAt.value_or(modified + unreadableGraceMs), modified + unreadableGraceMs);
                continue;
            }
            const QString aside = setAside(file);
            qWarning("The Safari message %s is not a JSON object; it was kept as %s.", qUtf8Printable(file),
                     qUtf8Printable(aside));
            // An empty name stands for a failed move; the file is then deleted, or later looks
            // would find it again.
            if (aside.isEmpty()) {
                QFile::remove(file);
            }
            continue;
        }
        // Removed before it is acted on: a stop in between loses the message rather than recording
        // its events twice.
        QFile::remove(file);
        const auto typeEntry = message->find("type");
        const std::string type =
            typeEntry != message->end() && typeEntry->is_string() ? typeEntry->get<std::string>() : "";
        if (type == "events") {
            changed = m_service.recordEvents(*message) > 0 || changed;
        } else if (type == "request") {
            const auto id = message->find("id");
            const auto fileName = id != message->end() ? answerFileName(*id) : std::nullopt;
            if (!fileName) {
                qWarning("A Safari request without a usable id was skipped.");
                continue;
            }
            answers.emplace_back(*fileName, m_service.answerSafariRequest(*message));
        } else {
            qWarning("A Safari message of the type \"%s\" was skipped.", type.c_str());
        }
    }
    return changed;
}

// Deletes answers once staleAnswerMs have passed since their last change, and returns when the
// next remaining one is due, or nothing when none remains.
std::optional<qint64> SafariFolder::removeStaleAnswers() {
    QDir outbox(path(QStringLiteral("outbox")));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::optional<qint64> next;
    // Hidden entries are listed too, because an id such as ".a" makes the file ".a.json".
    for (const QFileInfo& entry : outbox.entryInfoList(QDir::Files | QDir::System | QDir::Hidden)) {
        // A link's own time, not its target's; the removal takes the link alone.
        const qint64 due =
            (entry.isSymLink() ? now : entry.lastModified().toMSecsSinceEpoch()) + staleAnswerMs;
        if (entry.isSymLink() || due <= now) {
            QFile::remove(entry.filePath());
        } else if (!next || due < *next) {
            next = due;
        }
    }
    return next;
}

} // namespace vesko::agent
