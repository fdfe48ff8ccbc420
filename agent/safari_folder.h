#pragma once

#include "agent_service.h"
#include "vesko_core/json.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace vesko::agent {

// The agent's side of the folder shared with Safari's extension: it keeps "policy.json" current, reads
// "heartbeat.json", consumes "inbox/" and answers requests in "outbox/{id}.json".
class SafariFolder : public QObject {
    Q_OBJECT

public:
    // How often the folder is looked at even without a change notice.
    static constexpr int pollMs = 1000;
    // Answers nobody collected are removed after this long.
    static constexpr qint64 staleAnswerMs = 60'000;

    // `changed` runs when something read from the folder changed the agent's state.
    SafariFolder(AgentService& service, QString folder, std::function<void()> changed,
                 QObject* parent = nullptr);

    // Creates the folder and starts watching it.
    void start();
    // Writes "policy.json" when the policy changed since it was last written, or the file is gone.
    void syncPolicy();
    // Reads the heartbeat and consumes the inbox.
    void poll();
    // Stops looking at the folder for good.
    void stop();

private:
    void schedulePoll();
    std::optional<SafariHeartbeat> readHeartbeat() const;
    void removeStaleAnswers();
    QString path(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

    AgentService& m_service;
    QString m_folder;
    std::function<void()> m_changed;
    QFileSystemWatcher m_watcher;
    QTimer m_pollTimer;
    QTimer m_soon;
    std::optional<Json> m_writtenPolicy;
    std::optional<SafariHeartbeat> m_heartbeat;
    bool m_stopped = false;
};

// The outbox file name for a request id: its plain text form, when that is usable as one file name.
std::optional<QString> answerFileName(const Json& id);

} // namespace vesko::agent
