#pragma once

#include "agent_service.h"
#include "vesko_core/json.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vesko::agent {

// The agent's side of the folder shared with Safari's extension: it keeps "policy.json" current, reads
// "heartbeat.json", consumes "inbox/" and answers requests in "outbox/{id}.json". The folder is watched,
// not polled; a timer runs only while something there waits for its time (an unreadable message's grace,
// an uncollected answer's removal). The extension can write this folder, so no symbolic link in it is
// followed, and the agent changes the mode only of folders it created.
class SafariFolder : public QObject {
    Q_OBJECT

public:
    // Answers nobody collected are removed after this long.
    static constexpr qint64 staleAnswerMs = 60'000;
    // Files in the folder larger than this are not read.
    static constexpr qint64 maximumFileBytes = 16 * 1024 * 1024;
    // Heartbeat times outside [0, this] (the end of year 9999) are ignored.
    static constexpr std::int64_t latestMomentMs = 253'402'300'799'999;

    // `changed` runs when something read from the folder changed the agent's state.
    SafariFolder(AgentService& service, QString folder, std::function<void()> changed,
                 QObject* parent = nullptr);

    // Creates the folder and starts watching it.
    void start();
    // Writes "policy.json" when the policy changed since it was last written, or the file is gone.
    void syncPolicy();
    // Reads the heartbeat and consumes the inbox.
    void look();
    // Stops looking at the folder for good.
    void stop();

private:
    void scheduleLook();
    // Creates what is missing of the folder, watches it, and tells whether `name` ("" for the folder
    // itself) is a real directory there.
    bool prepare(const QString& name);
    std::optional<SafariHeartbeat> readHeartbeat() const;
    // Consumes the inbox; returns whether the state changed, and the answers to write. Sets `retryAt` to
    // when an unreadable message is to be looked at again.
    bool consumeInbox(std::vector<std::pair<QString, Json>>& answers, std::optional<qint64>& retryAt);
    // Removes uncollected answers, and returns when the next one will be due.
    std::optional<qint64> removeStaleAnswers();
    QString path(const QString& name) const {
        return name.isEmpty() ? m_folder : m_folder + QLatin1Char('/') + name;
    }

    AgentService& m_service;
    QString m_folder;
    std::function<void()> m_changed;
    QFileSystemWatcher m_watcher;
    QTimer m_soon;
    QTimer m_later;
    // Folders found to be links or other files, logged once until they are fixed.
    QStringList m_refused;
    std::optional<Json> m_writtenPolicy;
    std::optional<SafariHeartbeat> m_heartbeat;
    bool m_stopped = false;
};

// The outbox file name for a request id: its plain text form, when that is usable as one file name.
std::optional<QString> answerFileName(const Json& id);

} // namespace vesko::agent
