#pragma once

#include "agent_service.h"
#include "browser_table.h"
#include "browser_warnings.h"
#include "safari_folder.h"
#include "socket_listener.h"
#include "vesko_core/agent_protocol.h"
#include "vesko_core/framing.h"
#include "vesko_core/json.h"

#include <QByteArray>
#include <QHash>
#include <QLocalSocket>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vesko::agent {

// How the agent tells which browser a native-messaging host belongs to: by the program of the host's
// parent process, looked up in this table.
struct NativeHostOrigins {
    BrowserTable table;
    QString procRoot = QStringLiteral("/proc");
};

// Serves the agent socket: the hello, JSON-RPC requests and replies, and a "stateChanged" notification
// to every app connection whenever the state document changes. It also wakes the service at its next
// boundary and watches the browsers file and the Safari folder.
class AgentServer : public QObject {
    Q_OBJECT

public:
    // Frames that have not arrived whole, over all connections: past this, the connection that adds to
    // them is dropped.
    static constexpr std::size_t maximumPendingBytes = 128 * 1024 * 1024;
    // Replies a connection has not taken yet: a client that falls this far behind with its own requests
    // is dropped, and reconnects to a fresh state. Notifications alone never drop a connection: a
    // connection holds at most one unsent, the newest.
    static constexpr qint64 maximumUnsentBytes = 32 * 1024 * 1024;
    // How much is handed to a connection's socket ahead of what the peer has read; the rest waits in the
    // connection's own queue, where a newer notification can still replace an older one.
    static constexpr qint64 writeAheadBytes = 1024 * 1024;
    // More connections than this are closed as they come.
    static constexpr std::size_t maximumConnections = 128;
    // A connection that has not said hello by then is closed.
    static constexpr int helloTimeoutMs = 3000;
    // After "shutdown", how long the connections together may take to receive what is still unsent.
    static constexpr int shutdownGraceMs = 500;

    AgentServer(AgentService& service, QString socketPath, QString safariFolder, NativeHostOrigins hosts,
                QObject* parent = nullptr);
    ~AgentServer() override;

    // Replaces a stale socket file and listens, reachable by the user alone.
    bool listen(QString* error);

signals:
    // "shutdown" was answered: the socket is gone and nothing will be read or written any more, so
    // another agent may take over the data directory.
    void servingEnded();
    // Time to exit; the connections close with the server.
    void finished();

private:
    enum class Role { unknown, app, nativeHost };

    // What a frame to a connection is: a reply carrying the whole state supersedes an unsent
    // notification, as a newer notification does.
    enum class Outgoing { reply, stateReply, notification };

    struct QueuedFrame {
        QByteArray frame;
        Outgoing kind = Outgoing::reply;
    };

    struct Connection {
        std::uint64_t serial = 0;
        QLocalSocket* socket = nullptr;
        // A peer that announces a bigger frame is dropped at once.
        FrameDecoder decoder{protocol::maximumFrameBytes};
        bool greeted = false;
        Role role = Role::unknown;
        QTimer helloTimer;
        // The state (without "now") that this connection last received, in a reply or a notification.
        std::shared_ptr<const std::string> lastBody;
        // Frames in their order that the socket has not been handed yet.
        std::deque<QueuedFrame> outbox;
        qint64 queuedReplyBytes = 0;
    };

    void accept(int descriptor);
    Connection* find(std::uint64_t serial);
    void readFrom(std::uint64_t serial);
    void drop(std::uint64_t serial);
    void handleFrame(Connection& connection, Json frame);
    // The id of a request, the null id when it has none; none, after an error reply, when the request is
    // not an object or its id is neither a number nor text.
    const Json* requestId(Connection& connection, const Json& request);
    void handleRequest(Connection& connection, const Json& request);
    // The hello was accepted: the connection serves `role` from now on.
    void greet(Connection& connection, Role role);
    // The hello of a native-messaging host: accepted only from a child of a known browser of this user.
    void greetNativeHost(Connection& connection, const Json& hello);
    void handleHostRequest(Connection& connection, const Json& request);
    void replyError(Connection& connection, const Json& id, ErrorCode code, const std::string& message);
    // A reply to the request `id` whose `key` ("result" or "error") holds `value`.
    void reply(Connection& connection, const Json& id, const char* key, Json value);
    void send(Connection& connection, QByteArray frame, Outgoing kind = Outgoing::reply);
    void writeQueued(Connection& connection);
    std::size_t pendingBytes() const;

    // Tells every app connection about a changed state, brings the Safari policy up to date and sets the
    // wake-up for the next boundary. `body` is the state document without "now". This happens once the
    // event loop is free again, so that replies go out first and changes of one turn share a notification.
    void publish(std::int64_t now, std::shared_ptr<const std::string> body);
    void publishNow();
    void flushPublish();
    void wake();
    void browsersChanged();
    void beginShutdown();
    void finishShutdown();

    AgentService& m_service;
    QString m_socketPath;
    NativeHostOrigins m_hosts;
    // The executableIndex of the hosts' table, made again when the browsers change.
    QHash<QString, int> m_hostExecutables;
    SocketListener m_listener;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::uint64_t m_nextSerial = 1;
    std::shared_ptr<const std::string> m_publishedBody;
    std::int64_t m_pendingNow = 0;
    std::shared_ptr<const std::string> m_pendingBody;
    QTimer m_publishTimer;
    QTimer m_wakeTimer;
    SafariFolder m_safari;
    BrowserWarnings m_warnings;
    QTimer m_shutdownGrace;
    bool m_shuttingDown = false;
    bool m_finished = false;
};

} // namespace vesko::agent
