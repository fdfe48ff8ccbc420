#include "safari_folder.h"

#include "agent_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

namespace vesko::agent {

namespace {

// An inbox file that does not parse may still be on its way in; it is set aside only after this long.
constexpr qint64 unreadableGraceMs = 2000;
constexpr qsizetype maximumIdLength = 200;

} // namespace

std::optional<QString> answerFileName(const Json& id) {
    QString text;
    if (id.is_string()) {
        text = QString::fromStdString(id.get<std::string>());
    } else if (id.is_number_integer()) {
        text = QString::fromStdString(id.dump());
    } else {
        return std::nullopt;
    }
    if (text.isEmpty() || text.size() > maximumIdLength || text == QLatin1String(".") ||
        text == QLatin1String("..") || text.contains(QLatin1Char('/')) || text.contains(QChar(0))) {
        return std::nullopt;
    }
    return text + QStringLiteral(".json");
}

SafariFolder::SafariFolder(AgentService& service, QString folder, std::function<void()> changed,
                           QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_folder(std::move(folder))
    , m_changed(std::move(changed)) {
    m_pollTimer.setInterval(pollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &SafariFolder::poll);
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    connect(&m_soon, &QTimer::timeout, this, &SafariFolder::poll);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &SafariFolder::schedulePoll);
}

void SafariFolder::start() {
    for (const QString& directory :
         {m_folder, path(QStringLiteral("inbox")), path(QStringLiteral("outbox"))}) {
        if (!ensurePrivateDirectory(directory)) {
            qWarning("Could not create the Safari folder %s.", qUtf8Printable(directory));
        }
    }
    m_watcher.addPath(m_folder);
    m_watcher.addPath(path(QStringLiteral("inbox")));
    m_pollTimer.start();
    syncPolicy();
    poll();
}

void SafariFolder::stop() {
    m_stopped = true;
    m_pollTimer.stop();
    m_soon.stop();
    m_watcher.disconnect(this);
}

void SafariFolder::schedulePoll() {
    if (!m_soon.isActive()) {
        m_soon.start();
    }
}

void SafariFolder::syncPolicy() {
    if (m_stopped) {
        return;
    }
    Json policy = m_service.policy();
    if (m_writtenPolicy && *m_writtenPolicy == policy && QFile::exists(path(QStringLiteral("policy.json")))) {
        return;
    }
    QString error;
    if (writeJsonAtomically(path(QStringLiteral("policy.json")), policy, &error)) {
        m_writtenPolicy = std::move(policy);
    } else {
        qWarning("Could not write the Safari policy: %s", qUtf8Printable(error));
    }
}

std::optional<SafariHeartbeat> SafariFolder::readHeartbeat() const {
    const auto bytes = readFileBytes(path(QStringLiteral("heartbeat.json")));
    if (!bytes) {
        return std::nullopt;
    }
    const auto document = parseJson(*bytes);
    if (!document || !document->is_object() || !document->contains("at") || !(*document)["at"].is_number()) {
        return std::nullopt;
    }
    SafariHeartbeat heartbeat;
    heartbeat.at = static_cast<std::int64_t>((*document)["at"].get<double>());
    if ((*document)["at"].is_number_integer()) {
        heartbeat.at = (*document)["at"].get<std::int64_t>();
    }
    if (document->contains("extensionVersion") && (*document)["extensionVersion"].is_string()) {
        heartbeat.extensionVersion = (*document)["extensionVersion"].get<std::string>();
    }
    return heartbeat;
}

void SafariFolder::poll() {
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

    QDir inbox(path(QStringLiteral("inbox")));
    std::vector<std::pair<QString, Json>> answers;
    const QStringList names = inbox.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString file = inbox.filePath(name);
        const auto bytes = readFileBytes(file);
        const auto message = bytes ? parseJson(*bytes) : std::nullopt;
        if (!message || !message->is_object()) {
            const QDateTime modified = QFileInfo(file).lastModified();
            if (modified.isValid() && modified.msecsTo(QDateTime::currentDateTime()) < unreadableGraceMs) {
                continue;
            }
            const QString aside = setAside(file);
            qWarning("The Safari message %s is not a JSON object; it was kept as %s.", qUtf8Printable(file),
                     qUtf8Printable(aside));
            if (aside.isEmpty()) {
                QFile::remove(file);
            }
            continue;
        }
        QFile::remove(file);
        const std::string type = message->contains("type") && (*message)["type"].is_string()
                                     ? (*message)["type"].get<std::string>()
                                     : "";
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

    if (changed && m_changed) {
        m_changed();
    }
    // The extension reads the policy again after an answer, so the policy goes first.
    syncPolicy();
    for (const auto& [fileName, answer] : answers) {
        QString error;
        if (!writeJsonAtomically(path(QStringLiteral("outbox/")) + fileName, answer, &error)) {
            qWarning("Could not answer the Safari request %s: %s", qUtf8Printable(fileName),
                     qUtf8Printable(error));
        }
    }
    removeStaleAnswers();
}

void SafariFolder::removeStaleAnswers() {
    QDir outbox(path(QStringLiteral("outbox")));
    const QDateTime now = QDateTime::currentDateTime();
    for (const QFileInfo& entry : outbox.entryInfoList(QDir::Files)) {
        if (entry.lastModified().msecsTo(now) > staleAnswerMs) {
            QFile::remove(entry.filePath());
        }
    }
}

} // namespace vesko::agent
